/*
 * Counts nested presses; only when the outermost press returns are the releases queued by Hold
 * meanwhile swapped out and delivered in order.
 */
#include "platform/runtime/pressguard.h"

namespace kv {

void PressGuard::Pressing(const std::function<void()>& press, const std::function<void(const Release&)>& deliver) {
  ++depth_;
  press();
  if (--depth_ > 0) return;
  std::vector<Release> held;
  held.swap(held_);
  for (const Release& r : held) deliver(r);
}

bool PressGuard::Hold(const Release& release) {
  if (depth_ == 0) return false;
  held_.push_back(release);
  return true;
}

}  // namespace kv
