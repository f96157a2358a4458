// The parts a window is made of: its cursor, its menu, and its frame and metrics at a resolution.
#include "platform/os/win32/window.h"

#include <vector>

namespace kv::win32 {

HCURSOR HandCursor() {
  static HCURSOR hand = [] {
    HCURSOR c = LoadCursorW(Instance(), L"HAND");
    return c ? c : LoadCursorW(nullptr, IDC_HAND);
  }();
  return hand;
}

int ButtonsFromMouse(WPARAM wp) {
  int buttons = 0;
  if (wp & MK_LBUTTON) buttons |= kButtonLeft;
  if (wp & MK_RBUTTON) buttons |= kButtonRight;
  if (wp & MK_MBUTTON) buttons |= kButtonMiddle;
  return buttons;
}

HMENU BuildMenu(const std::vector<MenuItem>& items, bool bar) {
  if (items.empty()) return nullptr;
  HMENU menu = bar ? CreateMenu() : CreatePopupMenu();
  for (const MenuItem& item : items) {
    if (!item.items.empty())
      AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(BuildMenu(item.items, false)),
                  item.text.c_str());
    else if (item.text.empty())
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), item.text.c_str());
  }
  return menu;
}

// A system metric at a resolution: GetSystemMetricsForDpi where the system has it.
int MetricAt(int index, int dpi) {
  using MetricFn = int(WINAPI*)(int, UINT);
  static const auto forDpi = [] {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<MetricFn>(reinterpret_cast<void*>(GetProcAddress(user, "GetSystemMetricsForDpi")))
                : nullptr;
  }();
  return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : MulDiv(GetSystemMetrics(index), dpi, backend::SystemDpi());
}

// A window's outer rectangle for a client rectangle, with the frame of a resolution where the system
// can say it (AdjustWindowRectExForDpi), else of the system's.
void OuterAt(RECT& rc, DWORD style, bool menu, int dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto forDpi = [] {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<AdjustFn>(reinterpret_cast<void*>(GetProcAddress(user, "AdjustWindowRectExForDpi")))
                : nullptr;
  }();
  if (!forDpi || !forDpi(&rc, style, menu ? TRUE : FALSE, 0, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&rc, style, menu ? TRUE : FALSE, 0);
}

}  // namespace kv::win32
