#pragma once
// Test controls of headless message boxes and Open dialogs: recorded, answered from a script.
#include <string>
#include <vector>

namespace kv::headless {

struct MessageBoxCall {
  std::wstring prompt;
  int flags;
  std::wstring title;
};
std::vector<MessageBoxCall>& MessageBoxes();
// Answers given in order; when none is queued: OK (1), or No (7) for Yes/No boxes.
void QueueMessageBoxAnswer(int answer);
void QueueOpenDialogAnswer(const std::wstring& path);  // "" cancels

}  // namespace kv::headless
