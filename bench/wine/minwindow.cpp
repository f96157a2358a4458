// minwindow.exe [CLIENT_WIDTH CLIENT_HEIGHT [TITLE]]: the least a program does to show a window like
// Kelvane's (same frame, client size and title, centred, one fill on paint). starttime.py starts it
// beside Kelvane.exe so the start is measured as a ratio, not against the clock of a busy machine.
#include <windows.h>

#include <cwchar>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int width = argc > 2 ? _wtoi(argv[1]) : 499, height = argc > 2 ? _wtoi(argv[2]) : 315;
  const wchar_t* title = argc > 3 ? argv[3] : L"Kelvane";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"KelvaneMinWindow";
  RegisterClassExW(&wc);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT rc{0, 0, width, height};
  AdjustWindowRect(&rc, style, FALSE);
  const int ow = rc.right - rc.left, oh = rc.bottom - rc.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - ow) / 2, y = work.top + (work.bottom - work.top - oh) / 2;
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title, style, x, y, ow, oh, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
