/*
 * Converts the twip rectangle to pixels at the parent window's current DPI and sets the peer's
 * bounds, then its font when one is given.
 */
#include "platform/runtime/standardplace.h"

#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"

namespace kv {

void StandardPlace::Apply(StandardControlPeer& peer) const {
  const int dpi = parent->dpi();
  const double tpp = TwipsPerPixelAt(dpi);
  peer.SetBounds(ToPixels(left, tpp), ToPixels(top, tpp), ToPixels(width, tpp), ToPixels(height, tpp));
  if (font) peer.SetFont(*font, dpi);
}

}  // namespace kv
