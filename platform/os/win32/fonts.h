#pragma once
// GDI fonts for the run time's font objects, and text measured and drawn with them.
#include <windows.h>

#include "platform/gfx/picture.h"

namespace kv::win32 {

// A GDI font for the font object, cached for the whole run; never delete it. A font is selected
// into a DC only for the length of one call, so the cache may drop fonts between calls.
HFONT FontFor(const Font& font, int dpi);
// The height of one line of text in the DC's selected font.
int LineHeight(HDC dc);

}  // namespace kv::win32
