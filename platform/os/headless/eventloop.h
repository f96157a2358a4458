#pragma once
// The headless message queue and the fake clock it runs on, timers, and the tasks other threads
// post. Internal to platform/os/headless.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/os/eventloop.h"

namespace kv::headless::internal {

struct HeadlessTimer;

struct EventLoopState {
  struct Event {
    uint64_t seq;
    std::function<void()> run;
  };
  std::deque<Event> queue;
  uint64_t nextSeq = 0;
  std::vector<HeadlessTimer*> timers;  // the live ones, kept by Reset
  uint32_t clock = 0;
  uint32_t autoAdvance = 1;
  int passes = 0;
  int clockReads = 0;
  int ticks = 0;
  std::function<void()> hook;
  bool quit = false;
  void Reset();
};
EventLoopState& EventLoop();

void Enqueue(std::function<void()> run);

struct HeadlessTimer : TimerPeer {
  HeadlessTimer(int ms, std::function<void()> tick) : interval(ms), onTick(std::move(tick)) {
    EventLoop().timers.push_back(this);
  }
  ~HeadlessTimer() override {
    auto& t = EventLoop().timers;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
  }
  void SetEnabled(bool on) override {
    if (on && !enabled) due = EventLoop().clock + static_cast<uint32_t>(interval);
    enabled = on;
  }
  int interval;
  std::function<void()> onTick;
  bool enabled = false;
  uint32_t due = 0;
};

// Tasks posted from other threads, apart from the state (which only the test's thread touches).
struct PostedTask {
  uint32_t window;
  std::function<void()> run;
};
void PostFromAnyThread(PostedTask task);
void DropPostedTasks();

}  // namespace kv::headless::internal
