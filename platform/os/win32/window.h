#pragma once
// Windows backend internals shared by its files.
#include <windows.h>

#include <vector>

#include "platform/os/backend.h"

namespace kv::win32 {

// The program's own module: what files, icons and window classes are looked up in.
inline HINSTANCE Instance() { return GetModuleHandleW(nullptr); }
// The shift keys held now, as the run time passes them (kShiftKey | kCtrlKey | kAltKey).
int ShiftFromKeys();
inline HWND HwndOf(const NativeWindow& window) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(window.handle()));
}
// A visible top-level window of ours, to own a message box when none is active.
HWND FirstVisibleTopLevel();
// A top-level window of ours whose keys move among its standard controls.
bool IsDialogWindow(HWND top);
// The resolution a window is shown at: its own where the system tells it, else the system's.
int DpiForWindow(HWND window);

// The parts a window is made of (windowparts.cpp).
HCURSOR HandCursor();
// The mouse buttons held, from a mouse message's wParam.
int ButtonsFromMouse(WPARAM wp);
// A menu bar (bar) or a drop-down menu with its items.
HMENU BuildMenu(const std::vector<MenuItem>& items, bool bar);
// A system metric at a resolution: GetSystemMetricsForDpi where the system has it.
int MetricAt(int index, int dpi);
// A window's outer rectangle for a client rectangle, with the frame of a resolution where the system
// can say it (AdjustWindowRectExForDpi), else of the system's.
void OuterAt(RECT& rc, DWORD style, bool menu, int dpi);

}  // namespace kv::win32
