#pragma once
// Windows backend internals shared by its files.
#include <windows.h>

namespace kv::win32 {

HINSTANCE Instance();
// A visible top-level window of ours, to own a message box when none is active.
HWND FirstVisibleTopLevel();
// A top-level window of ours whose keys move among its standard controls.
bool IsDialogWindow(HWND top);

}  // namespace kv::win32
