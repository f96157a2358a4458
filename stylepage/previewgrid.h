#pragma once
// Where the style page's preview grid puts each style's cell and how far the canvas behind the
// viewport reaches: a pure function of the number of styles and the sizes. Everything is in twips,
// so the grid is the same on every display; only the pixels the cells are cut at differ.
#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

inline constexpr int kPreviewColumns = 4;
inline constexpr double kPreviewGap = 50;        // between cells, across and down
inline constexpr double kCanvasRoomBelow = 150;  // under the last row, once the grid outgrows the viewport
inline constexpr double kScrollPastCanvas = 50;  // the scroll range goes this far past the canvas

struct PreviewGridInput {
  int32_t styles = 0;
  double firstLeft = 0, firstTop = 0;  // the first cell, where the page put it
  double cellWidth = 0, cellHeight = 0;
  double viewportHeight = 0;
};

// The canvas's height and the scroll bar's maximum for the rows down to one.
struct CanvasReach {
  double canvasHeight = 0;
  int32_t scrollMax = 0;
};

struct PreviewCellPlace {
  double left = 0, top = 0;
  // The first cell of every row but the first: the page sets the canvas and the scroll bar to this
  // as it places that cell, so the last one set holds for the whole grid.
  std::optional<CanvasReach> reach;
};

struct PreviewGrid {
  std::vector<PreviewCellPlace> cells;
  // All styles on the first row: no row sets a reach, so a canvas left taller by a longer theme
  // has to be put back to the viewport's height.
  bool oneRow = true;
};

// Raises Overflow (6) for a scroll range beyond 16 bits, which 333 styles in the page never reach.
PreviewGrid LayOutPreviewGrid(const PreviewGridInput& in);

}  // namespace kv
