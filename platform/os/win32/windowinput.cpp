// What the user does to our windows: the mouse and its capture, the keys, the focus and where it
// goes back to, and the cursor over a form.
#include "platform/os/win32/nativewindow.h"

namespace kv::win32 {

int ShiftFromKeys() {
  int shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= kShiftKey;
  if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrlKey;
  if (GetKeyState(VK_MENU) < 0) shift |= kAltKey;
  return shift;
}

// The run time owns the capture: taken when a button goes down (the second press of a double click
// too), before any handler can let queued input run, and given back when the last button goes up,
// whatever the handlers did.
Win32Window::Answer Win32Window::OnButtonDown(int button, int x, int y) {
  if (!ready_) return 0;
  SetCapture(hwnd_);
  events_->OnMouseDown(button, ShiftFromKeys(), x, y);
  return 0;
}

Win32Window::Answer Win32Window::OnButtonUp(int button, int x, int y, UINT keys) {
  // The default handler makes WM_CONTEXTMENU of the right button's release.
  const Answer done = button == kButtonRight ? std::nullopt : Answer(0);
  if (!ready_) return done;
  // Before the handler runs: a message box opened from a click must get the mouse.
  if ((keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == hwnd_) ReleaseCapture();
  events_->OnMouseUp(button, ShiftFromKeys(), x, y);
  return done;
}

Win32Window::Answer Win32Window::OnDoubleClick(int button, int x, int y) {
  if (!ready_) return 0;
  SetCapture(hwnd_);
  events_->OnDoubleClick(button, ShiftFromKeys(), x, y);
  return 0;
}

Win32Window::Answer Win32Window::OnMouseMove(int x, int y, UINT keys) {
  if (ready_) events_->OnMouseMove(ButtonsFromMouse(keys), ShiftFromKeys(), x, y);
  return 0;
}

Win32Window::Answer Win32Window::OnKeyDown(int key, bool system) {
  if (ready_) events_->OnKeyDown(key, ShiftFromKeys());
  // Alt+F4 and the system menu keep working.
  return system ? std::nullopt : Answer(0);
}

Win32Window::Answer Win32Window::OnFocus(bool gained) {
  if (ready_) events_->OnFocusChanged(gained);
  return 0;
}

// Gives the focus back to the control that had it when the window was deactivated (message boxes).
Win32Window::Answer Win32Window::OnActivate(UINT state, bool minimized) {
  if (!topLevel_) return std::nullopt;
  if (state == WA_INACTIVE) {
    HWND f = GetFocus();
    lastFocus_ = f && IsChild(hwnd_, f) ? f : nullptr;
  } else if (!minimized && lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) &&
             IsWindowEnabled(lastFocus_) && IsWindowVisible(lastFocus_)) {
    ::SetFocus(lastFocus_);
    return 0;
  }
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnSetCursor(HWND under, UINT hitTest) {
  if (under != hwnd_ || hitTest != HTCLIENT) return std::nullopt;
  POINT pt{};
  ::GetCursorPos(&pt);
  ScreenToClient(hwnd_, &pt);
  const CursorKind kind = ready_ ? events_->OnCursorQuery(pt.x, pt.y) : CursorKind::kDefault;
  SetCursor(kind == CursorKind::kHand ? HandCursor() : LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

// The dialog keys move the focus through this message, as in a dialog box: a caption's & key asks for
// the control after the caption (direct: that control, else the next or the previous one).
Win32Window::Answer Win32Window::OnNextDialogControl(bool direct, HWND control, bool previous) {
  if (!dialogKeys_) return std::nullopt;
  HWND to = direct ? control : GetNextDlgTabItem(hwnd_, GetFocus(), previous);
  if (to) ::SetFocus(to);
  return 0;
}

}  // namespace kv::win32
