#pragma once
// Active Accessibility for our windows: a window whose events describe it (AccessibleSource)
// answers WM_GETOBJECT with an IAccessible of its own. oleacc, ole32 and oleaut32 are loaded on
// the first request, so the program starts and runs where they are missing.
#include <windows.h>

#include "platform/os/accessible.h"

struct IDispatch;

namespace kv::win32 {

// Posted to a window by its accessible object: the default action (wParam: the child) and taking
// the focus run from the event loop, after the screen reader's request has returned.
constexpr UINT kAccessibleActionMessage = WM_APP + 0x0A11;
constexpr UINT kAccessibleFocusMessage = WM_APP + 0x0A12;

class AccessibleObject;

// The accessible object of one window: made on the first request, disconnected with the window.
class AccessibleAnchor {
 public:
  AccessibleAnchor() = default;
  ~AccessibleAnchor() { Disconnect(); }
  AccessibleAnchor(const AccessibleAnchor&) = delete;
  AccessibleAnchor& operator=(const AccessibleAnchor&) = delete;

  // WM_GETOBJECT: the result for the client object, 0 when the window has nothing to describe or
  // Active Accessibility is missing (the default window procedure answers then).
  LRESULT Answer(HWND hwnd, DWORD flags, LONG objectId, AccessibleSource* source);
  // The object as IDispatch with a reference for the caller, or nullptr.
  IDispatch* Object(HWND hwnd, AccessibleSource* source);
  // The posted messages above; true when the message was one of them.
  static bool RunPosted(UINT msg, int child, AccessibleSource* source);
  // From now on the object answers every request with "disconnected".
  void Disconnect();

 private:
  AccessibleObject* object_ = nullptr;
};

// The accessible object of one of our own windows (a form's child control), with a reference for
// the caller; nullptr for any other window. Window procedure side: windowmessages.cpp.
IDispatch* AccessibleOfWindow(HWND hwnd);

void NotifyAccessibleEvent(HWND hwnd, AccessibleEvent event, int child);

}  // namespace kv::win32
