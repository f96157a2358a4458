#pragma once
// Windows backend internals shared by its files.
#include <windows.h>

#include "platform/backend.h"

namespace kv::win32 {

HINSTANCE Instance();
// The shift keys held now, as the run time passes them (kShiftKey | kCtrlKey | kAltKey).
int ShiftFromKeys();
inline HWND HwndOf(const NativeWindow& window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window.handle())); }
// A visible top-level window of ours, to own a message box when none is active.
HWND FirstVisibleTopLevel();
// A top-level window of ours whose keys move among its standard controls.
bool IsDialogWindow(HWND top);
// The resolution a window is shown at: its own where the system tells it, else the system's.
int DpiForWindow(HWND window);

}  // namespace kv::win32
