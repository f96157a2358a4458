// The button's settings, picture check, drawing and caption/picture layout (headless, exact pixels).
#include <gtest/gtest.h>

#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "platform/gfx/units.h"
#include "skin/waitbusy.h"
#include "surface_fixture.h"

namespace kv {
namespace {

using testing::SolidPicture;
using testing::TestHost;

// Each test resets the headless world; Make builds a button at the host's origin with its size in
// twips, 15 to a pixel.
class Button : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  std::unique_ptr<SkinnedButton> Make(double w, double h, const std::wstring& name = L"ctlButton1") {
    return std::make_unique<SkinnedButton>(name, host, 0, 0, w, h);
  }
  TestHost host;
};

TEST_F(Button, NewInstanceSavesOnlyWhatDiffersFromDefaults) {
  auto b = Make(2160, 870);
  // InitProperties gives a new button its defaults, with the display name as its caption.
  b->InitProperties();
  EXPECT_EQ(b->Caption(), L"ctlButton1");
  PropertyBag bag;
  b->WriteProperties(bag);
  std::vector<std::wstring> keys;
  for (const auto& e : bag.entries()) keys.push_back(e.key);
  // The caption equals the display name and "Enabled" (-1) differs from its text default "0";
  // "ToolbarMode" is always written; the empty skin text differs from "0,0,0,0,0,0,0,0".
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"Font", L"Forecolor", L"Enabled", L"ToolbarMode", L"Skin_Cords"}));
  // The lookup finds "Skin_Cords" under a lowercase key, and the stored text is empty.
  EXPECT_EQ(bag.ReadProperty(L"skin_cords").ToText(), L"");
  EXPECT_FALSE(bag.Has(L"BtnPicture"));
  // Without a picture, the button picture has handle 0 and HasPicture stays false.
  EXPECT_EQ(b->ButtonPicture()->handle(), 0u);
  EXPECT_FALSE(b->members().HasPicture);

  auto c = Make(2160, 870, L"other");
  // The bag has no caption, so the reader falls back to its own display name; Enabled -1 reads as
  // true, and the empty skin text comes back empty.
  c->ReadProperties(bag);
  EXPECT_EQ(c->members().skinCoords.Text(), L"");
  EXPECT_EQ(c->Caption(), L"other");  // absent caption: the host's display name
  EXPECT_TRUE(c->Enabled());
  EXPECT_TRUE(c->members().PropertiesRead);
}

TEST_F(Button, MissingEnabledEntryRestoresDisabled) {
  // An empty bag gives the restore defaults: disabled, eight zero skin fields, system button face,
  // black text and the host's own font object.
  auto b = Make(600, 300);
  b->ReadProperties(PropertyBag());
  EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(b->members().skinCoords.Text(), L"0,0,0,0,0,0,0,0");
  EXPECT_EQ(b->BackColor(), kSysButtonFace);
  EXPECT_EQ(b->ForeColor(), 0u);
  EXPECT_EQ(b->Font(), host.font);  // the ambient font object itself
}

TEST_F(Button, RestoreIsTolerantStepByStep) {
  // Every entry is wrong in type or range except theme_no, caption, backcolor, toolbarmode and
  // skin_cords. Each bad entry is skipped on its own while the rest are still read.
  PropertyBag bag;
  bag.WriteProperty(L"font", Variant(int32_t{5}));
  bag.WriteProperty(L"picstate1", Variant(L"not a picture"));
  bag.WriteProperty(L"theme_file_no", Variant(int32_t{70000}));  // overflows 16 bits
  bag.WriteProperty(L"enabled", Variant(L"maybe"));
  bag.WriteProperty(L"theme_no", Variant(int32_t{4}));
  bag.WriteProperty(L"caption", Variant(L"Hola"));
  bag.WriteProperty(L"forecolor", Variant(L"red"));
  bag.WriteProperty(L"backcolor", Variant(int32_t{0x00FF00}));
  bag.WriteProperty(L"toolbarmode", Variant(true));
  bag.WriteProperty(L"skin_cords", Variant(L"1,2"));
  auto b = Make(600, 300);
  b->ReadProperties(bag);
  // 70000 does not fit in 16 bits, so theme_file_no stays 0.
  EXPECT_EQ(b->members().theme_file_no, 0);
  EXPECT_EQ(b->members().theme_no, 4);
  EXPECT_EQ(b->Caption(), L"Hola");
  // The caption also becomes the window text.
  EXPECT_EQ(headless::WindowText(b->hWnd()), L"Hola");
  EXPECT_EQ(b->BackColor(), 0x00FF00u);
  EXPECT_TRUE(b->ToolbarMode());
  EXPECT_EQ(b->members().skinCoords.Text(), L"1,2");
  // A string under picstate1 leaves no image.
  EXPECT_FALSE(b->members().PicState1);
  EXPECT_TRUE(b->members().PropertiesRead);
  // Reading sends the host no change notifications.
  EXPECT_TRUE(host.changes.empty());
}

TEST_F(Button, SettingsRoundTripKeepsEverySettingAndImage) {
  auto a = Make(615, 315);
  a->ReadProperties(PropertyBag());
  // Three distinct solid images, so a swapped or lost state image shows up as a pixel difference.
  PictureRef s1 = SolidPicture(41, 21, Rgb(200, 200, 200)), s2 = SolidPicture(41, 21, Rgb(150, 190, 250)),
             s3 = SolidPicture(41, 21, Rgb(40, 90, 200));
  a->SetSkin(s1, s2, s3, L"615,315,60,60,60,60,60,60", 19, 20, true);
  a->SetButtonPicture(SolidPicture(16, 11, Rgb(255, 0, 255)));
  a->SetFont(MakeFont(L"Tahoma", 9.75, true));
  Colour fore = Rgb(1, 2, 3), back = Rgb(255, 255, 255);
  a->SetForeColor(fore);
  a->SetBackColor(back);
  a->SetCaption(L"Sí");
  a->SetEnabled(true);
  PropertyBag bag;
  a->WriteProperties(bag);

  auto b = Make(615, 315, L"copy");
  b->ReadProperties(bag);
  EXPECT_EQ(b->Caption(), L"Sí");
  EXPECT_EQ(b->ForeColor(), fore);
  EXPECT_EQ(b->BackColor(), back);
  EXPECT_EQ(b->Font()->size, 9.75);
  EXPECT_TRUE(b->Font()->bold);
  EXPECT_EQ(b->theme_file_no(), 19);
  EXPECT_EQ(b->theme_no(), 20);
  EXPECT_TRUE(b->Enabled());
  EXPECT_FALSE(b->ToolbarMode());
  EXPECT_TRUE(b->members().HasPicture);
  EXPECT_EQ(b->members().skinCoords.Text(), a->members().skinCoords.Text());
  const PictureRef* pa[] = {&a->members().PicState1, &a->members().PicState2, &a->members().PicState3};
  const PictureRef* pb[] = {&b->members().PicState1, &b->members().PicState2, &b->members().PicState3};
  // Each state image is compared pixel for pixel with its source, in order.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(testing::SamePixels((*pb[i])->pixels(), (*pa[i])->pixels())) << i;
}

// HIMETRIC converts to twips at 0.567 per unit, floored: 3387 gives 1920 twips (128 pixels,
// accepted), 3413 gives 1935 (129 pixels, rejected), and 27 gives 15 (one pixel). A zero side is
// rejected.
TEST_F(Button, PictureLimitIs128PixelsAtFifteenTwips) {
  struct Case {
    int32_t widthHimetric, heightHimetric;
    bool accepted;
  } cases[] = {
      {3387, 3387, true},                                    // 128 x 128 pixels: 1920 twips
      {3413, 100, false},                                    // 129 pixels: 1935 twips
      {100, 3413, false}, {0, 100, false}, {100, 1, false},  // floor(567 / 1000) = 0 twips
      {27, 27, true},                                        // 15 twips: one pixel
  };
  for (const Case& c : cases) {
    // Reset per case so the message box list holds only this case's box.
    headless::Reset();
    auto b = Make(3135, 2500);
    // Cleared after Make so only the picture setter's notification is seen.
    host.changes.clear();
    PictureRef before = b->ButtonPicture();
    b->SetButtonPicture(Picture::NonBitmap(kPicIcon, c.widthHimetric, c.heightHimetric));
    if (c.accepted) {
      EXPECT_TRUE(headless::MessageBoxes().empty()) << c.widthHimetric;
      EXPECT_EQ(host.changes, std::vector<std::wstring>{L"BtnPicture"});
      EXPECT_TRUE(b->members().HasPicture);
    } else {
      ASSERT_EQ(headless::MessageBoxes().size(), 1u) << c.widthHimetric;
      const auto& box = headless::MessageBoxes()[0];
      EXPECT_EQ(box.prompt, L"Invalid Picture or Invalid Picture Size! Supports only Maximum 128x128 Pictures!");
      EXPECT_EQ(box.title, L"Error");
      EXPECT_EQ(box.flags, 0x10);
      EXPECT_TRUE(host.changes.empty());
      // A rejected picture leaves the previous one in place and sends no change.
      EXPECT_EQ(b->ButtonPicture(), before);
      EXPECT_FALSE(b->members().HasPicture);
    }
  }
  auto b = Make(600, 300);
  // A null picture and a size that overflows both throw instead of showing the box.
  EXPECT_THROW(b->SetButtonPicture(nullptr), RuntimeError);
  EXPECT_THROW(b->SetButtonPicture(Picture::NonBitmap(kPicIcon, 4000000, 10)), RuntimeError);  // overflow
}

// Each setter notifies the host with the bag key it saves under, in call order, and leaves the
// look normal.
TEST_F(Button, SettersNotifyWithBagKeysAndPaintNormal) {
  auto b = Make(600, 300);
  b->ReadProperties(PropertyBag());
  b->SetEnabled(true);
  host.changes.clear();
  Colour c = Rgb(1, 1, 1);
  b->SetForeColor(c);
  b->SetBackColor(c);
  b->SetCaption(L"x");
  b->SetFont(MakeFont(L"Tahoma", 8.25));
  b->SetToolbarMode(false);
  // Enabled was already true, yet setting it again still notifies.
  b->SetEnabled(true);
  EXPECT_EQ(host.changes,
            (std::vector<std::wstring>{L"Forecolor", L"Backcolor", L"Caption", L"Font", L"ToolbarMode", L"Enabled"}));
  EXPECT_EQ(b->members().look, Look::kNormal);
}

// ---------------------------------------------------------------- Draw

TEST_F(Button, DrawShowsTheStateImageAndRecordsTheState) {
  // The three solid state images differ only in red.
  auto b = Make(150, 120);  // 10 x 8 pixels
  b->ReadProperties(PropertyBag());
  b->SetSkin(SolidPicture(10, 8, Rgb(10, 0, 0)), SolidPicture(10, 8, Rgb(20, 0, 0)), SolidPicture(10, 8, Rgb(30, 0, 0)),
             L"150,120,60,60,60,60,60,60", 0, 0, true);
  b->SetToolbarMode(true);
  struct Case {
    Look look;
    Colour shown;
  } cases[] = {{Look::kNormal, Rgb(10, 0, 0)}, {Look::kHover, Rgb(20, 0, 0)}, {Look::kPressed, Rgb(30, 0, 0)}};
  for (const Case& c : cases) {
    b->SetLook(c.look);
    EXPECT_EQ(b->members().look, c.look) << static_cast<int>(c.look);
    // Pixel (5, 4) sits inside the image, away from the edges.
    EXPECT_EQ(b->surface().pixels().Get(5, 4), c.shown) << static_cast<int>(c.look);
    // Each draw lowers the busy flag again.
    EXPECT_FALSE(SubBusy);
  }
}

// With no skin the button draws a one-pixel frame: dark at the top-left and light at the
// bottom-right when pressed, and the reverse for normal and hover.
TEST_F(Button, DrawWithoutSkinDrawsARaisedOrSunkenFrame) {
  auto b = Make(150, 120);  // 10 x 8 pixels
  b->ReadProperties(PropertyBag());
  b->SetBackColor(Rgb(255, 255, 255));
  b->SetToolbarMode(true);
  const Colour dark = 0x808080, light = 0xE0E0E0, face = Rgb(255, 255, 255);
  struct Case {
    Look look;
    Colour topLeft, bottomRight;
  } cases[] = {{Look::kPressed, dark, light}, {Look::kNormal, light, dark}, {Look::kHover, light, dark}};
  for (const Case& c : cases) {
    b->SetLook(c.look);
    const PixelBuffer& px = b->surface().pixels();
    EXPECT_EQ(b->members().look, c.look);
    // The top row stops at x = 8 and the left column at y = 6 because the right column and bottom
    // row are drawn over those corners in the bottom-right colour.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(px.Get(x, 0), c.topLeft) << x;       // top
    for (int y = 0; y < 7; ++y) EXPECT_EQ(px.Get(0, y), c.topLeft) << y;       // left
    for (int y = 0; y < 8; ++y) EXPECT_EQ(px.Get(9, y), c.bottomRight) << y;   // right, one pixel in
    for (int x = 0; x < 10; ++x) EXPECT_EQ(px.Get(x, 7), c.bottomRight) << x;  // bottom, last column included
    // The middle keeps the back colour.
    EXPECT_EQ(px.Get(5, 4), face);
  }
  // With the caption pass the frame is erased again by the background colour.
  b->SetToolbarMode(false);
  b->SetCaption(L"");
  b->SetLook(Look::kPressed);
  // Both corners, (0, 0) and (9, 7), show the back colour, so the caption pass runs even with an
  // empty caption.
  EXPECT_EQ(b->surface().pixels().Get(0, 0), face);
  EXPECT_EQ(b->surface().pixels().Get(9, 7), face);
}

// A picture too large for twips fails both the growing and the painting; each is dropped, and a
// developer hears of it where it happened.
TEST_F(Button, DroppedGrowingAndPaintingReachTheSink) {
  std::vector<std::pair<std::string, std::wstring>> heard;
  // The sink collects each dropped error's file and text; it is cleared again before the
  // assertions, so nothing later reports into this local vector.
  SetDroppedErrorSink([&](const char* file, int, const std::wstring& what) { heard.push_back({file, what}); });
  auto b = Make(600, 300);
  PropertyBag bag;
  // 100000000 HIMETRIC is far more twips than fit, so both the growing and the painting overflow.
  bag.WriteProperty(L"BtnPicture", Variant(Picture::NonBitmap(kPicMetafile, 100000000, 100)));
  b->ReadProperties(bag);  // the growing
  b->Paint();
  SetDroppedErrorSink(nullptr);
  ASSERT_EQ(heard.size(), 2u);
  for (const auto& [file, what] : heard) {
    EXPECT_NE(file.find("skinnedbutton.cpp"), std::string::npos) << file;
    EXPECT_EQ(what, L"error 6: Overflow");
  }
  // The growth was dropped, so the width stays 600, and the failed paint still leaves the busy
  // flag down.
  EXPECT_EQ(b->Width(), 600);
  EXPECT_FALSE(SubBusy);
}

// ---------------------------------------------------------------- layout

// The first glyph's top-left pixel: headless glyphs are boxes from (x + 1, y + 3).
Point FirstGlyph(const PixelBuffer& px, Colour ink) {
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x)
      if (px.Get(x, y) == ink) return {x, y};
  return {-1, -1};
}

// The picture body is found with the same scan.
Point PictureOrigin(const PixelBuffer& px, Colour c) { return FirstGlyph(px, c); }

// One picture-and-caption case, checked on the painted pixels rather than on LayOutContent.
struct LayoutCase {
  const char* name;
  double w, h;
  int picPx;  // square picture, 0 for none
  std::wstring caption;
  bool down;
  Point picture;        // pixels, {-1,-1} for none
  double textX, textY;  // twips, before rounding to pixels
};

class Layout : public Button, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, PlacesPictureAndCaption) {
  const LayoutCase& c = GetParam();
  auto b = Make(c.w, c.h);
  b->ReadProperties(PropertyBag());
  // The button is enabled so the caption is drawn in the ink colour and not in the grey of a
  // disabled button.
  b->SetEnabled(true);
  b->SetBackColor(Rgb(255, 255, 255));
  Colour ink = Rgb(0, 0, 0);
  b->SetForeColor(ink);
  // At Tahoma 8.25 the 11-character caption measures 990 x 195 twips, as the rows assume.
  b->SetFont(MakeFont(L"Tahoma", 8.25));
  b->SetCaption(c.caption);
  if (c.picPx) {
    // A key-coloured border pixel at the top-left; the body is green.
    PixelBuffer px(c.picPx, c.picPx);
    px.Fill(Rgb(0, 200, 0));
    px.Set(0, 0, Rgb(255, 0, 255));
    b->SetButtonPicture(Picture::FromPixels(px));
  }
  b->SetLook(c.down ? Look::kPressed : Look::kNormal);
  const PixelBuffer& px = b->surface().pixels();
  if (c.picPx) {
    Point p = PictureOrigin(px, Rgb(0, 200, 0));
    // The key-coloured top-left pixel is transparent, so the first green pixel is one to the right.
    EXPECT_EQ(p.x - 1, c.picture.x) << "picture x";
    // Row 0 of the picture is green from x = 1 onwards, so the first green pixel also gives the
    // picture's top.
    EXPECT_EQ(p.y, c.picture.y) << "picture y";
  }
  if (!c.caption.empty()) {
    Point g = FirstGlyph(px, ink);
    // Glyph boxes start 1 pixel right and 3 down from the text position, so those offsets are
    // removed before comparing with the twips rounded to pixels. For SideBySide, 1312.5 / 15 =
    // 87.5 gives CLng 88, and 300 / 15 = 20.
    EXPECT_EQ(g.x - 1, CLng(c.textX / 15)) << "caption x";
    EXPECT_EQ(g.y - 3, CLng(c.textY / 15)) << "caption y";
  }
  EXPECT_EQ(b->Caption(), c.caption);  // the full caption is back after the pass
}

// 11 characters: LW = 990, LH = 195 twips. A 32-pixel picture: PW = PH = 480 twips.
INSTANTIATE_TEST_SUITE_P(
    Button, Layout,
    ::testing::Values(
        // 195 + 480 + 200 > 795: side by side.
        LayoutCase{"SideBySide", 3135, 795, 32, L"ABCDEFGHIJK", false, {10, 10}, 480 + (3135 - 480 - 990) / 2.0, 300},
        LayoutCase{"SideBySidePressed",
                   3135,
                   795,
                   32,
                   L"ABCDEFGHIJK",
                   true,
                   {10, 12},
                   480 + (3135 - 480 - 990) / 2.0 + 10,
                   315},
        // 875 <= 1200: stacked, the caption halfway between the picture and 250 twips above the bottom.
        LayoutCase{"Stacked",
                   3135,
                   1200,
                   32,
                   L"ABCDEFGHIJK",
                   false,
                   {88, 16},
                   (3135 - 990) / 2.0,
                   ((1200 - 705) / 2.0 + 480 + 950) / 2},
        LayoutCase{"StackedPressed",
                   3135,
                   1200,
                   32,
                   L"ABCDEFGHIJK",
                   true,
                   {89, 18},
                   (3135 - 990) / 2.0 + 10,
                   ((1200 - 705) / 2.0 + 480 + 950) / 2 + 15},
        LayoutCase{"PictureAlone", 615, 315, 11, L"", false, {CLng((615 - 20 - 164) / 2.0 / 15), 5}, 0, 0},
        LayoutCase{
            "CaptionAlone", 3000, 600, 0, L"ABCDEFGHIJK", false, {-1, -1}, (3000 - 990) / 2.0, (600 - 195) / 2.0},
        LayoutCase{"CaptionAlonePressed",
                   3000,
                   600,
                   0,
                   L"ABCDEFGHIJK",
                   true,
                   {-1, -1},
                   (3000 - 990) / 2.0 + 10,
                   (600 - 195) / 2.0 + 15}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST_F(Button, GrowsToHoldItsPicture) {
  // 500 x 300 twips is smaller than the picture needs.
  auto b = Make(500, 300);
  b->ReadProperties(PropertyBag());
  PixelBuffer px(40, 40);  // 1058 HIMETRIC: 599 twips
  b->SetButtonPicture(Picture::FromPixels(px));
  // The 599-twip picture makes both sides 599 + 70 = 669 twips, and the window 45 pixels wide,
  // which is CLng(44.6).
  EXPECT_EQ(b->Height(), 669);
  EXPECT_EQ(b->Width(), 669);
  EXPECT_EQ(b->window().width(), CLng(669 / 15.0));
}

TEST_F(Button, ShortensTheCaptionFromItsStart) {
  struct Case {
    double w;
    bool picture;
    std::wstring caption, printed;
  } cases[] = {
      {600, false, L"ABCDEFG", L"...CDEFG"},  // five of seven fit: the last five after "..."
      {600, false, L"ABCDE", L"ABCDE"},       // fits: no "..."
      {300, false, L"ABCDEFG", L"...EFG"},    // stops at three characters
      {300, false, L"ABC", L"ABC"},
      {600, true, L"W", L"W"},                   // side by side: one character is never removed
      {1200, true, L"ABCDEFGHIJ", L"...FGHIJ"},  // side by side: W - 450 - PW = 511 holds five
  };
  for (const Case& c : cases) {
    // Reset per case so TextsPrinted().back() is this case's text.
    headless::Reset();
    auto b = Make(c.w, 300);
    b->ReadProperties(PropertyBag());
    b->SetFont(MakeFont(L"Tahoma", 8.25));
    b->SetCaption(c.caption);
    if (c.picture) b->SetButtonPicture(Picture::FromPixels(PixelBuffer(16, 16)));  // PW 239
    b->SetLook(Look::kNormal);
    ASSERT_FALSE(headless::TextsPrinted().empty());
    // The last printed text is the shortened caption: characters go from the start, with "..." in
    // front.
    EXPECT_EQ(headless::TextsPrinted().back(), c.printed);
    // Shortening changes only what is printed; the stored caption stays whole.
    EXPECT_EQ(b->Caption(), c.caption);
  }
}

// The caption is shortened by measuring plain strings; the slow way shortens the hidden label itself
// one character at a time and re-measures it after each. Both must print the same text.
TEST(CaptionShortening, MatchesShorteningTheLabelOneCharacterAtATime) {
  // The list includes an empty caption and one of 204 characters to reach both ends of the loop.
  const std::wstring captions[] = {L"",
                                   L"A",
                                   L"ABC",
                                   L"Vacunar PC",
                                   L"\u00bf Desea visitar la pagina Web ?",
                                   L"Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas...",
                                   std::wstring(200, L'x') + L" end"};
  const FontRef fonts[] = {MakeFont(L"Tahoma", 8.25), MakeFont(L"Tahoma", 14, true)};
  for (const std::wstring& full : captions)
    for (const FontRef& font : fonts)
      for (float room : {-100.f, 0.f, 150.f, 511.f, 1000.f, 2985.f, 60000.f})
        for (size_t keep : {0, 1, 3}) {
          Label label(L"demo_caption", nullptr);
          label.SetAutoSize(true);
          label.SetFont(font);
          label.SetCaption(full);
          // Drops the first character until the label's width fits the room or only keep
          // characters remain; an empty caption stops at once.
          while (!(room >= static_cast<float>(label.Width()) || label.Caption().size() <= keep))
            label.SetCaption(label.Caption().substr(1));
          // "..." is added only when something was removed.
          const std::wstring slow = label.Caption() == full ? full : L"..." + label.Caption();
          EXPECT_EQ(ShortenFromStart(full, *font, room, keep), slow)
              << full.size() << " characters, room " << room << ", keep " << keep;
        }
}

TEST_F(Button, StackedLayoutStopsAtTheEmptyCaption) {
  // The stacked room is W - 250 = -50 twips with keep 0, so every character goes and only "..." is
  // printed.
  auto b = Make(200, 1500);  // narrower than 250 twips: nothing fits
  b->ReadProperties(PropertyBag());
  b->SetCaption(L"AB");
  // 120 + 70 = 190 fits within 200, so the button keeps its size, and a height of 1500 is stacked.
  b->SetButtonPicture(Picture::FromPixels(PixelBuffer(8, 8)));  // PW 120: no growth, stacked
  b->SetLook(Look::kNormal);
  EXPECT_EQ(headless::TextsPrinted().back(), L"...");
  EXPECT_EQ(b->Caption(), L"AB");
}

TEST_F(Button, DisabledCaptionIsGrey) {
  auto b = Make(3000, 600);
  b->ReadProperties(PropertyBag());  // no "Enabled" entry: disabled
  b->SetBackColor(Rgb(255, 255, 255));
  b->SetForeColor(Rgb(0, 0, 255));
  b->SetCaption(L"Off");
  // The caption is drawn in grey 0x888888 and not in the fore colour.
  EXPECT_NE(FirstGlyph(b->surface().pixels(), 0x888888).x, -1);
  EXPECT_EQ(FirstGlyph(b->surface().pixels(), Rgb(0, 0, 255)).x, -1);
}

TEST_F(Button, DrawingGivesBackEveryDrawingObject) {
  auto b = Make(3135, 795);
  b->ReadProperties(PropertyBag());
  b->SetButtonPicture(Picture::FromPixels(PixelBuffer(32, 32)));
  // Counted after the picture is set, so only the drawing's own objects are compared.
  const size_t before = gdi::LiveObjectCount();
  // Cycles through look values 0, 1 and 2, normal, hover and pressed, 200 times.
  for (int i = 0; i < 200; ++i) b->SetLook(static_cast<Look>(i % 3));
  EXPECT_EQ(gdi::LiveObjectCount(), before);
}

}  // namespace
}  // namespace kv
