#pragma once
// Headless system settings and program starts. Internal to platform/os/headless.
#include <cstdint>
#include <vector>

#include "platform/os/headless/systemcontrols.h"

namespace kv::headless::internal {

struct SystemState {
  bool highContrast = false;
  int dpi = 96;
  int windowsBeforeNoInputMethod = -1;  // -1: the input method was never turned off
  uint16_t displayLanguage = 0x0409;
  std::vector<ProgramStartCall> starts;
  bool failStarts = false;
  void Reset() { *this = SystemState(); }
};
SystemState& System();

}  // namespace kv::headless::internal
