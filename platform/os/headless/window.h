#pragma once
// Headless windows: their stack, the foreign windows above them, and what they announced to
// assistive technology. Internal to platform/os/headless.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/os/headless/surface.h"
#include "platform/os/headless/windowcontrols.h"
#include "platform/os/window.h"

namespace kv::headless::internal {

class HeadlessWindow;
class Control;

struct WindowState {
  uint32_t nextHandle = 0x10010;
  std::vector<HeadlessWindow*> stack;  // creation order: later ones lie above earlier siblings
  std::vector<Control*> controls;      // the standard controls (standard.h)
  struct Foreign {
    uint32_t handle;
    int x, y, w, h;
  };
  std::vector<Foreign> foreign;
  std::vector<AccessibleAnnouncement> announcements;
  uint32_t NewHandle() { return nextHandle += 2; }
  void Reset();  // the live windows and controls stay
};
WindowState& Windows();

class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(const WindowSpec& shape, WindowEvents* events);
  ~HeadlessWindow() override;
  uint32_t handle() const override { return handle_; }
  SurfaceStore& surface() override { return surface_; }
  void SetBounds(int x, int y, int width, int height) override;
  int width() const override { return w_; }
  int height() const override { return h_; }
  void SetText(const std::wstring& text) override { text_ = text; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }
  void SetVisible(bool visible) override {
    const bool shown = visible && !visible_;
    visible_ = visible;
    if (shown) events_->OnShown();
  }
  void Invalidate() override {}
  void SetFocus() override;
  bool HasFocus() const override;
  void BringToTop() override;
  void RequestClose() override {
    if (alive_ && events_->OnCloseRequest()) {
      alive_ = false;
      visible_ = false;
    }
  }
  bool alive() const override { return alive_; }
  void NotifyAccessible(AccessibleEvent event, int child) override;
  int dpi() const override { return parent_ ? parent_->dpi() : dpi_; }
  void SetSystemMenuItem(int id, const std::wstring& text) override { systemMenu[id] = text; }
  void PostTask(std::function<void()> task) override;
  std::map<int, std::wstring> systemMenu;
  // A move to a display of another resolution, as the system reports it: new bounds, then the news.
  void DpiChanged(int dpi, int x, int y, int width, int height) {
    dpi_ = dpi;
    SetBounds(x, y, width, height);
    events_->OnDpiChanged();
  }
  Bounds bounds() const { return {x_, y_, w_, h_}; }

  bool Visible() const { return visible_ && (!parent_ || parent_->Visible()); }
  Point Origin() const;
  bool Contains(int sx, int sy) const {
    Point o = Origin();
    return sx >= o.x && sy >= o.y && sx < o.x + w_ && sy < o.y + h_;
  }
  int Depth() const { return parent_ ? parent_->Depth() + 1 : 0; }
  // The part of the client area its parents leave showing, in its own pixels (empty: none).
  Bounds Showing() const;
  WindowEvents* events() { return events_; }
  const std::wstring& text() const { return text_; }

 private:
  WindowEvents* events_;
  HeadlessWindow* parent_;
  uint32_t handle_;
  int x_, y_, w_, h_;
  std::wstring text_;
  bool enabled_ = true;
  bool visible_;
  bool alive_ = true;
  int dpi_;
  MemorySurface surface_;
};

HeadlessWindow* Find(uint32_t handle);

// Queued for the next DoEvents: each top-level window still there then hears the news.
void PostToTopLevelWindows(void (WindowEvents::*news)());

}  // namespace kv::headless::internal
