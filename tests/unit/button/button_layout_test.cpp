// Where the picture and the caption go: the layout as a function of the sizes alone.
#include <gtest/gtest.h>

#include <string>

#include "button/layout.h"

namespace kv {
namespace {

// One case: button W x H, picture PW x PH and caption LW x LH, all in twips; whether the button is
// pressed and which content is present; the display scale; then the expected kind, picture
// rectangle in pixels, caption position in twips, and the caption's room and kept characters.
struct LayoutRow {
  const char* name;
  double W, H, PW, PH, LW, LH;
  bool down, picture, caption;
  double twipsPerPixel;
  ContentKind kind;
  int32_t x, y, w, h;  // picture, display pixels
  float captionX, captionY;
  double room;
  size_t keep;
};

class ContentLayoutRows : public ::testing::TestWithParam<LayoutRow> {};

// The layout depends on the input alone, so both LayOutContent and ChooseContentKind are checked
// against the row's kind, and fields for absent content are not compared.
TEST_P(ContentLayoutRows, PlaceThePictureAndTheCaption) {
  const LayoutRow& r = GetParam();
  ContentInput in;
  in.W = r.W;
  in.H = r.H;
  in.PW = r.PW;
  in.PH = r.PH;
  in.LW = r.LW;
  in.LH = r.LH;
  in.down = r.down;
  in.hasPicture = r.picture;
  in.hasCaption = r.caption;
  in.twipsPerPixel = r.twipsPerPixel;
  const ContentLayout got = LayOutContent(in);
  EXPECT_EQ(got.kind, r.kind);
  EXPECT_EQ(ChooseContentKind(in), r.kind);
  // At 7.5 twips a pixel the same twips give twice the pixels: SideBySideAt192Dpi's x of 150 twips
  // is 20 pixels and its y is 21 + 4 = 25, while w and h stay 32.
  if (r.picture) {
    EXPECT_EQ(got.pictureX, r.x);
    EXPECT_EQ(got.pictureY, r.y);
    EXPECT_EQ(got.pictureW, r.w);
    EXPECT_EQ(got.pictureH, r.h);
  }
  if (r.caption) {
    EXPECT_FLOAT_EQ(got.captionX, r.captionX);
    EXPECT_FLOAT_EQ(got.captionY, r.captionY);
    // Room and keep are the values ShortenFromStart takes, and they depend only on the kind and
    // the sizes.
    const CaptionRoom room = RoomForCaption(got.kind, in);
    EXPECT_DOUBLE_EQ(room.room, r.room);
    EXPECT_EQ(room.keep, r.keep);
  }
}

// A 32 x 32 pixel picture is 480 twips; a caption of 1000 x 195 twips.
using K = ContentKind;
// SideBySide: 795 < 195 + 480 + 200, so the picture and caption sit side by side; captionX = 480 +
// (3135 - 480 - 1000) / 2 = 1307.5, captionY = (795 - 195) / 2 = 300, and room = 3135 - 450 - 480
// = 2205. Stacked at 1200: captionY = ((1200 - 705) / 2 + 480 + (1200 - 250)) / 2 = 838.75, room =
// 3135 - 250 = 2885, and the picture x of 1327.5 / 15 = 88.5 is expected as 88. Caption alone:
// room = 3000 - 150 = 2850, keep 3. Pressed adds 10 and 15 twips to the caption.
INSTANTIATE_TEST_SUITE_P(
    Button, ContentLayoutRows,
    ::testing::Values(LayoutRow{"SideBySide", 3135,           795, 480, 480, 1000, 195,     false, true, true,
                                15,           K::kSideBySide, 10,  10,  32,  32,   1307.5f, 300,   2205, 1},
                      LayoutRow{"SideBySidePressed", 3135, 795, 480, 480, 1000,    195, true, true, true, 15,
                                K::kSideBySide,      10,   12,  32,  32,  1317.5f, 315, 2205, 1},
                      // 195 + 480 + 200 = 875: side by side only above the height.
                      LayoutRow{"SideBySideJustTooLow", 3135, 874, 480, 480, 1000,    195,    false, true, true, 15,
                                K::kSideBySide,         10,   13,  32,  32,  1307.5f, 339.5f, 2205,  1},
                      LayoutRow{"StackedJustHighEnough",
                                3135,
                                875,
                                480,
                                480,
                                1000,
                                195,
                                false,
                                true,
                                true,
                                15,
                                K::kStacked,
                                88,
                                6,
                                32,
                                32,
                                1067.5f,
                                (85 + 480 + 625) / 2.0f,
                                2885,
                                0},
                      LayoutRow{"Stacked", 3135,        1200, 480, 480, 1000, 195,     false,   true, true,
                                15,        K::kStacked, 88,   16,  32,  32,   1067.5f, 838.75f, 2885, 0},
                      // Pressed, the stacked picture moves 2 twips right (88.63 pixels) and 2 pixels down.
                      LayoutRow{"StackedPressed", 3135, 1200, 480, 480, 1000,    195,     true, true, true, 15,
                                K::kStacked,      89,   18,   32,  32,  1077.5f, 853.75f, 2885, 0},
                      LayoutRow{"PictureAlone",   615, 315, 164, 164, 0, 0, false, true, false, 15,
                                K::kPictureAlone, 14,  5,   11,  11,  0, 0, 0,     0},
                      LayoutRow{"PictureAlonePressed", 615, 315, 164, 164, 0, 0, true, true, false, 15,
                                K::kPictureAlone,      14,  7,   11,  11,  0, 0, 0,    0},
                      LayoutRow{"CaptionAlone",   3000, 600, 0, 0, 990,  195,    false, false, true, 15,
                                K::kCaptionAlone, 0,    0,   0, 0, 1005, 202.5f, 2850,  3},
                      LayoutRow{"CaptionAlonePressed", 3000, 600, 0, 0, 990,  195,    true, false, true, 15,
                                K::kCaptionAlone,      0,    0,   0, 0, 1015, 217.5f, 2850, 3},
                      // At 192 dpi pixel offsets double and twips stay: the picture keeps its saved size here
                      // (the display's copy is chosen by the painter).
                      LayoutRow{"SideBySideAt192Dpi", 3135, 795, 480, 480, 1000,    195, true, true, true, 7.5,
                                K::kSideBySide,       20,   25,  32,  32,  1317.5f, 315, 2205, 1},
                      LayoutRow{"StackedAt192Dpi", 3135, 1200, 480, 480, 1000,    195,     true, true, true, 7.5,
                                K::kStacked,       177,  37,   32,  32,  1077.5f, 853.75f, 2885, 0}),
    [](const ::testing::TestParamInfo<LayoutRow>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kv
