#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/picture.h"
#include "platform/os/peers.h"
#include "platform/runtime/standardplace.h"

namespace kv {

// A caption the system draws in a window of its own. Made just before a control, it is that control's
// name for screen readers, and its & key moves the focus to it.
class StaticText {
 public:
  StaticText(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  uint32_t hWnd() const { return peer_->handle(); }
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  std::unique_ptr<StaticTextPeer> peer_;
  StandardPlace place_;
  std::wstring caption_;
};

}  // namespace kv
