/*
 * Declares a timer whose interval is fixed at construction and whose handler is handed to the
 * peer; Enabled reports false until SetEnabled(true).
 */
#pragma once
#include <functional>
#include <memory>

#include "platform/os/eventloop.h"

namespace kv {

class Timer {
 public:
  Timer(int intervalMs, std::function<void()> onTimer);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int Interval() const { return interval_; }

 private:
  int interval_;
  bool enabled_ = false;
  std::unique_ptr<TimerPeer> peer_;
};

}  // namespace kv
