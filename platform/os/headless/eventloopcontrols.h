#pragma once
// Test controls of the headless event loop: its fake clock, its passes and timers, and the tasks
// other threads post to windows.
#include <cstdint>
#include <functional>

namespace kv::headless {

// The millisecond counter. Each DoEvents pass advances it by the auto-advance step (default 1 ms),
// so waits on a stuck flag end.
void SetClock(uint32_t ms);
void AdvanceClock(uint32_t ms);
void SetAutoAdvance(uint32_t msPerPass);
int DoEventsPasses();
// Reads of the time since Reset: on Windows the first one loads winmm.dll.
int ClockReads();
// Runs inside every DoEvents pass, after the queued events (for re-entrancy tests).
void SetDuringDoEvents(std::function<void()> hook);
int TimerTicks();  // ticks delivered since Reset

// Tasks other threads posted to windows (NativeWindow::PostTask) wait here until a test takes them:
// this blocks until at least one has come (or raises after a minute, as a hung worker would), then
// queues every one that has for the next DoEvents. Nothing else delivers them, so a test sees
// exactly the state between a worker's start and its end.
void AwaitPostedTasks();
bool PostedTasksWaiting();

}  // namespace kv::headless
