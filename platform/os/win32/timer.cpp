// Timers: SetTimer on a message-only window, one id per timer object.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>

#include "platform/os/backend.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/window.h"

namespace kv {
namespace win32 {
namespace {

constexpr wchar_t kTimerClass[] = L"KelvaneTimers";

class Win32Timer;
// Shared by all timers: nextId only grows from 1, so each timer gets its own id, and the map lets
// TimerProc find the timer a WM_TIMER belongs to.
struct TimerTable {
  HWND sink = nullptr;
  UINT_PTR nextId = 1;
  std::map<UINT_PTR, Win32Timer*> timers;
};
TimerTable& Timers() {
  static TimerTable t;
  return t;
}

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Every timer ticks through one message-only window.
HWND TimerSink() {
  TimerTable& t = Timers();
  // The sink is made on the first Start; if creation fails it stays null, no timer is set, and the
  // next call tries again.
  if (!t.sink) {
    WNDCLASSEXW tc{};
    tc.cbSize = sizeof(tc);
    tc.lpfnWndProc = TimerProc;
    tc.hInstance = Instance();
    tc.lpszClassName = kTimerClass;
    RegisterClassExW(&tc);
    t.sink = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
  }
  return t.sink;
}

class Win32Timer : public TimerPeer {
 public:
  // Registered in the table from construction until the destructor erases it, after Stop has
  // killed its system timer.
  Win32Timer(int ms, std::function<void()> tick) : interval_(ms), onTick_(std::move(tick)), id_(Timers().nextId++) {
    Timers().timers[id_] = this;
  }
  ~Win32Timer() override {
    Stop();
    Timers().timers.erase(id_);
  }
  void SetEnabled(bool on) override {
    // A repeated enable or disable is ignored, so a running timer's period is not restarted.
    if (on == enabled_) return;
    enabled_ = on;
    on ? Start() : Stop();
  }
  void Tick() {
    std::function<void()> tick = onTick_;  // the handler may destroy this timer
    if (tick) tick();
  }

 private:
  void Start() {
    // An interval below 1 ms is raised to 1, so 0 or -5 both become 1.
    if (HWND sink = TimerSink()) SetTimer(sink, id_, static_cast<UINT>(std::max(interval_, 1)), nullptr);
  }
  void Stop() {
    if (Timers().sink) KillTimer(Timers().sink, id_);
  }
  int interval_;
  std::function<void()> onTick_;
  UINT_PTR id_;
  bool enabled_ = false;
};

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    auto& timers = Timers().timers;
    auto it = timers.find(static_cast<UINT_PTR>(wp));
    // No timer owns this id, so its system timer is killed and no further ticks arrive for it.
    if (it == timers.end()) {
      KillTimer(hwnd, wp);
      return 0;
    }
    try {
      // An exception from the handler is parked instead of leaving the window procedure.
      it->second->Tick();
    } catch (...) {
      ParkCurrentException();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace
}  // namespace win32

std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick) {
  return std::make_unique<win32::Win32Timer>(milliseconds, std::move(onTick));
}

}  // namespace kv
