/*
 * Keeps the value and range here and mirrors them to the system peer; the peer's scroll requests
 * come back to OnRequest, which clamps them into range and raises Change or, while the thumb is
 * dragged, Scroll.
 */
#include "platform/runtime/vscrollbar.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"

namespace kv {

VScrollBar::VScrollBar(NativeWindow& parent, double left, double top, double width, double height)
    : peer_(CreateVScrollBarPeer(parent, [this](ScrollRequest r, int position) { OnRequest(r, position); })) {
  place_ = {&parent, left, top, width, height, std::nullopt};
  place_.Apply(*peer_);
  peer_->SetRange(min_, max_);
  peer_->SetPosition(value_);
}

void VScrollBar::SetValue(int value) {
  // Min and Max may be in either order; the test uses the lower and the higher.
  if (value < std::min(min_, max_) || value > std::max(min_, max_)) Raise(kErrInvalidProperty);
  // An equal value returns before the peer update and Change.
  if (value == value_) return;
  value_ = value;
  peer_->SetPosition(value_);
  if (Change) TryStep([&] { Change(); });
}

void VScrollBar::SetMax(int maximum) {
  max_ = maximum;
  peer_->SetRange(min_, max_);
  if (value_ > max_) SetValue(max_);
}

void VScrollBar::OnRequest(ScrollRequest request, int position) {
  // Steps are summed in 64 bits, so value 32760 plus SmallChange 10 gives 32770, which clamps to
  // 32767 with no int overflow.
  auto clamp = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, min_, std::max(min_, max_))); };
  switch (request) {
    case ScrollRequest::kLineUp: SetValue(clamp(int64_t{value_} - SmallChange)); break;
    case ScrollRequest::kLineDown: SetValue(clamp(int64_t{value_} + SmallChange)); break;
    case ScrollRequest::kPageUp: SetValue(clamp(int64_t{value_} - LargeChange)); break;
    case ScrollRequest::kPageDown: SetValue(clamp(int64_t{value_} + LargeChange)); break;
    case ScrollRequest::kTop: SetValue(min_); break;
    // Max is clamped too, since it may lie below Min.
    case ScrollRequest::kBottom: SetValue(clamp(max_)); break;
    case ScrollRequest::kThumbTrack: {
      const int v = clamp(position);
      // Tracking sets the value directly, raising Scroll and not Change.
      if (v == value_) break;
      value_ = v;
      peer_->SetPosition(value_);
      if (Scroll) TryStep([&] { Scroll(); });
      break;
    }
    case ScrollRequest::kThumbPosition: {
      const int v = clamp(position);
      if (v != value_) {
        SetValue(v);
      } else if (Change) {
        TryStep([&] { Change(); });  // the drag ended where it was tracked to
      }
      break;
    }
  }
}

}  // namespace kv
