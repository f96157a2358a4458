// The window procedure of our windows: each message's parameters unpacked once, here, for the
// handler that takes it; the commands and notifications that reach a window from its menus, its
// standard controls, the system and other threads.
#include "platform/os/win32/nativewindow.h"

#include <windowsx.h>

#include "platform/os/win32/errors.h"
#include "platform/os/win32/standard.h"

namespace kv::win32 {

namespace {

// Newer than the headers' target system.
constexpr UINT kWmDpiChanged = 0x02E0;
constexpr UINT kWmGetDpiScaledSize = 0x02E4;
constexpr WPARAM kDbtDevNodesChanged = 0x0007, kDbtDeviceArrival = 0x8000, kDbtDeviceRemoveComplete = 0x8004;

}  // namespace

LRESULT Win32Window::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  Answer answer;
  switch (msg) {
    case WM_LBUTTONDOWN: answer = OnButtonDown(kButtonLeft, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_RBUTTONDOWN: answer = OnButtonDown(kButtonRight, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_MBUTTONDOWN: answer = OnButtonDown(kButtonMiddle, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_LBUTTONUP:
      answer = OnButtonUp(kButtonLeft, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), static_cast<UINT>(wp));
      break;
    case WM_RBUTTONUP:
      answer = OnButtonUp(kButtonRight, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), static_cast<UINT>(wp));
      break;
    case WM_MBUTTONUP:
      answer = OnButtonUp(kButtonMiddle, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), static_cast<UINT>(wp));
      break;
    case WM_LBUTTONDBLCLK: answer = OnDoubleClick(kButtonLeft, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_RBUTTONDBLCLK: answer = OnDoubleClick(kButtonRight, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_MBUTTONDBLCLK: answer = OnDoubleClick(kButtonMiddle, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_MOUSEMOVE: answer = OnMouseMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), static_cast<UINT>(wp)); break;
    case WM_ERASEBKGND: answer = 1; break;
    // A child of ours has no frame: nothing to draw, but DefWindowProc would still take a device
    // context for it, for every child, every time the top level shows.
    case WM_NCPAINT:
      if (!topLevel_) answer = 0;
      break;
    case WM_PAINT: answer = OnPaint(); break;
    case WM_SIZE: answer = OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case kWmDpiChanged: answer = OnDpiChanged(HIWORD(wp), reinterpret_cast<const RECT*>(lp)); break;
    case kWmGetDpiScaledSize: answer = OnGetDpiScaledSize(static_cast<int>(wp), reinterpret_cast<SIZE*>(lp)); break;
    case WM_SHOWWINDOW: answer = OnShowWindow(wp != 0, static_cast<UINT>(lp)); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: answer = OnKeyDown(static_cast<int>(wp), msg == WM_SYSKEYDOWN); break;
    case WM_GETDLGCODE: answer = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: answer = OnFocus(msg == WM_SETFOCUS); break;
    case WM_ACTIVATE: answer = OnActivate(LOWORD(wp), HIWORD(wp) != 0); break;
    case WM_SETCURSOR: answer = OnSetCursor(reinterpret_cast<HWND>(wp), LOWORD(lp)); break;
    case WM_CLOSE: answer = OnClose(); break;
    case WM_COMMAND: answer = OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)); break;
    case WM_NEXTDLGCTL: answer = OnNextDialogControl(LOWORD(lp) != 0, reinterpret_cast<HWND>(wp), wp != 0); break;
    case WM_VSCROLL: answer = OnVScroll(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)); break;
    case WM_NOTIFY: answer = OnNotify(reinterpret_cast<const NMHDR*>(lp)); break;
    // The low four bits are the system's own.
    case WM_SYSCOMMAND: answer = OnSysCommand(static_cast<UINT>(wp & 0xFFF0)); break;
    case WM_DEVICECHANGE: answer = OnDeviceChange(wp); break;
    case kTaskMessage:
      answer = OnTask(std::unique_ptr<std::function<void()>>(reinterpret_cast<std::function<void()>*>(lp)));
      break;
    case WM_GETOBJECT: answer = OnGetObject(static_cast<DWORD>(wp), static_cast<LONG>(static_cast<DWORD>(lp))); break;
    case kAccessibleActionMessage:
    case kAccessibleFocusMessage: answer = OnAccessiblePosted(msg, static_cast<int>(wp)); break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE: answer = OnSettingChange(); break;
    default: break;
  }
  return answer ? *answer : DefWindowProcW(hwnd_, msg, wp, lp);
}

Win32Window::Answer Win32Window::OnClose() {
  if (!topLevel_) return std::nullopt;
  if (ready_ && !events_->OnCloseRequest()) return 0;
  if (hwnd_) {
    // An owner disabled for this window takes the activation back before it goes.
    if (HWND owner = GetWindow(hwnd_, GW_OWNER)) EnableWindow(owner, TRUE);
    DestroyWindow(hwnd_);
  }
  return 0;
}

// Menu items, Esc in a dialog-like window, and what standard controls report to their parent.
Win32Window::Answer Win32Window::OnCommand(WORD id, WORD code, HWND control) {
  if (!control && id == IDCANCEL && dialogKeys_) {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    return 0;
  }
  if (!control && code <= 1) {  // a menu item or its accelerator
    if (ready_) events_->OnMenu(id);
    return 0;
  }
  if (StandardControl::Notify(control, WM_COMMAND, MAKEWPARAM(id, code))) return 0;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnVScroll(WORD request, WORD position, HWND bar) {
  if (bar && StandardControl::Notify(bar, WM_VSCROLL, MAKEWPARAM(request, position))) return 0;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnNotify(const NMHDR* header) {
  if (header && StandardControl::Notify(header->hwndFrom, WM_NOTIFY, static_cast<WPARAM>(header->code))) return 0;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnSysCommand(UINT command) {
  // The items the program added to the system menu; the system's own are from 0xF000 up.
  if (command >= 0xF000 || !topLevel_) return std::nullopt;
  if (ready_) events_->OnMenu(static_cast<int>(command));
  return 0;
}

Win32Window::Answer Win32Window::OnDeviceChange(WPARAM event) {
  if (topLevel_ && ready_ &&
      (event == kDbtDevNodesChanged || event == kDbtDeviceArrival || event == kDbtDeviceRemoveComplete))
    events_->OnDeviceChange();
  return TRUE;
}

Win32Window::Answer Win32Window::OnTask(std::unique_ptr<std::function<void()>> task) {
  if (ready_ && task && *task) (*task)();
  return 0;
}

Win32Window::Answer Win32Window::OnGetObject(DWORD flags, LONG objectId) {
  if (ready_)
    if (const LRESULT answer = accessible_.Answer(hwnd_, flags, objectId, events_->OnAccessible())) return answer;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnAccessiblePosted(UINT msg, int child) {
  if (ready_) AccessibleAnchor::RunPosted(msg, child, events_->OnAccessible());
  return 0;
}

Win32Window::Answer Win32Window::OnSettingChange() {
  if (ready_ && topLevel_) events_->OnSystemSettingsChanged();
  return std::nullopt;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    if (auto* w = static_cast<Win32Window*>(cs->lpCreateParams)) w->Attach(hwnd);
  }
  Win32Window* self = Win32Window::From(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->Detach();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  try {
    return self->Handle(msg, wp, lp);
  } catch (...) {
    ParkCurrentException();
    return 0;
  }
}

}  // namespace kv::win32
