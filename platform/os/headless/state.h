/*
 * Holds the headless backend's one shared state, reached through S(), and the window, timer and
 * standard-control peers that live in it. Each peer adds itself to its list in S() when it is
 * built and removes itself when it is destroyed, clearing the focus or capture if that named it.
 * Windows and standard controls draw handles from the same counter. Window geometry is relative to
 * the parent, so Origin, Visible, Showing and dpi walk up the parent chain. Input and tasks reach
 * the test's thread as queued events, and other threads must go through PostFromAnyThread.
 */
#pragma once
// What the headless backend's parts share: its one state (windows, queue, clock, registry, answers)
// and the windows, timers and standard controls kept in it. Internal to platform/os/headless.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/os/backend.h"
#include "platform/os/headless/headless.h"

namespace kv::headless::internal {

// A window's surface in memory; text is drawn as one block per character (text.cpp).
class MemorySurface : public SurfaceStore {
 public:
  // Negative sizes are clamped to zero before the first Resize, so the surface is never given a
  // negative extent.
  MemorySurface(int w, int h) { Resize(std::max(w, 0), std::max(h, 0)); }
  std::shared_ptr<PixelBuffer> pixels() override { return px_; }
  void Resize(int w, int h) override;
  void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour, int dpi) override;
  void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font, Colour colour,
                     TextAlign align, bool wordWrap, int dpi) override;

 private:
  // A PixelBuffer that looks into another buffer's pixels, starting at its first scanline with the
  // given stride, while keeping that buffer alive.
  struct View {
    // memory is declared before pixels, so it is set first; pixels' initializer dereferences it,
    // so swapping the two fields would read an empty pointer.
    View(std::shared_ptr<PixelBuffer> m, int w, int h, int stride)
        : memory(std::move(m)), pixels(w, h, memory->scanline(0), stride) {}
    std::shared_ptr<PixelBuffer> memory;
    PixelBuffer pixels;
  };
  std::shared_ptr<PixelBuffer> memory_;
  int roomW_ = 0, roomH_ = 0;
  // The buffer that pixels() hands out to drawing code.
  std::shared_ptr<PixelBuffer> px_;
};

class HeadlessWindow;
struct HeadlessTimer;
class StandardPeer;

struct State {
  uint32_t clock = 0;
  uint32_t autoAdvance = 1;
  int passes = 0;
  int clockReads = 0;
  int ticks = 0;
  std::function<void()> hook;
  Point cursor;
  // Each window and standard control adds 2 before taking its handle, so the first one gets
  // 0x10012 and the next 0x10014; handles stay even and never repeat.
  uint32_t nextHandle = 0x10010;
  std::vector<HeadlessWindow*> windows;  // creation order: later ones lie above earlier siblings
  struct Foreign {
    uint32_t handle;
    int x, y, w, h;
  };
  std::vector<Foreign> foreign;
  struct Event {
    uint64_t seq;
    std::function<void()> run;
  };
  std::deque<Event> queue;
  uint64_t nextSeq = 0;
  std::vector<HeadlessTimer*> timers;
  std::vector<class StandardPeer*> standards;
  std::wstring appFolder = L".";
  std::wstring failMovesTo;
  std::deque<std::wstring> openAnswers;
  uint32_t focus = 0;
  uint32_t capture = 0;  // the window that gets the mouse from a press to the last release
  int held = 0;          // mouse buttons down
  std::vector<headless::MessageBoxCall> boxes;
  std::deque<int> answers;
  std::vector<headless::ProgramStartCall> starts;
  bool failStarts = false;
  headless::RegistryStore registry[3][2];  // [root][view]
  bool windows64 = true;
  headless::RegistryFailure regFailure = headless::RegistryFailure::kNone;
  int regError = kErrSystemAccessDenied;
  std::optional<backend::RegistryView> regFailureView;
  bool quit = false;
  bool highContrast = false;
  std::vector<headless::AccessibleAnnouncement> announcements;
  int systemDpi = 96;
  int windowsBeforeNoInputMethod = -1;  // -1: the input method was never turned off
  uint64_t bytesRead = 0;
  uint16_t displayLanguage = 0x0409;
};

// Tasks posted from other threads, apart from the state (which only the test's thread touches).
struct PostedTask {
  uint32_t window;
  std::function<void()> run;
};
void PostFromAnyThread(PostedTask task);
void DropPostedTasks();

State& S();

class HeadlessWindow : public NativeWindow {
 public:
  // A top-level window starts at (0,0) and hidden, whatever the spec says; a child takes the
  // spec's position and visibility. Its DPI starts at the system DPI. Pushing it last puts it
  // above its earlier siblings.
  HeadlessWindow(const WindowSpec& shape, WindowEvents* events)
      : events_(events),
        parent_(static_cast<HeadlessWindow*>(shape.parent)),
        handle_(S().nextHandle += 2),
        x_(shape.topLevel ? 0 : shape.x),
        y_(shape.topLevel ? 0 : shape.y),
        w_(shape.width),
        h_(shape.height),
        text_(shape.text),
        visible_(!shape.topLevel && shape.visible),
        dpi_(S().systemDpi),
        surface_(shape.width, shape.height) {
    S().windows.push_back(this);
  }
  // The focus and capture are cleared without any OnFocusChanged call to anyone.
  ~HeadlessWindow() override {
    auto& w = S().windows;
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    if (S().focus == handle_) S().focus = 0;
    if (S().capture == handle_) S().capture = 0;
  }
  uint32_t handle() const override { return handle_; }
  SurfaceStore& surface() override { return surface_; }
  // Only a change of size resizes the surface and raises OnResized; a pure move raises nothing.
  void SetBounds(int x, int y, int width, int height) override {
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
  int width() const override { return w_; }
  int height() const override { return h_; }
  void SetText(const std::wstring& text) override { text_ = text; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }
  // OnShown fires only on the change from hidden to visible, so showing a visible window again
  // fires nothing.
  void SetVisible(bool visible) override {
    const bool shown = visible && !visible_;
    visible_ = visible;
    if (shown) events_->OnShown();
  }
  void Invalidate() override {}
  // The old owner is looked up among the windows; when the focus was on a standard control or on
  // nothing, no window gets OnFocusChanged(false), and the new owner still gets true.
  void SetFocus() override {
    uint32_t old = S().focus;
    if (old == handle_) return;
    S().focus = handle_;
    for (HeadlessWindow* w : S().windows)
      if (w->handle_ == old) w->events_->OnFocusChanged(false);
    events_->OnFocusChanged(true);
  }
  bool HasFocus() const override { return S().focus == handle_; }
  // Moving the window to the end of the list puts it above all its siblings in the stacking order.
  void BringToTop() override {
    auto& w = S().windows;
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    w.push_back(this);
  }
  // A close takes effect only while the window is alive and the handler agrees. The window then
  // stays in the list, hidden and marked dead, until it is destroyed.
  void RequestClose() override {
    if (alive_ && events_->OnCloseRequest()) {
      alive_ = false;
      visible_ = false;
    }
  }
  bool alive() const override { return alive_; }
  void NotifyAccessible(AccessibleEvent event, int child) override;
  // A child always reports its top-level ancestor's DPI, so DpiChanged only matters on a top-level
  // window.
  int dpi() const override { return parent_ ? parent_->dpi() : dpi_; }
  void SetSystemMenuItem(int id, const std::wstring& text) override { systemMenu[id] = text; }
  void PostTask(std::function<void()> task) override { PostFromAnyThread({handle_, std::move(task)}); }
  std::map<int, std::wstring> systemMenu;
  // A move to a display of another resolution, as the system reports it: new bounds, then the news.
  void DpiChanged(int dpi, int x, int y, int width, int height) {
    // dpi_ is set before SetBounds, so OnResized already sees the new resolution; OnDpiChanged
    // comes last.
    dpi_ = dpi;
    SetBounds(x, y, width, height);
    events_->OnDpiChanged();
  }
  headless::Bounds bounds() const { return {x_, y_, w_, h_}; }

  // A window counts as visible only when it and every one of its ancestors are visible.
  bool Visible() const { return visible_ && (!parent_ || parent_->Visible()); }
  // Offsets are summed up the parent chain: a child at (5,7) in a top-level window at (100,50) has
  // its origin at (105,57).
  Point Origin() const {
    Point p{x_, y_};
    if (parent_) {
      Point q = parent_->Origin();
      p.x += q.x;
      p.y += q.y;
    }
    return p;
  }
  // Half-open bounds: with the origin at x 0 and a width of 10, x 9 is inside and x 10 is not.
  bool Contains(int sx, int sy) const {
    Point o = Origin();
    return sx >= o.x && sy >= o.y && sx < o.x + w_ && sy < o.y + h_;
  }
  int Depth() const { return parent_ ? parent_->Depth() + 1 : 0; }
  // The part of the client area its parents leave showing, in its own pixels (empty: none).
  headless::Bounds Showing() const {
    int x0 = 0, y0 = 0, x1 = w_, y1 = h_;
    int dx = 0, dy = 0;  // from this window's client area to the ancestor's
    // The visible part is clipped against each ancestor's size in turn. For a child at x 15, width
    // 10, in a parent 20 wide: dx is 15, x0 is 0 and x1 is min(10, 5), so 5 pixels show. At x -3,
    // x0 becomes 3.
    for (const HeadlessWindow* w = this; w->parent_; w = w->parent_) {
      dx += w->x_;
      dy += w->y_;
      x0 = std::max(x0, -dx);
      y0 = std::max(y0, -dy);
      x1 = std::min(x1, w->parent_->w_ - dx);
      y1 = std::min(y1, w->parent_->h_ - dy);
    }
    // A window fully outside its parent gets zero width or height, not a negative one.
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
  }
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

// A timer registers itself when built and starts disabled with no due time.
struct HeadlessTimer : TimerPeer {
  HeadlessTimer(int ms, std::function<void()> tick) : interval(ms), onTick(std::move(tick)) {
    S().timers.push_back(this);
  }
  ~HeadlessTimer() override {
    auto& t = S().timers;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
  }
  void SetEnabled(bool on) override {
    // The due time is set only on the change from off to on. With the clock at 1000 and an
    // interval of 250, due is 1250; enabling an already running timer does not push it back.
    if (on && !enabled) due = S().clock + static_cast<uint32_t>(interval);
    enabled = on;
  }
  int interval;
  std::function<void()> onTick;
  bool enabled = false;
  uint32_t due = 0;
};

void Enqueue(std::function<void()> run);
void PostInput(uint32_t window, std::function<void(WindowEvents*)> deliver);

enum class Press { kDown, kUp, kNone };

// Mouse input goes to the window holding the capture, in its own coordinates; the capture is taken
// by a press and given back when the last button goes up, before the handlers run.
void PostMouse(uint32_t window, Press press, int button, int x, int y,
               std::function<void(WindowEvents*, int, int)> deliver);

// One peer class serves every kind; each interface sees its own part, tests see all of it.
class StandardPeer : public TextBoxPeer,
                     public ListBoxPeer,
                     public ScrollBarPeer,
                     public ListViewPeer,
                     public ButtonPeer,
                     public StaticTextPeer {
 public:
  // A standard control shares the window handle counter, so its handle never equals a window's. It
  // is kept in standards, not in windows.
  explicit StandardPeer(NativeWindow& parent)
      : parent_(static_cast<HeadlessWindow*>(&parent)), handle_(S().nextHandle += 2) {
    S().standards.push_back(this);
  }
  // Only the focus is cleared here; the capture is left as it is.
  ~StandardPeer() override {
    auto& all = S().standards;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (S().focus == handle_) S().focus = 0;
  }
  uint32_t handle() const override { return handle_; }
  void SetBounds(int x, int y, int w, int h) override { bounds = {x, y, w, h}; }
  // As on Windows, a control that is turned off loses the focus.
  void SetEnabled(bool on) override {
    enabled_ = on;
    if (!on && S().focus == handle_) S().focus = 0;
  }
  bool enabled() const override { return enabled_; }
  void SetVisible(bool on) override { visible_ = on; }
  void SetFont(const Font&, int dpi) override { fontDpi = dpi; }
  // Unlike HeadlessWindow::SetFocus, this sets the focus directly and notifies no window of the
  // change.
  void SetFocus() override { S().focus = handle_; }
  bool HasFocus() const override { return S().focus == handle_; }
  std::wstring Text() const override { return text; }
  void SetText(const std::wstring& t) override { text = t; }
  // A list view's name is stored as the control's window text, the same field SetText writes.
  void SetName(const std::wstring& t) override { text = t; }
  // New items clear the selection, since an old index may no longer exist.
  void SetItems(const std::vector<std::wstring>& list) override {
    items = list;
    selected = -1;
  }
  int Selected() const override { return selected; }
  // An index outside 0..Count()-1 means no selection: with 3 entries, 2 stays 2, while 3 or -5
  // become -1.
  void SetSelected(int index) override { selected = index >= 0 && index < Count() ? index : -1; }
  // The larger of the two lists, so one selection serves both a list box's items and a list view's
  // rows.
  int Count() const { return static_cast<int>(std::max(items.size(), rows.size())); }
  void SetColumns(const std::vector<Column>& list) override {
    columns.clear();
    // Only the column titles are kept.
    for (const Column& c : list) columns.push_back(c.title);
  }
  void SetRows(const std::vector<std::vector<std::wstring>>& list) override {
    rows = list;
    selected = -1;
  }
  // Only the upper bound is kept; the lower bound is ignored.
  void SetRange(int, int hi) override { maximum = hi; }
  void SetPosition(int value) override { position = value; }
  // A control shows only while it is visible itself and its parent window is visible up the whole
  // chain.
  bool Shown() const { return visible_ && parent_->Visible(); }

  std::wstring text;
  std::vector<std::wstring> items;
  std::vector<std::wstring> columns;
  std::vector<std::vector<std::wstring>> rows;
  int selected = -1;
  int maximum = 0, position = 0;
  headless::Bounds bounds;
  int fontDpi = 0;
  // User-action handlers; each stays empty until something assigns it.
  std::function<void(int, int)> keyUp;
  std::function<void()> select;
  std::function<void()> click;
  std::function<void(ScrollRequest, int)> scroll;

 private:
  HeadlessWindow* parent_;
  uint32_t handle_;
  bool enabled_ = true;
  bool visible_ = true;
};

StandardPeer* FindStandard(uint32_t handle);

}  // namespace kv::headless::internal
