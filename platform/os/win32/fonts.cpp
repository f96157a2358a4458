/*
 * Turns the run time's font objects into GDI fonts and measures text with them. FontCache keys
 * each created HFONT on face, size, style flags and resolution, so repeated requests share one
 * handle, and FontFor is the way in. MeasureText selects the cached font into one process-wide
 * memory DC for the length of the call, keeps the widest line's extent, and multiplies the line
 * count by the font's line height.
 */
#include "platform/os/win32/fonts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "platform/os/backend.h"
#include "platform/base/text.h"
#include "platform/os/win32/handles.h"

namespace kv {
namespace win32 {

namespace {

// The resolution is part of the key because one point size gives a different pixel height at each
// resolution; std::tie compares the fields in order, which lets std::map sort the keys.
struct FontKey {
  std::wstring name;
  double size;
  bool bold, italic, underline, strike;
  int dpi;
  bool operator<(const FontKey& o) const {
    return std::tie(name, size, bold, italic, underline, strike, dpi) <
           std::tie(o.name, o.size, o.bold, o.italic, o.underline, o.strike, o.dpi);
  }
};

// Emptied when it grows past a few dozen faces.
class FontCache {
 public:
  HFONT Get(const Font& f, int dpi) {
    // A zero or negative resolution is treated as 96.
    dpi = dpi > 0 ? dpi : 96;
    FontKey key{f.name, f.size, f.bold, f.italic, f.underline, f.strikethrough, dpi};
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      // Clearing destroys all 32 handles before the new one is made, so the map never holds more
      // than 32 fonts.
      if (fonts_.size() >= 32) fonts_.clear();
      // Sizes that are not finite become 8.25 points, and every other size is clamped to 1 through
      // 2048.
      const double points = std::isfinite(f.size) ? std::clamp(f.size, 1.0, 2048.0) : 8.25;
      // A negative height asks GDI for the character height rather than the cell height. For
      // example, 8.25 points at 96 dpi gives 8.25*96/72 = 11, so -11; at 144 dpi it gives 16.5,
      // which rounds to 17, so -17.
      const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
      // The face name is cut to fit LF_FACESIZE, counting the terminator.
      const std::wstring face = f.name.substr(0, LF_FACESIZE - 1);
      UniqueHfont font(CreateFontW(height, 0, 0, 0, f.weight(), f.italic, f.underline, f.strikethrough, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
      it = fonts_.emplace(std::move(key), std::move(font)).first;
    }
    // A failed CreateFontW is cached as an empty handle, so that key gets the stock GUI font until
    // the cache is cleared.
    return it->second ? it->second.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }

 private:
  std::map<FontKey, UniqueHfont> fonts_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

HDC MeasureDC() {
  // The DC is made once, on first use. If making it fails, it stays null and MeasureText returns
  // an empty extent.
  static UniqueHdc dc(CreateCompatibleDC(nullptr));
  return dc.get();
}

}  // namespace

HFONT FontFor(const Font& font, int dpi) { return Fonts().Get(font, dpi); }

int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  // If the metrics cannot be read, the line height is 13 pixels.
  return GetTextMetricsW(dc, &tm) ? static_cast<int>(tm.tmHeight) : 13;
}

}  // namespace win32

TextExtent MeasureText(const Font& font, const std::wstring& text, int dpi) {
  HDC dc = win32::MeasureDC();
  TextExtent e;
  if (!dc) return e;
  // When the function returns, the font that was in the DC before is selected back.
  win32::UniqueSelect selected(dc, win32::FontFor(font, dpi));
  const auto lines = SplitLines(text);
  for (const std::wstring& line : lines) {
    SIZE size{};
    // An empty line adds height but no width.
    if (!line.empty() && GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size))
      e.width = std::max(e.width, static_cast<int>(size.cx));
  }
  // Every line from SplitLines adds one line height; for example, three lines at 16 pixels give
  // 48.
  e.height = static_cast<int>(lines.size()) * win32::LineHeight(dc);
  return e;
}

}  // namespace kv
