// pagetime.exe THEMES_FOLDER [FILE_INDEX]: under Windows or Wine, the time from choosing a theme file
// in the style page's list to the finished grid on screen, with the real window backend. Prints one
// JSON object: the load, the whole choice (load and grid), and the repaint after it, in milliseconds.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/os/backend.h"
#include "skin/themefile.h"
#include "stylepage/stylepage.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pagetime THEMES_FOLDER [FILE_INDEX]\n");
    return 64;
  }
  const int index = argc > 2 ? _wtoi(argv[2]) : 20;
  kv::app::SetTitle(L"Kelvane");
  kv::StylePage page({});
  page.FollowTimer.SetEnabled(false);
  page.Show();
  page.ThemeFileList.SetPath(argv[1]);
  kv::DoEvents();
  const std::wstring file = std::wstring(argv[1]) + L"\\" + page.ThemeFileList.List(index);
  const double l0 = Now();
  const kv::ThemeSet theme = kv::LoadThemeFile(file);
  const double load = Now() - l0;

  const double t0 = Now();
  page.ThemeFileList.SetListIndex(index);  // as a click on the entry does
  const double choose = Now() - t0;
  RedrawWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(page.window().handle())), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const double shown = Now() - t0;
  std::printf("{\"file\":\"%ls\",\"styles\":%d,\"load_ms\":%.1f,\"choose_ms\":%.1f,\"on_screen_ms\":%.1f}\n",
              page.ThemeFileList.List(index).c_str(), page.NormalCells.Count(), load, choose, shown);
  return 0;
}
