// Program start, the Windows folder, system colours and the screen's twips per pixel.
#include <windows.h>

#include <vector>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/systemlibrary.h"
#include "platform/os/win32/window.h"

namespace kv::backend {

void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle) {
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(applicationPath.empty() ? nullptr : applicationPath.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                      0, nullptr, nullptr, &si, &pi))
    Raise(kErrFileNotFound);
  win32::UniqueHandle thread(pi.hThread), process(pi.hProcess);  // not waited for
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH + 1]{};
  const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return n && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\WINDOWS");
}

Colour SystemColour(int index) { return static_cast<Colour>(GetSysColor(index)) & 0xFFFFFF; }

namespace {
int TwipsPerPixel(int cap) {
  win32::WindowDC screen;
  const int dpi = screen.get() ? GetDeviceCaps(screen.get(), cap) : 96;
  return 1440 / (dpi > 0 ? dpi : 96);
}
}  // namespace

// Read once: the screen's resolution holds for the session, and every skin stretch asks for it.
int ScreenTwipsPerPixelX() {
  static const int tpp = TwipsPerPixel(LOGPIXELSX);
  return tpp;
}

void NoInputMethod() {
  using DisableIme = BOOL(WINAPI*)(DWORD);
  if (auto disable = win32::ProcOf<DisableIme>(win32::LoadSystemLibrary(L"imm32.dll"), "ImmDisableIME"))
    disable(static_cast<DWORD>(-1));  // every thread of the process
}

int SystemDpi() {
  static const int dpi = [] {
    win32::WindowDC screen;
    const int d = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return d > 0 ? d : 96;
  }();
  return dpi;
}

}  // namespace kv::backend

namespace kv::win32 {

// GetDpiForWindow exists from Windows 10 1607 on; earlier systems run at the system resolution.
int DpiForWindow(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = [] {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))
                : nullptr;
  }();
  const UINT dpi = getDpi && window ? getDpi(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : backend::SystemDpi();
}

}  // namespace kv::win32

namespace kv::backend {

uint16_t DisplayLanguage() { return static_cast<uint16_t>(GetUserDefaultUILanguage()); }

}  // namespace kv::backend
