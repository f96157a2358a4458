// Headless windows: where they lie, what they show, and what they tell assistive technology.
#include "platform/os/headless/window.h"

#include "platform/os/headless/eventloop.h"
#include "platform/os/headless/input.h"
#include "platform/os/headless/standard.h"
#include "platform/os/headless/system.h"

namespace kv {

namespace headless::internal {

// A function-local static holding the window stack, the standard controls, the foreign windows and
// the announcements.
WindowState& Windows() {
  static WindowState windows;
  return windows;
}

void WindowState::Reset() {
  // Windows and controls still alive keep their places on the lists; their destructors take them
  // off.
  foreign.clear();
  announcements.clear();
}

// Top-level windows start at 0, 0 and hidden whatever the spec says, until SetVisible; children
// take the spec's position and visibility. The dpi is read from the system setting now, so a later
// SetSystemDpi reaches only windows created after it.
HeadlessWindow::HeadlessWindow(const WindowSpec& shape, WindowEvents* events)
    : events_(events),
      parent_(static_cast<HeadlessWindow*>(shape.parent)),
      handle_(Windows().NewHandle()),
      x_(shape.topLevel ? 0 : shape.x),
      y_(shape.topLevel ? 0 : shape.y),
      w_(shape.width),
      h_(shape.height),
      text_(shape.text),
      visible_(!shape.topLevel && shape.visible),
      dpi_(System().dpi),
      surface_(shape.width, shape.height) {
  // Being on the stack is what lets Find, WindowFromPoint and the posted news reach the window.
  Windows().stack.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
  auto& stack = Windows().stack;
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  // Focus and capture are cleared so later input is not routed to a handle that no longer exists.
  if (Input().focus == handle_) Input().focus = 0;
  if (Input().capture == handle_) Input().capture = 0;
}

void HeadlessWindow::SetBounds(int x, int y, int width, int height) {
  // Only a change of size resizes the surface and calls OnResized; a pure move updates the
  // position silently. Negative sizes are stored as 0.
  const bool resized = width != w_ || height != h_;
  x_ = x;
  y_ = y;
  w_ = std::max(width, 0);
  h_ = std::max(height, 0);
  if (resized) {
    surface_.Resize(w_, h_);
    events_->OnResized();
  }
}

void HeadlessWindow::SetFocus() {
  const uint32_t old = Input().focus;
  // Focusing the window that already has focus sends nothing; otherwise the old window hears
  // OnFocusChanged(false) before this one hears true.
  if (old == handle_) return;
  Input().focus = handle_;
  for (HeadlessWindow* w : Windows().stack)
    if (w->handle_ == old) w->events_->OnFocusChanged(false);
  events_->OnFocusChanged(true);
}

bool HeadlessWindow::HasFocus() const { return Input().focus == handle_; }

void HeadlessWindow::BringToTop() {
  auto& stack = Windows().stack;
  // Moving to the end of the stack puts the window above its siblings, since WindowFromPoint
  // prefers the later of equal depths.
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  stack.push_back(this);
}

void HeadlessWindow::NotifyAccessible(AccessibleEvent event, int child) {
  Windows().announcements.push_back({handle_, event, child});
}

// The task goes to the inbox guarded by a lock; AwaitPostedTasks later queues it for DoEvents,
// where it runs only if the window is still alive.
void HeadlessWindow::PostTask(std::function<void()> task) { PostFromAnyThread({handle_, std::move(task)}); }

Point HeadlessWindow::Origin() const {
  // Screen position is the sum of this window's offset and every ancestor's: a child at 10, 5 in a
  // top-level window at 100, 50 lies at 110, 55.
  Point p{x_, y_};
  if (parent_) {
    Point q = parent_->Origin();
    p.x += q.x;
    p.y += q.y;
  }
  return p;
}

Bounds HeadlessWindow::Showing() const {
  // Clips to each ancestor's client area in this window's coordinates: a 50 x 50 child at -10, 20
  // in a 100 x 60 parent gives x0 10, y0 0, x1 min(50, 110) 50, y1 min(50, 40) 40, that is {10, 0,
  // 40, 40}.
  int x0 = 0, y0 = 0, x1 = w_, y1 = h_;
  int dx = 0, dy = 0;  // from this window's client area to the ancestor's
  for (const HeadlessWindow* w = this; w->parent_; w = w->parent_) {
    dx += w->x_;
    dy += w->y_;
    x0 = std::max(x0, -dx);
    y0 = std::max(y0, -dy);
    x1 = std::min(x1, w->parent_->w_ - dx);
    y1 = std::min(y1, w->parent_->h_ - dy);
  }
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

HeadlessWindow* Find(uint32_t handle) {
  // A linear search in stack order; an unknown handle gives nullptr.
  for (HeadlessWindow* w : Windows().stack)
    if (w->handle() == handle) return w;
  return nullptr;
}

void PostToTopLevelWindows(void (WindowEvents::*news)()) {
  Enqueue([news] {
    const std::vector<HeadlessWindow*> stack = Windows().stack;
    for (HeadlessWindow* w : stack) {
      const auto& now = Windows().stack;  // a handler may close windows the copy still holds
      if (std::find(now.begin(), now.end(), w) != now.end() && w->Depth() == 0) (w->events()->*news)();
    }
  });
}

}  // namespace headless::internal

using namespace headless::internal;

std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events) {
  return std::make_unique<HeadlessWindow>(shape, events);
}

namespace backend {

uint32_t WindowFromPoint(int x, int y) {
  const auto& foreign = Windows().foreign;
  // Foreign windows cover ours and are searched newest first; among our visible windows holding
  // the point, the deepest wins, and on equal depth the later one on the stack.
  for (auto it = foreign.rbegin(); it != foreign.rend(); ++it)
    if (x >= it->x && y >= it->y && x < it->x + it->w && y < it->y + it->h) return it->handle;
  HeadlessWindow* best = nullptr;
  for (HeadlessWindow* w : Windows().stack)
    if (w->Visible() && w->Contains(x, y) && (!best || w->Depth() >= best->Depth())) best = w;
  return best ? best->handle() : 0;
}

}  // namespace backend

namespace headless {

uint32_t AddForeignWindow(int x, int y, int width, int height) {
  const uint32_t handle = Windows().NewHandle();
  Windows().foreign.push_back({handle, x, y, width, height});
  return handle;
}

Point ScreenOrigin(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->Origin() : Point{};
}

void Paint(uint32_t window) {
  HeadlessWindow* w = Find(window);
  if (!w) return;
  const Bounds b = w->Showing();
  // Nothing is painted when its parents leave no part of the window showing.
  if (b.width > 0 && b.height > 0) w->events()->OnPaint(b.x, b.y, b.width, b.height);
}

std::wstring WindowText(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->text() : std::wstring();
}

bool IsEnabled(uint32_t window) {
  if (Control* c = FindControl(window)) return c->enabled();
  HeadlessWindow* w = Find(window);
  return w && w->enabled();
}

bool IsVisible(uint32_t window) {
  if (Control* c = FindControl(window)) return c->Shown();
  HeadlessWindow* w = Find(window);
  return w && w->Visible();
}

std::map<int, std::wstring> SystemMenuItems(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->systemMenu : std::map<int, std::wstring>();
}

Bounds BoundsOf(uint32_t handle) {
  if (HeadlessWindow* w = Find(handle)) return w->bounds();
  if (Control* c = FindControl(handle)) return c->bounds;
  return {};
}

void PostDpiChanged(uint32_t window, int dpi, int x, int y, int width, int height) {
  Enqueue([=] {
    if (HeadlessWindow* w = Find(window)) w->DpiChanged(dpi, x, y, width, height);
  });
}

void PostDpiChanged(uint32_t window, int dpi) {
  Enqueue([=] {
    HeadlessWindow* w = Find(window);
    if (!w) return;
    const Bounds b = w->bounds();
    // Each side is scaled by new over old dpi with integer division, and the window may ask for
    // its own size in OnDpiScaledSize before DpiChanged applies it at the old position.
    int width = b.width * dpi / w->dpi(), height = b.height * dpi / w->dpi();
    w->events()->OnDpiScaledSize(dpi, width, height);
    w->DpiChanged(dpi, b.x, b.y, width, height);
  });
}

AccessibleSource* Accessible(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->events()->OnAccessible() : nullptr;
}

std::vector<AccessibleAnnouncement>& AccessibleAnnouncements() { return Windows().announcements; }

void PostAccessibleAction(uint32_t window, int child) {
  Enqueue([window, child] {
    if (HeadlessWindow* w = Find(window))
      if (AccessibleSource* source = w->events()->OnAccessible()) source->DoDefaultAction(child);
  });
}

}  // namespace headless

}  // namespace kv
