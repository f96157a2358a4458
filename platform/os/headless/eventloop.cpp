// The headless event loop: queued events and timers on a fake clock.
#include <algorithm>

#include "platform/os/headless/state.h"

namespace kv {

using namespace headless::internal;

std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick) {
  return std::make_unique<HeadlessTimer>(milliseconds, std::move(onTick));
}

namespace backend {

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
  std::vector<HeadlessTimer*> timers = s.timers;
  for (HeadlessTimer* t : timers) {
    if (std::find(s.timers.begin(), s.timers.end(), t) == s.timers.end()) continue;
    if (t->enabled && static_cast<int32_t>(s.clock - t->due) >= 0) {
      t->due = s.clock + static_cast<uint32_t>(t->interval);
      ++s.ticks;
      t->onTick();
    }
  }
  if (s.hook) s.hook();
}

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

uint32_t TimeGetTime() {
  ++S().clockReads;
  return S().clock;
}
Point GetCursorPos() { return S().cursor; }

uint32_t WindowFromPoint(int x, int y) {
  for (auto it = S().foreign.rbegin(); it != S().foreign.rend(); ++it)
    if (x >= it->x && y >= it->y && x < it->x + it->w && y < it->y + it->h) return it->handle;
  HeadlessWindow* best = nullptr;
  for (HeadlessWindow* w : S().windows)
    if (w->Visible() && w->Contains(x, y) && (!best || w->Depth() >= best->Depth())) best = w;
  return best ? best->handle() : 0;
}

}  // namespace backend

}  // namespace kv
