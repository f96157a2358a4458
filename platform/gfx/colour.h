#pragma once
#include <cstdint>

namespace kv {

// 0x00BBGGRR; with the top bit set, 0x80000000 + index names a system colour.
using Colour = uint32_t;

constexpr Colour kInvalidColour = 0xFFFFFFFFu;  // GetPixel outside a bitmap
constexpr Colour kSysButtonFace = 0x8000000Fu;
constexpr Colour kSysButtonText = 0x80000012u;
constexpr Colour kSysWindow = 0x80000005u;

constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr bool IsSystemColour(Colour c) { return (c & 0x80000000u) != 0 && c != kInvalidColour; }

// Pixel buffers hold 0x00RRGGBB (DIB order); colours are 0x00BBGGRR.
constexpr uint32_t ColourToPixel(Colour c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr Colour PixelToColour(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// A system colour resolved to its RGB value (explicit colours pass through).
Colour ResolveColour(Colour c);

// Where system colours come from: a backend with an OS behind it sets its own at start-up; until
// then, and with no OS, they are those of a default display.
using SystemColourSource = Colour (*)(int index);
void SetSystemColourSource(SystemColourSource source);
Colour DefaultSystemColour(int index);

}  // namespace kv
