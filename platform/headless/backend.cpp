// The headless backend: in-memory windows, an event queue, a fake clock and pointer.
#include <algorithm>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/backend.h"
#include "platform/text.h"
#include "platform/errors.h"
#include "platform/headless/headless.h"
#include "platform/units.h"

#ifndef KV_RESOURCE_DIR
// The resource root LoadResourceFile uses when the build names none. It is a relative path, so it
// resolves against the working directory.
#define KV_RESOURCE_DIR "resources"
#endif

namespace kv {

// ---------------------------------------------------------------- text

namespace {

// The cell size in pixels of the fixed face. Every character, space included, advances charWidth,
// and each line advances lineHeight.
struct Metrics {
  int charWidth;
  int lineHeight;
};

// A fixed-cell face: layout tests can predict every size.
Metrics MetricsOf(const Font& font, int dpi) {
  // Converts points to pixels at the dpi, at least 1. A 12-point font at 96 dpi gives em 16, so
  // charWidth 8 (9 when bold) and lineHeight 18.
  const int em = std::max(1, static_cast<int>(RoundHalfEven(font.size * dpi / 72.0)));
  return {std::max(1, static_cast<int>(RoundHalfEven(em * 0.5))) + (font.bold ? 1 : 0), em + 2};
}

// Draws each non-space character as a solid block inset 1 pixel at the sides and 3 at top and
// bottom of its cell. The block is clipped to [clipX0,clipX1) x [clipY0,clipY1) and to the buffer.
// Spaces still advance x, and a lineHeight of 6 or less draws nothing.
void DrawLine(PixelBuffer& px, int x, int y, const std::wstring& line, const Metrics& m, Colour colour,
              int clipX0, int clipY0, int clipX1, int clipY1) {
  for (size_t i = 0; i < line.size(); ++i, x += m.charWidth) {
    if (std::iswspace(line[i])) continue;
    for (int yy = y + 3; yy < y + m.lineHeight - 3; ++yy)
      for (int xx = x + 1; xx < x + m.charWidth - 1; ++xx)
        if (xx >= clipX0 && yy >= clipY0 && xx < clipX1 && yy < clipY1 && px.Contains(xx, yy)) px.Set(xx, yy, colour);
  }
}

// Wraps greedily on single spaces: a word joins the line while the joined length stays within
// maxChars. For example, at 5 "hello world" gives "hello" and "world". It always returns at least
// one line, an empty one for an empty paragraph.
std::vector<std::wstring> Wrap(const std::wstring& paragraph, int maxChars) {
  std::vector<std::wstring> out;
  // A box narrower than one cell gives 0 here; it is raised to one character per line.
  if (maxChars < 1) maxChars = 1;
  std::wstring line;
  size_t i = 0;
  while (i < paragraph.size()) {
    size_t j = paragraph.find(L' ', i);
    std::wstring word = paragraph.substr(i, j == std::wstring::npos ? std::wstring::npos : j - i);
    std::wstring candidate = line.empty() ? word : line + L" " + word;
    // The first word of a line is taken whatever its length, so an overlong word stands alone on
    // its line, unbroken, and no empty line is pushed before it.
    if (static_cast<int>(candidate.size()) <= maxChars || line.empty()) {
      line = candidate;
    } else {
      out.push_back(line);
      line = word;
    }
    // No space is left, so the last word is already in line.
    if (j == std::wstring::npos) break;
    i = j + 1;
  }
  out.push_back(line);
  return out;
}

// The pixel store of a headless window: backing memory with spare room (memory_) and a view at the
// current size into it (px_). Growing within the room keeps the pixels where they are, with no
// copy.
class MemorySurface : public SurfaceStore {
 public:
  // px_ is still null here, so Resize always allocates the first memory.
  MemorySurface(int w, int h) { Resize(std::max(w, 0), std::max(h, 0)); }
  std::shared_ptr<PixelBuffer> pixels() override { return px_; }
  void Resize(int w, int h) override {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // At the same size nothing changes, and holders of px_ keep the view they have.
    if (px_ && w == px_->width() && h == px_->height()) return;
    const int oldW = px_ ? px_->width() : 0, oldH = px_ ? px_->height() : 0;
    // New memory is made only when the width or height exceeds the room. It is sized by
    // PixelBuffer::Room, and the old pixels are copied to its top-left corner. Shrinking, or
    // growing within the room, reuses the memory.
    if (!px_ || w > roomW_ || h > roomH_) {
      const int rw = PixelBuffer::Room(w, roomW_), rh = PixelBuffer::Room(h, roomH_);
      auto memory = std::make_shared<PixelBuffer>(rw, rh);
      if (px_) memory->CopyFrom(*px_, 0, 0);
      memory_ = std::move(memory);
      roomW_ = rw;
      roomH_ = rh;
    }
    // A view of the memory at the new size; holders of the old view keep the memory alive.
    auto view = std::make_shared<View>(memory_, w, h, roomW_);
    // An aliasing shared_ptr: it points at view->pixels but owns the View, so the view and,
    // through it, the memory stay alive while px_ or any copy of it lives.
    px_ = std::shared_ptr<PixelBuffer>(view, &view->pixels);
    // This runs after every size change, including the first, where the old size is 0 x 0.
    px_->ClearOutside(oldW, oldH);
  }
  // Records the text for tests before drawing. Each line from SplitLines is then drawn one
  // lineHeight below the last, clipped only to the surface, with no wrapping.
  void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour) override {
    headless::TextsPrinted().push_back(text);
    const Metrics m = MetricsOf(font, dpi);
    int yy = y;
    for (const std::wstring& line : SplitLines(text)) {
      DrawLine(*px_, x, yy, line, m, colour, 0, 0, px_->width(), px_->height());
      yy += m.lineHeight;
    }
  }
  // When wordWrap is on, each paragraph is wrapped to width / charWidth characters, and lines are
  // placed by their full cell width. Centred, a 3-character line at charWidth 8 in a 40-wide box
  // starts at x + 8. Unlike DrawTextAt, nothing is recorded in TextsPrinted.
  void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font, Colour colour,
                     TextAlign align, bool wordWrap) override {
    const Metrics m = MetricsOf(font, dpi);
    int yy = y;
    for (const std::wstring& paragraph : SplitLines(text)) {
      std::vector<std::wstring> lines =
          wordWrap ? Wrap(paragraph, width / m.charWidth) : std::vector<std::wstring>{paragraph};
      for (const std::wstring& line : lines) {
        const int lw = static_cast<int>(line.size()) * m.charWidth;
        // A line wider than the box gets a negative offset when centred or right-aligned. The clip
        // to the box hides what falls outside it.
        const int lx = align == kAlignCenter ? x + (width - lw) / 2 : align == kAlignRight ? x + width - lw : x;
        // The clip is the box itself, so lines below its bottom still advance yy but draw nothing.
        DrawLine(*px_, lx, yy, line, m, colour, x, y, x + width, y + height);
        yy += m.lineHeight;
      }
    }
  }

 private:
  // Keeps the memory alive next to a PixelBuffer that views it at w x h with the memory's row
  // stride. memory is declared before pixels, so it is already set when pixels reads
  // memory->scanline(0); m itself is moved from by then.
  struct View {
    View(std::shared_ptr<PixelBuffer> m, int w, int h, int stride)
        : memory(std::move(m)), pixels(w, h, memory->scanline(0), stride) {}
    std::shared_ptr<PixelBuffer> memory;
    PixelBuffer pixels;
  };
  std::shared_ptr<PixelBuffer> memory_;
  // The capacity of memory_ in pixels. The view's width and height never exceed it.
  int roomW_ = 0, roomH_ = 0;
  std::shared_ptr<PixelBuffer> px_;
};

}  // namespace


// The width is the longest line times charWidth, and the height is one lineHeight per line, as
// DrawTextAt lays text out. Two lines of 2 and 3 characters at 12 points and 96 dpi measure 24 x
// 36.
TextExtent MeasureText(const Font& font, const std::wstring& text, int dpi) {
  const Metrics m = MetricsOf(font, dpi);
  TextExtent e;
  const auto lines = SplitLines(text);
  for (const auto& l : lines) e.width = std::max(e.width, static_cast<int>(l.size()) * m.charWidth);
  e.height = static_cast<int>(lines.size()) * m.lineHeight;
  return e;
}

// ---------------------------------------------------------------- windows, events, timers

namespace {

class HeadlessWindow;

struct HeadlessTimer;

// All headless state, shared by windows, controls, the event loop and the test controls. There is
// one instance, made on first use by S(), and headless::Reset clears most of it field by field.
struct State {
  // The fake clock in milliseconds, as TimeGetTime returns it. It wraps as uint32_t.
  uint32_t clock = 0;
  // The milliseconds the clock moves at the start of each DoEvents pass.
  uint32_t autoAdvance = 1;
  int passes = 0;
  int ticks = 0;
  std::function<void()> hook;
  Point cursor;
  // Windows, controls and foreign windows each take the next handle by adding 2. The first is
  // 0x10012, and 0 is left to mean no window.
  uint32_t nextHandle = 0x10010;
  std::vector<HeadlessWindow*> windows;  // creation order: later ones lie above earlier siblings
  // Rectangles of other programs' windows, in screen coordinates. WindowFromPoint checks them,
  // latest first, before any of the program's own windows.
  struct Foreign {
    uint32_t handle;
    int x, y, w, h;
  };
  std::vector<Foreign> foreign;
  // seq orders events, so a DoEvents pass can tell events posted during it from those that were
  // waiting.
  struct Event {
    uint64_t seq;
    std::function<void()> run;
  };
  std::deque<Event> queue;
  uint64_t nextSeq = 0;
  std::vector<HeadlessTimer*> timers;
  std::vector<class StandardPeer*> standards;
  std::wstring appFolder = L".";
  // The destination for which MoveFileReplacing raises; empty means none.
  std::wstring failMovesTo;
  // Paths that ShowOpenDialog returns, one per call, in order.
  std::deque<std::wstring> openAnswers;
  uint32_t focus = 0;
  uint32_t capture = 0;  // the window that gets the mouse from a press to the last release
  int held = 0;          // mouse buttons down
  std::vector<headless::MessageBoxCall> boxes;
  // Answers that ShowMessageBox returns, one per call, before falling back to its defaults.
  std::deque<int> answers;
  std::vector<headless::ProgramStartCall> starts;
  bool failStarts = false;
  headless::RegistryStore registry[3][2];  // [root][view]
  bool windows64 = true;
  headless::RegistryFailure regFailure = headless::RegistryFailure::kNone;
  int regError = kErrSystemAccessDenied;
  // When set, an injected registry failure applies only to this view.
  std::optional<backend::RegistryView> regFailureView;
  bool quit = false;
  bool highContrast = false;
  std::vector<headless::AccessibleAnnouncement> announcements;
  int systemDpi = 96;
};

State& S() {
  static State s;
  return s;
}

// An in-memory window. It registers itself in S().windows for lookup by handle and for hit
// testing, keeps its bounds relative to its parent, and passes size, show, focus, close and dpi
// changes to its WindowEvents.
class HeadlessWindow : public NativeWindow {
 public:
  // Top-level windows start at 0,0 and hidden whatever the spec says, while child windows take the
  // spec's position and visibility. The dpi starts at the system dpi of the moment.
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
  // Drops the focus and the capture if this window holds them, so they never name a handle Find
  // can no longer resolve.
  ~HeadlessWindow() override {
    auto& w = S().windows;
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    if (S().focus == handle_) S().focus = 0;
    if (S().capture == handle_) S().capture = 0;
  }
  uint32_t handle() const override { return handle_; }
  SurfaceStore& surface() override { return surface_; }
  // Only a change of size resizes the surface and raises OnResized; a move alone raises nothing.
  // Negative sizes are stored as 0.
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
  // OnShown fires only when this window's own flag goes from hidden to visible, not when a hidden
  // ancestor is shown.
  void SetVisible(bool visible) override {
    const bool shown = visible && !visible_;
    visible_ = visible;
    if (shown) events_->OnShown();
  }
  void Invalidate() override {}
  // Moves the one focus. The window losing it hears OnFocusChanged(false) before this one hears
  // true. Only windows are searched, so a control that had focus is not told.
  void SetFocus() override {
    uint32_t old = S().focus;
    if (old == handle_) return;
    S().focus = handle_;
    for (HeadlessWindow* w : S().windows)
      if (w->handle_ == old) w->events_->OnFocusChanged(false);
    events_->OnFocusChanged(true);
  }
  bool HasFocus() const override { return S().focus == handle_; }
  // Moves the window to the end of S().windows, which WindowFromPoint takes as topmost among
  // windows of equal depth.
  void BringToTop() override {
    auto& w = S().windows;
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    w.push_back(this);
  }
  // The events are asked first, and a refused close leaves the window alive and visible. After a
  // close, further requests do nothing. The object stays registered until it is destroyed.
  void RequestClose() override {
    if (alive_ && events_->OnCloseRequest()) {
      alive_ = false;
      visible_ = false;
    }
  }
  bool alive() const override { return alive_; }
  void NotifyAccessible(AccessibleEvent event, int child) override;
  // Child windows report their root's dpi, so only a top-level window's dpi_ counts.
  int dpi() const override { return parent_ ? parent_->dpi() : dpi_; }
  // A move to a display of another resolution, as the system reports it: new bounds, then the news.
  void DpiChanged(int dpi, int x, int y, int width, int height) {
    // The dpi is set before SetBounds, so OnResized handlers already see the new one; OnDpiChanged
    // comes last.
    dpi_ = dpi;
    SetBounds(x, y, width, height);
    events_->OnDpiChanged(dpi);
  }
  headless::Bounds bounds() const { return {x_, y_, w_, h_}; }

  // True only when this window and every ancestor are visible.
  bool Visible() const { return visible_ && (!parent_ || parent_->Visible()); }
  // The screen position: offsets summed up the parent chain.
  Point Origin() const {
    Point p{x_, y_};
    if (parent_) {
      Point q = parent_->Origin();
      p.x += q.x;
      p.y += q.y;
    }
    return p;
  }
  // Half-open in screen coordinates: a window 10 wide at x 0 contains x 0 to 9.
  bool Contains(int sx, int sy) const {
    Point o = Origin();
    return sx >= o.x && sy >= o.y && sx < o.x + w_ && sy < o.y + h_;
  }
  // 0 for a top-level window, plus one per level of parent.
  int Depth() const { return parent_ ? parent_->Depth() + 1 : 0; }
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

// Only records the event and child for tests to read through AccessibleAnnouncements.
void HeadlessWindow::NotifyAccessible(AccessibleEvent event, int child) {
  S().announcements.push_back({handle_, event, child});
}

// A linear search that finds HeadlessWindows only, not controls or foreign windows.
HeadlessWindow* Find(uint32_t handle) {
  for (HeadlessWindow* w : S().windows)
    if (w->handle() == handle) return w;
  return nullptr;
}

// Registers itself in S().timers. DoEvents ticks it while it is enabled once the clock has reached
// due.
struct HeadlessTimer : TimerPeer {
  HeadlessTimer(int ms, std::function<void()> tick) : interval(ms), onTick(std::move(tick)) {
    S().timers.push_back(this);
  }
  ~HeadlessTimer() override {
    auto& t = S().timers;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
  }
  void SetEnabled(bool on) override {
    // Enabling a stopped timer schedules its first tick one interval from now: clock 100 and
    // interval 50 give due 150. Enabling one that is already on keeps its schedule.
    if (on && !enabled) due = S().clock + static_cast<uint32_t>(interval);
    enabled = on;
  }
  int interval;
  std::function<void()> onTick;
  bool enabled = false;
  uint32_t due = 0;
};

// Stamps each event with the next sequence number, so the queue stays in posting order.
void Enqueue(std::function<void()> run) { S().queue.push_back({S().nextSeq++, std::move(run)}); }

// The window is looked up when the event runs, not when it is posted, so input for a window
// destroyed or disabled in between is dropped.
void PostInput(uint32_t window, std::function<void(WindowEvents*)> deliver) {
  Enqueue([window, deliver = std::move(deliver)] {
    HeadlessWindow* w = Find(window);
    if (w && w->enabled()) deliver(w->events());
  });
}

enum class Press { kDown, kUp, kNone };

// Mouse input goes to the window holding the capture, in its own coordinates; the capture is taken
// by a press and given back when the last button goes up, before the handlers run.
void PostMouse(uint32_t window, Press press, int button, int x, int y,
               std::function<void(WindowEvents*, int, int)> deliver) {
  Enqueue([=, deliver = std::move(deliver)] {
    State& s = S();
    // The target is the capture holder if there is one, else the window the event was posted to.
    const uint32_t to = s.capture ? s.capture : window;
    HeadlessWindow* target = Find(to);
    int tx = x, ty = y;
    // Moves the coordinates from the posting window's space into the target's. A point at 5,5 in a
    // window at screen 100,100, captured by one at 90,90, arrives as 15,15.
    if (target && to != window) {
      const Point from = headless::ScreenOrigin(window), origin = target->Origin();
      tx += from.x - origin.x;
      ty += from.y - origin.y;
    }
    // The release is counted even when the target is missing or disabled, so the capture never
    // outlives the held buttons.
    if (press == Press::kUp && (s.held &= ~button) == 0) s.capture = 0;
    if (!target || !target->enabled()) return;
    // A press takes the capture only for an existing, enabled target.
    if (press == Press::kDown) {
      s.held |= button;
      s.capture = to;
    }
    deliver(target->events(), tx, ty);
  });
}

}  // namespace

std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events) {
  return std::make_unique<HeadlessWindow>(shape, events);
}

std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick) {
  return std::make_unique<HeadlessTimer>(milliseconds, std::move(onTick));
}

// ---------------------------------------------------------------- standard controls

namespace {

// One peer class serves the three kinds; each interface sees its own part, tests see all of it.
class StandardPeer : public TextBoxPeer, public ListBoxPeer, public ScrollBarPeer {
 public:
  // Controls register in S().standards, apart from windows, so Find, WindowFromPoint and
  // SetFocus's notice never see them.
  explicit StandardPeer(NativeWindow& parent)
      : parent_(static_cast<HeadlessWindow*>(&parent)), handle_(S().nextHandle += 2) {
    S().standards.push_back(this);
  }
  // Drops the focus if this control holds it. Controls never take the capture.
  ~StandardPeer() override {
    auto& all = S().standards;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (S().focus == handle_) S().focus = 0;
  }
  uint32_t handle() const override { return handle_; }
  void SetBounds(int x, int y, int w, int h) override { bounds = {x, y, w, h}; }
  void SetEnabled(bool on) override { enabled_ = on; }
  bool enabled() const override { return enabled_; }
  void SetVisible(bool on) override { visible_ = on; }
  void SetFont(const Font&, int dpi) override { fontDpi = dpi; }
  // Takes the focus without telling the window that had it.
  void SetFocus() override { S().focus = handle_; }
  std::wstring Text() const override { return text; }
  void SetText(const std::wstring& t) override { text = t; }
  // New items always clear the selection.
  void SetItems(const std::vector<std::wstring>& list) override {
    items = list;
    selected = -1;
  }
  int Selected() const override { return selected; }
  // Any index outside the items, -1 included, selects nothing.
  void SetSelected(int index) override { selected = index >= 0 && index < static_cast<int>(items.size()) ? index : -1; }
  // Only the upper bound is kept, for ScrollMaximum; the lower bound is not stored.
  void SetRange(int, int hi) override { maximum = hi; }
  void SetPosition(int value) override { position = value; }
  // Shown only when the control's own flag and its parent window's full visibility both hold.
  bool Shown() const { return visible_ && parent_->Visible(); }

  // Public so the test controls can write and read them directly.
  std::wstring text;
  std::vector<std::wstring> items;
  int selected = -1;
  int maximum = 0, position = 0;
  headless::Bounds bounds;
  int fontDpi = 0;
  // Only the callback of the kind created is set; the other two stay empty.
  std::function<void(int, int)> keyUp;
  std::function<void()> select;
  std::function<void(ScrollRequest, int)> scroll;

 private:
  HeadlessWindow* parent_;
  uint32_t handle_;
  bool enabled_ = true;
  bool visible_ = true;
};

StandardPeer* FindStandard(uint32_t handle) {
  for (StandardPeer* c : S().standards)
    if (c->handle() == handle) return c;
  return nullptr;
}

}  // namespace

// Each factory makes the same StandardPeer and sets only the callback for its kind.
std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int, int)> onKeyUp) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->keyUp = std::move(onKeyUp);
  return p;
}

std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->select = std::move(onSelect);
  return p;
}

std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent, std::function<void(ScrollRequest, int)> onScroll) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->scroll = std::move(onScroll);
  return p;
}

namespace backend {

// One pass: the clock advances by autoAdvance, events that were waiting run, then due timers tick,
// and the test hook runs last.
void DoEvents() {
  State& s = S();
  ++s.passes;
  s.clock += s.autoAdvance;
  // Only what is due now: events posted by handlers wait for the next pass. A pass started by a
  // handler (re-entrantly) takes the events still waiting, as the system's queue does.
  const uint64_t limit = s.nextSeq;
  while (!s.queue.empty() && s.queue.front().seq < limit) {
    auto e = std::move(s.queue.front().run);
    s.queue.pop_front();
    e();
  }
  // Iterates over a copy because ticks may create or destroy timers. A timer destroyed during the
  // pass fails the membership check and is skipped; one created during it is not in the copy and
  // waits for the next pass.
  std::vector<HeadlessTimer*> timers = s.timers;
  for (HeadlessTimer* t : timers) {
    if (std::find(s.timers.begin(), s.timers.end(), t) == s.timers.end()) continue;
    // The signed difference copes with clock wrap: a due of 0xFFFFFFF0 and a clock of 0x10 give
    // 32, which is at least 0, so the timer is due.
    if (t->enabled && static_cast<int32_t>(s.clock - t->due) >= 0) {
      // The next tick counts from now, not from the old due, so a late timer ticks once and does
      // not catch up missed intervals.
      t->due = s.clock + static_cast<uint32_t>(t->interval);
      ++s.ticks;
      t->onTick();
    }
  }
  if (s.hook) s.hook();
}

// Clears quit first, so an earlier quit does not end a new loop. It runs until QuitMessageLoop or
// an empty queue; enabled timers alone do not keep it going.
int RunMessageLoop() {
  S().quit = false;
  while (!S().quit && !S().queue.empty()) DoEvents();
  return 0;
}

void QuitMessageLoop() { S().quit = true; }

void RunMessageLoopUntil(const std::function<bool()>& done) {
  // Without queued events or running timers nothing could ever end the wait.
  auto idle = [] {
    return S().queue.empty() &&
           std::none_of(S().timers.begin(), S().timers.end(), [](const HeadlessTimer* t) { return t->enabled; });
  };
  while (!done() && !idle()) DoEvents();
}

uint32_t TimeGetTime() { return S().clock; }
Point GetCursorPos() { return S().cursor; }

uint32_t WindowFromPoint(int x, int y) {
  for (auto it = S().foreign.rbegin(); it != S().foreign.rend(); ++it)
    if (x >= it->x && y >= it->y && x < it->x + it->w && y < it->y + it->h) return it->handle;
  HeadlessWindow* best = nullptr;
  for (HeadlessWindow* w : S().windows)
    if (w->Visible() && w->Contains(x, y) && (!best || w->Depth() >= best->Depth())) best = w;
  return best ? best->handle() : 0;
}

// Records every call. An answer is taken from the queue when one is there; otherwise Yes/No boxes
// answer No and any other box answers OK.
int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title) {
  S().boxes.push_back({prompt, flags, title});
  if (!S().answers.empty()) {
    int a = S().answers.front();
    S().answers.pop_front();
    return a;
  }
  return (flags & kMbButtons) == kMbYesNo ? kAnswerNo : kAnswerOk;
}

// With failStarts set, the call raises before recording, so failed starts do not appear in
// ProgramStarts.
void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle) {
  if (S().failStarts) Raise(kErrFileNotFound);
  S().starts.push_back({applicationPath, commandLine, windowStyle});
}

std::wstring WindowsFolder() { return L"C:\\windows"; }

namespace {

// Registry keys and value names are stored lowercased, so lookups ignore case.
std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Like Windows: 32-bit Windows has one view, whichever is asked for.
headless::RegistryStore& Store(RegistryRoot root, RegistryView view) {
  if (!S().windows64) view = RegistryView::k64;
  // Index 1 holds the 32-bit view and index 0 the 64-bit one.
  return S().registry[static_cast<int>(root)][view == RegistryView::k32];
}

// The store is ordered, so the first key after key plus a backslash starts with that prefix
// exactly when a subkey exists: for key "a", "a\b" comes right after "a\".
bool HasSubkeys(const headless::RegistryStore& store, const std::wstring& key) {
  auto it = store.upper_bound(key + L"\\");
  return it != store.end() && it->first.compare(0, key.size() + 1, key + L"\\") == 0;
}

// Raises only for the failure kind set by FailRegistry and, when a view was set, only for that
// view. The text is "Access is denied." for the access-denied error and "Failed." for any other.
void FailIf(headless::RegistryFailure failure, const wchar_t* action, RegistryRoot root, const std::wstring& subKey,
            RegistryView view) {
  const State& s = S();
  if (s.regFailure != failure || (s.regFailureView && *s.regFailureView != view)) return;
  Raise(s.regError, RegistryError(action, root, subKey, view,
                                  s.regError == kErrSystemAccessDenied ? L"Access is denied." : L"Failed."));
}

}  // namespace

// Checks the create failure, then the write failure. With kWriteLost for this view it returns
// without storing, as if the write had worked. Otherwise the string becomes the default
// (empty-named) value of the lowercased key in the local machine store.
void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value, RegistryView view) {
  using F = headless::RegistryFailure;
  FailIf(F::kCreate, L"Cannot create", RegistryRoot::kLocalMachine, subKey, view);
  FailIf(F::kWrite, L"Cannot write", RegistryRoot::kLocalMachine, subKey, view);
  if (S().regFailure == F::kWriteLost && (!S().regFailureView || *S().regFailureView == view)) return;
  Store(RegistryRoot::kLocalMachine, view)[Lower(subKey)].values[L""] = RegistryString(value);
}

// Refuses the root key, then any injected delete failure, then a key with subkeys, which raises
// and leaves everything in place. Otherwise it erases the key and reports whether it was there.
bool RegistryDeleteKeyIfPresent(const std::wstring& subKey, RegistryView view) {
  if (subKey.empty()) Raise(kErrInvalidCall, L"Cannot delete the root key");
  FailIf(headless::RegistryFailure::kDelete, L"Cannot delete", RegistryRoot::kLocalMachine, subKey, view);
  auto& store = Store(RegistryRoot::kLocalMachine, view);
  const std::wstring key = Lower(subKey);
  if (HasSubkeys(store, key))
    Raise(kErrSystemKeyHasSubkeys, RegistryError(L"Cannot delete", RegistryRoot::kLocalMachine, subKey, view,
                                                 L"the key has subkeys, which are left in place"));
  return store.erase(key) > 0;
}

// Uses the 64-bit view only; a missing key raises file-not-found.
void RegistryDeleteKey(const std::wstring& subKey) {
  if (!RegistryDeleteKeyIfPresent(subKey, RegistryView::k64))
    Raise(kErrSystemFileNotFound, RegistryError(L"Cannot delete", RegistryRoot::kLocalMachine, subKey,
                                                RegistryView::k64, L"The system cannot find the file specified."));
}

// Returns null when either the key or the value name is absent. Both are matched without regard to
// case, in the store that Store picks for the root and view.
std::optional<RegistryValue> RegistryRead(RegistryRoot root, const std::wstring& subKey, const std::wstring& name,
                                          RegistryView view) {
  FailIf(headless::RegistryFailure::kRead, L"Cannot read", root, subKey, view);
  const auto& store = Store(root, view);
  auto key = store.find(Lower(subKey));
  if (key == store.end()) return std::nullopt;
  auto value = key->second.values.find(Lower(name));
  if (value == key->second.values.end()) return std::nullopt;
  return value->second;
}

bool IsWindows64Bit() { return S().windows64; }

std::vector<uint8_t> LoadResourceFile(const std::wstring& name) {
  // Pictures live in resources/images, everything else in resources.
  const std::filesystem::path root(KV_RESOURCE_DIR);
  const std::filesystem::path direct = root / std::filesystem::path(name);
  // A file directly under the root wins over one of the same name in images. If the file is in
  // neither, the read from images raises.
  if (FileExists(direct.wstring())) return ReadWholeFile(direct.wstring());
  return ReadWholeFile((root / "images" / std::filesystem::path(name)).wstring());
}

namespace {

// Windows paths in tests: a backslash separates folders as a slash does.
std::filesystem::path Native(const std::wstring& path) {
  // Paths on a test drive are mapped by headless::detail::DrivePath. Any other path only has its
  // backslashes turned into slashes.
  if (auto onDrive = headless::detail::DrivePath(path)) return *onDrive;
  std::wstring p = path;
  std::replace(p.begin(), p.end(), L'\\', L'/');
  return std::filesystem::path(p);
}

// Names starting with a dot count as hidden, and FileExists and FindFiles skip them.
bool Hidden(const std::filesystem::path& p) {
  const std::wstring name = p.filename().wstring();
  return !name.empty() && name[0] == L'.';
}

// Matches the whole name without regard to case. * covers any run, the empty one included, tried
// shortest first; ? covers exactly one character. "*.TXT" matches "a.txt", while "?b" does not
// match "b".
bool WildcardMatch(const wchar_t* pattern, const wchar_t* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == L'*') {
      for (const wchar_t* rest = name;; ++rest) {
        if (WildcardMatch(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != L'?' && std::towlower(*pattern) != std::towlower(*name)) return false;
  }
  return !*name;
}

}  // namespace

// Filesystem errors count as absent. Folders and hidden files are not files here.
bool FileExists(const std::wstring& path) {
  std::error_code ec;
  const auto p = Native(path);
  return std::filesystem::is_regular_file(p, ec) && !Hidden(p);
}

// An empty path is never a folder, and errors count as absent.
bool FolderExists(const std::wstring& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(Native(path), ec);
}

// Raises file-not-found when the file cannot be opened, and reads every byte in binary mode.
std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) Raise(kErrFileNotFound);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writability check runs before the file is opened. An existing file is truncated, and a
// failure to open or to write raises path/access.
void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  headless::detail::CheckWritable(L"Cannot write", path, true);
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  if (!out) Raise(kErrPathAccess);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Raise(kErrPathAccess);
}

// A move to the path set by FailMovesTo raises first, compared after path mapping. The writability
// check comes next, then the rename, whose error raises path/access.
void MoveFileReplacing(const std::wstring& from, const std::wstring& to) {
  if (!S().failMovesTo.empty() && Native(to) == Native(S().failMovesTo)) Raise(kErrPathAccess);
  headless::detail::CheckWritable(L"Cannot move", to, false);
  std::error_code ec;
  std::filesystem::rename(Native(from), Native(to), ec);
  if (ec) Raise(kErrPathAccess);
}

// Returns bare names, not paths. Without * or ?, the pattern names one entry, which is checked
// directly. Otherwise its folder, or the working directory, is listed and the names matched with
// WildcardMatch. Hidden entries never appear, and a missing folder gives an empty list.
std::vector<std::wstring> FindFiles(const std::wstring& pattern, bool includeFolders) {
  std::vector<std::wstring> found;
  const auto p = Native(pattern);
  const std::wstring name = p.filename().wstring();
  std::error_code ec;
  auto wanted = [&](const std::filesystem::path& entry) {
    if (Hidden(entry)) return false;
    return std::filesystem::is_regular_file(entry, ec) || (includeFolders && std::filesystem::is_directory(entry, ec));
  };
  if (name.find_first_of(L"*?") == std::wstring::npos) {
    if (!name.empty() && wanted(p)) found.push_back(name);
    return found;
  }
  const auto folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::wstring n = entry.path().filename().wstring();
    if (WildcardMatch(name.c_str(), n.c_str()) && wanted(entry.path())) found.push_back(n);
  }
  return found;
}

std::wstring ApplicationFolder() { return S().appFolder; }

// Writes to the current-user store in the 64-bit view under the key SettingsKey builds. No
// registry failure is injected here.
void SaveSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value) {
  Store(RegistryRoot::kCurrentUser, RegistryView::k64)[Lower(SettingsKey(application, section))].values[Lower(key)] =
      RegistryString(value);
}

// Returns an empty string when no answer is queued; the title and filters are not used.
std::wstring ShowOpenDialog(const std::wstring&, const std::vector<std::wstring>&) {
  if (S().openAnswers.empty()) return L"";
  std::wstring answer = S().openAnswers.front();
  S().openAnswers.pop_front();
  return answer;
}

// Fixed colours for the listed indexes, and mid grey for any other.
Colour SystemColour(int index) {
  switch (index) {
    case 5: return Rgb(255, 255, 255);   // window
    case 8: return Rgb(0, 0, 0);         // window text
    case 13: return Rgb(0, 120, 215);    // highlight
    case 15: return Rgb(240, 240, 240);  // button face
    case 16: return Rgb(160, 160, 160);  // button shadow
    case 17: return Rgb(109, 109, 109);  // grey text
    case 18: return Rgb(0, 0, 0);        // button text
    default: return Rgb(128, 128, 128);
  }
}

// Always 15, the 96-dpi value, whatever SetSystemDpi sets.
int ScreenTwipsPerPixelX() { return 15; }

bool HighContrast() { return S().highContrast; }
int SystemDpi() { return S().systemDpi; }

}  // namespace backend

// ---------------------------------------------------------------- test controls

namespace headless {

// Restores the settings and records that tests set. Windows, timers, controls, the focus, and the
// handle and sequence counters are left as they are.
void Reset() {
  State& s = S();
  s.clock = 0;
  s.autoAdvance = 1;
  s.passes = 0;
  s.ticks = 0;
  s.hook = nullptr;
  s.cursor = {};
  s.foreign.clear();
  s.queue.clear();
  s.capture = 0;
  s.held = 0;
  s.boxes.clear();
  s.answers.clear();
  s.starts.clear();
  s.failStarts = false;
  for (auto& root : s.registry)
    for (auto& view : root) view.clear();
  s.windows64 = true;
  s.regFailure = RegistryFailure::kNone;
  s.appFolder = L".";
  s.failMovesTo.clear();
  s.openAnswers.clear();
  s.regError = kErrSystemAccessDenied;
  s.regFailureView.reset();
  s.quit = false;
  s.highContrast = false;
  s.announcements.clear();
  s.systemDpi = 96;
  TextsPrinted().clear();
  detail::ResetDrives();
}

void SetClock(uint32_t ms) { S().clock = ms; }
void AdvanceClock(uint32_t ms) { S().clock += ms; }
// A value of 0 stops the clock between passes, leaving only SetClock and AdvanceClock to move it.
void SetAutoAdvance(uint32_t msPerPass) { S().autoAdvance = msPerPass; }
int DoEventsPasses() { return S().passes; }
void SetDuringDoEvents(std::function<void()> hook) { S().hook = std::move(hook); }
void SetCursorPos(int x, int y) { S().cursor = {x, y}; }

// Takes its handle from the same counter as windows and controls, so it never shares one.
uint32_t AddForeignWindow(int x, int y, int width, int height) {
  uint32_t h = S().nextHandle += 2;
  S().foreign.push_back({h, x, y, width, height});
  return h;
}

// Gives 0,0 for an unknown handle, which PostMouse then uses as the origin.
Point ScreenOrigin(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->Origin() : Point{};
}

void PostMouseDown(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kDown, button, x, y, [=](WindowEvents* e, int px, int py) { e->OnMouseDown(button, shift, px, py); });
}
void PostMouseMove(uint32_t window, int buttons, int shift, int x, int y) {
  PostMouse(window, Press::kNone, 0, x, y, [=](WindowEvents* e, int px, int py) { e->OnMouseMove(buttons, shift, px, py); });
}
void PostMouseUp(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kUp, button, x, y, [=](WindowEvents* e, int px, int py) { e->OnMouseUp(button, shift, px, py); });
}
// Counts as a press for the capture, so a later PostMouseUp is needed to release it.
void PostDoubleClick(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kDown, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnDoubleClick(button, shift, px, py); });
}
void PostKeyDown(uint32_t window, int keyCode, int shift) {
  PostInput(window, [=](WindowEvents* e) { e->OnKeyDown(keyCode, shift); });
}

// Replaces the whole text, then raises the key-up callback with no shift. A control that is gone
// or disabled by the time the event runs takes nothing.
void PostTyping(uint32_t textBox, const std::wstring& text, int keyCode) {
  Enqueue([=] {
    StandardPeer* c = FindStandard(textBox);
    if (!c || !c->enabled()) return;
    c->text = text;
    if (c->keyUp) c->keyUp(keyCode, 0);
  });
}

// Out-of-range picks are dropped. A valid pick sets the selection and notifies even when it was
// already selected.
void PostListPick(uint32_t listBox, int index) {
  Enqueue([=] {
    StandardPeer* c = FindStandard(listBox);
    if (!c || !c->enabled() || index < 0 || index >= static_cast<int>(c->items.size())) return;
    c->selected = index;
    if (c->select) c->select();
  });
}

// The request and position pass through unchanged; the stored position is not updated here.
void PostScroll(uint32_t scrollBar, ScrollRequest request, int position) {
  Enqueue([=] {
    StandardPeer* c = FindStandard(scrollBar);
    if (c && c->enabled() && c->scroll) c->scroll(request, position);
  });
}

// The readers below look at the peer directly. Unknown handles give an empty text or list, -1 or
// 0.
std::wstring ControlText(uint32_t textBox) {
  StandardPeer* c = FindStandard(textBox);
  return c ? c->text : std::wstring();
}
std::vector<std::wstring> ListItems(uint32_t listBox) {
  StandardPeer* c = FindStandard(listBox);
  return c ? c->items : std::vector<std::wstring>();
}
int ListSelection(uint32_t listBox) {
  StandardPeer* c = FindStandard(listBox);
  return c ? c->selected : -1;
}
int ScrollPosition(uint32_t scrollBar) {
  StandardPeer* c = FindStandard(scrollBar);
  return c ? c->position : 0;
}
int ScrollMaximum(uint32_t scrollBar) {
  StandardPeer* c = FindStandard(scrollBar);
  return c ? c->maximum : 0;
}
// Controls are looked up first, then windows; an unknown handle is disabled.
bool IsEnabled(uint32_t window) {
  if (StandardPeer* c = FindStandard(window)) return c->enabled();
  HeadlessWindow* w = Find(window);
  return w && w->enabled();
}
bool IsVisible(uint32_t window) {
  if (StandardPeer* c = FindStandard(window)) return c->Shown();
  HeadlessWindow* w = Find(window);
  return w && w->Visible();
}
void PostMenuCommand(uint32_t window, int id) {
  PostInput(window, [id](WindowEvents* e) { e->OnMenu(id); });
}
// Goes through RequestClose, so the window's events can refuse. Unlike input, it runs even for a
// disabled window.
void PostClose(uint32_t window) {
  Enqueue([window] {
    if (HeadlessWindow* w = Find(window)) w->RequestClose();
  });
}

// Asks the window's events on every call; null for an unknown handle.
AccessibleSource* Accessible(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->events()->OnAccessible() : nullptr;
}

std::vector<AccessibleAnnouncement>& AccessibleAnnouncements() { return S().announcements; }

void PostAccessibleAction(uint32_t window, int child) {
  Enqueue([window, child] {
    if (HeadlessWindow* w = Find(window))
      if (AccessibleSource* source = w->events()->OnAccessible()) source->DoDefaultAction(child);
  });
}

// The flag changes at once, but the notice to top-level windows is queued. It iterates over a copy
// and skips windows that earlier handlers destroyed.
void SetHighContrast(bool on) {
  S().highContrast = on;
  Enqueue([] {
    std::vector<HeadlessWindow*> windows = S().windows;
    for (HeadlessWindow* w : windows)
      if (w->Depth() == 0 && std::find(S().windows.begin(), S().windows.end(), w) != S().windows.end())
        w->events()->OnSystemSettingsChanged();
  });
}

void SetSystemDpi(int dpi) { S().systemDpi = dpi; }

void PostDpiChanged(uint32_t window, int dpi, int x, int y, int width, int height) {
  Enqueue([=] {
    if (HeadlessWindow* w = Find(window)) w->DpiChanged(dpi, x, y, width, height);
  });
}

// Scales the current size by new dpi over old with integer division: 300 x 200 at 96 going to 144
// gives 450 x 300. The old dpi is read before DpiChanged sets the new one, and OnDpiScaledSize
// hears the size before the bounds change.
void PostDpiChanged(uint32_t window, int dpi) {
  Enqueue([=] {
    HeadlessWindow* w = Find(window);
    if (!w) return;
    const Bounds b = w->bounds();
    int width = b.width * dpi / w->dpi(), height = b.height * dpi / w->dpi();
    w->events()->OnDpiScaledSize(dpi, width, height);
    w->DpiChanged(dpi, b.x, b.y, width, height);
  });
}

// Window bounds are relative to the parent; control bounds are the last SetBounds. An unknown
// handle gives empty bounds.
Bounds BoundsOf(uint32_t handle) {
  if (HeadlessWindow* w = Find(handle)) return w->bounds();
  if (StandardPeer* c = FindStandard(handle)) return c->bounds;
  return {};
}

// The dpi from the control's last SetFont, or 0 when it never had one.
int FontDpiOf(uint32_t control) {
  StandardPeer* c = FindStandard(control);
  return c ? c->fontDpi : 0;
}

void SetApplicationFolder(const std::wstring& folder) { S().appFolder = folder; }
void FailMovesTo(const std::wstring& path) { S().failMovesTo = path; }
void QueueOpenDialogAnswer(const std::wstring& path) { S().openAnswers.push_back(path); }

uint32_t FocusedWindow() { return S().focus; }
uint32_t CaptureWindow() { return S().capture; }

CursorKind CursorAt(uint32_t window, int x, int y) {
  HeadlessWindow* w = Find(window);
  return w ? w->events()->OnCursorQuery(x, y) : CursorKind::kDefault;
}

std::wstring WindowText(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->text() : std::wstring();
}

int TimerTicks() { return S().ticks; }

// Kept outside State in its own static, so Reset clears it explicitly.
std::vector<std::wstring>& TextsPrinted() {
  static std::vector<std::wstring> texts;
  return texts;
}

std::vector<MessageBoxCall>& MessageBoxes() { return S().boxes; }
void QueueMessageBoxAnswer(int answer) { S().answers.push_back(answer); }
std::vector<ProgramStartCall>& ProgramStarts() { return S().starts; }
void FailProgramStarts(bool fail) { S().failStarts = fail; }
// Assigning a string sets the key's default value to that string.
RegistryKey& RegistryKey::operator=(const std::wstring& defaultText) {
  values[L""] = backend::RegistryString(defaultText);
  return *this;
}

// Equal only when a default value exists, has string type and holds exactly that text.
bool operator==(const RegistryKey& key, const std::wstring& defaultText) {
  auto value = key.values.find(L"");
  return value != key.values.end() && value->second.type == backend::kRegSz &&
         backend::RegistryText(value->second) == defaultText;
}

RegistryStore& RegistryKeys(backend::RegistryRoot root, backend::RegistryView view) {
  return backend::Store(root, view);
}
void SetWindows64Bit(bool windows64) { S().windows64 = windows64; }
void detail::FailIfRegistry(RegistryFailure failure, const wchar_t* action, backend::RegistryRoot root,
                            const std::wstring& subKey, backend::RegistryView view) {
  backend::FailIf(failure, action, root, subKey, view);
}

// True when lost writes are injected for this view, or for all views when none was named.
bool detail::WriteLost(backend::RegistryView view) {
  return S().regFailure == RegistryFailure::kWriteLost && (!S().regFailureView || *S().regFailureView == view);
}

// Only one failure is active at a time: each call replaces the kind, the error and the view.
void FailRegistry(RegistryFailure failure, int error, std::optional<backend::RegistryView> view) {
  S().regFailure = failure;
  S().regError = error;
  S().regFailureView = view;
}

}  // namespace headless
}  // namespace kv
