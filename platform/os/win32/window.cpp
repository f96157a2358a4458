// Native windows: top-level forms and child controls, made here and driven by the run time through
// NativeWindow; their window procedure is in windowmessages.cpp.
#include "platform/os/win32/nativewindow.h"

#include "platform/os/backend.h"

#include <algorithm>
#include <vector>

#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"

namespace kv {
namespace win32 {

namespace {

// Every program that paints makes a window: its colours are the system's from the start.
[[maybe_unused]] const bool g_systemColours = (SetSystemColourSource(&backend::SystemColour), true);

constexpr wchar_t kFormClass[] = L"KelvaneForm";
constexpr wchar_t kControlClass[] = L"KelvaneControl";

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
    return true;
  }();
  (void)done;
}

std::vector<Win32Window*>& TopLevels() {
  static std::vector<Win32Window*> list;
  return list;
}

}  // namespace

Win32Window::Win32Window(const WindowSpec& shape, WindowEvents* events)
    : events_(events), topLevel_(shape.topLevel || !shape.parent), surface_(shape.width, shape.height) {
  RegisterClasses();
  w_ = std::max(shape.width, 0);
  h_ = std::max(shape.height, 0);
  dpi_ = backend::SystemDpi();  // where a new window opens, until it says otherwise
  if (topLevel_)
    CreateTopLevel(shape);
  else
    CreateChild(shape);
  if (!hwnd_) Raise(kErrOutOfMemory, L"Cannot create window: " + SystemMessage(GetLastError()));
  // The real client size (a screen smaller than the window clips it); no one listens yet.
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  w_ = rc.right - rc.left;
  h_ = rc.bottom - rc.top;
  try {
    surface_.Resize(w_, h_);
  } catch (...) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    throw;
  }
  if (topLevel_) TopLevels().push_back(this);
  postTo_ = hwnd_;
  ready_ = true;
}

// A form: its frame around the client size asked for, where the system puts new windows or in the
// middle of the work area.
void Win32Window::CreateTopLevel(const WindowSpec& shape) {
  UniqueMenu menu(BuildMenu(shape.menu, true));
  hasMenu_ = static_cast<bool>(menu);
  style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (shape.minimizeBox) style_ |= WS_MINIMIZEBOX;
  if (shape.maximizeBox) style_ |= WS_MAXIMIZEBOX;
  if (!shape.fixedBorder) style_ |= WS_THICKFRAME;
  RECT outer = OuterRect(w_, h_);
  const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (shape.centred) {
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
      work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    x = work.left + std::max(0L, (work.right - work.left - ow) / 2);
    y = work.top + std::max(0L, (work.bottom - work.top - oh) / 2);
  }
  auto* owner = static_cast<Win32Window*>(shape.owner);
  hwnd_ = CreateWindowExW(0, kFormClass, shape.text.c_str(), style_, x, y, ow, oh, owner ? owner->hwnd_ : nullptr,
                          menu.get(), Instance(), this);
  if (hwnd_) menu.release();  // the window destroys its menu bar itself
  dpi_ = DpiForWindow(hwnd_);
  iconResource_ = shape.iconResource;
  if (hwnd_ && !iconResource_.empty()) SetIcons(iconResource_);
  dialogKeys_ = shape.dialogKeys;
}

// A control: placed in its parent's client area, with no frame.
void Win32Window::CreateChild(const WindowSpec& shape) {
  style_ = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (shape.visible ? WS_VISIBLE : 0) |
           (shape.tabStop ? WS_TABSTOP : 0);
  auto* parent = static_cast<Win32Window*>(shape.parent);
  parent_ = parent;
  hwnd_ = CreateWindowExW(shape.controlParent ? WS_EX_CONTROLPARENT : 0, kControlClass, shape.text.c_str(), style_,
                          shape.x, shape.y, w_, h_, parent ? parent->hwnd_ : nullptr, nullptr, Instance(), this);
}

Win32Window::~Win32Window() {
  auto& tops = TopLevels();
  tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
  ready_ = false;
  accessible_.Disconnect();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    HWND h = hwnd_;
    hwnd_ = nullptr;
    if (GetCapture() == h) ReleaseCapture();
    DestroyWindow(h);
  }
}

void Win32Window::SetBounds(int x, int y, int width, int height) {
  if (!hwnd_) return;
  width = std::max(width, 0);
  height = std::max(height, 0);
  int ow = width, oh = height;
  if (topLevel_) {
    RECT outer = OuterRect(width, height);
    ow = outer.right - outer.left;
    oh = outer.bottom - outer.top;
  }
  // WM_SIZE, sent from inside SetWindowPos, resizes the surface and reports OnResized.
  Sync([&] { SetWindowPos(hwnd_, nullptr, x, y, ow, oh, SWP_NOZORDER | SWP_NOACTIVATE); });
}

void Win32Window::SetText(const std::wstring& text) {
  if (hwnd_) Sync([&] { SetWindowTextW(hwnd_, text.c_str()); });
}

void Win32Window::SetEnabled(bool enabled) {
  if (hwnd_) Sync([&] { EnableWindow(hwnd_, enabled ? TRUE : FALSE); });
}

void Win32Window::SetVisible(bool visible) {
  if (!hwnd_) return;
  Sync([&] {
    ShowWindow(hwnd_, visible ? (topLevel_ ? SW_SHOWNORMAL : SW_SHOW) : SW_HIDE);
    if (visible && topLevel_) {
      SetForegroundWindow(hwnd_);
      UpdateWindow(hwnd_);
    }
  });
}

// Each call would cost a trip to the window server: once invalid, the window stays so until painted.
void Win32Window::Invalidate() {
  if (!hwnd_ || invalid_) return;
  invalid_ = true;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::SetFocus() {
  if (hwnd_) Sync([&] { ::SetFocus(hwnd_); });
}

void Win32Window::BringToTop() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::RequestClose() {
  if (hwnd_) Sync([&] { SendMessageW(hwnd_, WM_CLOSE, 0, 0); });
}

void Win32Window::NotifyAccessible(AccessibleEvent event, int child) {
  if (hwnd_) NotifyAccessibleEvent(hwnd_, event, child);
}

IDispatch* Win32Window::AccessibleDispatch() {
  return ready_ && hwnd_ ? accessible_.Object(hwnd_, events_->OnAccessible()) : nullptr;
}

void Win32Window::SetSystemMenuItem(int id, const std::wstring& text) {
  HMENU menu = hwnd_ && topLevel_ ? GetSystemMenu(hwnd_, FALSE) : nullptr;
  if (!menu) return;
  const UINT item = static_cast<UINT>(id);
  if (!ModifyMenuW(menu, item, MF_BYCOMMAND | MF_STRING, item, text.c_str())) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, item, text.c_str());
  }
}

// postTo_ never changes once made: reading it from another thread is safe, and a window
// destroyed meanwhile only makes the post fail.
void Win32Window::PostTask(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  if (postTo_ && PostMessageW(postTo_, kTaskMessage, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

bool IsDialogWindow(HWND top) {
  for (Win32Window* w : TopLevels())
    if (w->hwnd() == top) return w->dialogKeys();
  return false;
}

IDispatch* AccessibleOfWindow(HWND hwnd) {
  DWORD pid = 0;
  wchar_t cls[32]{};
  if (!hwnd || !GetWindowThreadProcessId(hwnd, &pid) || pid != GetCurrentProcessId() || !GetClassNameW(hwnd, cls, 32))
    return nullptr;
  if (wcscmp(cls, kControlClass) != 0 && wcscmp(cls, kFormClass) != 0) return nullptr;
  Win32Window* w = Win32Window::From(hwnd);
  return w ? w->AccessibleDispatch() : nullptr;
}

HWND FirstVisibleTopLevel() {
  for (Win32Window* w : TopLevels())
    if (w->hwnd() && IsWindowVisible(w->hwnd())) return w->hwnd();
  return nullptr;
}

}  // namespace win32

std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events) {
  return win32::Sync([&] { return std::make_unique<win32::Win32Window>(shape, events); });
}

}  // namespace kv
