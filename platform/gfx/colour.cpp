/*
 * Maps system colours to RGB through one replaceable lookup function, which starts as the fixed
 * default table below.
 */
#include "platform/gfx/colour.h"

namespace kv {

namespace {
SystemColourSource g_source = &DefaultSystemColour;
}  // namespace

Colour DefaultSystemColour(int index) {
  switch (index) {
    case 5: return Rgb(255, 255, 255);   // window
    case 8: return Rgb(0, 0, 0);         // window text
    case 13: return Rgb(0, 120, 215);    // highlight
    case 15: return Rgb(240, 240, 240);  // button face
    case 16: return Rgb(160, 160, 160);  // button shadow
    case 17: return Rgb(109, 109, 109);  // grey text
    case 18: return Rgb(0, 0, 0);        // button text
    default: return Rgb(128, 128, 128);
  }
}

// A null source puts the default table back, so g_source is never null.
void SetSystemColourSource(SystemColourSource source) { g_source = source ? source : &DefaultSystemColour; }

Colour ResolveColour(Colour c) {
  // The low byte is the index: kSysButtonFace, 0x8000000F, looks up 15 and gives Rgb(240, 240,
  // 240) from the default table.
  if (IsSystemColour(c)) return g_source(static_cast<int>(c & 0xFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

}  // namespace kv
