// Program start, the Windows folder, system colours and the screen's twips per pixel.
#include <windows.h>

#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/win32/handles.h"

namespace kv::backend {

void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle) {
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(applicationPath.empty() ? nullptr : applicationPath.c_str(), cmd.data(), nullptr, nullptr,
                      FALSE, 0, nullptr, nullptr, &si, &pi))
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

}  // namespace kv::backend
