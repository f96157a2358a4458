// Text in the headless backend: a fixed-cell face whose sizes tests can predict.
#include <algorithm>
#include <cwctype>

#include "platform/base/text.h"
#include "platform/gfx/units.h"
#include "platform/os/headless/surface.h"
#include "platform/os/headless/windowcontrols.h"

namespace kv {

namespace {

// Every character takes one cell of the same width, so every size follows from the font and dpi
// alone.
struct Metrics {
  int charWidth;
  int lineHeight;
};

// A fixed-cell face: layout tests can predict every size.
Metrics MetricsOf(const Font& font, int dpi) {
  const int em = std::max(1, static_cast<int>(RoundHalfEven(font.size * dpi / 72.0)));
  return {std::max(1, static_cast<int>(RoundHalfEven(em * 0.5))) + (font.bold ? 1 : 0), em + 2};
}

void DrawLine(PixelBuffer& px, int x, int y, const std::wstring& line, const Metrics& m, Colour colour, int clipX0,
              int clipY0, int clipX1, int clipY1) {
  // Each non-space character paints a solid block inset one pixel at the sides and three at top
  // and bottom, clipped to the given rectangle and the buffer; spaces only move x on.
  for (size_t i = 0; i < line.size(); ++i, x += m.charWidth) {
    if (std::iswspace(line[i])) continue;
    for (int yy = y + 3; yy < y + m.lineHeight - 3; ++yy)
      for (int xx = x + 1; xx < x + m.charWidth - 1; ++xx)
        if (xx >= clipX0 && yy >= clipY0 && xx < clipX1 && yy < clipY1 && px.Contains(xx, yy)) px.Set(xx, yy, colour);
  }
}

// Greedy wrap on single spaces: "ab cd ef" with 5 characters gives "ab cd" (exactly 5 fits) and
// "ef". A word longer than the limit stays whole on its own line, and an empty paragraph gives one
// empty line.
std::vector<std::wstring> Wrap(const std::wstring& paragraph, int maxChars) {
  std::vector<std::wstring> out;
  if (maxChars < 1) maxChars = 1;
  std::wstring line;
  size_t i = 0;
  while (i < paragraph.size()) {
    size_t j = paragraph.find(L' ', i);
    std::wstring word = paragraph.substr(i, j == std::wstring::npos ? std::wstring::npos : j - i);
    std::wstring candidate = line.empty() ? word : line + L" " + word;
    if (static_cast<int>(candidate.size()) <= maxChars || line.empty()) {
      line = candidate;
    } else {
      out.push_back(line);
      line = word;
    }
    if (j == std::wstring::npos) break;
    i = j + 1;
  }
  out.push_back(line);
  return out;
}
}  // namespace

namespace headless::internal {

void MemorySurface::Resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  // Same size: nothing to do, and the current view stays.
  if (px_ && w == px_->width() && h == px_->height()) return;
  const int oldW = px_ ? px_->width() : 0, oldH = px_ ? px_->height() : 0;
  // New memory is made only when the size outgrows the room; shrinking or growing within the room
  // just makes a new view over the same memory.
  if (!px_ || w > roomW_ || h > roomH_) {
    const int rw = PixelBuffer::Room(w, roomW_), rh = PixelBuffer::Room(h, roomH_);
    auto memory = std::make_shared<PixelBuffer>(rw, rh);
    if (px_) memory->CopyFrom(*px_, 0, 0);
    memory_ = std::move(memory);
    roomW_ = rw;
    roomH_ = rh;
  }
  // A view of the memory at the new size; holders of the old view keep the memory alive.
  auto view = std::make_shared<View>(memory_, w, h, roomW_);
  // The aliasing constructor makes px_ share ownership of the view while pointing at its pixels,
  // so the view and its memory live as long as any copy of px_.
  px_ = std::shared_ptr<PixelBuffer>(view, &view->pixels);
  px_->ClearOutside(oldW, oldH);
}

void MemorySurface::DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour, int dpi) {
  // The text is recorded before drawing, even when none of it falls inside the buffer.
  headless::TextsPrinted().push_back(text);
  const Metrics m = MetricsOf(font, dpi);
  int yy = y;
  for (const std::wstring& line : SplitLines(text)) {
    DrawLine(*px_, x, yy, line, m, colour, 0, 0, px_->width(), px_->height());
    yy += m.lineHeight;
  }
}

void MemorySurface::DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font,
                                  Colour colour, TextAlign align, bool wordWrap, int dpi) {
  const Metrics m = MetricsOf(font, dpi);
  int yy = y;
  for (const std::wstring& paragraph : SplitLines(text)) {
    std::vector<std::wstring> lines =
        wordWrap ? Wrap(paragraph, width / m.charWidth) : std::vector<std::wstring>{paragraph};
    for (const std::wstring& line : lines) {
      const int lw = static_cast<int>(line.size()) * m.charWidth;
      // A centred or right-aligned line wider than the box starts left of it; the clip rectangle
      // below keeps the paint inside the box.
      const int lx = align == kAlignCenter ? x + (width - lw) / 2 : align == kAlignRight ? x + width - lw : x;
      DrawLine(*px_, lx, yy, line, m, colour, x, y, x + width, y + height);
      yy += m.lineHeight;
    }
  }
}

}  // namespace headless::internal

namespace headless {

std::vector<std::wstring>& TextsPrinted() {
  static std::vector<std::wstring> texts;
  return texts;
}

}  // namespace headless

TextExtent MeasureText(const Font& font, const std::wstring& text, int dpi) {
  const Metrics m = MetricsOf(font, dpi);
  TextExtent e;
  const auto lines = SplitLines(text);
  // Width is the longest line in cells, height the line count: lines of 2 and 3 characters at 12
  // points and 96 dpi measure 24 x 36.
  for (const auto& l : lines) e.width = std::max(e.width, static_cast<int>(l.size()) * m.charWidth);
  e.height = static_cast<int>(lines.size()) * m.lineHeight;
  return e;
}

}  // namespace kv
