// SetSkin and RecutStateImages: the skin text, the change marks, the re-cut images and clean-up.
#include <gtest/gtest.h>

#include <array>

#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "skin/waitbusy.h"

namespace kv {
namespace {

using testing::SolidPicture;
using testing::TestHost;

// A 40 x 20 skin: a dark 4-pixel border around a light centre.
PictureRef BorderedSkin(Colour border, Colour centre) {
  PixelBuffer px(40, 20);
  px.Fill(border);
  px.FillRect(4, 4, 32, 12, centre);
  return Picture::FromPixels(px);
}

class SkinState : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    SubBusy = false;
  }
  std::unique_ptr<SkinnedButton> Restored(double w, double h, const std::wstring& cords) {
    auto b = std::make_unique<SkinnedButton>(L"b", host, 0, 0, w, h);
    PropertyBag bag;
    bag.WriteProperty(L"PicState1", Variant(BorderedSkin(Rgb(60, 60, 60), Rgb(220, 220, 220))));
    bag.WriteProperty(L"PicState2", Variant(BorderedSkin(Rgb(20, 40, 120), Rgb(180, 210, 250))));
    bag.WriteProperty(L"PicState3", Variant(BorderedSkin(Rgb(20, 40, 120), Rgb(60, 110, 210))));
    bag.WriteProperty(L"Skin_Cords", Variant(cords));
    bag.WriteProperty(L"Backcolor", Variant(int32_t{0xFFFFFF}));
    bag.WriteProperty(L"Caption", Variant(L""));
    b->ReadProperties(bag);
    host.changes.clear();
    return b;
  }
  TestHost host;
};

TEST_F(SkinState, RecutRebuildsTheSkinText) {
  struct Case {
    double w, h;
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      {2160, 870, L"0,0,0,0,0,0,0,0", L"2160,870,0,0,0,0,0,0"},
      {3135, 795, L"3135,795,60,60,60,60,60,60", L"3135,795,60,60,60,60,60,60"},
      {3000, 795, L"3135,795,60,60,60,60,60,60", L"3000,795,60,60,60,60,60,60"},
      {3135, 795, L"1,2", L"3135,795,0,0,0,0,0,0"},  // missing fields read 0
      {3135, 795, L"", L"3135,795,0,0,0,0,0,0"},
      {3135, 795, L"1,2,060, 45,x,4.5,7abc,-15", L"3135,795,60,45,0,4.5,7,-15"},
      {3135, 0, L"3135,795,45,45,30,30,45,45", L"1000,300,45,45,30,30,45,45"},  // height 0
      {0, 795, L"3135,795,60,60,60,60,60,60", L"0,795,60,60,60,60,60,60"},      // width is not tested
  };
  for (const Case& c : cases) {
    auto b = Restored(c.w, c.h, c.before);
    b->RecutStateImages(false);
    EXPECT_EQ(b->members().skinCoords.Text(), c.after) << c.w << " x " << c.h;
    EXPECT_FALSE(SubBusy);
  }
}

// Sizes go into the skin text as single-precision numbers in their shortest fixed form: no
// exponent, no point for whole numbers, at most nine decimals.
TEST(SkinText, SizesAreWrittenInTheirShortestForm) {
  const struct {
    double size;
    const wchar_t* text;
  } cases[] = {
      {3135, L"3135"},         {0, L"0"},
      {-15, L"-15"},           {2160.5, L"2160.5"},
      {0.1, L"0.1"},           {1.0 / 3, L"0.33333334"},
      {3134.99999, L"3135"},  // the nearest float is whole
      {16777217, L"16777216"}, {1e10, L"10000000000"},
      {1e-10, L"0.000000000"},  // no nine-decimal text reads back: the last one tried
  };
  for (const auto& c : cases) EXPECT_EQ(ShortestNumber(c.size), c.text) << c.size;
}

// The numbers are read once from the saved text; the text itself goes back as it came.
TEST(SkinCoordsText, ReadKeepsTheTextAndItsNumbers) {
  const struct {
    const wchar_t* text;
    std::array<double, 8> fields;
  } cases[] = {
      {L"", {}},
      {L"1,2", {1, 2}},
      {L"3135,795,60,60,45,75,30,90", {3135, 795, 60, 60, 45, 75, 30, 90}},
      {L"1,2,060, 45,x,4.5,7abc,-15", {1, 2, 60, 45, 0, 4.5, 7, -15}},
      {L"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7, 8}},
      {L",,,5", {0, 0, 0, 5}},
  };
  for (const auto& c : cases) {
    const SkinCoords read = SkinCoords::Read(c.text);
    EXPECT_EQ(read.Text(), c.text);
    const std::array<double, 8> got = {read.Width(),    read.Height(),   read.MarginX(1), read.MarginY(1),
                                       read.MarginX(2), read.MarginY(2), read.MarginX(3), read.MarginY(3)};
    EXPECT_EQ(got, c.fields) << ::testing::PrintToString(std::wstring(c.text));
  }
}

// A resized set reads back from its own text as the same numbers: a reloaded form cuts alike.
TEST(SkinCoordsText, ResizedReadsBackFromItsText) {
  const SkinCoords from = SkinCoords::Read(L"1,2,060, 45,x,4.5,7abc,-15");
  for (double w : {3135.0, 2160.5, 1.0 / 3, 16777217.0, 123456789.0, 1e-10, -15.0})
    for (double h : {795.0, 0.1, 0.0, -1.0, 1e-10}) {
      const SkinCoords resized = from.Resized(w, h);
      EXPECT_EQ(SkinCoords::Read(resized.Text()), resized) << w << " x " << h;
    }
  EXPECT_EQ(from.Resized(2160.5, 795).Text(), L"2160.5,795,60,45,0,4.5,7,-15");
  // The numbers are the text's: too small for nine decimals is 0, and a height of 0 is tested as such.
  EXPECT_EQ(from.Resized(1e-10, 795).Width(), 0);
  EXPECT_EQ(from.Resized(3135, 1e-10).Text(), L"1000,300,60,45,0,4.5,7,-15");
}

TEST_F(SkinState, RestoredSkinTextIsSavedAsItCame) {
  auto b = Restored(3135, 795, L"3135,795,060, 45,30,30,45,45");
  PropertyBag saved;
  b->WriteProperties(saved);
  EXPECT_EQ(saved.ReadProperty(L"Skin_Cords").ToText(), L"3135,795,060, 45,30,30,45,45");
  EXPECT_EQ(b->members().skinCoords.MarginX(1), 60);
}

// The stretch takes its size from fields 1 and 2 of the rebuilt text: here the reference size,
// 1000 x 300 twips (67 x 20 pixels). Each image is a new snapshot of the control's own surface,
// 209 x 0 pixels, which holds none of it.
TEST_F(SkinState, HeightZeroStretchesAtTheReferenceSizeIntoItsEmptySurface) {
  auto b = Restored(3135, 0, L"3135,795,60,60,60,60,60,60");
  const PictureRef before = b->members().PicState1;
  b->RecutStateImages(false);
  EXPECT_EQ(b->members().skinCoords.Text(), L"1000,300,60,60,60,60,60,60");
  EXPECT_NE(b->members().PicState1, before);
  for (const PictureRef& image : {b->members().PicState1, b->members().PicState2, b->members().PicState3}) {
    ASSERT_TRUE(image && image->pixels());
    EXPECT_EQ(image->pixels()->width(), 209);
    EXPECT_EQ(image->pixels()->height(), 0);
  }
}

TEST_F(SkinState, SetSkinFromOutsideMarksCutsAndDrawsTwice) {
  auto b = Restored(3135, 795, L"3135,795,60,60,60,60,60,60");
  const int passesBefore = headless::DoEventsPasses();
  PictureRef s1 = BorderedSkin(Rgb(1, 1, 1), Rgb(200, 200, 200)), s2 = BorderedSkin(Rgb(2, 2, 2), Rgb(210, 210, 210)),
             s3 = BorderedSkin(Rgb(3, 3, 3), Rgb(90, 90, 220));
  b->SetSkin(s1, s2, s3, L"1000,300,45,45,30,30,45,45", 3, 7, false);
  EXPECT_EQ(host.changes, (std::vector<std::wstring>{L"PicState1", L"PicState2", L"PicState3", L"Skin_Cords",
                                                     L"PicState1", L"PicState2", L"PicState3"}));
  EXPECT_EQ(b->members().skinCoords.Text(), L"3135,795,45,45,30,30,45,45");
  EXPECT_EQ(b->theme_file_no(), 3);
  EXPECT_EQ(b->theme_no(), 7);
  // Re-cut: new picture objects at the button's size (209 x 53 pixels).
  EXPECT_NE(b->members().PicState1, s1);
  EXPECT_EQ(b->members().PicState1->pixels()->width(), 209);
  EXPECT_EQ(b->members().PicState3->pixels()->height(), 53);
  // Event passes: SetSkin's wait, RecutStateImages's wait and its own pass, and one wait per draw (two).
  EXPECT_EQ(headless::DoEventsPasses() - passesBefore, 5);
}

TEST_F(SkinState, SetSkinFromInsideInstallsWithoutMarksAndDrawsOnce) {
  auto b = Restored(3135, 795, L"3135,795,60,60,60,60,60,60");
  const int passesBefore = headless::DoEventsPasses();
  PictureRef s1 = SolidPicture(209, 53, Rgb(9, 9, 9));
  b->SetSkin(s1, s1, s1, L"3135,795,1,2,3,4,5,6", 1, 2, true);
  EXPECT_TRUE(host.changes.empty());
  EXPECT_EQ(b->members().PicState1, s1);  // the caller's object itself, not re-cut
  EXPECT_EQ(b->members().skinCoords.Text(), L"3135,795,1,2,3,4,5,6");
  EXPECT_EQ(headless::DoEventsPasses() - passesBefore, 2);  // SetSkin's wait and one draw
}

TEST_F(SkinState, SetSkinWithoutAPictureChangesNothing) {
  auto b = Restored(3135, 795, L"3135,795,60,60,60,60,60,60");
  PictureRef before = b->members().PicState1;
  b->SetSkin(nullptr, nullptr, nullptr, L"1,1,1,1,1,1,1,1", 5, 5, false);
  EXPECT_EQ(b->members().PicState1, before);
  EXPECT_EQ(b->theme_no(), 0);
  EXPECT_TRUE(host.changes.empty());
  EXPECT_FALSE(SubBusy);
}

// Saved data with the normal image alone is accepted; re-cutting it fails at the missing hover
// image, and that failure must not leave the next paint waiting for the busy flag.
TEST_F(SkinState, AFailedReCutLeavesNoBusyFlag) {
  auto b = std::make_unique<SkinnedButton>(L"b", host, 0, 0, 600, 300);
  PropertyBag bag;
  bag.WriteProperty(L"PicState1", Variant(BorderedSkin(Rgb(60, 60, 60), Rgb(220, 220, 220))));
  bag.WriteProperty(L"Skin_Cords", Variant(L"600,300,60,60,60,60,60,60"));
  b->ReadProperties(bag);
  ASSERT_FALSE(SubBusy);
  EXPECT_THROW(b->RecutStateImages(false), RuntimeError);  // its caller hears of it
  EXPECT_FALSE(SubBusy);
  b->Move(0, 0, 1500, 450);  // the resize handler's failure stays inside it
  EXPECT_FALSE(SubBusy);
  const int passes = headless::DoEventsPasses();
  b->SetLook(Look::kHover);
  EXPECT_EQ(headless::DoEventsPasses() - passes, 1);  // no two-second wait
}

TEST_F(SkinState, RecutMarksOnlyWhenAsked) {
  auto b = Restored(3135, 795, L"3135,795,60,60,60,60,60,60");
  b->RecutStateImages(false);
  EXPECT_TRUE(host.changes.empty());
  b->RecutStateImages(true);
  EXPECT_EQ(host.changes, (std::vector<std::wstring>{L"PicState1", L"PicState2", L"PicState3"}));
}

TEST_F(SkinState, ResizeAndBackColorReCutTheImagesOverTheBackground) {
  auto b = Restored(600, 300, L"600,300,60,60,60,60,60,60");
  b->Move(0, 0, 1500, 450);
  const PixelBuffer* p = b->members().PicState1->pixels();
  ASSERT_EQ(p->width(), 100);
  ASSERT_EQ(p->height(), 30);
  // Sharp border kept: the outer 4 pixels are the border colour, the centre the face.
  EXPECT_EQ(p->Get(0, 15), Rgb(60, 60, 60));
  EXPECT_EQ(p->Get(99, 15), Rgb(60, 60, 60));
  EXPECT_EQ(p->Get(50, 15), Rgb(220, 220, 220));
  EXPECT_EQ(b->members().skinCoords.Text(), L"1500,450,60,60,60,60,60,60");

  Colour blue = Rgb(0, 0, 255);
  b->SetBackColor(blue);
  EXPECT_EQ(b->members().PicState1->pixels()->width(), 100);
  EXPECT_EQ(b->surface().BackColor(), blue);
}

TEST_F(SkinState, RepeatedResizesKeepTheBordersSharp) {
  auto b = Restored(3135, 795, L"3135,795,60,60,60,60,60,60");
  for (int i = 0; i < 20; ++i) b->Move(0, 0, i % 2 ? 3135 : 2400, i % 2 ? 795 : 600);
  const PixelBuffer* p = b->members().PicState1->pixels();
  ASSERT_EQ(p->width(), 209);
  // The border columns keep their colour.
  for (int x : {0, 1, 2, 3, 205, 206, 207, 208}) EXPECT_EQ(p->Get(x, 26), Rgb(60, 60, 60)) << x;
  // Interpolation reads the right-hand neighbour, so each re-cut softens a few more columns
  // at the centre's right end; the left end stays exact.
  for (int x = 4; x < 190; ++x) ASSERT_EQ(p->Get(x, 26), Rgb(220, 220, 220)) << x;
}

TEST_F(SkinState, ThousandsOfReCutsGiveBackEveryDrawingObject) {
  auto b = Restored(3135, 795, L"3135,795,60,60,60,60,60,60");
  b->RecutStateImages(false);
  const size_t before = gdi::LiveObjectCount();
  for (int i = 0; i < 1000; ++i) b->RecutStateImages(i % 2 == 0);
  EXPECT_EQ(gdi::LiveObjectCount(), before);
}

}  // namespace
}  // namespace kv
