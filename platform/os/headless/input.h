#pragma once
// Headless input: the pointer, the keyboard focus and the mouse capture, and input posted to
// windows. Internal to platform/os/headless.
#include <cstdint>
#include <functional>

#include "platform/os/window.h"

namespace kv::headless::internal {

struct InputState {
  Point cursor;
  uint32_t focus = 0;    // a window or standard control; kept by Reset, as the windows are
  uint32_t capture = 0;  // the window that gets the mouse from a press to the last release
  int held = 0;          // mouse buttons down
  void Reset();
};
InputState& Input();

// Queued for the next DoEvents, dropped for a window that is gone or disabled by then.
void PostInput(uint32_t window, std::function<void(WindowEvents*)> deliver);

enum class Press { kDown, kUp, kNone };

// Mouse input goes to the window holding the capture, in its own coordinates; the capture is taken
// by a press and given back when the last button goes up, before the handlers run.
void PostMouse(uint32_t window, Press press, int button, int x, int y,
               std::function<void(WindowEvents*, int, int)> deliver);

}  // namespace kv::headless::internal
