// The designer: saving form data in place (byte for byte when nothing changed), selecting and
// nudging controls, giving buttons a style through the page, and closing with unsaved changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "designer/designer.h"
#include "platform/os/headless/headless.h"
#include "platform/gfx/units.h"
#include "skin/themefile.h"
#include "surface_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so CR LF line ends and a missing final line end come back as raw bytes,
// which the byte-for-byte comparisons depend on.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode writes the text as given, so the CR LF variant built below reaches the disk without
// any translation of line ends.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Lines of `after` that are not in `before`, in order.
std::vector<std::string> NewLines(const std::string& before, const std::string& after) {
  // A line of `after` counts as new only if no identical line appears anywhere in `before`, so a
  // changed line that matches some other existing line is not listed; for example "a\nb" against
  // "a\nc\nb" gives {"c"}.
  std::vector<std::string> old, added;
  std::istringstream a(before), b(after);
  for (std::string line; std::getline(a, line);) old.push_back(line);
  for (std::string line; std::getline(b, line);)
    if (std::find(old.begin(), old.end(), line) == old.end()) added.push_back(line);
  return added;
}

class DesignerTest : public ::testing::Test {
 protected:
  // Each test gets its own folder named after the test and a copy of the resources, so saves never
  // touch the shipped files; `original` holds the form's bytes before any change.
  void SetUp() override {
    headless::Reset();
    app::SetTitle(L"Kelvane");
    root = fs::temp_directory_path() /
           ("kv_designer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clearing before creating removes anything left in the folder by an earlier run that stopped
    // midway.
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(KV_RESOURCE_DIR), root / "res", fs::copy_options::recursive);
    form = root / "res" / "frmindex.frm";
    original = ReadText(form);
    // The style page finds the shipped themes beside the program.
    headless::SetApplicationFolder((root / "res").wstring());
  }
  void TearDown() override {
    // The designer is destroyed while its form and picture files still exist; the folder is
    // removed only after that.
    designer.reset();
    fs::remove_all(root);
  }
  // Can be called again after designer.reset() to reload the form from disk, as the CR LF check
  // and each close case do.
  void Open() { designer = std::make_unique<Designer>(form.wstring()); }
  // The name must match a button on the loaded form, because the returned pointer is dereferenced
  // without a check.
  SkinnedButton& Button(const wchar_t* name) { return *designer->form().FindButton(name); }
  // Posts a left press and release at pixel (5, 5) inside the button with the given shift state,
  // such as kCtrlKey for toggling, then pumps events so the selection has changed before the
  // caller checks it.
  void ClickOn(SkinnedButton& b, int shift = 0) {
    headless::PostMouseDown(b.hWnd(), kButtonLeft, shift, 5, 5);
    headless::PostMouseUp(b.hWnd(), kButtonLeft, shift, 5, 5);
    DoEvents();
  }
  // Sends the key to the designed form's window, then pumps events so the move or resize has
  // happened on return.
  void Key(int code, int shift = 0) {
    headless::PostKeyDown(designer->form().form->window().handle(), code, shift);
    DoEvents();
  }

  fs::path root, form;
  std::string original;
  std::unique_ptr<Designer> designer;
};

TEST_F(DesignerTest, OpenedAndSavedUnchangedIsByteForByteTheSame) {
  Open();
  EXPECT_EQ(designer->window().Caption(), L"frmindex.frm - Kelvane Designer");
  EXPECT_EQ(Button(L"cmd_autorun").Caption(), L"cmd_autorun");  // the load handler does not run
  ASSERT_TRUE(designer->Save());
  EXPECT_EQ(ReadText(form), original);
  // CR LF line ends and a file without a final line end stay as they are too.
  std::string crlf;
  // Every LF becomes CR LF; the two characters removed next are the final CR LF, which assumes
  // `original` ends with a line end.
  for (char c : original) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.resize(crlf.size() - 2);
  WriteText(form, crlf);
  designer.reset();
  Open();
  ASSERT_TRUE(designer->Save());
  EXPECT_EQ(ReadText(form), crlf);
}

TEST_F(DesignerTest, ClickSelectsCtrlClickTogglesAndTheFormClears) {
  Open();
  SkinnedButton& a = Button(L"cmd_autorun");
  SkinnedButton& b = Button(L"cmd_antivirus");
  ClickOn(a);
  ASSERT_EQ(designer->selection().size(), 1u);
  EXPECT_EQ(designer->selection()[0].button, &a);
  EXPECT_EQ(designer->Marks().size(), 12u);  // four frame lines, eight handles
  const Designer::Mark top = designer->Marks()[0];
  // Marks are in pixels: the button's twip position is divided by 15, and the frame starts 2
  // pixels outside it and is 4 wider; a Left of 840 twips gives 56 - 2 = 54.
  EXPECT_EQ(top.x, CLng(a.Left() / 15) - 2);
  EXPECT_EQ(top.w, CLng(a.Width() / 15) + 4);
  // Ctrl-click adds b to the selection; the Ctrl-click on a that follows removes a, leaving only
  // b.
  ClickOn(b, kCtrlKey);
  EXPECT_EQ(designer->selection().size(), 2u);
  ClickOn(a, kCtrlKey);
  ASSERT_EQ(designer->selection().size(), 1u);
  EXPECT_EQ(designer->selection()[0].button, &b);
  // The point (200, 60) is taken to be backdrop with no control under it; a plain click there
  // clears the whole selection.
  headless::PostMouseDown(designer->form().form->window().handle(), kButtonLeft, 0, 200, 60);  // empty backdrop
  DoEvents();
  EXPECT_TRUE(designer->selection().empty());
  EXPECT_EQ(a.members().look, Look::kNormal);  // controls get no clicks: no pressed look
  // Selecting changes nothing in the data, so the form is not marked dirty.
  EXPECT_FALSE(designer->dirty());
}

TEST_F(DesignerTest, ArrowsMoveAndShiftArrowsResizeThenOnlyThoseLinesChange) {
  Open();
  SkinnedButton& b = Button(L"ctlButton1");
  ClickOn(b);
  // Key code 39 is the right arrow and 40 with Shift makes the button taller; Left becomes 855
  // twips.
  Key(39);             // right
  Key(40, kShiftKey);  // one pixel taller
  EXPECT_EQ(b.Left(), 855);
  EXPECT_EQ(b.Height(), 330);
  // The new height of 330 twips is 22 pixels at 15 twips a pixel, and the state pictures are cut
  // again at once to that height.
  EXPECT_EQ(b.members().skinCoords.Text(), L"615,330,60,60,60,60,60,60");  // re-cut at once
  EXPECT_EQ(b.members().PicState1->pixels()->height(), 22);
  EXPECT_TRUE(designer->dirty());
  EXPECT_EQ(designer->window().Caption(), L"frmindex.frm* - Kelvane Designer");
  ASSERT_TRUE(designer->Save());
  EXPECT_EQ(designer->window().Caption(), L"frmindex.frm - Kelvane Designer");
  const std::string saved = ReadText(form);
  // Only lines missing from the original are listed: the moved Left, the new Height, the three
  // re-cut pictures and the coordinates, plus _extenty; every other line is kept byte for byte.
  const std::vector<std::string> changed = NewLines(original, saved);
  EXPECT_EQ(changed, (std::vector<std::string>{"      _extenty      = 582", "      Left          = 855",
                                               "      Height        = 330",
                                               "      picstate1     = Picture(\"ctlButton1_1.bmp\")",
                                               "      picstate2     = Picture(\"ctlButton1_2.bmp\")",
                                               "      picstate3     = Picture(\"ctlButton1_3.bmp\")",
                                               "      skin_cords    = \"615,330,60,60,60,60,60,60\""}));
  // The re-cut pictures are written to the images folder under the button's name followed by the
  // state number.
  EXPECT_TRUE(fs::exists(root / "res" / "images" / "ctlButton1_1.bmp"));
}

TEST_F(DesignerTest, AStyleFromThePageIsSavedAndReadsBack) {
  Open();
  SkinnedButton& b = Button(L"cmd_autorun");
  ClickOn(b);
  std::unique_ptr<StylePage> page = designer->ShowStylePage();
  // While the style page is open the designer window is disabled, so it takes no input until the
  // page ends.
  EXPECT_FALSE(headless::IsEnabled(designer->window().window().handle()));
  // Advancing the clock lets the page's timer run during DoEvents, after which the caption names
  // the theme file and style.
  headless::AdvanceClock(100);
  DoEvents();
  EXPECT_EQ(page->Caption(),
            L"Kelvane - Theme File Selected : " + page->ThemeFileList.List(19) + L" , Style Selected : 20");
  // Style 3, its first picture with 5-pixel borders or whatever the theme says: taken as it comes.
  WindowlessPictureBox& cell = page->NormalCells(3);
  // Clicks 3 pixels inside the cell's top-left corner, converting its twip position to pixels by
  // dividing by 15.
  headless::PostMouseDown(page->Canvas.hWnd(), kButtonLeft, 0, CLng(cell.Left() / 15) + 3, CLng(cell.Top() / 15) + 3);
  headless::PostMouseUp(page->Canvas.hWnd(), kButtonLeft, 0, CLng(cell.Left() / 15) + 3, CLng(cell.Top() / 15) + 3);
  DoEvents();
  const std::wstring cords = b.members().skinCoords.Text();
  // The button's own size 3135,795 takes the place of the first eight characters of picture 10's
  // coordinates, and the rest of that text is kept.
  EXPECT_EQ(cords, L"3135,795" + page->Theme.StyleCoordinates(10).substr(8));  // style 3 starts at picture 10
  // Giving the page back ends it and enables the designer window again.
  designer->EndStylePage(std::move(page));
  EXPECT_TRUE(headless::IsEnabled(designer->window().window().handle()));
  EXPECT_TRUE(designer->dirty());
  ASSERT_TRUE(designer->Save());

  // The saved data gives a button the same settings and the same pixels.
  const std::vector<uint8_t> bytes = backend::ReadWholeFile(form.wstring());
  FormObject data = ParseFormData(std::string(bytes.begin(), bytes.end()), [&](const std::wstring& name) {
    return backend::ReadWholeFile((root / "res" / "images" / name).wstring());
  });
  const FormObject* saved = data.Child(L"cmd_autorun");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->props.ReadProperty(L"theme_no").ToInt32(), 3);
  EXPECT_EQ(saved->props.ReadProperty(L"theme_file_no").ToInt32(), 19);
  EXPECT_EQ(saved->props.ReadProperty(L"Skin_Cords").ToText(), cords);
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(fs::exists(root / "res" / "images" / ("cmd_autorun_" + std::to_string(n) + ".bmp")));
  StandaloneHost host;
  // A new button of the same 3135 x 795 size, fed only the saved properties, must show the same
  // pixels, proving the written bitmaps match the ones on screen.
  SkinnedButton back(L"cmd_autorun", host, 0, 0, 3135, 795);
  back.ReadProperties(saved->props);
  EXPECT_EQ(back.members().skinCoords.Text(), cords);
  EXPECT_EQ(back.theme_no(), 3);
  EXPECT_TRUE(testing::SamePixels(back.members().PicState2->pixels(), b.members().PicState2->pixels()));
}

TEST_F(DesignerTest, ClosingWithUnsavedChangesAsks) {
  struct Case {
    int answer;
    // The answer is what the queued message box returns; `closes` is whether the window is gone
    // afterwards and `saved` is whether the file differs from the original.
    bool closes, saved;
  } cases[] = {{6, true, true}, {7, true, false}, {2, false, false}};  // Yes, No, Cancel
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each round restores the form file and clears the recorded boxes, so the count and the file
    // comparison concern this round only.
    WriteText(form, original);
    headless::MessageBoxes().clear();
    Open();
    ClickOn(Button(L"ctlButton2"));
    // Moving a control marks the form dirty, so closing has to ask before it proceeds.
    Key(37);  // left
    // The queued answer is taken by the next message box shown, which here is the save question
    // asked on close.
    headless::QueueMessageBoxAnswer(c.answer);
    headless::PostClose(designer->window().window().handle());  // the close box
    DoEvents();
    EXPECT_EQ(designer->window().window().alive(), !c.closes);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].prompt, L"Save the changes to frmindex.frm?");
    EXPECT_EQ(headless::MessageBoxes()[0].flags, 0x23);
    EXPECT_EQ(ReadText(form) != original, c.saved);
  }
  // Nothing changed: no question.
  WriteText(form, original);
  headless::MessageBoxes().clear();
  Open();
  // With no unsaved changes QueryClose agrees to close without showing any box.
  EXPECT_TRUE(designer->QueryClose());
  EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(DesignerTest, TheMenuSavesAndOpensTheStylePage) {
  Open();
  SkinnedButton& b = Button(L"ctlButton1");
  ClickOn(b);
  Key(39);
  // The Save menu command writes the file and clears the dirty mark, just as calling Save does.
  headless::PostMenuCommand(designer->window().window().handle(), Designer::kMenuSave);
  DoEvents();
  EXPECT_FALSE(designer->dirty());
  EXPECT_NE(ReadText(form), original);
  // The page runs until nothing is left for it to do here (its timer has loaded the button's theme).
  headless::PostMenuCommand(designer->window().window().handle(), Designer::kMenuStyles);
  DoEvents();
  EXPECT_TRUE(headless::IsEnabled(designer->window().window().handle()));
  EXPECT_FALSE(designer->dirty());  // looking at styles changes nothing
}

TEST_F(DesignerTest, AnErrorInTheStylePagesLoopGivesTheDesignerBack) {
  Open();
  ClickOn(Button(L"cmd_autorun"));
  bool thrown = false;
  // The hook runs during each DoEvents; the flag makes it raise only the first time, so the page's
  // loop fails once and later pumping stays quiet.
  headless::SetDuringDoEvents([&] {
    if (!thrown) {
      thrown = true;
      Raise(kErrOutOfMemory);
    }
  });
  // The error leaves RunStylePage, yet the lines after it require the designer to be enabled again
  // and to take clicks.
  EXPECT_THROW(designer->RunStylePage(), RuntimeError);
  headless::SetDuringDoEvents(nullptr);
  EXPECT_TRUE(headless::IsEnabled(designer->window().window().handle()));
  ClickOn(Button(L"ctlButton1"));  // the designer takes input again
  ASSERT_EQ(designer->selection().size(), 1u);
  EXPECT_EQ(designer->selection()[0].button, &Button(L"ctlButton1"));
}

TEST_F(DesignerTest, AFailedSaveLeavesTheFormAndItsPicturesAsTheyWere) {
  Open();
  SkinnedButton& b = Button(L"cmd_autorun");
  // Builds a solid 40 x 20 picture in the given colour and sets it as all three state pictures,
  // with fixed coordinates.
  auto restyle = [&](Colour face) {
    PixelBuffer px(40, 20);
    px.Fill(face);
    const PictureRef skin = Picture::FromPixels(px);
    b.SetSkin(skin, skin, skin, L"1000,300,60,60,60,60,60,60", 1, 2, false);
  };
  restyle(Rgb(10, 200, 10));
  // The first save puts cmd_autorun_1.bmp and its neighbours on disk, so the failed save below has
  // pictures it could overwrite.
  ASSERT_TRUE(designer->Save());
  const fs::path images = root / "res" / "images";
  // Snapshot of every file in images, by name and bytes, plus the form's bytes; comparing two
  // snapshots shows any added, removed or changed file.
  auto folder = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(images)) files[e.path().filename().string()] = ReadText(e.path());
    files["frmindex.frm"] = ReadText(form);
    return files;
  };
  const auto before = folder();
  ASSERT_EQ(before.count("cmd_autorun_1.bmp"), 1u);

  restyle(Rgb(200, 10, 10));
  // A move onto the form's path now fails, so Save fails at the step that puts the new form text
  // in place.
  headless::FailMovesTo(form.wstring());
  EXPECT_FALSE(designer->Save());
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].prompt.rfind(L"Cannot save frmindex.frm:", 0), 0u);
  EXPECT_TRUE(designer->dirty());
  EXPECT_TRUE(folder() == before);  // no picture replaced, nothing left behind
  EXPECT_FALSE(fs::exists(root / "res" / "frmindex.frm.new"));

  headless::FailMovesTo(L"");
  ASSERT_TRUE(designer->Save());
  EXPECT_TRUE(ReadText(images / "cmd_autorun_1.bmp") != before.at("cmd_autorun_1.bmp"));
  // The same number of files shows this save replaced the button's pictures rather than adding new
  // names.
  EXPECT_EQ(folder().size(), before.size());
}

TEST(DesignerEntry, WithoutAFormItAsksForOneAndAnUnreadableOneIsReported) {
  headless::Reset();
  headless::QueueOpenDialogAnswer(L"");  // cancelled
  // With the open dialog cancelled the program returns 0 without showing any message.
  EXPECT_EQ(KelvaneDesignerMain({}), 0);
  EXPECT_TRUE(headless::MessageBoxes().empty());
  headless::QueueOpenDialogAnswer((fs::temp_directory_path() / "kv_no_such_form.frm").wstring());
  // A path that does not exist makes the program return 1 after showing a "Cannot open" message;
  // rfind at position 0 tests that prefix.
  EXPECT_EQ(KelvaneDesignerMain({}), 1);
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].prompt.rfind(L"Cannot open ", 0), 0u);
}

TEST_F(DesignerTest, PictureNamesThatLeaveTheFormsFoldersAreNotRead) {
  // Reachable from either folder the designer reads pictures from, were the name followed.
  fs::copy_file(root / "res" / "images" / "globe.gif", root / "res" / "outside.gif");
  // The picture name "..\outside.gif" would reach a real file whether it is looked up from res or
  // from res\images.
  fs::copy_file(root / "res" / "images" / "globe.gif", root / "outside.gif");
  std::string text = original;
  const std::string globe = "Picture(\"globe.gif\")";
  // Replaces the first globe.gif reference in the form text with a name that climbs out of the
  // form's folders.
  text.replace(text.find(globe), globe.size(), "Picture(\"..\\outside.gif\")");
  WriteText(form, text);
  Open();
  // HasPicture is false even though the target file exists, so the name was refused rather than
  // merely not found.
  EXPECT_FALSE(Button(L"cmd_antivirus").members().HasPicture);
}

}  // namespace
}  // namespace kv
