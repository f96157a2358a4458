#pragma once
// The event loop, timers and the cursor.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/window.h"

namespace kv {

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual void SetEnabled(bool enabled) = 0;
};
std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick);

namespace backend {

// Dispatches every event already due, once; handlers may re-enter.
void DoEvents();
// Runs until the last top-level window is gone; returns the exit code.
int RunMessageLoop();
void QuitMessageLoop();
// Dispatches events, waiting for them, until `done` says so (a modal window closed).
void RunMessageLoopUntil(const std::function<bool()>& done);

uint32_t TimeGetTime();
Point GetCursorPos();
uint32_t WindowFromPoint(int x, int y);

}  // namespace backend
}  // namespace kv
