#pragma once
// Message boxes and the standard Open dialog.
#include <string>
#include <vector>

namespace kv {

// Message box buttons and icons, added together, and the answers; numbered as Windows numbers them.
enum MsgBoxStyle : int {
  kMbOkOnly = 0x0,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbButtons = 0xF,  // the buttons' part of a style
  kMbCritical = 0x10,
  kMbQuestion = 0x20,
  kMbExclamation = 0x30,
  kMbInformation = 0x40,
};
enum MsgBoxAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

namespace backend {

// A modal message box (flags: MsgBoxStyle); returns the button pressed (MsgBoxAnswer).
int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title);

// The standard Open dialog; filter pairs are "Form data (*.frm)", "*.frm". Empty when cancelled.
std::wstring ShowOpenDialog(const std::wstring& title, const std::vector<std::wstring>& filter);

}  // namespace backend
}  // namespace kv
