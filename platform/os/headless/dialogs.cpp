// Headless message boxes and Open dialogs: recorded, answered from a script.
#include "platform/os/headless/state.h"

namespace kv {

using namespace headless::internal;

namespace backend {

int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title) {
  S().boxes.push_back({prompt, flags, title});
  if (!S().answers.empty()) {
    int a = S().answers.front();
    S().answers.pop_front();
    return a;
  }
  return (flags & kMbButtons) == kMbYesNo ? kAnswerNo : kAnswerOk;
}

std::wstring ShowOpenDialog(const std::wstring&, const std::vector<std::wstring>&) {
  if (S().openAnswers.empty()) return L"";
  std::wstring answer = S().openAnswers.front();
  S().openAnswers.pop_front();
  return answer;
}

}  // namespace backend

}  // namespace kv
