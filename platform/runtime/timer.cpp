/*
 * Wraps a system timer peer, keeping the interval and the enabled flag alongside it.
 */
#include "platform/runtime/timer.h"

namespace kv {

Timer::Timer(int intervalMs, std::function<void()> onTimer)
    : interval_(intervalMs), peer_(CreateTimerPeer(intervalMs, std::move(onTimer))) {}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  peer_->SetEnabled(on);
}

}  // namespace kv
