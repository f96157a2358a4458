// The event loop, the clock, the pointer and message boxes.
#include <windows.h>

#include "platform/os/backend.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/systemlibrary.h"
#include "platform/os/win32/window.h"

namespace kv::backend {

namespace {

// Tab and the arrows move among the standard controls of a window that asks for it.
void Dispatch(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && win32::IsDialogWindow(root) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

void DoEvents() {
  // Enough for everything already queued; a handler that keeps posting cannot hold us here.
  MSG msg;
  for (int n = 0; n < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop still has to see it
      return;
    }
    win32::Sync([&] { Dispatch(msg); });
  }
}

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) return static_cast<int>(msg.wParam);
    if (r < 0) return 1;
    Dispatch(msg);
  }
}

void RunMessageLoopUntil(const std::function<bool()>& done) {
  MSG msg;
  while (!done()) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r <= 0) {
      if (r == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // the program's own loop ends too
      return;
    }
    win32::Sync([&] { Dispatch(msg); });
  }
}

void QuitMessageLoop() { PostQuitMessage(0); }

uint32_t TimeGetTime() {
  // Only waits ask the time: winmm.dll loads then, not with the program.
  using TimeGetTimeFn = DWORD(WINAPI*)();
  static const auto timeGetTime = win32::ProcOf<TimeGetTimeFn>(win32::LoadSystemLibrary(L"winmm.dll"), "timeGetTime");
  return timeGetTime ? timeGetTime() : GetTickCount();
}

Point GetCursorPos() {
  POINT pt{};
  ::GetCursorPos(&pt);
  return {pt.x, pt.y};
}

uint32_t WindowFromPoint(int x, int y) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(::WindowFromPoint(POINT{x, y})));
}

int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title) {
  HWND owner = GetActiveWindow();
  if (!owner) owner = win32::FirstVisibleTopLevel();
  win32::ModalScope modal;
  return MessageBoxW(owner, prompt.c_str(), title.c_str(), static_cast<UINT>(flags));
}

}  // namespace kv::backend
