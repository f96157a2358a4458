// Where the style page's preview cells go and how far the canvas reaches: the grid as a function of
// the number of styles and the sizes alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "stylepage/previewgrid.h"

namespace kv {
namespace {

// The page's sizes: the first cell at 120, 120, cells of 1335 x 300, a viewport 3135 high. Rows
// start every 350 twips; row 8 (styles 33 on) is the first whose bottom, 3220, is below the viewport.
// The grid is in twips only, so these rows hold at 96, 144 and 192 dpi alike.
struct GridRow {
  const char* name;
  int32_t styles;
  double viewportHeight;
  int32_t cell;  // the cell looked at
  double left, top;
  bool reach;           // the cell sets the canvas and the scroll bar
  double canvasHeight;  // what the last cell with a reach set: the canvas and scroll range at the end
  int32_t scrollMax;
  bool oneRow;
};

class PreviewGridRows : public ::testing::TestWithParam<GridRow> {};

TEST_P(PreviewGridRows, PlaceTheCellsAndSizeTheCanvas) {
  const GridRow& r = GetParam();
  const PreviewGrid grid = LayOutPreviewGrid({r.styles, 120, 120, 1335, 300, r.viewportHeight});
  ASSERT_EQ(grid.cells.size(), static_cast<size_t>(r.styles));
  EXPECT_EQ(grid.oneRow, r.oneRow);
  const PreviewCellPlace& cell = grid.cells[static_cast<size_t>(r.cell)];
  EXPECT_EQ(cell.left, r.left);
  EXPECT_EQ(cell.top, r.top);
  EXPECT_EQ(cell.reach.has_value(), r.reach);
  std::optional<CanvasReach> last;
  for (const PreviewCellPlace& c : grid.cells)
    if (c.reach) last = c.reach;
  EXPECT_EQ(last.has_value(), !r.oneRow);
  if (last) {
    EXPECT_EQ(last->canvasHeight, r.canvasHeight);
    EXPECT_EQ(last->scrollMax, r.scrollMax);
  }
}

INSTANTIATE_TEST_SUITE_P(
    StylePage, PreviewGridRows,
    ::testing::Values(GridRow{"OneStyle", 1, 3135, 0, 120, 120, false, 0, 0, true},
                      // 120 + 3 x (1335 + 50)
                      GridRow{"OneFullRow", 4, 3135, 3, 4275, 120, false, 0, 0, true},
                      GridRow{"FiveStartASecondRowThatFits", 5, 3135, 4, 120, 470, true, 3135, 0, false},
                      GridRow{"MiddleOfASecondRow", 6, 3135, 5, 1505, 470, false, 3135, 0, false},
                      // Row 7: 2570 + 300 = 2870, still inside.
                      GridRow{"LastRowThatFits", 32, 3135, 28, 120, 2570, true, 3135, 0, false},
                      // 3220 + 150 = 3370 high; 3370 + 50 - 3135 to scroll.
                      GridRow{"FirstRowBelowTheViewport", 33, 3135, 32, 120, 2920, true, 3370, 285, false},
                      GridRow{"BottomOnTheViewportsEdgeFits", 32, 2870, 28, 120, 2570, true, 2870, 0, false},
                      GridRow{"BottomATwipPastTheEdge", 32, 2869, 28, 120, 2570, true, 3020, 201, false},
                      GridRow{"FiveInAShortViewport", 5, 700, 4, 120, 470, true, 920, 270, false},
                      // 333 styles, the most a theme of 1000 pictures holds: row 83 at 120 + 83 x 350.
                      GridRow{"Many", 333, 3135, 332, 120, 29170, true, 29620, 26535, false},
                      GridRow{"ManyLastCellOfARow", 332, 3135, 331, 4275, 28820, false, 29270, 26185, false}),
    [](const ::testing::TestParamInfo<GridRow>& p) { return std::string(p.param.name); });

TEST(PreviewGrid, EveryCellIsAtItsColumnAndRow) {
  const PreviewGrid grid = LayOutPreviewGrid({333, 120, 120, 1335, 300, 3135});
  ASSERT_EQ(grid.cells.size(), 333u);
  for (size_t k = 0; k < grid.cells.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(grid.cells[k].left, 120 + static_cast<double>(k % 4) * 1385);
    EXPECT_EQ(grid.cells[k].top, 120 + static_cast<double>(k / 4) * 350);
    EXPECT_EQ(grid.cells[k].reach.has_value(), k > 0 && k % 4 == 0);
  }
}

TEST(PreviewGrid, NoStylesNoCells) { EXPECT_TRUE(LayOutPreviewGrid({0, 120, 120, 1335, 300, 3135}).cells.empty()); }

}  // namespace
}  // namespace kv
