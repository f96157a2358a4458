// The Windows backend (Windows and Wine): real windows painted from DIB sections, GDI text, the
// message loop, timers, message boxes, program start, the registry and embedded resources.
#include <windows.h>
#include <windowsx.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <exception>
#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/backend.h"
#include "platform/text.h"
#include "platform/errors.h"
#include "platform/forms.h"

namespace kv {

namespace {

// The handle of the running executable, so window classes, cursors, icons and embedded resources
// are all looked up in the program's own module.
HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// ---------------------------------------------------------------- errors across the OS boundary

// Exceptions never unwind through user32. A handler's error is parked here and raised again by the
// call of ours that made Windows run the handler (SetFocus, SetWindowPos, DoEvents, ...). From the
// outer message loop there is no such caller: the run time reports it and ends, as it would for an
// untrapped error.
std::exception_ptr g_parked;
// How many Sync calls are on the stack now; zero means a handler was reached from the outer
// message loop, with no caller of ours to raise its error again.
int g_syncDepth = 0;

// Builds "Run-time error 'N':" plus the description for a RuntimeError, the what() text for other
// standard exceptions, and the bare title for anything else. It shows the text task-modal and ends
// the process with exit code 1, without returning to the handler or unwinding its stack.
[[noreturn]] void ReportFatal(std::exception_ptr error) {
  std::wstring text = L"Run-time error";
  try {
    std::rethrow_exception(error);
  } catch (const RuntimeError& e) {
    text += L" '" + std::to_wstring(e.number()) + L"':\r\n\r\n" + e.description();
  } catch (const std::exception& e) {
    text += L":\r\n\r\n";
    // Each byte of what() becomes one wide character of the same value, so ASCII text passes
    // through unchanged.
    for (const char* p = e.what(); *p; ++p) text.push_back(static_cast<unsigned char>(*p));
  } catch (...) {
  }
  // MB_TASKMODAL with no owner disables this thread's top-level windows while the box is up, so no
  // form can be used behind the fatal report.
  MessageBoxW(nullptr, text.c_str(), app::Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(1);
}

// Must be called inside a catch block, since it reads std::current_exception.
void ParkCurrentException() {
  if (g_syncDepth == 0) ReportFatal(std::current_exception());
  // Only the first parked error is kept: if a second handler fails before Sync returns, the caller
  // sees the earlier one.
  if (!g_parked) g_parked = std::current_exception();
}

// Runs an OS call that may dispatch our handlers, then raises what they parked.
template <class F>
auto Sync(F&& call) -> decltype(call()) {
  // RAII, so the depth drops again even when the call throws.
  struct Depth {
    Depth() { ++g_syncDepth; }
    ~Depth() { --g_syncDepth; }
  };
  auto raiseParked = [] {
    if (g_parked) {
      std::exception_ptr e = g_parked;
      g_parked = nullptr;
      std::rethrow_exception(e);
    }
  };
  // Runs after Depth is gone, so the depth is the caller's. The call's own exception wins over any
  // parked one. At depth zero the parked error is cleared so a later, unrelated Sync does not
  // raise it; inside an outer Sync it is left, and that Sync's own catch clears it as the
  // exception passes.
  auto dropParked = [] {
    if (g_syncDepth == 0) g_parked = nullptr;
  };
  // A void result cannot be stored, hence two branches that differ only in keeping the value.
  if constexpr (std::is_void_v<decltype(call())>) {
    try {
      Depth d;
      call();
    } catch (...) {
      dropParked();
      throw;
    }
    raiseParked();
  } else {
    // The result type must be default-constructible and assignable; the unique_ptr from
    // CreateNativeWindow is both.
    decltype(call()) result;
    try {
      Depth d;
      result = call();
    } catch (...) {
      dropParked();
      throw;
    }
    // A parked handler error replaces even a successful result, which is destroyed during
    // unwinding; for CreateNativeWindow that destroys the new window.
    raiseParked();
    return result;
  }
}

// While a modal loop runs, handlers belong to no caller of ours.
struct ModalScope {
  // Zeroing the depth makes an error in a handler run by the modal box's own loop fatal at once,
  // instead of being parked behind a call that cannot raise it; the destructor restores the
  // caller's depth.
  ModalScope() : saved(g_syncDepth) { g_syncDepth = 0; }
  ~ModalScope() { g_syncDepth = saved; }
  int saved;
};

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes Windows allocate the text with LocalAlloc, hence LocalFree.
// The trailing CR LF of system messages is trimmed by the loop below.
std::wstring SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // An unknown code gives "Error " and the number, e.g. "Error 12345".
  std::wstring text = n && buffer ? std::wstring(buffer, n) : L"Error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && std::iswspace(text.back())) text.pop_back();
  return text;
}

// Turns a Win32 error into a FACILITY_WIN32 HRESULT with the failure bit set: error 5 becomes
// 0x80070005, a negative int; 0 stays 0.
int HresultOf(DWORD win32Error) {
  return static_cast<int>(win32Error == 0 ? 0 : (win32Error & 0xFFFF) | 0x80070000u);
}

// ---------------------------------------------------------------- fonts and text

struct FontKey {
  std::wstring name;
  double size;
  bool bold, italic, underline, strike;
  // Orders by all six fields, so fonts differing in any of them get separate cache entries; size
  // is compared as a double, so 8.25 and 8.2500001 are distinct.
  bool operator<(const FontKey& o) const {
    return std::tie(name, size, bold, italic, underline, strike) <
           std::tie(o.name, o.size, o.bold, o.italic, o.underline, o.strike);
  }
};

// Read once per run and cached; a missing screen DC or a non-positive answer falls back to 96.
int ScreenDpiY() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    int d = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
  }();
  return dpi;
}

// Fonts live for the whole run; the cache is emptied when it grows past a few dozen faces. A font is
// selected into a DC only for the length of one call, so dropping the cache never frees a selected font.
class FontCache {
 public:
  ~FontCache() { Clear(); }
  HFONT Get(const Font& f) {
    FontKey key{f.name, f.size, f.bold, f.italic, f.underline, f.strikethrough};
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // Reaching 32 faces drops all of them rather than one; the font made next starts the fresh
    // cache.
    if (fonts_.size() >= 32) Clear();
    // NaN or infinite sizes become 8.25 points; others are clamped to 1..2048.
    double points = std::isfinite(f.size) ? std::clamp(f.size, 1.0, 2048.0) : 8.25;
    // A negative height asks GDI for character height, not cell height: 8.25 points at 96 dpi
    // gives -lround(11.0) = -11.
    const int height = -static_cast<int>(std::lround(points * ScreenDpiY() / 72.0));
    // A LOGFONT face name holds LF_FACESIZE characters including the terminator, so longer names
    // are cut to 31.
    std::wstring face = f.name.substr(0, LF_FACESIZE - 1);
    HFONT font = CreateFontW(height, 0, 0, 0, f.weight(), f.italic, f.underline, f.strikethrough, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             face.c_str());
    // A failed CreateFontW falls back to the stock GUI font, which Clear skips because stock
    // objects must not be deleted.
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts_.emplace(std::move(key), font);
    return font;
  }

 private:
  void Clear() {
    for (auto& [k, font] : fonts_)
      if (font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font);
    fonts_.clear();
  }
  std::map<FontKey, HFONT> fonts_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

// Restores whatever the DC had selected before, so the shared DCs (MeasureDC, each DIB's DC) are
// left as they were found.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectGuard() {
    // SelectObject returns null on failure; then there is nothing to restore.
    if (old_) SelectObject(dc_, old_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// 13 pixels is used when the metrics cannot be read.
int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  return GetTextMetricsW(dc, &tm) ? static_cast<int>(tm.tmHeight) : 13;
}

// A screen-compatible memory DC, created once and kept for the whole run, used only for measuring
// text.
HDC MeasureDC() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

// ---------------------------------------------------------------- DIB surfaces

// A top-down 32-bit DIB section selected into its own memory DC.
struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  PixelBuffer pixels;

  // The stride of max(w, 1) matches the one-pixel-wide bitmap that stands behind a zero width.
  Dib(HDC d, HBITMAP b, HGDIOBJ old, uint32_t* bits, int w, int h)
      : dc(d), bitmap(b), oldBitmap(old), pixels(w, h, bits, std::max(w, 1)) {}
  // The bitmap must be selected out before the DC is deleted, since a bitmap still selected into a
  // DC cannot be deleted; hence this order.
  ~Dib() {
    if (dc) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  static std::shared_ptr<Dib> Create(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A zero-sized DIB cannot exist: keep one pixel behind an empty buffer.
    const int bw = std::max(width, 1), bh = std::max(height, 1);
    // 2^28 pixels is 1 GiB at four bytes each; larger requests raise Out of memory before GDI is
    // asked.
    if (static_cast<int64_t>(bw) * bh > (int64_t{1} << 28)) Raise(kErrOutOfMemory);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bw;
    // A negative height makes the DIB top-down, so row 0 of the buffer is the top row on screen.
    bi.bmiHeader.biHeight = -bh;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
      if (bitmap) DeleteObject(bitmap);
      Raise(kErrOutOfMemory);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
      DeleteObject(bitmap);
      Raise(kErrOutOfMemory);
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    // TRANSPARENT so later text leaves the pixels behind its glyphs untouched.
    SetBkMode(dc, TRANSPARENT);
    // Starts every pixel at 0: black with zero alpha.
    std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(bw) * bh, 0u);
    // The requested size, possibly zero, is what the buffer reports, while the 1x1 bitmap stays
    // behind it.
    return std::make_shared<Dib>(dc, bitmap, old, static_cast<uint32_t*>(bits), width, height);
  }
};

class DibSurface : public SurfaceStore {
 public:
  DibSurface(int width, int height) { Adopt(Dib::Create(width, height)); }

  std::shared_ptr<PixelBuffer> pixels() override { return pixels_; }
  HDC dc() const { return dib_->dc; }

  void Resize(int width, int height) override {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Returns early when the size is unchanged, so repeated WM_SIZE messages for one size do not
    // reallocate.
    if (width == pixels_->width() && height == pixels_->height()) return;
    auto fresh = Dib::Create(width, height);
    // The old content is carried into the new DIB at offset 0,0 before Adopt releases the old one.
    fresh->pixels.CopyFrom(*pixels_, 0, 0);
    Adopt(std::move(fresh));
  }

  void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour) override {
    SelectGuard f(dib_->dc, Fonts().Get(font));
    // A COLORREF uses only the low 24 bits; the mask drops any high byte the Colour carries.
    SetTextColor(dib_->dc, colour & 0xFFFFFF);
    // Each line is drawn one line height below the previous; an empty line draws nothing but still
    // advances, so the third line lands at y + 2 * lh.
    const int lh = LineHeight(dib_->dc);
    int yy = y;
    for (const std::wstring& line : SplitLines(text)) {
      if (!line.empty()) TextOutW(dib_->dc, x, yy, line.c_str(), static_cast<int>(line.size()));
      yy += lh;
    }
    // GDI batches drawing; flushing before returning makes the text reach the DIB bits before
    // anyone reads the pixel buffer directly.
    GdiFlush();
  }

  void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font, Colour colour,
                     TextAlign align, bool wordWrap) override {
    // An empty box or empty text returns before any font is selected.
    if (width <= 0 || height <= 0 || text.empty()) return;
    SelectGuard f(dib_->dc, Fonts().Get(font));
    SetTextColor(dib_->dc, colour & 0xFFFFFF);
    RECT rc{x, y, x + width, y + height};
    // DT_NOPREFIX keeps '&' literal instead of underlining the next character.
    UINT format = DT_NOPREFIX | DT_TOP | (wordWrap ? DT_WORDBREAK : 0u);
    format |= align == kAlignCenter ? DT_CENTER : align == kAlignRight ? DT_RIGHT : DT_LEFT;
    DrawTextW(dib_->dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    GdiFlush();
  }

 private:
  // The aliasing shared_ptr shares ownership with dib_ but points at its pixels, so a caller
  // holding the buffer after a Resize still has valid memory.
  void Adopt(std::shared_ptr<Dib> dib) {
    dib_ = std::move(dib);
    // Holders of the buffer keep the whole DIB (bits, bitmap, DC) alive.
    pixels_ = std::shared_ptr<PixelBuffer>(dib_, &dib_->pixels);
  }
  std::shared_ptr<Dib> dib_;
  std::shared_ptr<PixelBuffer> pixels_;
};

}  // namespace

std::unique_ptr<SurfaceStore> CreateSurfaceStore(int width, int height) {
  return std::make_unique<DibSurface>(width, height);
}

// Width is that of the widest line; height is the number of lines times one line height, so empty
// lines add height but no width. Without a measuring DC the extent stays default.
TextExtent MeasureText(const Font& font, const std::wstring& text) {
  HDC dc = MeasureDC();
  TextExtent e;
  if (!dc) return e;
  SelectGuard f(dc, Fonts().Get(font));
  const auto lines = SplitLines(text);
  for (const std::wstring& line : lines) {
    SIZE size{};
    if (!line.empty() && GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size))
      e.width = std::max(e.width, static_cast<int>(size.cx));
  }
  e.height = static_cast<int>(lines.size()) * LineHeight(dc);
  return e;
}

// ---------------------------------------------------------------- windows

namespace {

constexpr wchar_t kFormClass[] = L"KelvaneForm";
constexpr wchar_t kControlClass[] = L"KelvaneControl";
constexpr wchar_t kTimerClass[] = L"KelvaneTimers";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Registered once per run by the static initializer. Forms and controls share WindowProc, but only
// the control class has CS_DBLCLKS, so only controls receive double-click messages; the timer
// class has its own procedure.
void RegisterClasses() {
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = Instance();
    wc.hCursor = nullptr;  // WM_SETCURSOR decides
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kControlClass;
    RegisterClassExW(&wc);
    WNDCLASSEXW tc{};
    tc.cbSize = sizeof(tc);
    tc.lpfnWndProc = TimerProc;
    tc.hInstance = Instance();
    tc.lpszClassName = kTimerClass;
    RegisterClassExW(&tc);
    return true;
  }();
  (void)done;
}

// A "HAND" cursor among the program's resources wins; otherwise the system hand is used. Loaded
// once.
HCURSOR HandCursor() {
  static HCURSOR hand = [] {
    HCURSOR c = LoadCursorW(Instance(), L"HAND");
    return c ? c : LoadCursorW(nullptr, IDC_HAND);
  }();
  return hand;
}

// GetKeyState's high bit (a negative value) means the key was down when the current message was
// posted, which keeps the state in step with the event being handled.
int ShiftFromKeys() {
  int shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= kShiftKey;
  if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrlKey;
  if (GetKeyState(VK_MENU) < 0) shift |= kAltKey;
  return shift;
}

int ButtonsFromMouse(WPARAM wp) {
  int buttons = 0;
  if (wp & MK_LBUTTON) buttons |= kButtonLeft;
  if (wp & MK_RBUTTON) buttons |= kButtonRight;
  if (wp & MK_MBUTTON) buttons |= kButtonMiddle;
  return buttons;
}

class Win32Window;
// Live top-level windows in creation order; ShowMessageBox searches it for an owner.
std::vector<Win32Window*>& TopLevels() {
  static std::vector<Win32Window*> list;
  return list;
}

class Win32Window : public NativeWindow {
 public:
  Win32Window(const WindowSpec& shape, WindowEvents* events)
      : events_(events), topLevel_(shape.topLevel || !shape.parent), surface_(shape.width, shape.height) {
    RegisterClasses();
    w_ = std::max(shape.width, 0);
    h_ = std::max(shape.height, 0);
    if (topLevel_) {
      // WS_CLIPCHILDREN keeps the form's own painting from drawing over its child control windows.
      style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
      if (shape.minimizeBox) style_ |= WS_MINIMIZEBOX;
      if (shape.maximizeBox) style_ |= WS_MAXIMIZEBOX;
      if (!shape.fixedBorder) style_ |= WS_THICKFRAME;
      // The spec gives the client size; the outer rectangle adds caption and borders for the
      // chosen style.
      RECT outer = OuterRect(w_, h_);
      const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
      int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
      if (shape.centred) {
        RECT work{};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
          work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // Centred in the work area (the screen without the taskbar) and pinned to its top-left
        // when larger: a work area 1920 wide and a window 800 wide give x = 560.
        x = work.left + std::max(0L, (work.right - work.left - ow) / 2);
        y = work.top + std::max(0L, (work.bottom - work.top - oh) / 2);
      }
      // Passing this as the create parameter lets WindowProc attach the object at WM_NCCREATE,
      // before WM_CREATE and the first WM_SIZE arrive.
      hwnd_ = CreateWindowExW(0, kFormClass, shape.text.c_str(), style_, x, y, ow, oh, nullptr, nullptr, Instance(),
                              this);
      if (hwnd_ && !shape.iconResource.empty()) SetIcons(shape.iconResource);
    } else {
      style_ = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (shape.tabStop ? WS_TABSTOP : 0);
      auto* parent = static_cast<Win32Window*>(shape.parent);
      hwnd_ = CreateWindowExW(0, kControlClass, shape.text.c_str(), style_, shape.x, shape.y, w_, h_,
                              parent ? parent->hwnd_ : nullptr, nullptr, Instance(), this);
    }
    if (!hwnd_) Raise(kErrOutOfMemory, L"Cannot create window: " + SystemMessage(GetLastError()));
    // The real client size (a screen smaller than the window clips it); no one listens yet.
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    w_ = rc.right - rc.left;
    h_ = rc.bottom - rc.top;
    // If the surface cannot be sized, the user data is cleared before DestroyWindow, so none of
    // its messages reach this half-built object, and the error goes on to the caller.
    try {
      surface_.Resize(w_, h_);
    } catch (...) {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
      throw;
    }
    if (topLevel_) TopLevels().push_back(this);
    // Until this point Handle forwards no events, so handlers never see a half-built window.
    ready_ = true;
  }

  // The user data is cleared first, so the messages DestroyWindow sends go to DefWindowProc and
  // not to this object being destroyed; the capture is given back if this window held it.
  ~Win32Window() override {
    auto& tops = TopLevels();
    tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
    ready_ = false;
    if (hwnd_) {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      HWND h = hwnd_;
      hwnd_ = nullptr;
      if (GetCapture() == h) ReleaseCapture();
      DestroyWindow(h);
    }
    if (bigIcon_) DestroyIcon(bigIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
  }

  // Only the low 32 bits are kept; Windows keeps HWND values within 32 bits even in 64-bit
  // processes.
  uint32_t handle() const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  HWND hwnd() const { return hwnd_; }
  SurfaceStore& surface() override { return surface_; }

  void SetBounds(int x, int y, int width, int height) override {
    if (!hwnd_) return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    int ow = width, oh = height;
    // For a form the arguments are client sizes, widened here to the outer frame as in the
    // constructor.
    if (topLevel_) {
      RECT outer = OuterRect(width, height);
      ow = outer.right - outer.left;
      oh = outer.bottom - outer.top;
    }
    // WM_SIZE, sent from inside SetWindowPos, resizes the surface and reports OnResized.
    Sync([&] { SetWindowPos(hwnd_, nullptr, x, y, ow, oh, SWP_NOZORDER | SWP_NOACTIVATE); });
  }
  int width() const override { return w_; }
  int height() const override { return h_; }
  void SetText(const std::wstring& text) override {
    if (hwnd_) Sync([&] { SetWindowTextW(hwnd_, text.c_str()); });
  }
  void SetEnabled(bool enabled) override {
    if (hwnd_) Sync([&] { EnableWindow(hwnd_, enabled ? TRUE : FALSE); });
  }
  bool enabled() const override { return hwnd_ && IsWindowEnabled(hwnd_); }
  void SetVisible(bool visible) override {
    if (!hwnd_) return;
    Sync([&] {
      // A form gets SW_SHOWNORMAL, which also restores it from minimized or maximized; a child
      // only needs SW_SHOW.
      ShowWindow(hwnd_, visible ? (topLevel_ ? SW_SHOWNORMAL : SW_SHOW) : SW_HIDE);
      if (visible && topLevel_) {
        SetForegroundWindow(hwnd_);
        UpdateWindow(hwnd_);
      }
    });
  }
  void Invalidate() override {
    // FALSE: no erase, since WM_PAINT copies the whole invalid area from the surface anyway.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  }
  void SetFocus() override {
    if (hwnd_) Sync([&] { ::SetFocus(hwnd_); });
  }
  bool HasFocus() const override { return hwnd_ && GetFocus() == hwnd_; }

  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  // Null before WM_NCCREATE has attached an object and after WM_NCDESTROY or the destructor has
  // cleared it.
  static Win32Window* From(HWND hwnd) {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  void Attach(HWND hwnd) {
    hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  void Detach() { hwnd_ = nullptr; }

 private:
  RECT OuterRect(int clientW, int clientH) const {
    RECT rc{0, 0, clientW, clientH};
    AdjustWindowRectEx(&rc, style_, FALSE, 0);
    return rc;
  }
  // Loads the icon twice at the system's large and small sizes, so each slot gets an image made
  // for its size instead of a scaled one.
  void SetIcons(const std::wstring& name) {
    bigIcon_ = static_cast<HICON>(LoadImageW(Instance(), name.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(Instance(), name.c_str(), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (bigIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    if (smallIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  }
  // The run time owns the capture: taken when a button goes down, before any handler can let
  // queued input run, and given back when the last button goes up, whatever the handlers did.
  void Press(int button, WPARAM wp, LPARAM lp) {
    SetCapture(hwnd_);
    events_->OnMouseDown(button, ShiftFromKeys(), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
  }
  void Release(int button, WPARAM wp, LPARAM lp) {
    // Before the handler runs: a message box opened from a click must get the mouse.
    if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == hwnd_) ReleaseCapture();
    events_->OnMouseUp(button, ShiftFromKeys(), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
  }

  WindowEvents* events_;
  bool topLevel_;
  bool ready_ = false;
  DWORD style_ = 0;
  HWND hwnd_ = nullptr;
  HWND lastFocus_ = nullptr;
  HICON bigIcon_ = nullptr, smallIcon_ = nullptr;
  int w_ = 0, h_ = 0;
  DibSurface surface_;
};

LRESULT Win32Window::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Returning 1 tells Windows the background is erased, avoiding a flash before WM_PAINT
      // copies the surface.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      if (dc) {
        const RECT& r = ps.rcPaint;
        // Only the invalid rectangle is copied, at the same coordinates, since surface and client
        // area have the same size.
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, surface_.dc(), r.left, r.top, SRCCOPY);
      }
      // EndPaint is called even without a DC, so the update region is validated and WM_PAINT is
      // not sent again and again.
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_SIZE: {
      // A minimized window reports a 0x0 client area; ignoring it keeps the surface and its
      // content for the restore.
      if (wp == SIZE_MINIMIZED) return 0;
      const int w = LOWORD(lp), h = HIWORD(lp);
      if (w == w_ && h == h_) return 0;
      w_ = w;
      h_ = h;
      surface_.Resize(w, h);
      // The surface is resized before OnResized, so the handler draws into a buffer of the new
      // size; during construction nothing is reported.
      if (ready_) events_->OnResized();
      return 0;
    }
    case WM_SHOWWINDOW:
      // Only a direct show; a parent being restored is no new show.
      if (wp && lp == 0 && ready_) events_->OnShown();
      break;
    case WM_LBUTTONDOWN:
      if (ready_) Press(kButtonLeft, wp, lp);
      return 0;
    case WM_RBUTTONDOWN:
      if (ready_) Press(kButtonRight, wp, lp);
      return 0;
    case WM_MBUTTONDOWN:
      if (ready_) Press(kButtonMiddle, wp, lp);
      return 0;
    case WM_LBUTTONUP:
      if (ready_) Release(kButtonLeft, wp, lp);
      return 0;
    case WM_RBUTTONUP:
      if (ready_) Release(kButtonRight, wp, lp);
      break;  // the default handler turns it into WM_CONTEXTMENU
    case WM_MBUTTONUP:
      if (ready_) Release(kButtonMiddle, wp, lp);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      // Maps the message to its button: left, right, otherwise middle.
      const int button = msg == WM_LBUTTONDBLCLK ? kButtonLeft : msg == WM_RBUTTONDBLCLK ? kButtonRight : kButtonMiddle;
      if (!ready_) return 0;
      SetCapture(hwnd_);  // the second press of a double click holds the mouse like any press
      events_->OnDoubleClick(button, ShiftFromKeys(), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    }
    case WM_MOUSEMOVE:
      // A move carries the state of all buttons in wp, so it reports every button held, not just
      // one.
      if (ready_) events_->OnMouseMove(ButtonsFromMouse(wp), ShiftFromKeys(), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_KEYDOWN:
      if (ready_) events_->OnKeyDown(static_cast<int>(wp), ShiftFromKeys());
      return 0;
    case WM_SYSKEYDOWN:
      if (ready_) events_->OnKeyDown(static_cast<int>(wp), ShiftFromKeys());
      break;  // Alt+F4 and the system menu keep working
    case WM_GETDLGCODE:
      // Asks for every key, so Tab, arrows and characters reach OnKeyDown instead of being used
      // for dialog navigation.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      if (ready_) events_->OnFocusChanged(true);
      return 0;
    case WM_KILLFOCUS:
      if (ready_) events_->OnFocusChanged(false);
      return 0;
    case WM_ACTIVATE:
      // Give the focus back to the control that had it when the window was deactivated (message boxes).
      if (topLevel_) {
        // On deactivation the focused child is remembered, if it is one of this form's.
        if (LOWORD(wp) == WA_INACTIVE) {
          HWND f = GetFocus();
          lastFocus_ = f && IsChild(hwnd_, f) ? f : nullptr;
        } else if (!HIWORD(wp) && lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) &&
                   IsWindowEnabled(lastFocus_) && IsWindowVisible(lastFocus_)) {
          ::SetFocus(lastFocus_);
          // On activation that is not a minimized one (HIWORD(wp) zero), the remembered child gets
          // the focus back if it still exists, is enabled and is visible; returning 0 keeps
          // DefWindowProc from moving the focus to the form itself.
          return 0;
        }
      }
      break;
    case WM_SETCURSOR:
      // Only over this window's own client area; over the frame or a child window, the default
      // handling chooses the cursor.
      if (reinterpret_cast<HWND>(wp) == hwnd_ && LOWORD(lp) == HTCLIENT) {
        POINT pt{};
        ::GetCursorPos(&pt);
        ScreenToClient(hwnd_, &pt);
        const CursorKind kind = ready_ ? events_->OnCursorQuery(pt.x, pt.y) : CursorKind::kDefault;
        SetCursor(kind == CursorKind::kHand ? HandCursor() : LoadCursorW(nullptr, IDC_ARROW));
        // TRUE stops further processing, so the parent does not set its own cursor afterwards.
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (topLevel_) {
        if (ready_) events_->OnCloseRequest();
        // The form is destroyed whatever the handler did; hwnd_ is tested again because the
        // handler may already have closed the window.
        if (hwnd_) DestroyWindow(hwnd_);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE is the first message that carries the create parameters; attaching here lets the
  // creation messages reach Handle.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    if (auto* w = static_cast<Win32Window*>(cs->lpCreateParams)) w->Attach(hwnd);
  }
  Win32Window* self = Win32Window::From(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  // WM_NCDESTROY is the last message a window gets; detaching nulls hwnd_, so later calls on the
  // object do nothing and the destructor does not destroy the window a second time.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->Detach();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  try {
    return self->Handle(msg, wp, lp);
  } catch (...) {
    // The error is parked for the Sync call that led here, or reported at once at depth zero;
    // Windows sees 0 as the result.
    ParkCurrentException();
    return 0;
  }
}

// ---------------------------------------------------------------- timers

class Win32Timer;
// One message-only window receives every timer; ids start at 1, map to their objects, and are
// never reused during the run.
struct TimerTable {
  HWND sink = nullptr;
  UINT_PTR nextId = 1;
  std::map<UINT_PTR, Win32Timer*> timers;
};
TimerTable& Timers() {
  static TimerTable t;
  return t;
}

HWND TimerSink() {
  TimerTable& t = Timers();
  if (!t.sink) {
    RegisterClasses();
    // HWND_MESSAGE makes a message-only window: never shown, only there to receive WM_TIMER.
    t.sink = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
  }
  return t.sink;
}

class Win32Timer : public TimerPeer {
 public:
  // The id is registered at construction, before any SetTimer, so the first tick always finds its
  // object.
  Win32Timer(int ms, std::function<void()> tick) : interval_(ms), onTick_(std::move(tick)), id_(Timers().nextId++) {
    Timers().timers[id_] = this;
  }
  ~Win32Timer() override {
    Stop();
    // Stopping, then erasing means a WM_TIMER already queued finds no entry, and TimerProc kills
    // it.
    Timers().timers.erase(id_);
  }
  void SetEnabled(bool on) override {
    // Setting the same state again does nothing, so enabling twice does not restart the count.
    if (on == enabled_) return;
    enabled_ = on;
    on ? Start() : Stop();
  }
  void SetInterval(int ms) override {
    interval_ = ms;
    // SetTimer with an id already in use replaces that timer, restarting its count.
    if (enabled_) Start();  // a new interval counts from now
  }
  void Tick() {
    std::function<void()> tick = onTick_;  // the handler may destroy this timer
    if (tick) tick();
  }

 private:
  void Start() {
    // Intervals of 0 or less become 1 ms; the sink window is made the first time a timer starts.
    if (HWND sink = TimerSink()) SetTimer(sink, id_, static_cast<UINT>(std::max(interval_, 1)), nullptr);
  }
  void Stop() {
    // Without a sink window no timer was ever started, so there is nothing to kill.
    if (Timers().sink) KillTimer(Timers().sink, id_);
  }
  int interval_;
  std::function<void()> onTick_;
  UINT_PTR id_;
  bool enabled_ = false;
};

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    auto& timers = Timers().timers;
    auto it = timers.find(static_cast<UINT_PTR>(wp));
    // An id with no live object is left over from a destroyed timer; it is killed so it stops
    // firing.
    if (it == timers.end()) {
      KillTimer(hwnd, wp);
      return 0;
    }
    try {
      it->second->Tick();
    } catch (...) {
      ParkCurrentException();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events) {
  // Creating a window sends messages at once; an error parked by any handler they reach is raised
  // here, and the new window is destroyed with the discarded result.
  return Sync([&] { return std::make_unique<Win32Window>(shape, events); });
}

std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick) {
  // No Sync: constructing a timer only registers its id and makes no call that runs handlers.
  return std::make_unique<Win32Timer>(milliseconds, std::move(onTick));
}

// ---------------------------------------------------------------- services

namespace backend {

void DoEvents() {
  // Enough for everything already queued; a handler that keeps posting cannot hold us here.
  MSG msg;
  // At most 10000 messages per call; QS-based waiting is not used, so an empty queue returns at
  // once.
  for (int n = 0; n < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop still has to see it
      return;
    }
    // Each dispatch is wrapped in Sync, so a handler error ends DoEvents and reaches its caller;
    // messages still queued stay for later.
    Sync([&] {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    });
  }
}

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    // GetMessageW returns 0 for WM_QUIT and -1 on failure, which becomes exit code 1. With no Sync
    // here, handler errors from this loop are fatal.
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) return static_cast<int>(msg.wParam);
    if (r < 0) return 1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void QuitMessageLoop() { PostQuitMessage(0); }

// Milliseconds since the system started, wrapping after about 49.7 days.
uint32_t TimeGetTime() { return timeGetTime(); }

Point GetCursorPos() {
  POINT pt{};
  ::GetCursorPos(&pt);
  return {pt.x, pt.y};
}

uint32_t WindowFromPoint(int x, int y) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(::WindowFromPoint(POINT{x, y})));
}

int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title) {
  // The owner is the active window or else the first visible form, so the box is modal to a form
  // and appears above it.
  HWND owner = GetActiveWindow();
  if (!owner) {
    for (Win32Window* w : TopLevels())
      if (w->hwnd() && IsWindowVisible(w->hwnd())) {
        owner = w->hwnd();
        break;
      }
  }
  ModalScope modal;
  return MessageBoxW(owner, prompt.c_str(), title.c_str(), static_cast<UINT>(flags));
}

void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle) {
  // CreateProcessW may write into its command-line argument, so the text is copied into a
  // writable, null-terminated buffer.
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION pi{};
  // An empty path passes null, so the program is taken from the first token of the command line.
  // Any failure raises File not found.
  if (!CreateProcessW(applicationPath.empty() ? nullptr : applicationPath.c_str(), cmd.data(), nullptr, nullptr,
                      FALSE, 0, nullptr, nullptr, &si, &pi))
    Raise(kErrFileNotFound);
  // Both handles are closed at once: the caller does not wait for the started program.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH + 1]{};
  // A return above MAX_PATH is the size the buffer would need, so it is treated like a failure and
  // the fixed folder is used.
  const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return n && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\WINDOWS");
}

namespace {

// The number is the HRESULT form of the registry error; the message names the key under
// HKEY_LOCAL_MACHINE and adds the system text.
[[noreturn]] void RaiseRegistry(LONG code, const wchar_t* action, const std::wstring& subKey) {
  Raise(HresultOf(static_cast<DWORD>(code)),
        std::wstring(action) + L" \"HKEY_LOCAL_MACHINE\\" + subKey + L"\": " + SystemMessage(static_cast<DWORD>(code)));
}

}  // namespace

namespace {

// RegDeleteKeyEx exists from Vista on; older systems have one registry view only.
LONG DeleteMachineKey(const std::wstring& subKey) {
  using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
  // Looked up once, at run time, so the program still loads where advapi32 lacks RegDeleteKeyExW.
  static const auto deleteKeyEx = [] {
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    return advapi ? reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegDeleteKeyExW")))
                  : nullptr;
  }();
  // KEY_WOW64_64KEY deletes from the same 64-bit view the write below uses.
  return deleteKeyEx ? deleteKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), KEY_WOW64_64KEY, 0)
                     : RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
}

}  // namespace

// The 64-bit view always: the 64-bit shell never reads what a 32-bit program writes to its own view.
void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, &disposition);
  if (r != ERROR_SUCCESS) RaiseRegistry(r, L"Cannot create", subKey);
  // REG_SZ sizes are in bytes and include the terminating null: "abc" is 8 bytes.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  r = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  // The key is closed before the error path, so deleting it or raising leaves no handle open.
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) {
    // A key made by this call goes again, so a failure leaves the registry as it was.
    if (disposition == REG_CREATED_NEW_KEY) DeleteMachineKey(subKey);
    RaiseRegistry(r, L"Cannot write", subKey);
  }
}

void RegistryDeleteKey(const std::wstring& subKey) {
  // An empty name is refused with ERROR_INVALID_PARAMETER before the registry is touched.
  if (subKey.empty()) RaiseRegistry(ERROR_INVALID_PARAMETER, L"Cannot delete", subKey);
  const LONG r = DeleteMachineKey(subKey);
  if (r != ERROR_SUCCESS) RaiseRegistry(r, L"Cannot delete", subKey);
}

std::vector<uint8_t> LoadResourceFile(const std::wstring& name) {
  // Resources are named by the bare file name, upper-cased ("images/backdrop.jpg" -> "BACKDROP.JPG").
  std::wstring id = name.substr(name.find_last_of(L"/\\") == std::wstring::npos ? 0 : name.find_last_of(L"/\\") + 1);
  for (auto& c : id) c = static_cast<wchar_t>(std::towupper(c));
  if (id.empty()) Raise(kErrFileNotFound);
  HMODULE module = Instance();
  // 10 is the id of RT_RCDATA, the type raw embedded files use.
  HRSRC info = FindResourceW(module, id.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!info) Raise(kErrFileNotFound);
  HGLOBAL data = LoadResource(module, info);
  const DWORD size = SizeofResource(module, info);
  const auto* bytes = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
  // A zero-sized resource gives an empty vector even without data.
  if (!bytes && size) Raise(kErrFileNotFound);
  // Resource memory belongs to the module and is never freed; the bytes are copied so the caller
  // owns its vector.
  return std::vector<uint8_t>(bytes, bytes + size);
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  // Directories, hidden files and system files all count as absent.
  return (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

namespace {
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};
}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  if (path.empty()) Raise(kErrFileNotFound);
  FileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) {
    const DWORD e = GetLastError();
    // A missing file or folder or a bad name raises File not found; sharing conflicts, denied
    // access and other failures raise the path access error.
    Raise(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ? kErrFileNotFound
                                                                                              : kErrPathAccess);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) Raise(kErrPathAccess);
  // Files over 1 GiB raise Out of memory before a buffer is made.
  if (size.QuadPart > (int64_t{1} << 30)) Raise(kErrOutOfMemory);
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    // ReadFile takes a DWORD count, so reading goes in pieces of at most 16 MiB.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(f.get(), bytes.data() + done, want, &got, nullptr)) Raise(kErrPathAccess);
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  // If the file shrank, only what was read is kept; if it grew, only the size seen at first is
  // read.
  bytes.resize(done);
  return bytes;
}

void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) Raise(kErrPathAccess);
  // CREATE_ALWAYS truncates or creates the file, and share mode 0 keeps others out while it is
  // written; an empty vector leaves an empty file.
  FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) Raise(kErrPathAccess);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
    if (!WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) || put == 0) Raise(kErrPathAccess);
    done += put;
  }
}

// GetSysColor returns a COLORREF; the mask keeps its 24 colour bits.
Colour SystemColour(int index) { return static_cast<Colour>(GetSysColor(index)) & 0xFFFFFF; }

namespace {
int TwipsPerPixel(int cap) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, cap) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // 1440 twips per inch divided by the dpi, in integer division: 96 gives 15, 120 gives 12, 144
  // gives 10. The DC is read anew on each call.
  return 1440 / (dpi > 0 ? dpi : 96);
}
}  // namespace

int ScreenTwipsPerPixelX() { return TwipsPerPixel(LOGPIXELSX); }
int ScreenTwipsPerPixelY() { return TwipsPerPixel(LOGPIXELSY); }

}  // namespace backend
}  // namespace kv
