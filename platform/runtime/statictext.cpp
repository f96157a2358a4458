/*
 * Creates the system peer under the parent, places it from twips at the parent's DPI, and keeps
 * the caption alongside the peer's text.
 */
#include "platform/runtime/statictext.h"

namespace kv {

StaticText::StaticText(NativeWindow& parent, double left, double top, double width, double height, const Font& font)
    : peer_(CreateStaticTextPeer(parent)) {
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

void StaticText::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  peer_->SetText(caption);
}

}  // namespace kv
