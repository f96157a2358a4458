// The style picker page: where it finds its folder, how it loads a theme into the preview grid,
// trying and applying styles, scrolling, and what it does with broken themes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "platform/gfx/units.h"
#include "platform/os/headless/headless.h"
#include "skin/stretchskin.h"
#include "skin/themefile.h"
#include "stylepage/stylepage.h"
#include "surface_fixture.h"
#include "tools/themewriter/themewriter.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A picture whose colours tell its number: border and centre differ, so stretching shows.
std::vector<uint8_t> StylePicture(int number) {
  // A 20 x 10 picture whose fill's red channel follows number % 200, so pictures 1 to 199 differ,
  // with a 12 x 2 strip at (4, 4) inside the default four-pixel margins, so border and centre can
  // be told apart.
  PixelBuffer px(20, 10);
  px.Fill(Rgb(10 + number % 200, 60, 90));
  px.FillRect(4, 4, 12, 2, Rgb(200, number % 50, 30));
  return EncodeBmp24(px);
}

// Border sizes in pixels for one picture; ThemeBytes cycles through a list of them.
struct Margins {
  int x, y;
};

// A theme of `pictures` pictures; picture i gets margins[(i - 1) % margins.size()].
std::vector<uint8_t> ThemeBytes(int pictures, std::vector<Margins> margins = {{4, 4}}) {
  std::vector<ThemeRecordSource> records;
  for (int i = 1; i <= pictures; ++i) {
    // Cycles the margins: with {{4,4},{2,3},{5,1}} and six pictures, pictures 1 and 4 get (4,4), 2
    // and 5 get (2,3), and 3 and 6 get (5,1), so each look of a style has its own borders.
    const Margins m = margins[static_cast<size_t>(i - 1) % margins.size()];
    // Each record is named by its picture number, counting from 1.
    records.push_back({m.x, m.y, StylePicture(i), std::to_string(i)});
  }
  // Any count is accepted; a count that is not a multiple of three leaves an incomplete last
  // style, which tests below rely on.
  return BuildThemeBytes(records);
}

// Creates the parent folder first so tests can write into theme folders that do not exist yet;
// write failures are not checked here.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own folder tree under the temp directory, with root/app as the application
// folder, so the themes folder the page looks in is root/app/themes.
class StylePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the headless platform's state first, so settings saved by an earlier test do not
    // choose the folder.
    headless::Reset();
    // The title is the caption's prefix and the key under which the ThemePath setting is read, as
    // the folder test expects.
    app::SetTitle(L"Kelvane");
    // The random seed and test name keep folders of separate tests and runs apart; removing the
    // folder first makes each test start empty.
    root = fs::temp_directory_path() /
           ("kv_stylepage_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "app");
    headless::SetApplicationFolder((root / "app").wstring());
  }
  void TearDown() override {
    // The page goes before the folder is removed; being declared last, it is also destroyed before
    // the buttons it was handed.
    page.reset();
    fs::remove_all(root);
  }

  // Selected buttons are the ones the page follows and restyles; the old page is destroyed before
  // the new one is built.
  void Open(std::vector<UserControl*> selected = {}) {
    page.reset();
    page = std::make_unique<kv::StylePage>(std::move(selected));
    page->Show();
  }
  // The page's one-shot timer, 100 ms after it was made.
  void LetTimerRun() {
    // Advances the fake clock, then runs the queued events so the timer's handler fires.
    headless::AdvanceClock(100);
    DoEvents();
  }
  void Pick(int index) {
    // Posts the selection as a user's pick would, then runs events so the page loads the picked
    // file.
    headless::PostListPick(page->ThemeFileList.hWnd(), index);
    DoEvents();
  }
  SkinnedButton& Button(double width, double height) {
    // Names run cmd0, cmd1, ... by position; buttons live in the fixture so the pointers given to
    // the page stay valid.
    buttons.push_back(
        std::make_unique<SkinnedButton>(L"cmd" + std::to_wstring(buttons.size()), host, 0, 0, width, height));
    // An empty property bag leaves the button at its defaults, without a skin picture until a
    // style is applied.
    buttons.back()->ReadProperties(PropertyBag());
    return *buttons.back();
  }
  void Mouse(WindowlessPictureBox& cell, int button, bool down) {
    // Cells are placed in twips; dividing by 15 gives canvas pixels, and +3 lands inside the cell
    // rather than on its edge: a cell at (120, 470) is hit at (11, 34).
    const int x = static_cast<int>(cell.Left() / 15) + 3, y = static_cast<int>(cell.Top() / 15) + 3;
    if (down)
      headless::PostMouseDown(page->Canvas.hWnd(), button, 0, x, y);
    else
      headless::PostMouseUp(page->Canvas.hWnd(), button, 0, x, y);
    DoEvents();
  }
  // A left click on a style: the press applies it and brings the pressed cell to the front, which
  // then takes the release.
  void Click(int style) {
    Mouse(page->NormalCells(style), kButtonLeft, true);
    Mouse(page->PressedCells(style), kButtonLeft, false);
  }
  void Hover(WindowlessPictureBox& cell) {
    // The same point inside the cell as Mouse uses, with no button held.
    headless::PostMouseMove(page->Canvas.hWnd(), 0, 0, static_cast<int>(cell.Left() / 15) + 3,
                            static_cast<int>(cell.Top() / 15) + 3);
    DoEvents();
  }

  fs::path root;
  testing::TestHost host;
  std::vector<std::unique_ptr<SkinnedButton>> buttons;
  std::unique_ptr<kv::StylePage> page;
};

// ---------------------------------------------------------------- the folder

TEST_F(StylePageTest, FolderComesFromTheHighestSourceThatHasOne) {
  // Each case builds its folders and settings from scratch: a saved path beats the themes folder,
  // which beats the app folder, which beats the ThemePath setting, and with none the page shows
  // its initial folder.
  struct Case {
    const char* name;
    bool themePathSetting, qskInAppFolder, qskInThemes;
    int savedPath;         // 0 none, 1 an existing folder, 2 a folder that is not there, 3 one ending in "\\"
    const char* expected;  // "initial", "setting", "app", "themes", "saved"
  } cases[] = {
      {"nothing", false, false, false, 0, "initial"},
      {"setting", true, false, false, 0, "setting"},
      {"app folder over setting", true, true, false, 0, "app"},
      {"themes over app folder", true, true, true, 0, "themes"},
      {"saved path over all", true, true, true, 1, "saved"},
      {"saved path that is gone", false, false, true, 2, "themes"},
      {"saved path with a trailing separator", false, false, true, 3, "saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One test runs all cases, so platform state and the folder tree are reset here rather than by
    // SetUp.
    headless::Reset();
    headless::SetApplicationFolder((root / "app").wstring());
    fs::remove_all(root);
    fs::create_directories(root / "app");
    const fs::path setting = root / "from_setting", saved = root / "saved";
    // The setting's folder and the saved folder hold a theme in every case; only the settings and
    // flags decide whether the page is pointed at them.
    WriteFile(setting / "s.qsk", ThemeBytes(3));
    WriteFile(saved / "t.qsk", ThemeBytes(3));
    if (c.themePathSetting) backend::SaveSetting(L"Kelvane", L"Settings", L"ThemePath", setting.wstring());
    if (c.qskInAppFolder) WriteFile(root / "app" / "a.qsk", ThemeBytes(3));
    if (c.qskInThemes) WriteFile(root / "app" / "themes" / "b.qsk", ThemeBytes(3));
    // Case 3 keeps the trailing backslash, and the expected text keeps it too: the saved text is
    // shown as written.
    const std::wstring savedText = c.savedPath == 3 ? saved.wstring() + L"\\" : saved.wstring();
    // The saved path lives under its own product name and section, apart from the ThemePath
    // setting stored under the program's title.
    if (c.savedPath)
      backend::SaveSetting(L"Dorrimel", L"Button Themes", L"Path",
                           c.savedPath == 2 ? (root / "gone").wstring() : savedText);
    Open();
    const std::wstring app = (root / "app").wstring();
    const std::string want = c.expected;
    // The themes folder is expected as the app folder plus a backslash and "themes".
    const std::wstring expected = want == "initial"   ? std::wstring(kv::StylePage::kInitialFolder)
                                  : want == "setting" ? setting.wstring()
                                  : want == "app"     ? app
                                  : want == "themes"  ? app + L"\\themes"
                                                      : savedText;
    EXPECT_EQ(page->FolderBox.Text(), expected);
    EXPECT_EQ(page->ThemeFileList.Path(), want == "initial" ? L"" : expected);  // the initial folder is not there
    EXPECT_EQ(page->Caption(), L"Kelvane - Select Button Style!");
  }
}

// x.qsk holds one style and y.qsk two; only the listed names are checked here.
TEST_F(StylePageTest, TypedFolderIsFollowedAndSavedOnlyWhenItHoldsThemes) {
  WriteFile(root / "app" / "themes" / "a.qsk", ThemeBytes(3));
  const fs::path other = root / "other", empty = root / "empty";
  WriteFile(other / "x.qsk", ThemeBytes(3));
  WriteFile(other / "y.qsk", ThemeBytes(6));
  fs::create_directories(empty);
  Open();
  auto type = [&](const std::wstring& text) {
    headless::PostTyping(page->FolderBox.hWnd(), text, 'X');
    DoEvents();
  };
  type(other.wstring());
  EXPECT_EQ(headless::ListItems(page->ThemeFileList.hWnd()), (std::vector<std::wstring>{L"x.qsk", L"y.qsk"}));
  // A typed folder that holds themes becomes the new saved path.
  EXPECT_EQ(backend::GetSetting(L"Dorrimel", L"Button Themes", L"Path", L""), other.wstring());
  type(empty.wstring());  // a folder without themes: followed, not saved
  EXPECT_TRUE(headless::ListItems(page->ThemeFileList.hWnd()).empty());
  EXPECT_EQ(backend::GetSetting(L"Dorrimel", L"Button Themes", L"Path", L""), other.wstring());
  type((root / "nowhere").wstring());  // not a folder: the list stays
  // A path that is not a folder leaves the list at the last folder followed, the empty one, not
  // the saved one.
  EXPECT_EQ(page->ThemeFileList.Path(), empty.wstring());
}

// ---------------------------------------------------------------- loading and the grid

TEST_F(StylePageTest, GridGeometry) {
  // Each row gives a style count, one cell to inspect, its expected twip position, the canvas
  // height and the scroll maximum.
  struct Case {
    int styles;
    int cell;
    double left, top;
    double canvas;
    int scrollMax;
  } cases[] = {
      {1, 0, 120, 120, 3075, 0},    {5, 3, 4275, 120, 3135, 0},
      {5, 4, 120, 470, 3135, 0},  // a second row that fits: the canvas takes the viewport's height
      {24, 20, 120, 1870, 3135, 0}, {333, 332, 120, 29170, 29620, 26535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.styles);
    headless::Reset();
    headless::SetApplicationFolder((root / "app").wstring());
    fs::remove_all(root / "app" / "themes");
    // Three pictures per style so every style is whole; the old themes folder is removed so only
    // t.qsk is listed.
    WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(c.styles * 3));
    Open();
    LetTimerRun();
    ASSERT_EQ(page->NormalCells.Count(), c.styles);
    WindowlessPictureBox& cell = page->NormalCells(c.cell);
    // Cells are 1335 x 300 with a 50-twip gap, four to a row from (120, 120): cell 3 is at 120 + 3
    // x 1385 = 4275, cell 4 starts row 1 at 120 + 350 = 470, and cell 332 is in row 83 at 120 + 83
    // x 350 = 29170.
    EXPECT_EQ(cell.Left(), c.left);
    EXPECT_EQ(cell.Top(), c.top);
    EXPECT_EQ(cell.Width(), 1335);
    EXPECT_EQ(cell.Height(), 300);
    // A cell's Tag is the number of its normal picture in the theme, 3 x index + 1, so cell 20
    // holds picture 61.
    EXPECT_EQ(page->NormalCells(c.cell).Tag, std::to_wstring(3 * c.cell + 1));
    // The hover and pressed looks are stacked exactly on the normal one; only which is in front
    // differs.
    for (WindowlessPictureArray* a : {&page->HoverCells, &page->PressedCells}) {
      EXPECT_EQ((*a)(c.cell).Left(), c.left);
      EXPECT_EQ((*a)(c.cell).Top(), c.top);
    }
    EXPECT_TRUE(cell.IsInFront());
    // Only the 333-style theme is taller than the viewport, so only it gets a non-zero scroll
    // range; every load starts scrolled to the top.
    EXPECT_EQ(page->Canvas.Height(), c.canvas);
    EXPECT_EQ(page->CanvasScroll.Max(), c.scrollMax);
    EXPECT_EQ(page->CanvasScroll.Value(), 0);
    EXPECT_TRUE(headless::IsVisible(page->Viewport.hWnd()));
    EXPECT_TRUE(page->ThemeFileList.Enabled());
  }
}

TEST_F(StylePageTest, AShortThemeAfterAScrolledLongOneStartsAtTheTop) {
  // Forty styles make ten rows, more than the viewport holds.
  WriteFile(root / "app" / "themes" / "a_big.qsk", ThemeBytes(40 * 3));
  WriteFile(root / "app" / "themes" / "b_small.qsk", ThemeBytes(4 * 3));
  Open();
  LetTimerRun();
  ASSERT_GT(page->Canvas.Height(), 3135);
  // Scrolled to the bottom, which moves the canvas above the viewport's top.
  page->CanvasScroll.SetValue(page->CanvasScroll.Max());
  ASSERT_LT(page->Canvas.Top(), 0);
  Pick(1);
  EXPECT_EQ(page->LastThemeFile, L"b_small.qsk");
  EXPECT_EQ(page->NormalCells.Count(), 4);
  // Four styles fit, so the canvas shrinks to the viewport, the range drops to zero and the canvas
  // goes back to the top.
  EXPECT_EQ(page->Canvas.Height(), page->Viewport.Height());
  EXPECT_EQ(page->CanvasScroll.Max(), 0);
  EXPECT_EQ(page->CanvasScroll.Value(), 0);
  EXPECT_EQ(page->Canvas.Top(), 0);  // the four styles are in view
}

TEST_F(StylePageTest, PreviewImagesAreTheSkinStretchedToTheCell) {
  // Three margin pairs over six pictures give each look different borders, so a cell stretched
  // with another picture's margins would not match.
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(6, {{4, 4}, {2, 3}, {5, 1}}));
  Open();
  LetTimerRun();
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    // The same picture stretched with the page's own calls into a fresh box of the cell's size.
    PictureBox expected(page->window(), 0, 0, 1335, 300, false);
    // Margins are stored in pixels and multiplied by 15 into twips, the unit of the cell size
    // given to the stretch.
    const SkinFit asked{page->Theme.MarginX(i) * 15, page->Theme.MarginY(i) * 15, 1335, 300};
    StretchSkin(page->ThemePictures[i], expected.hDC(), asked, false, kSysButtonFace);
    // Picture i is look (i - 1) % 3 of style (i - 1) / 3: picture 5 is the hover look of cell 1.
    WindowlessPictureArray& a = (i - 1) % 3 == 0   ? page->NormalCells
                                : (i - 1) % 3 == 1 ? page->HoverCells
                                                   : page->PressedCells;
    const PixelBuffer& got = *a((i - 1) / 3).Picture()->pixels();
    // 1335 x 300 twips at 15 twips a pixel is 89 x 20 pixels.
    ASSERT_EQ(got.width(), 89);
    ASSERT_EQ(got.height(), 20);
    EXPECT_TRUE(testing::SamePixels(&got, &expected.Pixels()));
  }
  EXPECT_EQ(page->PreviewWidth, 1335);
  EXPECT_EQ(page->PreviewHeight, 300);
}

TEST_F(StylePageTest, SameFileNameInAnotherFolderIsNotLoadedAgain) {
  const fs::path first = root / "first", second = root / "second";
  WriteFile(first / "same.qsk", ThemeBytes(3));
  // Both folders hold a file named same.qsk, with one and three styles.
  WriteFile(second / "same.qsk", ThemeBytes(9));
  backend::SaveSetting(L"Dorrimel", L"Button Themes", L"Path", first.wstring());
  Open();
  LetTimerRun();
  ASSERT_EQ(page->NormalCells.Count(), 1);
  headless::PostTyping(page->FolderBox.hWnd(), second.wstring(), 'X');
  DoEvents();
  // Picking the matching name in the other folder does not reload: the page skips a file whose
  // name matches the one shown, whatever its folder.
  Pick(0);
  EXPECT_EQ(page->NormalCells.Count(), 1);  // still the first folder's theme
  // Slot 0 plus the first file's three pictures; the second file would have given ten.
  EXPECT_EQ(page->ThemePictures.size(), 4u);
}

// ---------------------------------------------------------------- following the selected button

TEST_F(StylePageTest, FollowsTheMainWindowsButtonsToTheirThemeAndStyle) {
  headless::SetApplicationFolder(fs::path(KV_RESOURCE_DIR).wstring());  // its themes folder: the shipped collection
  SkinnedButton& b = Button(3135, 795);
  // The button is marked with theme file 19 and style 20, the pair the page is expected to select.
  b.SetSkin(testing::SolidPicture(4, 4, 0), testing::SolidPicture(4, 4, 0), testing::SolidPicture(4, 4, 0),
            L"3135,795,60,60,60,60,60,60", 19, 20, true);
  Open({&b});
  // Before the timer runs the caption is still the plain one; following the button happens in the
  // timer.
  EXPECT_EQ(page->Caption(), L"Kelvane - Select Button Style!");
  LetTimerRun();
  EXPECT_EQ(page->ThemeFileList.ListIndex(), 19);
  EXPECT_EQ(headless::ListSelection(page->ThemeFileList.hWnd()), 19);  // the list on screen shows it
  EXPECT_EQ(headless::ControlText(page->FolderBox.hWnd()), fs::path(KV_RESOURCE_DIR).wstring() + L"\\themes");
  EXPECT_EQ(page->LastThemeFile, page->ThemeFileList.List(19));
  EXPECT_EQ(page->Caption(),
            L"Kelvane - Theme File Selected : " + page->ThemeFileList.List(19) + L" , Style Selected : 20");
  // Style 20 sits in row 5 at 120 + 5 x 350 = 1870 twips, inside the first screen, so no scroll is
  // needed.
  EXPECT_EQ(page->NormalCells(20).Top(), 1870);
  EXPECT_EQ(page->CanvasScroll.Value(), 0);  // already in view
  // A second tick changes nothing: the timer has switched itself off after one run.
  LetTimerRun();
  EXPECT_FALSE(page->FollowTimer.Enabled());
}

TEST_F(StylePageTest, ScrollsTheButtonsStyleIntoViewAndStopsAtTheEnd) {
  // 333 styles make 84 rows, far taller than the viewport.
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(333 * 3));
  struct Case {
    int16_t style;
    int value;
  } cases[] = {{100, 6100}, {332, 26400}, {400, 0}};  // 400: not in the theme
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // A new button per case, each marked with file 0, the only theme, and the case's style.
    SkinnedButton& b = Button(600, 300);
    b.SetSkin(testing::SolidPicture(4, 4, 0), testing::SolidPicture(4, 4, 0), testing::SolidPicture(4, 4, 0),
              L"600,300,60,60,60,60,60,60", 0, c.style, true);
    Open({&b});
    LetTimerRun();
    EXPECT_EQ(page->CanvasScroll.Value(), c.value);
    // The canvas moves up by exactly the scroll value.
    EXPECT_EQ(page->Canvas.Top(), -c.value);
  }
}

TEST_F(StylePageTest, WithNoButtonAndNoThemesThePageStaysEmpty) {
  // The themes folder exists but holds no theme.
  fs::create_directories(root / "app" / "themes");
  Open();
  LetTimerRun();
  EXPECT_EQ(page->ThemeFileList.ListCount(), 0);
  EXPECT_EQ(page->ThemePictures.size(), 0u);
  // The first cell exists but stays hidden while nothing is loaded.
  EXPECT_FALSE(page->NormalCells(0).Visible());
  EXPECT_EQ(page->Caption(), L"Kelvane - Select Button Style!");
}

// ---------------------------------------------------------------- trying and applying

TEST_F(StylePageTest, HoverPressAndReleaseChangeOnlyWhichImageIsInFront) {
  // Six pictures make two styles.
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(6));
  SkinnedButton& b = Button(1500, 450);
  Open({&b});
  LetTimerRun();
  WindowlessPictureBox& normal1 = page->NormalCells(1);
  Hover(normal1);
  EXPECT_TRUE(page->HoverCells(1).IsInFront());
  // HoverIndex keeps the hovered style, so hovering another one can put it back to normal.
  EXPECT_EQ(page->HoverIndex, 1);
  Hover(page->NormalCells(0));  // the first style hovered: the second goes back to normal
  EXPECT_TRUE(page->NormalCells(1).IsInFront());
  EXPECT_TRUE(page->HoverCells(0).IsInFront());

  // A right press shows the pressed look without giving any selected button the style.
  Mouse(page->NormalCells(1), kButtonRight, true);  // tries the pressed look only
  EXPECT_TRUE(page->PressedCells(1).IsInFront());
  EXPECT_EQ(b.members().PicState1, nullptr);
  Mouse(page->PressedCells(1), kButtonRight, false);
  EXPECT_TRUE(page->NormalCells(1).IsInFront());

  Mouse(page->NormalCells(1), kButtonLeft, true);  // applies
  // theme_no counts styles from 0, and theme_file_no is the list index of t.qsk, the only file.
  EXPECT_NE(b.members().PicState1, nullptr);
  EXPECT_EQ(b.theme_no(), 1);
  EXPECT_EQ(b.theme_file_no(), 0);
  Mouse(page->PressedCells(1), kButtonLeft, false);
  EXPECT_TRUE(page->NormalCells(1).IsInFront());

  // What is in front is what the canvas shows.
  const PixelBuffer& shown = page->Canvas.Pixels();
  const PixelBuffer& normal = *page->NormalCells(1).Picture()->pixels();
  // The cell's position in pixels: the 89 x 20 normal image must appear unchanged there on the
  // canvas.
  const int x0 = static_cast<int>(page->NormalCells(1).Left() / 15),
            y0 = static_cast<int>(page->NormalCells(1).Top() / 15);
  ASSERT_EQ(normal.width(), 89);
  ASSERT_EQ(normal.height(), 20);
  EXPECT_TRUE(testing::ShowsAt(shown, x0, y0, normal));
}

TEST_F(StylePageTest, EverySelectedButtonGetsTheStyleCutForItsOwnSize) {
  // Picture 1 (normal) has 4,4 borders, picture 2 (hover) 3,5 and picture 3 (pressed) 2,6.
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(6, {{4, 4}, {3, 5}, {2, 6}}));
  SkinnedButton& reference = Button(1000, 300);
  SkinnedButton& wide = Button(3135, 795);
  Open({&reference, &wide});
  LetTimerRun();
  Click(0);
  // Each coordinate text is the button's own size, then each look's margins in twips: 4 x 15 = 60,
  // 3 x 15 = 45, 5 x 15 = 75, 2 x 15 = 30, 6 x 15 = 90; only the leading size differs.
  EXPECT_EQ(reference.members().skinCoords.Text(), L"1000,300,60,60,45,75,30,90");
  EXPECT_EQ(wide.members().skinCoords.Text(), L"3135,795,60,60,45,75,30,90");
  for (SkinnedButton* b : {&reference, &wide}) {
    EXPECT_EQ(b->theme_no(), 0);
    // The normal picture is cut to the button's own width in pixels, its twip width over 15.
    EXPECT_EQ(b->members().PicState1->pixels()->width(), CLng(b->Width() / 15));
  }
  EXPECT_EQ(host.changes.size(), 2u * 7);  // each: four marks from the style, three from the re-cut

  // Four-pixel borders everywhere give the reference text itself.
  headless::Reset();
  headless::SetApplicationFolder((root / "app").wstring());
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(3));
  SkinnedButton& four = Button(1000, 300);
  Open({&four});
  LetTimerRun();
  // The press alone applies the style.
  Mouse(page->NormalCells(0), kButtonLeft, true);
  EXPECT_EQ(four.members().skinCoords.Text(), L"1000,300,60,60,60,60,60,60");
}

// ---------------------------------------------------------------- events that run in the middle

// The page lets events run while it loads a theme and while a button takes a style; what the user
// does meanwhile must not mix two files.
TEST_F(StylePageTest, KeysInTheFolderBoxKeepTheChosenFile) {
  WriteFile(root / "app" / "themes" / "a.qsk", ThemeBytes(3));
  WriteFile(root / "app" / "themes" / "b.qsk", ThemeBytes(3));
  SkinnedButton& b = Button(1000, 300);
  Open({&b});
  LetTimerRun();
  // b.qsk, list index 1, is now loaded.
  Pick(1);
  const std::wstring folder = page->ThemeFileList.Path();
  // The folder's own text, with or without a trailing backslash, names the folder already shown,
  // so the pick in the list must survive.
  for (const std::wstring& typed : {folder, folder + L"\\"}) {  // End, Home, an arrow: the text stays
    headless::PostTyping(page->FolderBox.hWnd(), typed, 35);
    DoEvents();
    EXPECT_EQ(page->ThemeFileList.ListIndex(), 1);
    EXPECT_EQ(page->ThemeFileList.FileName(), L"b.qsk");
  }
  Click(0);
  // The applied style is recorded against b.qsk, file 1.
  EXPECT_EQ(b.theme_file_no(), 1);
}

TEST_F(StylePageTest, APickDuringALoadWaitsForIt) {
  // Distinct style counts and margins show which file ended up loaded: a has 3 styles, b 6 with
  // (2,3) borders, c 1.
  WriteFile(root / "app" / "themes" / "a.qsk", ThemeBytes(3 * 3, {{4, 4}}));
  WriteFile(root / "app" / "themes" / "b.qsk", ThemeBytes(6 * 3, {{2, 3}}));
  WriteFile(root / "app" / "themes" / "c.qsk", ThemeBytes(3, {{5, 1}}));
  SkinnedButton& button = Button(1000, 300);
  Open({&button});
  LetTimerRun();
  ASSERT_EQ(page->LastThemeFile, L"a.qsk");
  bool posted = false;
  // The hook runs inside the page's own event pumping and posts one pick of b.qsk while c.qsk is
  // loading.
  headless::SetDuringDoEvents([&] {
    // Arrowing down the list while c.qsk loads.
    if (!posted && page->ThemeFileList.FileName() == L"c.qsk") {
      posted = true;
      headless::PostListPick(page->ThemeFileList.hWnd(), 1);
    }
  });
  Pick(2);
  headless::SetDuringDoEvents(nullptr);
  ASSERT_TRUE(posted);
  // The later pick wins: b.qsk is both selected and loaded, with its six styles.
  EXPECT_EQ(page->ThemeFileList.FileName(), L"b.qsk");
  EXPECT_EQ(page->LastThemeFile, L"b.qsk");
  EXPECT_EQ(page->NormalCells.Count(), 6);
  Click(5);
  EXPECT_EQ(button.theme_file_no(), 1);
  EXPECT_EQ(button.theme_no(), 5);
  // b's (2,3) pixel borders become 30,45 twips for all three looks.
  EXPECT_EQ(button.members().skinCoords.Text(), L"1000,300,30,45,30,45,30,45");
  // c.qsk was never shown, so it can still be chosen.
  Pick(2);
  EXPECT_EQ(page->LastThemeFile, L"c.qsk");
  EXPECT_EQ(page->NormalCells.Count(), 1);
}

TEST_F(StylePageTest, AStyleClickGivesEveryButtonTheSameLoad) {
  WriteFile(root / "app" / "themes" / "a.qsk", ThemeBytes(3, {{4, 4}}));
  WriteFile(root / "app" / "themes" / "b.qsk", ThemeBytes(3, {{2, 3}}));
  SkinnedButton& first = Button(1000, 300);
  SkinnedButton& second = Button(2000, 600);
  Open({&first, &second});
  LetTimerRun();
  ASSERT_EQ(page->LastThemeFile, L"a.qsk");
  bool posted = false;
  // Fires once, after the first button has its picture and before the second does, by posting a
  // pick of b.qsk.
  headless::SetDuringDoEvents([&] {
    // The other file is picked while the first button takes the style.
    if (!posted && first.members().PicState1 && !second.members().PicState1) {
      posted = true;
      headless::PostListPick(page->ThemeFileList.hWnd(), 1);
    }
  });
  Click(0);
  headless::SetDuringDoEvents(nullptr);
  ASSERT_TRUE(posted);
  EXPECT_EQ(page->LastThemeFile, L"b.qsk");
  // Both buttons got a.qsk's four-pixel borders (60 twips) and file 0: the pick did not switch
  // files partway through the apply, though b.qsk is loaded after it.
  for (SkinnedButton* b : {&first, &second}) {
    EXPECT_EQ(b->members().skinCoords.MarginX(1), 60);
    EXPECT_EQ(b->members().skinCoords.MarginY(1), 60);
    EXPECT_EQ(b->theme_file_no(), 0);
  }
}

// ---------------------------------------------------------------- broken themes

TEST_F(StylePageTest, AnIncompleteLastStyleIsLeftOut) {
  // Seven pictures: two whole styles and a lone seventh picture, which gets no cell.
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(7));
  Open();
  LetTimerRun();
  EXPECT_EQ(page->NormalCells.Count(), 2);
  EXPECT_TRUE(headless::IsVisible(page->Viewport.hWnd()));
  EXPECT_TRUE(page->ThemeFileList.Enabled());
}

TEST_F(StylePageTest, AfterALoadThatYieldsNothingThePreviewStaysAndPressingItAppliesNothing) {
  WriteFile(root / "app" / "themes" / "a.qsk", ThemeBytes(6));
  WriteFile(root / "app" / "themes" / "b.qsk", std::vector<uint8_t>(99, 0));  // too short to hold a style
  SkinnedButton& b = Button(1000, 300);
  Open({&b});
  LetTimerRun();
  // a.qsk's six pictures give two cells.
  ASSERT_EQ(page->NormalCells.Count(), 2);
  Pick(1);
  EXPECT_EQ(page->LastThemeFile, L"b.qsk");
  // Only slot 0: nothing was read from b.qsk.
  EXPECT_EQ(page->ThemePictures.size(), 1u);
  EXPECT_EQ(page->NormalCells.Count(), 2);  // the previous preview stays
  EXPECT_TRUE(page->NormalCells(1).Visible());
  // Clicking a cell left over from a.qsk gives the button no picture.
  Click(1);
  EXPECT_EQ(b.members().PicState1, nullptr);
  Hover(page->NormalCells(0));
  EXPECT_TRUE(page->HoverCells(0).IsInFront());
  EXPECT_TRUE(page->ThemeFileList.Enabled());
}

TEST_F(StylePageTest, AThemeBrokenPartWayShowsTheStylesBeforeTheBreak) {
  std::vector<uint8_t> broken = ThemeBytes(6);
  broken.resize(broken.size() - 40);  // the last bitmap is cut short: the loader reports it
  WriteFile(root / "app" / "themes" / "t.qsk", broken);
  Open();
  LetTimerRun();
  // The page shows the loader's failure, once, with OK only under the program's title.
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  const auto& box = headless::MessageBoxes()[0];
  EXPECT_EQ(box.prompt, L"Error Loading this Theme File! \r\nInvalid picture");
  EXPECT_EQ(box.flags, 0);
  EXPECT_EQ(box.title, app::Title());
  // Only the first style survives; the second lost its last picture.
  EXPECT_EQ(page->NormalCells.Count(), 1);
  EXPECT_TRUE(headless::IsVisible(page->Viewport.hWnd()));
  EXPECT_TRUE(page->ThemeFileList.Enabled());
}

TEST_F(StylePageTest, AButtonThatCannotTakeTheStyleDoesNotStopTheOthers) {
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(3));
  SkinnedButton& huge = Button(600000, 300);  // 40000 pixels: the smooth copy's 16-bit sizes overflow
  SkinnedButton& fine = Button(1000, 300);
  Open({&huge, &fine});
  LetTimerRun();
  Click(0);
  // The other button is still restyled, and the page still reacts to hover afterwards.
  EXPECT_EQ(fine.members().skinCoords.Text(), L"1000,300,60,60,60,60,60,60");
  Hover(page->NormalCells(0));
  EXPECT_TRUE(page->HoverCells(0).IsInFront());
}

// ---------------------------------------------------------------- scrolling

TEST_F(StylePageTest, TheScrollBarMovesTheCanvas) {
  // A hundred styles make 25 rows.
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(100 * 3));
  Open();
  LetTimerRun();
  const uint32_t bar = page->CanvasScroll.hWnd();
  // The bar on screen reports the same maximum as the page's scroll control.
  EXPECT_EQ(headless::ScrollMaximum(bar), page->CanvasScroll.Max());
  headless::PostScroll(bar, ScrollRequest::kLineDown);
  headless::PostScroll(bar, ScrollRequest::kPageDown);
  DoEvents();
  // One line step and one page step together move 1100 twips.
  EXPECT_EQ(page->CanvasScroll.Value(), 1100);
  EXPECT_EQ(page->Canvas.Top(), -1100);
  // Dragging the thumb moves the canvas to the dragged value.
  headless::PostScroll(bar, ScrollRequest::kThumbTrack, 2000);
  DoEvents();
  EXPECT_EQ(page->Canvas.Top(), -2000);
  headless::PostScroll(bar, ScrollRequest::kBottom);
  DoEvents();
  EXPECT_EQ(page->CanvasScroll.Value(), page->CanvasScroll.Max());
  // At the bottom, the value and the bar's position both equal the maximum.
  EXPECT_EQ(headless::ScrollPosition(bar), page->CanvasScroll.Max());
}

// A long theme: only the cells in view are cut and drawn when the page paints; the others are cut
// when they scroll into view, and then show what cutting them all at once would have shown.
TEST_F(StylePageTest, OnlyTheStylesInViewAreCutUntilTheyScrollIntoView) {
  WriteFile(root / "app" / "themes" / "t.qsk", ThemeBytes(100 * 3));
  Open();
  LetTimerRun();
  // Counts drawing objects made after loading; each cut look of a cell holds one.
  const size_t built = gdi::LiveObjectCount();
  headless::Paint(page->Canvas.hWnd());
  const size_t shown = gdi::LiveObjectCount() - built;  // a picture per look of each cell in view
  EXPECT_GT(shown, 0u);
  // The first paint cuts fewer than half of the 300 looks.
  EXPECT_LT(shown, 3u * 100 / 2);
  auto place = [&](int k) {
    const WindowlessPictureBox& cell = page->NormalCells(k);
    return std::pair{static_cast<int>(cell.Left() / 15), static_cast<int>(cell.Top() / 15)};
  };
  // Drawn only into the part of the canvas that shows (its pixels read without drawing the rest).
  const auto [x0, y0] = place(0);
  const auto [x99, y99] = place(99);
  // Cell 99's spot still shows the canvas background, since only the part in view was drawn.
  EXPECT_EQ(page->Canvas.surface().pixels().Get(x99 + 3, y99 + 3), ResolveColour(page->Canvas.BackColor()));

  headless::PostScroll(page->CanvasScroll.hWnd(), ScrollRequest::kBottom);
  DoEvents();
  headless::Paint(page->Canvas.hWnd());
  EXPECT_TRUE(testing::ShowsAt(page->Canvas.surface().pixels(), x99, y99, *page->NormalCells(99).Picture()->pixels()));
  // After scrolling to the end and painting, cell 99 shows its cut image, yet not all 300 looks
  // have been cut.
  EXPECT_LT(gdi::LiveObjectCount() - built, 3u * 100);

  // Everything drawn at once (as reading the canvas does): every cell shows its cut.
  const PixelBuffer& all = page->Canvas.Pixels();
  EXPECT_EQ(gdi::LiveObjectCount() - built, 3u * 100 - 3);  // the first style's cells were there before
  for (int k : {0, 1, 40, 77, 99}) {
    SCOPED_TRACE(k);
    const auto [x, y] = place(k);
    EXPECT_TRUE(testing::ShowsAt(all, x, y, *page->NormalCells(k).Picture()->pixels()));
  }
  // The first cell still shows the image it was cut with before the scroll.
  EXPECT_TRUE(testing::ShowsAt(all, x0, y0, *page->NormalCells(0).Picture()->pixels()));
}

}  // namespace
}  // namespace kv
