// Headless input: the pointer, the focus and the mouse capture, and the user's input posted to
// windows.
#include "platform/os/headless/input.h"

#include "platform/os/headless/eventloop.h"
#include "platform/os/headless/inputcontrols.h"
#include "platform/os/headless/window.h"

namespace kv {

namespace headless::internal {

// One InputState for the whole process, created on first use; every function here reads and writes
// this same object.
InputState& Input() {
  static InputState input;
  return input;
}

// The focus is left as it is. Capture and held buttons are cleared so a test does not start with a
// window owning the mouse.
void InputState::Reset() {
  cursor = {};
  capture = 0;
  held = 0;
}

// The window is looked up when the queued task runs, not when it is posted, so a window destroyed
// or disabled in between gets nothing.
void PostInput(uint32_t window, std::function<void(WindowEvents*)> deliver) {
  Enqueue([window, deliver = std::move(deliver)] {
    HeadlessWindow* w = Find(window);
    if (w && w->enabled()) deliver(w->events());
  });
}

void PostMouse(uint32_t window, Press press, int button, int x, int y,
               std::function<void(WindowEvents*, int, int)> deliver) {
  Enqueue([=, deliver = std::move(deliver)] {
    InputState& in = Input();
    // The capture is read when the task runs, so a press queued earlier in the same batch already
    // redirects later moves and releases.
    const uint32_t to = in.capture ? in.capture : window;
    HeadlessWindow* target = Find(to);
    int tx = x, ty = y;
    // Coordinates move into the target's frame by the difference of origins: posted at x=5 on a
    // window whose screen origin x is 100, delivered to a capture window with origin x 40, the
    // handler sees 5+100-40=65.
    if (target && to != window) {
      const Point from = headless::ScreenOrigin(window), origin = target->Origin();
      tx += from.x - origin.x;
      ty += from.y - origin.y;
    }
    // The release is booked before the enabled check, so a release aimed at a gone or disabled
    // target still clears its bit. With held=3 (bits 1 and 2), releasing 1 leaves 2 and keeps the
    // capture; releasing 2 then clears it.
    if (press == Press::kUp && (in.held &= ~button) == 0) in.capture = 0;
    if (!target || !target->enabled()) return;
    // A press captures for `to`, so a second button pressed while one is held keeps the first
    // capture holder.
    if (press == Press::kDown) {
      in.held |= button;
      in.capture = to;
    }
    deliver(target->events(), tx, ty);
  });
}

}  // namespace headless::internal

using namespace headless::internal;

namespace backend {

Point GetCursorPos() { return Input().cursor; }

}  // namespace backend

namespace headless {

void SetCursorPos(int x, int y) { Input().cursor = {x, y}; }

void PostMouseDown(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kDown, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnMouseDown(button, shift, px, py); });
}
void PostMouseMove(uint32_t window, int buttons, int shift, int x, int y) {
  PostMouse(window, Press::kNone, 0, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnMouseMove(buttons, shift, px, py); });
}
void PostMouseUp(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kUp, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnMouseUp(button, shift, px, py); });
}
// A double click counts as a press, so it takes the capture just as a button down does.
void PostDoubleClick(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kDown, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnDoubleClick(button, shift, px, py); });
}
void PostKeyDown(uint32_t window, int keyCode, int shift) {
  PostInput(window, [=](WindowEvents* e) { e->OnKeyDown(keyCode, shift); });
}
void PostMenuCommand(uint32_t window, int id) {
  PostInput(window, [id](WindowEvents* e) { e->OnMenu(id); });
}
// Unlike the other input, a close request is not dropped for a disabled window, only for one that
// is gone.
void PostClose(uint32_t window) {
  Enqueue([window] {
    if (HeadlessWindow* w = Find(window)) w->RequestClose();
  });
}

uint32_t FocusedWindow() { return Input().focus; }
uint32_t CaptureWindow() { return Input().capture; }

// Asked directly rather than queued, so the window's handler runs at once on the caller's thread.
CursorKind CursorAt(uint32_t window, int x, int y) {
  HeadlessWindow* w = Find(window);
  return w ? w->events()->OnCursorQuery(x, y) : CursorKind::kDefault;
}

}  // namespace headless

}  // namespace kv
