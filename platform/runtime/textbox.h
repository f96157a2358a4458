/*
 * Declares a text box backed by a system peer: text and focus go straight to the peer, and the
 * twip placement is kept for later use.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/picture.h"
#include "platform/os/peers.h"
#include "platform/runtime/standardplace.h"

namespace kv {

class TextBox {
 public:
  TextBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  std::wstring Text() const { return peer_->Text(); }
  void SetText(const std::wstring& text) { peer_->SetText(text); }
  uint32_t hWnd() const { return peer_->handle(); }
  void SetFocus() { peer_->SetFocus(); }
  std::function<void(int16_t& KeyCode, int16_t Shift)> KeyUp;
  // Reapplies the stored twips at the parent's current DPI, giving new pixel bounds and font.
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  std::unique_ptr<TextBoxPeer> peer_;
  StandardPlace place_;
};

}  // namespace kv
