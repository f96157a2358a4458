#pragma once
// Headless message boxes and Open dialogs. Internal to platform/os/headless.
#include <deque>
#include <string>
#include <vector>

#include "platform/os/headless/dialogcontrols.h"

namespace kv::headless::internal {

struct DialogState {
  std::vector<MessageBoxCall> boxes;
  std::deque<int> answers;
  std::deque<std::wstring> openAnswers;
  void Reset() { *this = DialogState(); }
};
DialogState& Dialogs();

}  // namespace kv::headless::internal
