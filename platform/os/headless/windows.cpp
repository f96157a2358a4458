// Headless windows and standard controls, and the input posted to them.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/os/headless/state.h"

namespace kv {

using namespace headless::internal;

namespace headless::internal {

// The whole backend state in one function-local static, shared by the test controls and the window
// code.
State& S() {
  static State s;
  return s;
}

void HeadlessWindow::NotifyAccessible(AccessibleEvent event, int child) {
  S().announcements.push_back({handle_, event, child});
}

HeadlessWindow* Find(uint32_t handle) {
  for (HeadlessWindow* w : S().windows)
    if (w->handle() == handle) return w;
  return nullptr;
}

// Each item takes the next sequence number, so queued work keeps the order it was posted in.
void Enqueue(std::function<void()> run) { S().queue.push_back({S().nextSeq++, std::move(run)}); }

void PostInput(uint32_t window, std::function<void(WindowEvents*)> deliver) {
  Enqueue([window, deliver = std::move(deliver)] {
    // The window is looked up when the item runs, so input for a window destroyed or disabled
    // meanwhile is dropped.
    HeadlessWindow* w = Find(window);
    if (w && w->enabled()) deliver(w->events());
  });
}

void PostMouse(uint32_t window, Press press, int button, int x, int y,
               std::function<void(WindowEvents*, int, int)> deliver) {
  Enqueue([=, deliver = std::move(deliver)] {
    State& s = S();
    // Under capture the input goes to the captured window, its position moved by the difference of
    // origins: 5, 5 posted to a window at 100, 100 while one at 80, 90 holds capture arrives as
    // 25, 15.
    const uint32_t to = s.capture ? s.capture : window;
    HeadlessWindow* target = Find(to);
    int tx = x, ty = y;
    if (target && to != window) {
      const Point from = headless::ScreenOrigin(window), origin = target->Origin();
      tx += from.x - origin.x;
      ty += from.y - origin.y;
    }
    // The up press clears its button from the held set, and capture ends once no buttons are held;
    // this happens before the target check, so an up press that is dropped still releases capture.
    if (press == Press::kUp && (s.held &= ~button) == 0) s.capture = 0;
    if (!target || !target->enabled()) return;
    if (press == Press::kDown) {
      s.held |= button;
      s.capture = to;
    }
    deliver(target->events(), tx, ty);
  });
}

namespace {

struct PostedInbox {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<PostedTask> tasks;
};
PostedInbox& Inbox() {
  static PostedInbox inbox;
  return inbox;
}

}  // namespace

void PostFromAnyThread(PostedTask task) {
  PostedInbox& inbox = Inbox();
  {
    // The lock is held only for the push; notifying after release lets the waiter wake without
    // blocking on it.
    std::lock_guard<std::mutex> hold(inbox.lock);
    inbox.tasks.push_back(std::move(task));
  }
  inbox.arrived.notify_all();
}

StandardPeer* FindStandard(uint32_t handle) {
  for (StandardPeer* c : S().standards)
    if (c->handle() == handle) return c;
  return nullptr;
}

void DropPostedTasks() {
  std::lock_guard<std::mutex> hold(Inbox().lock);
  Inbox().tasks.clear();
}

}  // namespace headless::internal

namespace headless {

void Paint(uint32_t window) {
  HeadlessWindow* w = internal::Find(window);
  if (!w) return;
  const Bounds b = w->Showing();
  if (b.width > 0 && b.height > 0) w->events()->OnPaint(b.x, b.y, b.width, b.height);
}

void AwaitPostedTasks() {
  PostedInbox& inbox = Inbox();
  std::vector<PostedTask> taken;
  {
    std::unique_lock<std::mutex> hold(inbox.lock);
    // Waits up to a minute for at least one task and raises kErrInvalidCall if none arrives; the
    // predicate also covers tasks posted before the wait began.
    if (!inbox.arrived.wait_for(hold, std::chrono::minutes(1), [&] { return !inbox.tasks.empty(); }))
      Raise(kErrInvalidCall, L"No task was posted within a minute");
    // Takes every waiting task at once, leaving the inbox empty under the lock.
    taken.swap(inbox.tasks);
  }
  for (PostedTask& task : taken)
    Enqueue([window = task.window, run = std::move(task.run)] {
      if (HeadlessWindow* w = Find(window); w && w->alive()) run();
    });
}

bool PostedTasksWaiting() {
  std::lock_guard<std::mutex> hold(Inbox().lock);
  return !Inbox().tasks.empty();
}

}  // namespace headless

std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events) {
  return std::make_unique<HeadlessWindow>(shape, events);
}

std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int, int)> onKeyUp) {
  // Every peer is a StandardPeer; each factory sets only the callback of its own kind.
  auto p = std::make_unique<StandardPeer>(parent);
  p->keyUp = std::move(onKeyUp);
  return p;
}

std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->select = std::move(onSelect);
  return p;
}

std::unique_ptr<ListViewPeer> CreateListViewPeer(NativeWindow& parent, std::function<void()> onSelect) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->select = std::move(onSelect);
  return p;
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(NativeWindow& parent, std::function<void()> onClick) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->click = std::move(onClick);
  return p;
}

std::unique_ptr<StaticTextPeer> CreateStaticTextPeer(NativeWindow& parent) {
  return std::make_unique<StandardPeer>(parent);
}

std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest, int)> onScroll) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->scroll = std::move(onScroll);
  return p;
}

}  // namespace kv
