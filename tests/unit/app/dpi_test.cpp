// Layout at every display resolution: twips become the window's pixels by one rule, skins are cut
// for the display from images kept in their own pixels, pictures and fonts follow, and a window
// told of a new resolution lays itself out as one made there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/mainwindow.h"
#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "designer/designer.h"
#include "platform/os/headless/headless.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "platform/runtime/standalonehost.h"
#include "platform/runtime/usercontrol.h"
#include "stylepage/stylepage.h"
#include "surface_fixture.h"
#include "tools/themewriter/themewriter.h"

namespace kv {
namespace {

constexpr int kDpis[] = {96, 120, 144, 192};

struct TwipsRect {
  double left, top, width, height;
};

headless::Bounds At(const TwipsRect& r, int dpi) {
  const double tpp = TwipsPerPixelAt(dpi);
  return {ToPixels(r.left, tpp), ToPixels(r.top, tpp), ToPixels(r.width, tpp), ToPixels(r.height, tpp)};
}

// 192 dpi is twice 96 to the pixel, 144 within a pixel of one and a half times.
void ExpectScaledFrom96(const headless::Bounds& at96, const headless::Bounds& got, int dpi) {
  const int v96[] = {at96.x, at96.y, at96.width, at96.height};
  const int v[] = {got.x, got.y, got.width, got.height};
  for (int i = 0; i < 4; ++i) {
    if (dpi == 192) {
      EXPECT_EQ(v[i], 2 * v96[i]) << i;
    }
    EXPECT_LE(std::abs(v[i] - v96[i] * dpi / 96.0), 1.0) << i << " at " << dpi;
  }
}

TEST(Units, OneRoundingRuleForEveryDisplay) {
  EXPECT_EQ(TwipsPerPixelAt(96), 15);
  EXPECT_EQ(TwipsPerPixelAt(120), 12);
  EXPECT_EQ(TwipsPerPixelAt(144), 10);
  EXPECT_EQ(TwipsPerPixelAt(192), 7.5);
  for (int dpi : kDpis) EXPECT_EQ(DpiOf(TwipsPerPixelAt(dpi)), dpi);
  // Halves go to the even neighbour: the main window's client area at 144 dpi.
  EXPECT_EQ(ToPixels(7485, 10), 748);
  EXPECT_EQ(ToPixels(4725, 10), 472);
  for (double twips = -3000; twips <= 3000; twips += 15) {
    EXPECT_EQ(ToPixels(twips, 15), ToPixels(twips));
    EXPECT_EQ(ToPixels(twips, 7.5), 2 * ToPixels(twips));
    EXPECT_LE(std::abs(ToPixels(twips, 10) - 1.5 * ToPixels(twips)), 0.5);
  }
  // Anywhere else a pixel of the display's own, never more than one off twice the 96-dpi one.
  for (double twips = 0; twips < 200; twips += 0.5) EXPECT_LE(std::abs(ToPixels(twips, 7.5) - 2 * ToPixels(twips)), 1);
}

// ---------------------------------------------------------------- the main window

class MainWindowAt : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    headless::Reset();
    app::SetTitle(L"Kelvane");
  }
  void TearDown() override {
    window.reset();
    headless::Reset();
  }
  std::unique_ptr<MainWindow> Open(int dpi) {
    headless::SetSystemDpi(dpi);
    auto w = MainWindow::Create(MainWindow::StoredFormData());
    w->Show();
    DoEvents();
    return w;
  }
  std::unique_ptr<MainWindow> window;
};

struct Placed {
  const wchar_t* name;
  TwipsRect twips;
};
const Placed kButtons[] = {{L"cmd_autorun", {2160, 3000, 3135, 795}},
                           {L"cmd_antivirus", {1560, 4320, 5775, 315}},
                           {L"ctlButton1", {840, 4320, 615, 315}},
                           {L"ctlButton2", {120, 4320, 615, 315}}};

SkinnedButton& ButtonNamed(MainWindow& f, const std::wstring& name) {
  for (SkinnedButton* b : {f.cmd_autorun, f.cmd_antivirus, f.ctlButton1, f.ctlButton2})
    if (b->name() == name) return *b;
  throw std::runtime_error("no such button");
}

TEST_P(MainWindowAt, EveryControlAtItsTwipsInTheDisplaysPixels) {
  const int dpi = GetParam();
  window = Open(dpi);
  const headless::Bounds client = headless::BoundsOf(window->form().window().handle());
  EXPECT_EQ(client.width, At({0, 0, 7485, 4725}, dpi).width);
  EXPECT_EQ(client.height, At({0, 0, 7485, 4725}, dpi).height);
  ExpectScaledFrom96({0, 0, 499, 315}, client, dpi);
  EXPECT_EQ(window->form().TwipsPerPixel(), TwipsPerPixelAt(dpi));

  for (const Placed& p : kButtons) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(p.name)));
    SkinnedButton& b = ButtonNamed(*window, p.name);
    const headless::Bounds got = headless::BoundsOf(b.hWnd());
    EXPECT_EQ(got, At(p.twips, dpi));
    ExpectScaledFrom96(At(p.twips, 96), got, dpi);
    // The skin is cut for the display's pixels; what the form keeps is still cut in its own.
    const PictureRef shown = b.ShownState(1);
    ASSERT_TRUE(shown && shown->pixels());
    EXPECT_EQ(shown->pixels()->width(), got.width);
    EXPECT_EQ(shown->pixels()->height(), got.height);
    for (const PictureRef& kept : {b.members().PicState1, b.members().PicState2, b.members().PicState3}) {
      EXPECT_EQ(kept->pixels()->width(), ToPixels(p.twips.width));
      EXPECT_EQ(kept->pixels()->height(), ToPixels(p.twips.height));
    }
    EXPECT_EQ(b.members().skinCoords.Text().substr(0, b.members().skinCoords.Text().find(L',')),
              std::to_wstring(static_cast<int>(p.twips.width)));
  }

  // The links answer at their scaled places: the hand over the remove link and the logo.
  const uint32_t w = window->form().window().handle();
  const double s = dpi / 96.0;
  EXPECT_EQ(headless::CursorAt(w, static_cast<int>(150 * s), static_cast<int>(260 * s)), CursorKind::kHand);
  EXPECT_EQ(headless::CursorAt(w, static_cast<int>(420 * s), static_cast<int>(20 * s)), CursorKind::kHand);
  EXPECT_EQ(headless::CursorAt(w, static_cast<int>(20 * s), static_cast<int>(120 * s)), CursorKind::kDefault);

  // Screen readers are told the same places.
  AccessibleSource* form = headless::Accessible(w);
  ASSERT_NE(form, nullptr);
  for (int child = 1; child <= form->AccessibleChildCount(); ++child) {
    const AccessibleInfo info = form->Describe(child);
    SCOPED_TRACE(::testing::PrintToString(info.name));
    if (const uint32_t own = form->AccessibleChildWindow(child)) {
      EXPECT_EQ((headless::Bounds{info.x, info.y, info.width, info.height}), headless::BoundsOf(own));
    } else if (info.name == window->lbl_autorun_no->Caption()) {
      EXPECT_EQ((headless::Bounds{info.x, info.y, info.width, info.height}), At({2160, 3840, 3135, 255}, dpi));
      EXPECT_EQ(form->AccessibleChildAt(info.x + info.width / 2, info.y + info.height / 2), child);
    }
  }

  // The backdrop covers the client area at this size.
  const PictureRef backdrop = PictureForDisplay(window->form().Picture(), TwipsPerPixelAt(dpi));
  EXPECT_EQ(backdrop->pixels()->width(), DisplayPixels(501, TwipsPerPixelAt(dpi)));
  EXPECT_GE(backdrop->pixels()->height(), client.height);

  // Where the program has art drawn for the scale, the backdrop and the flags are that art.
  if (dpi == 144 || dpi == 192) {
    const std::wstring suffix = dpi == 144 ? L"_150" : L"_200";
    const PictureRef art = Picture::Load(backend::LoadResourceFile(L"backdrop" + suffix + L".jpg"));
    EXPECT_TRUE(testing::SamePixels(backdrop->pixels(), art->pixels()));
    const PictureRef flag = window->ctlButton1->ButtonPicture();
    const Colour key = flag->pixels()->Get(0, 0);
    const PictureRef shownFlag = PictureForDisplay(flag, TwipsPerPixelAt(dpi), key);
    const PictureRef flagArt = Picture::Load(backend::LoadResourceFile(L"flag_uk" + suffix + L".gif"));
    EXPECT_TRUE(testing::SamePixels(shownFlag->pixels(), flagArt->pixels()));
  }
}

TEST_P(MainWindowAt, TextIsMeasuredInFontsMadeForTheDisplay) {
  const int dpi = GetParam();
  const Font tahoma = *MakeFont(L"Tahoma", 8.25);
  const TextExtent at96 = MeasureText(tahoma, L"Vacunar PC", 96);
  const TextExtent here = MeasureText(tahoma, L"Vacunar PC", dpi);
  EXPECT_NEAR(here.height, at96.height * dpi / 96.0, 2.0);
  // Fonts have whole-pixel sizes: the width grows close to the resolution, not exactly with it.
  EXPECT_NEAR(here.width, at96.width * dpi / 96.0, 0.15 * at96.width * dpi / 96.0);
  // A label sized to its text keeps about the same twips on every display.
  window = Open(dpi);
  Label& l = window->form().AddLabel(L"probe");
  l.SetFont(MakeFont(L"Tahoma", 8.25));
  l.SetCaption(L"Vacunar PC");
  l.SetAutoSize(true);
  EXPECT_EQ(l.Height(), here.height * TwipsPerPixelAt(dpi));
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowAt, ::testing::ValuesIn(kDpis));

// ---------------------------------------------------------------- skins and pictures

// A skin with a 4-pixel red border round a blue centre, cut with 60-twip (4-pixel) margins.
TEST(DisplaySkin, BordersGrowWithTheDisplaySmoothly) {
  headless::Reset();
  PixelBuffer skin(40, 20);
  skin.Fill(Rgb(200, 0, 0));
  skin.FillRect(4, 4, 32, 12, Rgb(0, 0, 200));
  const PictureRef picture = Picture::FromPixels(skin);
  for (int dpi : kDpis) {
    SCOPED_TRACE(dpi);
    const double tpp = TwipsPerPixelAt(dpi);
    const int w = ToPixels(1500, tpp), h = ToPixels(600, tpp);
    const PictureRef cut = CutSkin(picture, 60, 60, 1500, 600, w, h, Rgb(255, 255, 255), tpp);
    const PixelBuffer& px = *cut->pixels();
    ASSERT_EQ(px.width(), w);
    ASSERT_EQ(px.height(), h);
    const int border = ToPixels(60, tpp);  // 4 at 96, 8 at 192
    const int midY = h / 2, midX = w / 2;
    // Clear of the one blended pixel at the border's inner edge: red inside it, blue beyond it.
    for (int x = 0; x < border - 1; ++x) EXPECT_EQ(px.Get(x, midY), Rgb(200, 0, 0)) << x;
    for (int y = 0; y < border - 1; ++y) EXPECT_EQ(px.Get(midX, y), Rgb(200, 0, 0)) << y;
    EXPECT_EQ(px.Get(border + 1, midY), Rgb(0, 0, 200));
    EXPECT_EQ(px.Get(w - border + 1, midY), Rgb(200, 0, 0));
  }
}

TEST(DisplayPictures, SmoothNotBlockyAndKeyedWithoutFringe) {
  // A black and white checker doubled: a smooth copy has greys; a blown-up one would have none.
  PixelBuffer checker(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.Set(x, y, (x + y) % 2 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
  PixelBuffer twice(8, 8);
  ScalePixels(checker, twice);
  int greys = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) greys += twice.Get(x, y) != Rgb(0, 0, 0) && twice.Get(x, y) != Rgb(255, 255, 255);
  EXPECT_GT(greys, 16);

  // One colour stays that colour at any size, shrinking included.
  PixelBuffer plain(7, 5);
  plain.Fill(Rgb(10, 120, 230));
  for (auto [w, h] : {std::pair{11, 8}, std::pair{14, 10}, std::pair{3, 2}}) {
    PixelBuffer out(w, h);
    ScalePixels(plain, out);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(out.Get(x, y), Rgb(10, 120, 230));
  }

  // Keyed: a green square on magenta. Every pixel of the copy is the key or pure green, never a blend.
  PixelBuffer icon(6, 6);
  icon.Fill(Rgb(255, 0, 255));
  icon.FillRect(2, 2, 2, 2, Rgb(0, 160, 0));
  PixelBuffer big(9, 9);
  ScalePixels(icon, big, ColourToPixel(Rgb(255, 0, 255)));
  int green = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const Colour c = big.Get(x, y);
      ASSERT_TRUE(c == Rgb(255, 0, 255) || c == Rgb(0, 160, 0)) << x << "," << y;
      green += c == Rgb(0, 160, 0);
    }
  EXPECT_GE(green, 4);
  EXPECT_LE(green, 16);
}

TEST(DisplayPictures, ArtForTheScaleIsUsedWhereTheProgramHasIt) {
  headless::Reset();
  const PictureRef small = testing::SolidPicture(10, 6, Rgb(1, 2, 3));
  const PictureRef art = testing::SolidPicture(20, 12, Rgb(4, 5, 6));
  SetArtLookup([&](const Picture& original, int w, int h) {
    return &original == small.get() && w == 20 && h == 12 ? art : nullptr;
  });
  EXPECT_EQ(PictureForDisplay(small, 15), small);
  EXPECT_EQ(PictureForDisplay(small, 7.5), art);
  const PictureRef at144 = PictureForDisplay(small, 10);  // no art: a smooth copy
  EXPECT_EQ(at144->pixels()->width(), 15);
  EXPECT_EQ(at144->pixels()->height(), 9);
  EXPECT_EQ(at144->pixels()->Get(7, 4), Rgb(1, 2, 3));
  SetArtLookup(nullptr);
}

// ---------------------------------------------------------------- a change of resolution

TEST(DpiChange, TheMainWindowLaysItselfOutAsOneMadeThere) {
  headless::Reset();
  app::SetTitle(L"Kelvane");
  headless::SetSystemDpi(192);
  std::unique_ptr<MainWindow> made = MainWindow::Create(MainWindow::StoredFormData());
  made->Show();
  DoEvents();
  struct Snapshot {
    headless::Bounds bounds;
    std::shared_ptr<PixelBuffer> pixels;
  };
  auto snap = [](MainWindow& f) {
    std::vector<Snapshot> out;
    out.push_back({headless::BoundsOf(f.form().window().handle()), f.form().window().surface().pixels()});
    for (SkinnedButton* b : {f.cmd_autorun, f.cmd_antivirus, f.ctlButton1, f.ctlButton2}) {
      b->SetLook(Look::kNormal);
      out.push_back({headless::BoundsOf(b->hWnd()), b->window().surface().pixels()});
    }
    return out;
  };
  const std::vector<Snapshot> expected = snap(*made);
  made.reset();

  headless::SetSystemDpi(96);
  std::unique_ptr<MainWindow> moved = MainWindow::Create(MainWindow::StoredFormData());
  moved->Show();
  DoEvents();
  ASSERT_EQ(moved->form().window().width(), 499);
  headless::PostDpiChanged(moved->form().window().handle(), 192, 0, 0, 998, 630);
  DoEvents();
  EXPECT_EQ(moved->form().TwipsPerPixel(), 7.5);
  const std::vector<Snapshot> got = snap(*moved);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].bounds, expected[i].bounds);
    EXPECT_TRUE(testing::SamePixels(got[i].pixels.get(), expected[i].pixels.get()));
  }
  // A move whose size the system asks the window for: its own client size there.
  headless::PostDpiChanged(moved->form().window().handle(), 144);
  DoEvents();
  EXPECT_EQ(headless::BoundsOf(moved->form().window().handle()), (headless::Bounds{0, 0, 748, 472}));

  // Nothing saved changed: the kept images are the 96-dpi ones.
  EXPECT_EQ(moved->cmd_autorun->members().PicState1->pixels()->width(), 209);
  EXPECT_EQ(moved->cmd_autorun->members().skinCoords.Text(), L"3135,795,60,60,60,60,60,60");

  // And back: the same pixels as at the start.
  headless::PostDpiChanged(moved->form().window().handle(), 96, 0, 0, 499, 315);
  DoEvents();
  EXPECT_EQ(headless::BoundsOf(moved->cmd_autorun->hWnd()), (headless::Bounds{144, 200, 209, 53}));
  EXPECT_EQ(moved->cmd_autorun->ShownState(1), moved->cmd_autorun->members().PicState1);
  headless::Reset();
}

// A host that passes nothing on: the control inside still draws at the new resolution, because it
// reads its window's instead of keeping its own.
TEST(DpiChange, AControlReadsTheNewResolutionWithoutBeingTold) {
  headless::Reset();
  StandaloneHost host;
  UserControl control(L"probe", host, 0, 0, 1500, 600);
  headless::PostDpiChanged(host.window().handle(), 192);
  DoEvents();
  EXPECT_EQ(control.Dpi(), 192);
  EXPECT_EQ(control.TwipsPerPixel(), 7.5);
  DrawingSurface& s = control.surface();
  EXPECT_EQ(s.TwipsPerPixel(), 7.5);
  s.SetForeColor(Rgb(255, 0, 0));
  s.Line(0, 150, 1500, 150);  // 150 twips: 20 pixels down at 192 dpi, not 10
  EXPECT_EQ(s.pixels().Get(5, 20), Rgb(255, 0, 0));
  EXPECT_NE(s.pixels().Get(5, 10), Rgb(255, 0, 0));
  headless::Reset();
}

// A window moved between displays again and again keeps what one move makes it keep: the copies
// cut or scaled for each resolution it has seen, each bitmap and drawing context once.
TEST(DpiChange, ManyChangesKeepWhatOneKeeps) {
  headless::Reset();
  app::SetTitle(L"Kelvane");
  std::unique_ptr<MainWindow> w = MainWindow::Create(MainWindow::StoredFormData());
  w->Show();
  DoEvents();
  const uint32_t handle = w->form().window().handle();
  auto round = [&] {
    for (int dpi : {144, 192, 96}) {
      headless::PostDpiChanged(handle, dpi);
      DoEvents();
    }
  };
  round();
  const size_t objects = gdi::LiveObjectCount(), copies = DisplayCopiesKept();
  const std::shared_ptr<PixelBuffer> shown = w->form().window().surface().pixels();
  PixelBuffer once(shown->width(), shown->height());
  once.CopyFrom(*shown, 0, 0);
  for (int i = 0; i < 50; ++i) round();
  EXPECT_EQ(gdi::LiveObjectCount(), objects);
  EXPECT_EQ(DisplayCopiesKept(), copies);
  EXPECT_TRUE(testing::SamePixels(w->form().window().surface().pixels().get(), &once));
  w.reset();
  headless::Reset();
}

// ---------------------------------------------------------------- the designer

namespace fs = std::filesystem;

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Nothing saved depends on the display: opened at 192 dpi, or moved there, the form saves as it came.
TEST(DesignerDpi, LaidOutForTheDisplayAndSavedAsItCame) {
  headless::Reset();
  app::SetTitle(L"Kelvane");
  const fs::path root = fs::temp_directory_path() / "kv_dpi_designer";
  fs::remove_all(root);
  fs::copy(fs::path(KV_RESOURCE_DIR), root, fs::copy_options::recursive);
  const fs::path form = root / "frmindex.frm";
  const std::string original = FileText(form);
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved to 192 dpi" : "opened at 192 dpi");
    headless::SetSystemDpi(moved ? 96 : 192);
    auto designer = std::make_unique<Designer>(form.wstring());
    if (moved) {
      headless::PostDpiChanged(designer->window().window().handle(), 192);
      DoEvents();
    }
    SkinnedButton& autorun = *designer->form().FindButton(L"cmd_autorun");
    EXPECT_EQ(headless::BoundsOf(designer->form().form->window().handle()), (headless::Bounds{0, 0, 998, 630}));
    EXPECT_EQ(headless::BoundsOf(autorun.hWnd()), (headless::Bounds{288, 400, 418, 106}));
    designer->Select({&autorun, nullptr}, false);
    const Designer::Mark top = designer->Marks()[0];
    EXPECT_EQ(top.x, 288 - 2);
    EXPECT_EQ(top.w, 418 + 4);
    ASSERT_TRUE(designer->Save());
    EXPECT_EQ(FileText(form), original);
  }
  headless::Reset();
  fs::remove_all(root);
}

// ---------------------------------------------------------------- the style page

class StylePageAt : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    headless::Reset();
    app::SetTitle(L"Kelvane");
    // Its own folder per test: ctest runs the tests of one resolution side by side.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root = fs::temp_directory_path() /
           ("kv_dpi_page_" + test.substr(0, test.find('/')) + "_" + std::to_string(GetParam()));
    fs::remove_all(root);
    fs::create_directories(root / "app" / "themes");
    std::vector<ThemeRecordSource> records;
    for (int i = 1; i <= 15; ++i) {
      PixelBuffer px(20, 10);
      px.Fill(Rgb(10 + i, 60, 90));
      px.FillRect(4, 4, 12, 2, Rgb(200, i, 30));
      records.push_back({4, 4, EncodeBmp24(px), std::to_string(i)});
    }
    const std::vector<uint8_t> bytes = BuildThemeBytes(records);
    std::ofstream(root / "app" / "themes" / "t.qsk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    headless::SetApplicationFolder((root / "app").wstring());
  }
  void TearDown() override {
    page.reset();
    headless::Reset();
    fs::remove_all(root);
  }
  void Open(int dpi) {
    headless::SetSystemDpi(dpi);
    page = std::make_unique<StylePage>(std::vector<UserControl*>{});
    page->Show();
    headless::AdvanceClock(100);
    DoEvents();
  }
  void ExpectLaidOutAt(int dpi) {
    const headless::Bounds client = headless::BoundsOf(page->window().handle());
    EXPECT_EQ(client.width, ToPixels(7020, TwipsPerPixelAt(dpi)));
    EXPECT_EQ(client.height, ToPixels(5580, TwipsPerPixelAt(dpi)));
    struct Control {
      uint32_t handle;
      TwipsRect twips;
    } controls[] = {{page->FolderBox.hWnd(), {120, 240, 6735, 285}},
                    {page->ThemeFileList.hWnd(), {120, 840, 6735, 1005}},
                    {page->Viewport.hWnd(), {135, 2280, 6720, 3135}},
                    {page->Canvas.hWnd(), {0, 0, 6375, page->Canvas.Height()}},
                    {page->CanvasScroll.hWnd(), {6405, 0, 255, 3030}}};
    for (const Control& c : controls) {
      EXPECT_EQ(headless::BoundsOf(c.handle), At(c.twips, dpi));
      ExpectScaledFrom96(At(c.twips, 96), headless::BoundsOf(c.handle), dpi);
    }
    EXPECT_EQ(headless::FontDpiOf(page->FolderBox.hWnd()), dpi);
    EXPECT_EQ(headless::FontDpiOf(page->ThemeFileList.hWnd()), dpi);
    // Every preview is cut at the cell's size on this display.
    ASSERT_EQ(page->NormalCells.Count(), 5);
    for (WindowlessPictureArray* a : {&page->NormalCells, &page->HoverCells, &page->PressedCells})
      for (int k = 0; k < 5; ++k) {
        const PixelBuffer* px = (*a)(k).Picture()->pixels();
        EXPECT_EQ(px->width(), ToPixels(1335, TwipsPerPixelAt(dpi)));
        EXPECT_EQ(px->height(), ToPixels(300, TwipsPerPixelAt(dpi)));
      }
  }
  fs::path root;
  std::unique_ptr<StylePage> page;
};

TEST_P(StylePageAt, ControlsAndPreviewsAtTheDisplaysPixels) {
  Open(GetParam());
  if (GetParam() == 144) {
    EXPECT_EQ(page->window().width(), 702);
    EXPECT_EQ(page->window().height(), 558);
  }
  ExpectLaidOutAt(GetParam());
  // A preview at 192 dpi is twice the 96 one in each direction.
  if (GetParam() == 192) {
    EXPECT_EQ(page->NormalCells(0).Picture()->pixels()->width(), 2 * 89);
    EXPECT_EQ(page->NormalCells(0).Picture()->pixels()->height(), 2 * 20);
  }
}

TEST_P(StylePageAt, MovedToAnotherDisplayItIsLaidOutAgain) {
  Open(96);
  const int dpi = GetParam();
  headless::PostDpiChanged(page->window().handle(), dpi, 0, 0, ToPixels(7020, TwipsPerPixelAt(dpi)),
                           ToPixels(5580, TwipsPerPixelAt(dpi)));
  DoEvents();
  ExpectLaidOutAt(dpi);
}

INSTANTIATE_TEST_SUITE_P(Dpi, StylePageAt, ::testing::ValuesIn(kDpis));

}  // namespace
}  // namespace kv
