// Headless message boxes and Open dialogs: recorded, answered from a script.
#include "platform/os/headless/dialogs.h"

#include "platform/os/dialogs.h"

namespace kv {

namespace headless::internal {

// One state shared by the backend calls and the test controls below, made on first use.
DialogState& Dialogs() {
  static DialogState dialogs;
  return dialogs;
}

}  // namespace headless::internal

using namespace headless::internal;

namespace backend {

int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title) {
  DialogState& d = Dialogs();
  // Recorded before answering, so tests see every box.
  d.boxes.push_back({prompt, flags, title});
  if (!d.answers.empty()) {
    const int answer = d.answers.front();
    d.answers.pop_front();
    return answer;
  }
  // With nothing queued, only the button bits count, so 0x24 (Yes/No with a question icon) masks
  // to 0x4 and gets No.
  return (flags & kMbButtons) == kMbYesNo ? kAnswerNo : kAnswerOk;
}

std::wstring ShowOpenDialog(const std::wstring&, const std::vector<std::wstring>&) {
  DialogState& d = Dialogs();
  // An empty queue gives the empty path of a cancelled dialog.
  if (d.openAnswers.empty()) return L"";
  std::wstring answer = d.openAnswers.front();
  d.openAnswers.pop_front();
  return answer;
}

}  // namespace backend

namespace headless {

std::vector<MessageBoxCall>& MessageBoxes() { return Dialogs().boxes; }
void QueueMessageBoxAnswer(int answer) { Dialogs().answers.push_back(answer); }
void QueueOpenDialogAnswer(const std::wstring& path) { Dialogs().openAnswers.push_back(path); }

}  // namespace headless

}  // namespace kv
