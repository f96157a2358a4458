// Our windows on the screen: painted from their DIB surfaces, resized, shown, and moved between
// displays of another resolution with icons and frames to match.
#include "platform/os/win32/nativewindow.h"

namespace kv::win32 {

Win32Window::Answer Win32Window::OnPaint() {
  invalid_ = false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (dc) {
    // The clip box leaves out what the parents hide: a tall child scrolled in a small one is
    // drawn only where it shows.
    RECT shows{};
    if (ready_ && GetClipBox(dc, &shows) != NULLREGION)
      events_->OnPaint(shows.left, shows.top, shows.right - shows.left, shows.bottom - shows.top);
    const RECT& r = ps.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, surface_.dc(), r.left, r.top, SRCCOPY);
  }
  EndPaint(hwnd_, &ps);
  return 0;
}

Win32Window::Answer Win32Window::OnSize(UINT kind, int width, int height) {
  if (kind == SIZE_MINIMIZED) return 0;
  if (width == w_ && height == h_) return 0;
  w_ = width;
  h_ = height;
  surface_.Resize(width, height);
  if (ready_) events_->OnResized();
  return 0;
}

Win32Window::Answer Win32Window::OnShowWindow(bool shown, UINT status) {
  // Only a direct show; a parent being restored is no new show.
  if (shown && status == 0 && ready_) events_->OnShown();
  return std::nullopt;
}

// The window's resolution changes here and only here; everything inside reads it from dpi().
Win32Window::Answer Win32Window::OnDpiChanged(int dpi, const RECT* suggested) {
  if (!topLevel_) return std::nullopt;
  // The suggested rectangle keeps the window where the user put it on the new display.
  dpi_ = dpi;
  const RECT& r = *suggested;
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!iconResource_.empty()) SetIcons(iconResource_);
  if (ready_) events_->OnDpiChanged();
  return 0;
}

// The size the move will suggest: our own client size at the new resolution, with its frame.
Win32Window::Answer Win32Window::OnGetDpiScaledSize(int dpi, SIZE* size) {
  int w = 0, h = 0;
  if (!topLevel_ || !ready_ || !events_->OnDpiScaledSize(dpi, w, h)) return std::nullopt;
  RECT rc{0, 0, w, h};
  OuterAt(rc, style_, hasMenu_, dpi);
  size->cx = rc.right - rc.left;
  size->cy = rc.bottom - rc.top;
  return TRUE;
}

// Loaded once per size and kept with the window: a new icon at every move between displays cost
// memory each time, under Wine at least.
HICON Win32Window::IconOfSize(const std::wstring& name, int width, int height) {
  const auto size = std::make_pair(width, height);
  auto it = icons_.find(size);
  if (it == icons_.end()) {
    UniqueHicon icon(static_cast<HICON>(LoadImageW(Instance(), name.c_str(), IMAGE_ICON, width, height, 0)));
    it = icons_.emplace(size, std::move(icon)).first;
  }
  return it->second.get();
}

// The icon's own image for the display's icon sizes (the system scales the nearest one).
void Win32Window::SetIcons(const std::wstring& name) {
  if (HICON bigIcon = IconOfSize(name, MetricAt(SM_CXICON, dpi_), MetricAt(SM_CYICON, dpi_)))
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  if (HICON smallIcon = IconOfSize(name, MetricAt(SM_CXSMICON, dpi_), MetricAt(SM_CYSMICON, dpi_)))
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

}  // namespace kv::win32
