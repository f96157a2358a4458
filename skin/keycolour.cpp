// The key colour of a skin and the keyed copy.
#include "skin/keycolour.h"

#include "platform/gfx/units.h"
#include "skin/smoothstretch.h"

namespace kv {

namespace {

constexpr Colour kMagenta = Rgb(255, 0, 255);

// Only exact matches count as a key: a top-left pixel one shade off any of these falls back to
// magenta.
constexpr Colour kKeyCandidates[] = {
    Rgb(255, 149, 255), Rgb(152, 152, 152), Rgb(148, 34, 158),  Rgb(177, 184, 194),
    Rgb(255, 0, 0),     Rgb(0, 0, 0),       Rgb(255, 255, 255), Rgb(255, 0, 255),
};

}  // namespace

Colour KeyColourOf(const PixelBuffer* skin) {
  // A null or empty skin has no corner pixel to read, so Contains(0, 0) is checked before Get.
  if (!skin || !skin->Contains(0, 0)) return kMagenta;
  const Colour c = skin->Get(0, 0);
  for (Colour candidate : kKeyCandidates)
    if (c == candidate) return candidate;
  return kMagenta;
}

Colour GetKeyColor(Handle SourceContext) { return KeyColourOf(gdi::BufferOf(SourceContext)); }

void TransBlt(Handle DestContext, int32_t XDest, int32_t YDest, int32_t WDest, int32_t HDest, Handle SourceContext,
              int32_t XSrc, int32_t YSrc, int32_t WSrc, int32_t HSrc, Colour KeyColour, bool Smooth) {
  // Without smoothing, the system's keyed copy stretches the pixels and leaves out the key colour
  // itself.
  if (!Smooth) {
    gdi::TransparentBlt(DestContext, XDest, YDest, WDest, HDest, SourceContext, XSrc, YSrc, WSrc, HSrc, KeyColour);
    return;
  }
  // Narrowing raises Overflow to our caller before anything is drawn.
  const int16_t xd = CInt(XDest), yd = CInt(YDest), wd = CInt(WDest), hd = CInt(HDest);
  const int16_t xs = CInt(XSrc), ys = CInt(YSrc), ws = CInt(WSrc), hs = CInt(HSrc);
  // SmoothStretchBlt takes the source rectangle first, then the destination size, then its
  // position, unlike TransBlt's destination-first order.
  SmoothStretchBlt(SourceContext, xs, ys, ws, hs, wd, hd, xd, yd, DestContext);
}

}  // namespace kv
