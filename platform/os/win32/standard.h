#pragma once
// Standard Windows controls (edit, list box, scroll bar) behind the backend's peer interfaces.
#include <windows.h>

namespace kv::win32 {

// The parent window hands its children's notifications (WM_COMMAND, WM_VSCROLL) to them here.
// Inline, so a program without standard controls does not link their code.
class StandardControl {
 public:
  static constexpr wchar_t kProperty[] = L"KelvaneStandardControl";
  virtual ~StandardControl() = default;
  // True when `child` is one of ours and took the notification.
  static bool Notify(HWND child, UINT msg, WPARAM wp) {
    auto* control = child ? static_cast<StandardControl*>(GetPropW(child, kProperty)) : nullptr;
    if (!control) return false;
    control->OnNotify(msg, wp);
    return true;
  }

 protected:
  virtual void OnNotify(UINT msg, WPARAM wp) = 0;
};

}  // namespace kv::win32
