/*
 * Creates the text box peer with a key-up callback that forwards to KeyUp when it is set, then
 * places it from twips.
 */
#include "platform/runtime/textbox.h"

#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"

namespace kv {

TextBox::TextBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font)
    : peer_(CreateTextBoxPeer(parent, [this](int keyCode, int shift) {
        if (!KeyUp) return;
        // The handler gets a 16-bit local copy by reference, so a change it makes is not passed
        // back to the peer.
        int16_t code = static_cast<int16_t>(keyCode);
        TryStep([&] { KeyUp(code, static_cast<int16_t>(shift)); });
      })) {
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

}  // namespace kv
