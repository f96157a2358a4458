#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/peers.h"
#include "platform/runtime/standardplace.h"

namespace kv {

class VScrollBar {
 public:
  VScrollBar(NativeWindow& parent, double left, double top, double width, double height);
  int Value() const { return value_; }
  // Outside Min..Max raises Invalid property value (380); a new value raises Change.
  void SetValue(int value);
  int Max() const { return max_; }
  // A value outside the new range moves to its end, with Change.
  void SetMax(int maximum);
  int SmallChange = 1;
  int LargeChange = 1;
  uint32_t hWnd() const { return peer_->handle(); }
  std::function<void()> Change;  // the value changed
  std::function<void()> Scroll;  // the thumb is being dragged
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  void OnRequest(ScrollRequest request, int position);
  std::unique_ptr<ScrollBarPeer> peer_;
  StandardPlace place_;
  int value_ = 0, min_ = 0, max_ = 32767;
};

}  // namespace kv
