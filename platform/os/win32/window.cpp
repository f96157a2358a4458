// Native windows: top-level forms and child controls, painted from their DIB surfaces, with the
// mouse, keyboard, focus and cursor notifications the forms run time needs.
#include "platform/os/win32/window.h"

#include "platform/os/backend.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/os/win32/accessible.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/standard.h"
#include "platform/os/win32/surface.h"

namespace kv {
namespace win32 {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

int ShiftFromKeys() {
  int shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= kShiftKey;
  if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrlKey;
  if (GetKeyState(VK_MENU) < 0) shift |= kAltKey;
  return shift;
}

namespace {

// Every program that paints makes a window: its colours are the system's from the start.
[[maybe_unused]] const bool g_systemColours = (SetSystemColourSource(&backend::SystemColour), true);

constexpr wchar_t kFormClass[] = L"KelvaneForm";
constexpr wchar_t kControlClass[] = L"KelvaneControl";
// Newer than the headers' target system.
constexpr UINT kWmDpiChanged = 0x02E0;
constexpr UINT kWmGetDpiScaledSize = 0x02E4;
// A task posted from another thread: lParam owns a std::function<void()>.
constexpr UINT kTaskMessage = WM_APP + 0x0A20;
constexpr WPARAM kDbtDevNodesChanged = 0x0007, kDbtDeviceArrival = 0x8000, kDbtDeviceRemoveComplete = 0x8004;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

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

// The mouse messages, as a table: what each one is to the run time.
struct MouseMessage {
  enum Kind { kPress, kRelease, kDoubleClick, kMove };
  UINT msg;
  Kind kind;
  int button;
  bool thenDefault;  // DefWindowProc sees it afterwards
};

constexpr MouseMessage kMouseMessages[] = {
    {WM_LBUTTONDOWN, MouseMessage::kPress, kButtonLeft, false},
    {WM_RBUTTONDOWN, MouseMessage::kPress, kButtonRight, false},
    {WM_MBUTTONDOWN, MouseMessage::kPress, kButtonMiddle, false},
    {WM_LBUTTONUP, MouseMessage::kRelease, kButtonLeft, false},
    {WM_RBUTTONUP, MouseMessage::kRelease, kButtonRight, true},  // the default handler makes WM_CONTEXTMENU of it
    {WM_MBUTTONUP, MouseMessage::kRelease, kButtonMiddle, false},
    {WM_LBUTTONDBLCLK, MouseMessage::kDoubleClick, kButtonLeft, false},
    {WM_RBUTTONDBLCLK, MouseMessage::kDoubleClick, kButtonRight, false},
    {WM_MBUTTONDBLCLK, MouseMessage::kDoubleClick, kButtonMiddle, false},
    {WM_MOUSEMOVE, MouseMessage::kMove, 0, false},
};

class Win32Window;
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
    dpi_ = backend::SystemDpi();  // where a new window opens, until it says otherwise
    if (topLevel_) {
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
    } else {
      style_ = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (shape.visible ? WS_VISIBLE : 0) |
               (shape.tabStop ? WS_TABSTOP : 0);
      auto* parent = static_cast<Win32Window*>(shape.parent);
      parent_ = parent;
      hwnd_ = CreateWindowExW(shape.controlParent ? WS_EX_CONTROLPARENT : 0, kControlClass, shape.text.c_str(), style_,
                              shape.x, shape.y, w_, h_, parent ? parent->hwnd_ : nullptr, nullptr, Instance(), this);
    }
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

  ~Win32Window() override {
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

  uint32_t handle() const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  HWND hwnd() const { return hwnd_; }
  SurfaceStore& surface() override { return surface_; }

  void SetBounds(int x, int y, int width, int height) override {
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
      ShowWindow(hwnd_, visible ? (topLevel_ ? SW_SHOWNORMAL : SW_SHOW) : SW_HIDE);
      if (visible && topLevel_) {
        SetForegroundWindow(hwnd_);
        UpdateWindow(hwnd_);
      }
    });
  }
  // Each call would cost a trip to the window server: once invalid, the window stays so until painted.
  void Invalidate() override {
    if (!hwnd_ || invalid_) return;
    invalid_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  void SetFocus() override {
    if (hwnd_) Sync([&] { ::SetFocus(hwnd_); });
  }
  bool HasFocus() const override { return hwnd_ && GetFocus() == hwnd_; }
  void BringToTop() override {
    if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  void RequestClose() override {
    if (hwnd_) Sync([&] { SendMessageW(hwnd_, WM_CLOSE, 0, 0); });
  }
  bool alive() const override { return hwnd_ != nullptr; }
  void NotifyAccessible(AccessibleEvent event, int child) override {
    if (hwnd_) NotifyAccessibleEvent(hwnd_, event, child);
  }
  IDispatch* AccessibleDispatch() {
    return ready_ && hwnd_ ? accessible_.Object(hwnd_, events_->OnAccessible()) : nullptr;
  }
  // Kept by the top level only: set when it is made and on WM_DPICHANGED, read by everything inside.
  int dpi() const override { return parent_ ? parent_->dpi() : dpi_; }
  bool dialogKeys() const { return dialogKeys_; }
  void SetSystemMenuItem(int id, const std::wstring& text) override {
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
  void PostTask(std::function<void()> task) override {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    if (postTo_ && PostMessageW(postTo_, kTaskMessage, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
  }

  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  static Win32Window* From(HWND hwnd) { return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }
  void Attach(HWND hwnd) {
    hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  void Detach() {
    accessible_.Disconnect();
    hwnd_ = nullptr;
  }

 private:
  RECT OuterRect(int clientW, int clientH) const {
    RECT rc{0, 0, clientW, clientH};
    OuterAt(rc, style_, hasMenu_, dpi_);
    return rc;
  }
  // Loaded once per size and kept with the window: a new icon at every move between displays cost
  // memory each time, under Wine at least.
  HICON IconOfSize(const std::wstring& name, int width, int height) {
    const auto size = std::make_pair(width, height);
    auto it = icons_.find(size);
    if (it == icons_.end()) {
      UniqueHicon icon(static_cast<HICON>(LoadImageW(Instance(), name.c_str(), IMAGE_ICON, width, height, 0)));
      it = icons_.emplace(size, std::move(icon)).first;
    }
    return it->second.get();
  }
  void SetIcons(const std::wstring& name) {
    // The icon's own image for the display's icon sizes (the system scales the nearest one).
    if (HICON bigIcon = IconOfSize(name, MetricAt(SM_CXICON, dpi_), MetricAt(SM_CYICON, dpi_)))
      SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    if (HICON smallIcon = IconOfSize(name, MetricAt(SM_CXSMICON, dpi_), MetricAt(SM_CYSMICON, dpi_)))
      SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  }
  // One method per message; std::nullopt leaves the message to DefWindowProc.
  using Answer = std::optional<LRESULT>;
  Answer OnPaint();
  Answer OnSize(WPARAM wp, LPARAM lp);
  Answer OnDpiChanged(WPARAM wp, LPARAM lp);
  Answer OnGetDpiScaledSize(WPARAM wp, LPARAM lp);
  Answer OnShowWindow(WPARAM wp, LPARAM lp);
  Answer OnMouse(const MouseMessage& m, WPARAM wp, LPARAM lp);
  Answer OnKeyDown(UINT msg, WPARAM wp);
  Answer OnFocus(UINT msg);
  Answer OnActivate(WPARAM wp);
  Answer OnSetCursor(WPARAM wp, LPARAM lp);
  Answer OnClose();
  Answer OnCommand(WPARAM wp, LPARAM lp);
  Answer OnNextDialogControl(WPARAM wp, LPARAM lp);
  Answer OnVScroll(WPARAM wp, LPARAM lp);
  Answer OnNotify(LPARAM lp);
  Answer OnSysCommand(WPARAM wp);
  Answer OnDeviceChange(WPARAM wp);
  Answer OnTask(LPARAM lp);
  Answer OnGetObject(WPARAM wp, LPARAM lp);
  Answer OnAccessiblePosted(UINT msg, WPARAM wp);
  Answer OnSettingChange();

  WindowEvents* events_;
  Win32Window* parent_ = nullptr;
  int dpi_ = 96;
  std::wstring iconResource_;
  bool topLevel_;
  bool ready_ = false;
  DWORD style_ = 0;
  HWND hwnd_ = nullptr;
  HWND postTo_ = nullptr;
  HWND lastFocus_ = nullptr;
  std::map<std::pair<int, int>, UniqueHicon> icons_;
  bool hasMenu_ = false;
  bool invalid_ = false;
  bool dialogKeys_ = false;
  int w_ = 0, h_ = 0;
  DibSurface surface_;
  AccessibleAnchor accessible_;
};

LRESULT Win32Window::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  for (const MouseMessage& m : kMouseMessages)
    if (m.msg == msg) {
      const Answer answer = OnMouse(m, wp, lp);
      return answer ? *answer : DefWindowProcW(hwnd_, msg, wp, lp);
    }
  Answer answer;
  switch (msg) {
    case WM_ERASEBKGND: answer = 1; break;
    // A child of ours has no frame: nothing to draw, but DefWindowProc would still take a device
    // context for it, for every child, every time the top level shows.
    case WM_NCPAINT:
      if (!topLevel_) answer = 0;
      break;
    case WM_PAINT: answer = OnPaint(); break;
    case WM_SIZE: answer = OnSize(wp, lp); break;
    case kWmDpiChanged: answer = OnDpiChanged(wp, lp); break;
    case kWmGetDpiScaledSize: answer = OnGetDpiScaledSize(wp, lp); break;
    case WM_SHOWWINDOW: answer = OnShowWindow(wp, lp); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: answer = OnKeyDown(msg, wp); break;
    case WM_GETDLGCODE: answer = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: answer = OnFocus(msg); break;
    case WM_ACTIVATE: answer = OnActivate(wp); break;
    case WM_SETCURSOR: answer = OnSetCursor(wp, lp); break;
    case WM_CLOSE: answer = OnClose(); break;
    case WM_COMMAND: answer = OnCommand(wp, lp); break;
    case WM_NEXTDLGCTL: answer = OnNextDialogControl(wp, lp); break;
    case WM_VSCROLL: answer = OnVScroll(wp, lp); break;
    case WM_NOTIFY: answer = OnNotify(lp); break;
    case WM_SYSCOMMAND: answer = OnSysCommand(wp); break;
    case WM_DEVICECHANGE: answer = OnDeviceChange(wp); break;
    case kTaskMessage: answer = OnTask(lp); break;
    case WM_GETOBJECT: answer = OnGetObject(wp, lp); break;
    case kAccessibleActionMessage:
    case kAccessibleFocusMessage: answer = OnAccessiblePosted(msg, wp); break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE: answer = OnSettingChange(); break;
    default: break;
  }
  return answer ? *answer : DefWindowProcW(hwnd_, msg, wp, lp);
}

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

Win32Window::Answer Win32Window::OnSize(WPARAM wp, LPARAM lp) {
  if (wp == SIZE_MINIMIZED) return 0;
  const int w = LOWORD(lp), h = HIWORD(lp);
  if (w == w_ && h == h_) return 0;
  w_ = w;
  h_ = h;
  surface_.Resize(w, h);
  if (ready_) events_->OnResized();
  return 0;
}

// The window's resolution changes here and only here; everything inside reads it from dpi().
Win32Window::Answer Win32Window::OnDpiChanged(WPARAM wp, LPARAM lp) {
  if (!topLevel_) return std::nullopt;
  // The suggested rectangle keeps the window where the user put it on the new display.
  dpi_ = HIWORD(wp);
  const RECT& r = *reinterpret_cast<const RECT*>(lp);
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!iconResource_.empty()) SetIcons(iconResource_);
  if (ready_) events_->OnDpiChanged();
  return 0;
}

// The size the move will suggest: our own client size at the new resolution, with its frame.
Win32Window::Answer Win32Window::OnGetDpiScaledSize(WPARAM wp, LPARAM lp) {
  int w = 0, h = 0;
  const int dpi = static_cast<int>(wp);
  if (!topLevel_ || !ready_ || !events_->OnDpiScaledSize(dpi, w, h)) return std::nullopt;
  RECT rc{0, 0, w, h};
  OuterAt(rc, style_, hasMenu_, dpi);
  auto* size = reinterpret_cast<SIZE*>(lp);
  size->cx = rc.right - rc.left;
  size->cy = rc.bottom - rc.top;
  return TRUE;
}

Win32Window::Answer Win32Window::OnShowWindow(WPARAM wp, LPARAM lp) {
  // Only a direct show; a parent being restored is no new show.
  if (wp && lp == 0 && ready_) events_->OnShown();
  return std::nullopt;
}

// The run time owns the capture: taken when a button goes down (the second press of a double click
// too), before any handler can let queued input run, and given back when the last button goes up,
// whatever the handlers did.
Win32Window::Answer Win32Window::OnMouse(const MouseMessage& m, WPARAM wp, LPARAM lp) {
  const Answer done = m.thenDefault ? std::nullopt : Answer(0);
  if (!ready_) return done;
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  switch (m.kind) {
    case MouseMessage::kPress:
      SetCapture(hwnd_);
      events_->OnMouseDown(m.button, ShiftFromKeys(), x, y);
      break;
    case MouseMessage::kRelease:
      // Before the handler runs: a message box opened from a click must get the mouse.
      if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == hwnd_) ReleaseCapture();
      events_->OnMouseUp(m.button, ShiftFromKeys(), x, y);
      break;
    case MouseMessage::kDoubleClick:
      SetCapture(hwnd_);
      events_->OnDoubleClick(m.button, ShiftFromKeys(), x, y);
      break;
    case MouseMessage::kMove: events_->OnMouseMove(ButtonsFromMouse(wp), ShiftFromKeys(), x, y); break;
  }
  return done;
}

Win32Window::Answer Win32Window::OnKeyDown(UINT msg, WPARAM wp) {
  if (ready_) events_->OnKeyDown(static_cast<int>(wp), ShiftFromKeys());
  // Alt+F4 and the system menu keep working.
  return msg == WM_SYSKEYDOWN ? std::nullopt : Answer(0);
}

Win32Window::Answer Win32Window::OnFocus(UINT msg) {
  if (ready_) events_->OnFocusChanged(msg == WM_SETFOCUS);
  return 0;
}

// Gives the focus back to the control that had it when the window was deactivated (message boxes).
Win32Window::Answer Win32Window::OnActivate(WPARAM wp) {
  if (!topLevel_) return std::nullopt;
  if (LOWORD(wp) == WA_INACTIVE) {
    HWND f = GetFocus();
    lastFocus_ = f && IsChild(hwnd_, f) ? f : nullptr;
  } else if (!HIWORD(wp) && lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) &&
             IsWindowEnabled(lastFocus_) && IsWindowVisible(lastFocus_)) {
    ::SetFocus(lastFocus_);
    return 0;
  }
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnSetCursor(WPARAM wp, LPARAM lp) {
  if (reinterpret_cast<HWND>(wp) != hwnd_ || LOWORD(lp) != HTCLIENT) return std::nullopt;
  POINT pt{};
  ::GetCursorPos(&pt);
  ScreenToClient(hwnd_, &pt);
  const CursorKind kind = ready_ ? events_->OnCursorQuery(pt.x, pt.y) : CursorKind::kDefault;
  SetCursor(kind == CursorKind::kHand ? HandCursor() : LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

Win32Window::Answer Win32Window::OnClose() {
  if (!topLevel_) return std::nullopt;
  if (ready_ && !events_->OnCloseRequest()) return 0;
  if (hwnd_) {
    // An owner disabled for this window takes the activation back before it goes.
    if (HWND owner = GetWindow(hwnd_, GW_OWNER)) EnableWindow(owner, TRUE);
    DestroyWindow(hwnd_);
  }
  return 0;
}

// Menu items, Esc in a dialog-like window, and what standard controls report to their parent.
Win32Window::Answer Win32Window::OnCommand(WPARAM wp, LPARAM lp) {
  if (lp == 0 && LOWORD(wp) == IDCANCEL && dialogKeys_) {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    return 0;
  }
  if (lp == 0 && HIWORD(wp) <= 1) {  // a menu item or its accelerator
    if (ready_) events_->OnMenu(LOWORD(wp));
    return 0;
  }
  if (StandardControl::Notify(reinterpret_cast<HWND>(lp), WM_COMMAND, wp)) return 0;
  return std::nullopt;
}

// The dialog keys move the focus through this message, as in a dialog box: a caption's & key asks for
// the control after the caption.
Win32Window::Answer Win32Window::OnNextDialogControl(WPARAM wp, LPARAM lp) {
  if (!dialogKeys_) return std::nullopt;
  HWND to = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd_, GetFocus(), wp != 0);
  if (to) ::SetFocus(to);
  return 0;
}

Win32Window::Answer Win32Window::OnVScroll(WPARAM wp, LPARAM lp) {
  if (lp && StandardControl::Notify(reinterpret_cast<HWND>(lp), WM_VSCROLL, wp)) return 0;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnNotify(LPARAM lp) {
  if (const auto* header = reinterpret_cast<const NMHDR*>(lp))
    if (StandardControl::Notify(header->hwndFrom, WM_NOTIFY, static_cast<WPARAM>(header->code))) return 0;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnSysCommand(WPARAM wp) {
  // The items the program added to the system menu; the system's own are below 0xF000.
  if ((wp & 0xFFF0) >= 0xF000 || !topLevel_) return std::nullopt;
  if (ready_) events_->OnMenu(static_cast<int>(wp & 0xFFF0));
  return 0;
}

Win32Window::Answer Win32Window::OnDeviceChange(WPARAM wp) {
  if (topLevel_ && ready_ && (wp == kDbtDevNodesChanged || wp == kDbtDeviceArrival || wp == kDbtDeviceRemoveComplete))
    events_->OnDeviceChange();
  return TRUE;
}

Win32Window::Answer Win32Window::OnTask(LPARAM lp) {
  std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
  if (ready_ && task && *task) (*task)();
  return 0;
}

Win32Window::Answer Win32Window::OnGetObject(WPARAM wp, LPARAM lp) {
  if (ready_)
    if (const LRESULT answer = accessible_.Answer(hwnd_, wp, lp, events_->OnAccessible())) return answer;
  return std::nullopt;
}

Win32Window::Answer Win32Window::OnAccessiblePosted(UINT msg, WPARAM wp) {
  if (ready_) AccessibleAnchor::RunPosted(msg, wp, events_->OnAccessible());
  return 0;
}

Win32Window::Answer Win32Window::OnSettingChange() {
  if (ready_ && topLevel_) events_->OnSystemSettingsChanged();
  return std::nullopt;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    if (auto* w = static_cast<Win32Window*>(cs->lpCreateParams)) w->Attach(hwnd);
  }
  Win32Window* self = Win32Window::From(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->Detach();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  try {
    return self->Handle(msg, wp, lp);
  } catch (...) {
    ParkCurrentException();
    return 0;
  }
}

}  // namespace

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
