// The main window's saved state images are what its buttons' own skin gives at their sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "skin/themefile.h"
#include "surface_fixture.h"

namespace kv {
namespace {

// Four main-window buttons are each skinned from the same theme style at their own size in twips,
// and each of their three state images must match its saved bitmap pixel for pixel.
TEST(MainWindowSkin, SavedStateImagesMatchTheRecutStyle) {
  headless::Reset();
  std::vector<std::filesystem::path> themes;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KV_RESOURCE_DIR) / "themes"))
    if (e.path().extension() == ".qsk") themes.push_back(e.path());
  // Sorting by path makes index 19 pick the same theme file on every run, whatever order the
  // directory listing gives.
  std::sort(themes.begin(), themes.end());
  ASSERT_GE(themes.size(), 20u);
  const ThemeSet theme = LoadThemeFile(themes[19].wstring());  // theme_file_no 19
  const std::vector<PictureRef>& pictures = theme.pictures;
  // With t = 3 × 20 + 1 = 61, the three state images are pictures 61, 62 and 63, so the list must
  // hold more than 63 entries, as the next check requires.
  const int t = 3 * 20 + 1;  // theme_no 20
  ASSERT_GT(pictures.size(), static_cast<size_t>(t + 2));
  const std::wstring cords = theme.StyleCoordinates(t);

  struct Target {
    const char* prefix;
    double w, h;
  } targets[] = {{"autorun", 3135, 795}, {"antivirus", 5775, 315}, {"english", 615, 315}, {"spanish", 615, 315}};
  testing::TestHost host;
  for (const Target& target : targets) {
    SkinnedButton b(L"b", host, 0, 0, target.w, target.h);
    PropertyBag bag;
    bag.WriteProperty(L"Backcolor", Variant(int32_t{0xFFFFFF}));
    b.ReadProperties(bag);
    b.SetSkin(pictures[t], pictures[t + 1], pictures[t + 2], cords, 19, 20, false);
    // Index n of this array is state n + 1, matching the file number built from n + 1 below.
    const PictureRef made[] = {b.members().PicState1, b.members().PicState2, b.members().PicState3};
    for (int n = 0; n < 3; ++n) {
      // Names follow prefix, underscore and state number: for "autorun", autorun_1.bmp to
      // autorun_3.bmp.
      const std::string file = std::string(target.prefix) + "_" + std::to_string(n + 1) + ".bmp";
      // The wide name is made by widening each byte, which is exact because the names are plain
      // ASCII.
      PictureRef saved = Picture::Load(backend::LoadResourceFile(std::wstring(file.begin(), file.end())));
      EXPECT_TRUE(testing::SamePixels(made[n]->pixels(), saved->pixels())) << file;
    }
  }
}

}  // namespace
}  // namespace kv
