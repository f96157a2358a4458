/*
 * Computes the preview grid as plain numbers: each cell is placed from the one before it, four to
 * a row, and a row's first cell also carries the canvas height and scroll maximum the page sets
 * for it.
 */
#include "stylepage/previewgrid.h"

#include "platform/gfx/units.h"

namespace kv {

PreviewGrid LayOutPreviewGrid(const PreviewGridInput& in) {
  PreviewGrid grid;
  grid.oneRow = in.styles <= kPreviewColumns;
  // Zero or negative styles give no cells; oneRow stays true.
  if (in.styles <= 0) return grid;
  grid.cells.reserve(static_cast<size_t>(in.styles));
  grid.cells.push_back({in.firstLeft, in.firstTop, std::nullopt});
  // Each cell from the one before it, as the page has always added them up.
  for (int32_t k = 1; k < in.styles; ++k) {
    const PreviewCellPlace previous = grid.cells.back();
    if (k % kPreviewColumns != 0) {
      grid.cells.push_back({previous.left + in.cellWidth + kPreviewGap, previous.top, std::nullopt});
      continue;
    }
    PreviewCellPlace cell{in.firstLeft, previous.top + in.cellHeight + kPreviewGap, std::nullopt};
    const double bottom = cell.top + in.cellHeight;
    if (bottom > in.viewportHeight) {
      const double canvas = bottom + kCanvasRoomBelow;
      // E.g. bottom 3500 in a 3135 viewport: canvas 3650, scrollMax 3650 + 50 - 3135 = 565.
      cell.reach = CanvasReach{canvas, CInt(canvas + kScrollPastCanvas - in.viewportHeight)};
    } else {
      cell.reach = CanvasReach{in.viewportHeight, 0};
    }
    grid.cells.push_back(cell);
  }
  return grid;
}

}  // namespace kv
