/*
 * Wraps a system button peer whose press runs Click through TryStep, and applies the stored
 * placement at construction and again on DisplayChanged.
 */
#include "platform/runtime/commandbutton.h"

#include "platform/base/errors.h"

namespace kv {

CommandButton::CommandButton(NativeWindow& parent, double left, double top, double width, double height,
                             const Font& font)
    : peer_(CreateButtonPeer(parent, [this] {
        if (Click) TryStep([&] { Click(); });
      })) {
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

void CommandButton::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  peer_->SetText(caption);
}

}  // namespace kv
