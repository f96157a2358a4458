#pragma once
// The skin graphics routines: busy flags and the cooperative wait, the key colour, keyed and smooth
// copies, nine-piece skin stretching and the theme file reader.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace kv {

// ---- cooperative wait
extern bool GeneralBusy;  // a theme file is being loaded
extern bool SubBusy;      // a button is being drawn or re-skinned

// Lets pending events run until the chosen flag is clear or Seconds have passed; at least one pass.
void WaitBusy(int32_t Seconds, bool UseGeneral, const std::wstring& Caller);

// ---- colour key and copies
Colour GetKeyColor(Handle SourceContext);
void TransBlt(Handle DestContext, int32_t XDest, int32_t YDest, int32_t WDest, int32_t HDest, Handle SourceContext,
              int32_t XSrc, int32_t YSrc, int32_t WSrc, int32_t HSrc, Colour KeyColour, bool Smooth);
void SmoothStretchBlt(Handle SourceContext, int16_t XSrc, int16_t YSrc, int16_t WSrc, int16_t HSrc, int16_t WDest,
                      int16_t HDest, int16_t XDest, int16_t YDest, Handle DestContext);

// ---- skin stretching (sizes in twips; arguments 3 to 6 are written back)
void StretchSkin(const PictureRef& Picture, Handle DestContext, int32_t& MarginX, int32_t& MarginY, int32_t& Width,
                 int32_t& Height, bool Smooth, Colour BackgroundColor);

// ---- theme files
extern std::array<int32_t, 1001> ThemeMarginX;
extern std::array<int32_t, 1001> ThemeMarginY;
void LoadThemeFile(const std::wstring& ThemeFilePath, std::vector<PictureRef>& Pictures);

}  // namespace kv
