#pragma once
#include "platform/gfx/gdi.h"

namespace kv {

// A dotted rectangle that inverts every other pixel of its outline, seen on any background.
void DrawFocusRectangle(PixelBuffer& px, int x, int y, int width, int height);

}  // namespace kv
