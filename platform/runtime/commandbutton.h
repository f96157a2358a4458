#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/picture.h"
#include "platform/os/peers.h"
#include "platform/runtime/standardplace.h"

namespace kv {

// A standard push button: the system draws it, in high contrast too, and screen readers name it by
// its caption.
class CommandButton {
 public:
  CommandButton(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  bool Enabled() const { return peer_->enabled(); }
  void SetEnabled(bool on) { peer_->SetEnabled(on); }
  void SetFocus() { peer_->SetFocus(); }
  bool HasFocus() const { return peer_->HasFocus(); }
  uint32_t hWnd() const { return peer_->handle(); }
  std::function<void()> Click;
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  std::unique_ptr<ButtonPeer> peer_;
  StandardPlace place_;
  std::wstring caption_;
};

}  // namespace kv
