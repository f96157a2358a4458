// The headless event loop: queued events and timers on a fake clock, and the tasks other threads
// post, held until a test takes them.
#include "platform/os/headless/eventloop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/os/headless/eventloopcontrols.h"
#include "platform/os/headless/window.h"

namespace kv {

namespace headless::internal {

EventLoopState& EventLoop() {
  // A function-local static, built on first use and shared by every caller on the test's thread.
  static EventLoopState loop;
  return loop;
}

// nextSeq is never reset, so stamps keep rising across resets. Timers are kept because live timers
// remove themselves in their destructors.
void EventLoopState::Reset() {
  queue.clear();
  clock = 0;
  autoAdvance = 1;
  passes = 0;
  clockReads = 0;
  ticks = 0;
  hook = nullptr;
  quit = false;
  DropPostedTasks();
}

void Enqueue(std::function<void()> run) {
  EventLoopState& loop = EventLoop();
  // The stamp records arrival order, and DoEvents uses it to tell old events from new ones.
  loop.queue.push_back({loop.nextSeq++, std::move(run)});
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
    std::lock_guard<std::mutex> hold(inbox.lock);
    inbox.tasks.push_back(std::move(task));
  }
  inbox.arrived.notify_all();
}

void DropPostedTasks() {
  std::lock_guard<std::mutex> hold(Inbox().lock);
  Inbox().tasks.clear();
}

}  // namespace headless::internal

using namespace headless::internal;

std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick) {
  return std::make_unique<HeadlessTimer>(milliseconds, std::move(onTick));
}

namespace backend {

void DoEvents() {
  EventLoopState& loop = EventLoop();
  ++loop.passes;
  // The clock advances before any handler runs, so handlers in this pass read the new time.
  loop.clock += loop.autoAdvance;
  // Only what is due now: events posted by handlers wait for the next pass. A pass started by a
  // handler (re-entrantly) takes the events still waiting, as the system's queue does.
  const uint64_t limit = loop.nextSeq;
  while (!loop.queue.empty() && loop.queue.front().seq < limit) {
    // The event is taken off the queue before it runs, so a re-entrant DoEvents inside it can't
    // run it again.
    auto e = std::move(loop.queue.front().run);
    loop.queue.pop_front();
    e();
  }
  // The list is copied because a tick can create or destroy timers.
  std::vector<HeadlessTimer*> timers = loop.timers;
  for (HeadlessTimer* t : timers) {
    // A timer destroyed by an earlier tick in this pass is skipped.
    if (std::find(loop.timers.begin(), loop.timers.end(), t) == loop.timers.end()) continue;
    // The signed difference survives the clock wrapping around. For example, with clock 5 and due
    // 0xFFFFFFFE, the difference is 7, so the timer is due.
    if (t->enabled && static_cast<int32_t>(loop.clock - t->due) >= 0) {
      // The next due time counts from now, so missed intervals produce a single tick, not a burst.
      t->due = loop.clock + static_cast<uint32_t>(t->interval);
      ++loop.ticks;
      t->onTick();
    }
  }
  if (loop.hook) loop.hook();
}

int RunMessageLoop() {
  EventLoop().quit = false;
  while (!EventLoop().quit && !EventLoop().queue.empty()) DoEvents();
  return 0;
}

void QuitMessageLoop() { EventLoop().quit = true; }

void RunMessageLoopUntil(const std::function<bool()>& done) {
  // Without queued events or running timers nothing could ever end the wait.
  auto idle = [] {
    const EventLoopState& loop = EventLoop();
    return loop.queue.empty() &&
           std::none_of(loop.timers.begin(), loop.timers.end(), [](const HeadlessTimer* t) { return t->enabled; });
  };
  while (!done() && !idle()) DoEvents();
}

uint32_t TimeGetTime() {
  ++EventLoop().clockReads;
  return EventLoop().clock;
}

}  // namespace backend

namespace headless {

void SetClock(uint32_t ms) { EventLoop().clock = ms; }
void AdvanceClock(uint32_t ms) { EventLoop().clock += ms; }
void SetAutoAdvance(uint32_t msPerPass) { EventLoop().autoAdvance = msPerPass; }
int DoEventsPasses() { return EventLoop().passes; }
int ClockReads() { return EventLoop().clockReads; }
void SetDuringDoEvents(std::function<void()> hook) { EventLoop().hook = std::move(hook); }
int TimerTicks() { return EventLoop().ticks; }

void AwaitPostedTasks() {
  PostedInbox& inbox = Inbox();
  std::vector<PostedTask> taken;
  {
    std::unique_lock<std::mutex> hold(inbox.lock);
    // The predicate also covers tasks that arrived before the wait began and any spurious
    // wake-ups.
    if (!inbox.arrived.wait_for(hold, std::chrono::minutes(1), [&] { return !inbox.tasks.empty(); }))
      Raise(kErrInvalidCall, L"No task was posted within a minute");
    // Every task waiting is taken at once, under the lock.
    taken.swap(inbox.tasks);
  }
  for (PostedTask& task : taken)
    Enqueue([window = task.window, run = std::move(task.run)] {
      // The window is looked up when the event runs, so a task for a window closed in the meantime
      // is dropped.
      if (HeadlessWindow* w = Find(window); w && w->alive()) run();
    });
}

bool PostedTasksWaiting() {
  std::lock_guard<std::mutex> hold(Inbox().lock);
  return !Inbox().tasks.empty();
}

}  // namespace headless

}  // namespace kv
