#pragma once
#include <functional>
#include <vector>

namespace kv {

// A press handler may let queued events run; a release of the same window that arrives meanwhile is
// held and handed on when the press is done, so a quick tap still gives press, then release.
class PressGuard {
 public:
  struct Release {
    int button, shift, x, y;
  };
  // Runs the press (which must not throw), then delivers the releases held meanwhile, in order.
  void Pressing(const std::function<void()>& press, const std::function<void(const Release&)>& deliver);
  // True when the release is held for later.
  bool Hold(const Release& release);

 private:
  int depth_ = 0;
  std::vector<Release> held_;
};

}  // namespace kv
