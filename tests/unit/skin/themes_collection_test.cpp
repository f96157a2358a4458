// The shipped theme files (resources/themes), read as the style picker reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/forms.h"
#include "platform/os/headless/headless.h"
#include "platform/gfx/picture.h"
#include "skin/themefile.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ThemeFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(KV_RESOURCE_DIR) / "themes"))
    if (e.path().extension() == ".qsk") files.push_back(e.path());
  std::sort(files.begin(), files.end());  // the file list's order
  return files;
}

TEST(ThemeCollection, EveryFileLoadsWholeStylesWithMarginsInRange) {
  const auto files = ThemeFiles();
  ASSERT_GE(files.size(), 20u);
  bool full = false;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    headless::Reset();
    const ThemeSet theme = LoadThemeFile(f.wstring());
    const std::vector<PictureRef>& pictures = theme.pictures;
    EXPECT_FALSE(theme.failure);
    const size_t n = pictures.size() - 1;
    EXPECT_GT(n, 0u);
    EXPECT_EQ(n % 3, 0u);
    for (size_t k = 1; k <= n; ++k) {
      ASSERT_TRUE(pictures[k] && pictures[k]->pixels()) << k;
      EXPECT_TRUE(theme.MarginX(k) >= 0 && theme.MarginX(k) <= 255) << k;
      EXPECT_TRUE(theme.MarginY(k) >= 1 && theme.MarginY(k) <= 255) << k;
      EXPECT_LT(2 * theme.MarginX(k), pictures[k]->pixels()->width()) << k;  // a middle to stretch
      EXPECT_LT(2 * theme.MarginY(k), pictures[k]->pixels()->height()) << k;
    }
    full = full || n == 999;
  }
  EXPECT_TRUE(full) << "a theme of 333 styles";
}

// The main window's buttons came from style 20 of the twentieth file: silver at rest with a
// dark grey border, light blue when hovered, deeper blue when pressed, white outside the corners.
TEST(ThemeCollection, TwentiethFileHoldsTheMainWindowDesignAsStyle20) {
  const auto files = ThemeFiles();
  ASSERT_GE(files.size(), 20u);
  headless::Reset();
  const ThemeSet theme = LoadThemeFile(files[19].wstring());
  const std::vector<PictureRef>& pictures = theme.pictures;
  ASSERT_GE(pictures.size(), 64u);
  struct Look {
    int r, g, b;
  };
  auto at = [&](int k, int fromBottom) {
    const PixelBuffer& px = *pictures[k]->pixels();
    const Colour c = px.Get(px.width() / 2, fromBottom ? px.height() - 1 - fromBottom : px.height() / 2);
    return Look{int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
  };
  auto centre = [&](int k) { return at(k, 0); };
  for (int k = 61; k <= 63; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(theme.MarginX(k), 4);
    EXPECT_EQ(theme.MarginY(k), 4);
    EXPECT_EQ(pictures[k]->pixels()->Get(0, 0), Rgb(255, 255, 255));
  }
  const Look normal = centre(61), hover = centre(62), pressed = centre(63);
  EXPECT_GT(std::min({normal.r, normal.g, normal.b}), 200);
  EXPECT_LT(std::max({normal.r, normal.g, normal.b}) - std::min({normal.r, normal.g, normal.b}), 12);
  const Look hoverLow = at(62, 2);  // the glow whitens the middle
  EXPECT_GT(hoverLow.b, hoverLow.r + 20);
  EXPECT_GT(pressed.b, pressed.r + 20);
  EXPECT_LT(pressed.r + pressed.g + pressed.b, hover.r + hover.g + hover.b);
  const PixelBuffer& n = *pictures[61]->pixels();
  const Colour edge = n.Get(n.width() / 2, 0);
  EXPECT_LT(edge & 0xFF, 120);  // dark grey border
  EXPECT_EQ(edge & 0xFF, (edge >> 16) & 0xFF);
}

}  // namespace
}  // namespace kv
