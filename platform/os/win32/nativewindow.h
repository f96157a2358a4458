#pragma once
// The native window behind a form or a child control, shared by the files that make it:
// window.cpp (making it and what the run time asks of it), windowmessages.cpp (its window procedure),
// windowpaint.cpp (painting, size and resolution) and windowinput.cpp (mouse, keys and focus).
#include "platform/os/win32/window.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/os/win32/accessible.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/surface.h"

namespace kv::win32 {

// A task posted from another thread: lParam owns a std::function<void()>.
constexpr UINT kTaskMessage = WM_APP + 0x0A20;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

class Win32Window : public NativeWindow {
 public:
  Win32Window(const WindowSpec& shape, WindowEvents* events);
  ~Win32Window() override;

  uint32_t handle() const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  HWND hwnd() const { return hwnd_; }
  SurfaceStore& surface() override { return surface_; }

  void SetBounds(int x, int y, int width, int height) override;
  int width() const override { return w_; }
  int height() const override { return h_; }
  void SetText(const std::wstring& text) override;
  void SetEnabled(bool enabled) override;
  bool enabled() const override { return hwnd_ && IsWindowEnabled(hwnd_); }
  void SetVisible(bool visible) override;
  void Invalidate() override;
  void SetFocus() override;
  bool HasFocus() const override { return hwnd_ && GetFocus() == hwnd_; }
  void BringToTop() override;
  void RequestClose() override;
  bool alive() const override { return hwnd_ != nullptr; }
  void NotifyAccessible(AccessibleEvent event, int child) override;
  IDispatch* AccessibleDispatch();
  // Kept by the top level only: set when it is made and on WM_DPICHANGED, read by everything inside.
  int dpi() const override { return parent_ ? parent_->dpi() : dpi_; }
  bool dialogKeys() const { return dialogKeys_; }
  void SetSystemMenuItem(int id, const std::wstring& text) override;
  void PostTask(std::function<void()> task) override;

  // The window procedure's side (windowmessages.cpp).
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
  void CreateTopLevel(const WindowSpec& shape);
  void CreateChild(const WindowSpec& shape);
  RECT OuterRect(int clientW, int clientH) const {
    RECT rc{0, 0, clientW, clientH};
    OuterAt(rc, style_, hasMenu_, dpi_);
    return rc;
  }
  HICON IconOfSize(const std::wstring& name, int width, int height);
  void SetIcons(const std::wstring& name);

  // One method per message, its parameters unpacked where it is dispatched (Handle); std::nullopt
  // leaves the message to DefWindowProc.
  using Answer = std::optional<LRESULT>;
  // windowpaint.cpp
  Answer OnPaint();
  Answer OnSize(UINT kind, int width, int height);
  Answer OnDpiChanged(int dpi, const RECT* suggested);
  Answer OnGetDpiScaledSize(int dpi, SIZE* size);
  Answer OnShowWindow(bool shown, UINT status);
  // windowinput.cpp
  Answer OnButtonDown(int button, int x, int y);
  Answer OnButtonUp(int button, int x, int y, UINT keys);
  Answer OnDoubleClick(int button, int x, int y);
  Answer OnMouseMove(int x, int y, UINT keys);
  Answer OnKeyDown(int key, bool system);
  Answer OnFocus(bool gained);
  Answer OnActivate(UINT state, bool minimized);
  Answer OnSetCursor(HWND under, UINT hitTest);
  Answer OnNextDialogControl(bool direct, HWND control, bool previous);
  // windowmessages.cpp
  Answer OnClose();
  Answer OnCommand(WORD id, WORD code, HWND control);
  Answer OnVScroll(WORD request, WORD position, HWND bar);
  Answer OnNotify(const NMHDR* header);
  Answer OnSysCommand(UINT command);
  Answer OnDeviceChange(WPARAM event);
  Answer OnTask(std::unique_ptr<std::function<void()>> task);
  Answer OnGetObject(DWORD flags, LONG objectId);
  Answer OnAccessiblePosted(UINT msg, int child);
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

}  // namespace kv::win32
