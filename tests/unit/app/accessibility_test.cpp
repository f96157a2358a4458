// Screen readers, keyboard-only use and high contrast: what the main window and its buttons
// describe, the Tab order with the two links, Enter and Space on a link, focus rectangles, and the
// system-coloured look.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/mainwindow.h"
#include "app/texts.h"
#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "main_window_fixture.h"
#include "platform/os/headless/headless.h"
#include "skin/waitbusy.h"

namespace kv {
namespace {

using testing::TestHost;

// Key codes posted to the headless backend: Tab, Enter and Space.
constexpr int kTab = 9, kEnter = 13, kSpace = 32;

// FormPixels and surface().pixels() return the live buffer that redraws overwrite, so a test
// copies it first to keep a fixed baseline to compare with.
std::unique_ptr<PixelBuffer> Snapshot(const PixelBuffer& p) {
  auto copy = std::make_unique<PixelBuffer>(p.width(), p.height());
  copy->CopyFrom(p, 0, 0);
  return copy;
}

// Helpers read the form's accessible object from the headless backend and post keys to whichever
// window holds focus. Each key is followed by DoEvents, so its handlers have run before the next
// check.
class MainWindowAccess : public testing::MainWindowTest {
 protected:
  uint32_t FormHandle() { return window->form().window().handle(); }
  AccessibleSource& Form() { return *headless::Accessible(FormHandle()); }
  void Key(int code, int shift = 0) {
    headless::PostKeyDown(headless::FocusedWindow(), code, shift);
    DoEvents();
  }
  // The name of the child the form reports as focused ("" for the form itself or none).
  std::wstring FocusedName() {
    // Children are numbered from 1 and 0 stands for the form itself, so only a positive child is
    // looked up.
    const int child = Form().AccessibleFocusChild();
    return child > 0 ? Form().Describe(child).name : L"";
  }
  std::vector<std::wstring> ChildNames() {
    std::vector<std::wstring> names;
    // Slot 0 of the result holds child 1, slot 1 holds child 2, and so on.
    for (int i = 1; i <= Form().AccessibleChildCount(); ++i) names.push_back(Form().Describe(i).name);
    return names;
  }
  // Announcements of one kind, as (window, child).
  std::vector<std::pair<uint32_t, int>> Announced(AccessibleEvent event) {
    // The backend's announcement log is never emptied here, so tests clear it first when only
    // later events should count.
    std::vector<std::pair<uint32_t, int>> out;
    for (const auto& a : headless::AccessibleAnnouncements())
      if (a.event == event) out.emplace_back(a.window, a.child);
    return out;
  }
  PixelBuffer& FormPixels() { return window->form().surface().pixels(); }
};

// One expected child of the form; row i describes child i + 1. An empty english name means the
// English name is not checked. window returns the handle of the control's own window.
struct ChildRow {
  AccessibleRole role;
  std::wstring spanish, english;
  uint32_t state;
  const wchar_t* action;
  uint32_t (*window)(MainWindow&);  // a child window of its own, or null
};

// Each of these returns a button's own window handle, which must match what the form reports for
// that child.
uint32_t Autorun(MainWindow& f) { return f.cmd_autorun->hWnd(); }
uint32_t Antivirus(MainWindow& f) { return f.cmd_antivirus->hWnd(); }
uint32_t British(MainWindow& f) { return f.ctlButton1->hWnd(); }
uint32_t Spanish(MainWindow& f) { return f.ctlButton2->hWnd(); }

TEST_F(MainWindowAccess, DescribesEveryControlInTabOrderInBothLanguages) {
  const std::wstring antivirus = L"Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas...";
  // The rows run in Tab order and then the two static texts. The welcome text's Spanish name is
  // read from the label's caption at run time.
  const std::vector<ChildRow> rows = {
      {AccessibleRole::kPushButton, L"Vacunar PC", L"Immunize PC", kAccFocusable | kAccFocused, L"Press", Autorun},
      {AccessibleRole::kLink, L"Eliminar Vacuna", L"Delete Immunization", kAccFocusable | kAccLinked, L"Jump", nullptr},
      {AccessibleRole::kPushButton, antivirus, antivirus, kAccFocusable, L"Press", Antivirus},
      {AccessibleRole::kPushButton, L"English", L"English", kAccFocusable, L"Press", British},
      {AccessibleRole::kPushButton, L"Espa\u00f1ol", L"Espa\u00f1ol", kAccFocusable, L"Press", Spanish},
      {AccessibleRole::kLink, L"P\u00e1gina principal de Tavro", L"Tavro home page", kAccFocusable | kAccLinked,
       L"Jump", nullptr},
      {AccessibleRole::kStaticText, window->lbl_info->Caption(), L"", kAccReadOnly, L"", nullptr},
      {AccessibleRole::kStaticText, L"Idioma", L"Language", kAccReadOnly, L"", nullptr},
  };
  // Child 0 is the form's client area, which must be 499 pixels wide.
  const AccessibleInfo self = Form().Describe(0);
  EXPECT_EQ(self.role, AccessibleRole::kClient);
  EXPECT_EQ(self.name, L"Kelvane");
  EXPECT_EQ(self.width, 499);
  ASSERT_EQ(Form().AccessibleChildCount(), static_cast<int>(rows.size()));
  // The Spanish pass comes first because Spanish is the starting language; SetEnglish switches
  // once for the second pass and nothing switches back.
  for (bool english : {false, true}) {
    if (english) SetEnglish();
    for (size_t i = 0; i < rows.size(); ++i) {
      const int child = static_cast<int>(i) + 1;
      const ChildRow& r = rows[i];
      const AccessibleInfo info = Form().Describe(child);
      SCOPED_TRACE(::testing::PrintToString(child) + (english ? " English" : " Spanish"));
      EXPECT_EQ(info.role, r.role);
      // Only the welcome text has an empty English name, so its name is checked in Spanish only.
      if (!english || !r.english.empty()) {
        EXPECT_EQ(info.name, english ? r.english : r.spanish);
      }
      EXPECT_EQ(info.state, r.state);
      EXPECT_EQ(info.defaultAction, r.action);
      // Links and texts drawn on the form have no window of their own, so the form must report 0
      // for them.
      const uint32_t own = r.window ? r.window(*window) : 0;
      EXPECT_EQ(Form().AccessibleChildWindow(child), own);
      if (own) {  // the button's own object says the same, in its own coordinates
        const AccessibleInfo mine = headless::Accessible(own)->Describe(0);
        EXPECT_EQ(mine.name, info.name);
        EXPECT_EQ(mine.role, info.role);
        EXPECT_EQ(mine.x, 0);
        EXPECT_EQ(headless::Accessible(own)->AccessibleChildCount(), 0);
      }
    }
  }
  // Positions in the client area: the remove link's box and the British flag.
  const AccessibleInfo link = Form().Describe(2), flag = Form().Describe(4);
  // The boxes are in client pixels: the remove link is at 144,256, size 209 x 17; the British flag
  // is at 56,288, size 41 x 21.
  EXPECT_EQ((std::vector<int>{link.x, link.y, link.width, link.height}), (std::vector<int>{144, 256, 209, 17}));
  EXPECT_EQ((std::vector<int>{flag.x, flag.y, flag.width, flag.height}), (std::vector<int>{56, 288, 41, 21}));
  // 61,293 lies 5 pixels inside the flag, so the hit test must give child 4.
  EXPECT_EQ(Form().AccessibleChildAt(flag.x + 5, flag.y + 5), 4);
  EXPECT_EQ(Form().AccessibleChildAt(link.x + 100, link.y + 5), 2);
  EXPECT_EQ(Form().AccessibleChildAt(20, 70), 7);  // the text
  // 495,200 is near the right edge of the 499-wide client and inside no child, so the hit test
  // gives 0, the form itself.
  EXPECT_EQ(Form().AccessibleChildAt(495, 200), 0);
}

TEST_F(MainWindowAccess, LanguageSwitchAnnouncesTheNewNames) {
  // The log is cleared so that only announcements caused by the switch are counted.
  headless::AccessibleAnnouncements().clear();
  SetEnglish();
  const auto names = Announced(AccessibleEvent::kNameChange);
  auto said = [&](uint32_t w, int child) { return std::count(names.begin(), names.end(), std::make_pair(w, child)); };
  // A button with its own window announces as child 0 of that window; items drawn on the form
  // announce as a child number of the form.
  EXPECT_EQ(said(window->cmd_autorun->hWnd(), 0), 1);
  EXPECT_EQ(said(FormHandle(), 2), 1);  // the remove link
  EXPECT_EQ(said(FormHandle(), 6), 1);  // the logo
  EXPECT_EQ(said(FormHandle(), 7), 1);  // the welcome text
  EXPECT_EQ(said(window->ctlButton1->hWnd(), 0), 0) << "the flags keep their names";
  EXPECT_EQ(ChildNames()[0], L"Immunize PC");
}

TEST_F(MainWindowAccess, TabReachesEveryCommandInOrderBothWays) {
  const std::vector<std::wstring> order = {
      L"Vacunar PC", L"Eliminar Vacuna", L"Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas...",
      L"English",    L"Espa\u00f1ol",    L"P\u00e1gina principal de Tavro"};
  // Focus starts on the large button.
  ASSERT_EQ(FocusedName(), order[0]);
  // Six Tabs go all the way round: at step 6, 6 % 6 = 0 wants the large button again.
  for (size_t step = 1; step <= order.size(); ++step) {
    Key(kTab);
    const std::wstring& want = order[step % order.size()];
    EXPECT_EQ(FocusedName(), want) << "after " << step << " Tab";
    // A link has the form's own window focused; a button its own.
    const uint32_t own = Form().AccessibleChildWindow(Form().AccessibleFocusChild());
    EXPECT_EQ(headless::FocusedWindow(), own ? own : FormHandle());
    // The form tracks a focused label only while one of the two links, order[1] or order[5], has
    // focus.
    EXPECT_EQ(window->form().FocusedLabel() != nullptr, want == order[1] || want == order[5]);
  }
  // The loop starts from the large button and runs step 5 down to 0: the first Shift+Tab wraps
  // back to the home page link, and the last returns to the large button.
  for (size_t step = order.size(); step-- > 0;) {
    Key(kTab, kShiftKey);
    EXPECT_EQ(FocusedName(), order[step]) << "Shift+Tab to " << step;
  }
  // The focus announcements name the links by their child of the form.
  headless::AccessibleAnnouncements().clear();
  // The previous loop ends on the large button, so one Tab reaches the remove link, which must be
  // announced as child 2 of the form.
  Key(kTab);  // to the remove link
  const auto focus = Announced(AccessibleEvent::kFocus);
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back(), std::make_pair(FormHandle(), 2));
  Key(kTab);  // on to the antivirus button
  // A button's focus is announced under its own window as child 0, and moving to it clears the
  // focused label.
  EXPECT_EQ(Announced(AccessibleEvent::kFocus).back(), std::make_pair(window->cmd_antivirus->hWnd(), 0));
  EXPECT_EQ(window->form().FocusedLabel(), nullptr);
}

TEST_F(MainWindowAccess, DisabledAndHiddenButtonsAreSkipped) {
  window->cmd_antivirus->SetEnabled(false);
  window->ctlButton1->SetVisible(false);
  // From the large button, the first Tab reaches the remove link; the second passes over the
  // disabled antivirus button and the hidden English flag.
  Key(kTab);
  Key(kTab);
  EXPECT_EQ(FocusedName(), L"Espa\u00f1ol");
  // Skipped controls still report that they can take focus, with unavailable or invisible added.
  EXPECT_EQ(Form().Describe(3).state, kAccFocusable | kAccUnavailable);
  EXPECT_EQ(Form().Describe(4).state, kAccFocusable | kAccInvisible);
}

// tabs counts the Tab presses starting from the large button; boxes and starts are the expected
// numbers of message boxes and program starts after the key.
struct LinkKeyRow {
  const char* name;
  int tabs;  // from the large button
  int key;
  size_t boxes, starts;
};

// gtest prints a parameter through this, so failures show the row's name.
void PrintTo(const LinkKeyRow& r, std::ostream* os) { *os << r.name; }

class LinkKeys : public MainWindowAccess, public ::testing::WithParamInterface<LinkKeyRow> {};

TEST_P(LinkKeys, EnterAndSpaceClickTheFocusedLinkOnly) {
  const LinkKeyRow& r = GetParam();
  // One Tab reaches the remove link, five reach the logo link, and two reach the antivirus button.
  for (int i = 0; i < r.tabs; ++i) Key(kTab);
  Key(r.key);
  EXPECT_EQ(headless::MessageBoxes().size(), r.boxes);
  EXPECT_EQ(headless::ProgramStarts().size(), r.starts);
  if (r.boxes) {
    // Nothing has been immunized yet, so removing reports failure.
    EXPECT_EQ(headless::MessageBoxes()[0].prompt, Messages.Failed);  // nothing to remove
  }
  if (r.starts) {
    EXPECT_EQ(headless::ProgramStarts()[0].commandLine, L"explorer.exe https://www.tavro.example/");
  }
}

// The last two rows expect nothing at all: a letter on a link does nothing, and Space on a button
// clicks only on a key-up, which Key never posts.
INSTANTIATE_TEST_SUITE_P(MainWindow, LinkKeys,
                         ::testing::Values(LinkKeyRow{"EnterOnRemove", 1, kEnter, 1, 0},
                                           LinkKeyRow{"SpaceOnRemove", 1, kSpace, 1, 0},
                                           LinkKeyRow{"EnterOnLogo", 5, kEnter, 0, 1},
                                           LinkKeyRow{"SpaceOnLogo", 5, kSpace, 0, 1},
                                           LinkKeyRow{"OtherKeyOnLink", 1, 'A', 0, 0},
                                           LinkKeyRow{"SpaceOnAButtonOnlyKeyDown", 2, kSpace, 0, 0}),
                         [](const ::testing::TestParamInfo<LinkKeyRow>& i) { return std::string(i.param.name); });

TEST_F(MainWindowAccess, DefaultActionsRunTheCommandsAsTheKeysDo) {
  // The large button through its own object, then through the form's child: Enter's path each time.
  std::vector<int> keys;
  // The hook records each key code, showing that a default action goes through the same KeyDown
  // path as Enter.
  window->cmd_autorun->KeyDown = [&](int16_t& code) { keys.push_back(code); };
  // Action 0 is sent to the button's own object; action 1 is then sent to the form's child 1,
  // which is the same button.
  headless::PostAccessibleAction(window->cmd_autorun->hWnd(), 0);
  EXPECT_TRUE(headless::MessageBoxes().empty()) << "posted, not run inside the request";
  DoEvents();
  headless::PostAccessibleAction(FormHandle(), 1);
  DoEvents();
  EXPECT_EQ(keys, (std::vector<int>{13, 13}));
  ASSERT_EQ(headless::MessageBoxes().size(), 2u);
  EXPECT_EQ(headless::MessageBoxes()[1].prompt, Messages.Applied);

  headless::PostAccessibleAction(FormHandle(), 2);  // the remove link
  DoEvents();
  ASSERT_EQ(headless::MessageBoxes().size(), 3u);
  // The PC was immunized just above, so the remove link now reports a removal instead of failure.
  EXPECT_NE(headless::MessageBoxes()[2].prompt.find(L"Vacuna eliminada"), std::wstring::npos);

  headless::PostAccessibleAction(FormHandle(), 6);  // the logo
  DoEvents();
  EXPECT_EQ(headless::ProgramStarts().size(), 1u);

  // The host may cancel Enter in KeyDown, and so the default action; a disabled button does nothing.
  window->cmd_autorun->KeyDown = [](int16_t& code) { code = 0; };
  // The hook sets the code to 0, which cancels the Enter and so the action.
  headless::PostAccessibleAction(window->cmd_autorun->hWnd(), 0);
  DoEvents();
  window->cmd_autorun->KeyDown = nullptr;
  window->cmd_autorun->SetEnabled(false);
  headless::PostAccessibleAction(FormHandle(), 1);
  DoEvents();
  // The count is still 3, so neither the cancelled action nor the action on the disabled button
  // showed a box.
  EXPECT_EQ(headless::MessageBoxes().size(), 3u);
}

TEST_F(MainWindowAccess, ALinkShowsAFocusRectangleOnlyWhileFocused) {
  // The copy is taken before the Tab, because the live buffer is redrawn when focus moves.
  const auto before = Snapshot(FormPixels());
  Key(kTab);
  ASSERT_EQ(window->form().FocusedLabel(), window->lbl_autorun_no);
  const PixelBuffer& focused = FormPixels();
  // Only pixels on the label's box (144, 256, 209 x 17) change, a dotted frame around its text.
  int changed = 0;
  for (int y = 0; y < before->height(); ++y)
    for (int x = 0; x < before->width(); ++x)
      if (before->Get(x, y) != focused.Get(x, y)) {
        ++changed;
        // The frame may reach 2 pixels beyond the label's box on either side, but not above or
        // below it.
        EXPECT_TRUE(x >= 144 - 2 && x < 144 + 209 + 2 && y >= 256 && y < 256 + 17) << x << "," << y;
      }
  // More than 40 changed pixels means a whole frame was drawn, not a single stray pixel.
  EXPECT_GT(changed, 40);
  Key(kTab);
  // Tabbing away must restore every pixel exactly.
  EXPECT_TRUE(SamePixels(FormPixels(), *before));
}

TEST_F(MainWindowAccess, ButtonsShowTheFocusOnlyAfterTheKeyboardMovedIt) {
  SkinnedButton& b = *window->cmd_antivirus;
  const auto unfocused = Snapshot(b.surface().pixels());
  b.SetFocus();  // as a click gives it: no rectangle
  EXPECT_TRUE(SamePixels(b.surface().pixels(), *unfocused));
  // Focus goes back to the large button, and the two Tabs pass the remove link to reach the
  // antivirus button, so this time the keyboard moved the focus.
  window->cmd_autorun->SetFocus();
  Key(kTab);
  Key(kTab);
  ASSERT_TRUE(b.HasFocus());
  const PixelBuffer& cued = b.surface().pixels();
  // Pixel 3,3 lies on the dotted frame, 4,3 is a gap in it, and 2,2 lies between the frame and the
  // border.
  EXPECT_NE(cued.Get(3, 3), unfocused->Get(3, 3));
  EXPECT_EQ(cued.Get(4, 3), unfocused->Get(4, 3)) << "dotted";
  EXPECT_EQ(cued.Get(2, 2), unfocused->Get(2, 2)) << "inside the border";
  Key(kTab);
  EXPECT_TRUE(SamePixels(b.surface().pixels(), *unfocused));
}

// ---------------------------------------------------------------- one button

class ButtonAccess : public ::testing::Test {
 protected:
  // The caption is emptied so the accessible name starts empty, and the cursor is placed 5 pixels
  // inside the button's screen origin.
  void SetUp() override {
    headless::Reset();
    b = testing::TestButton(host);
    b->SetCaption(L"");
    const Point o = headless::ScreenOrigin(b->hWnd());
    headless::SetCursorPos(o.x + 5, o.y + 5);
  }
  uint32_t State() { return headless::Accessible(b->hWnd())->Describe(0).state; }
  // Counts only state-change announcements from this button's window.
  int StateChanges() {
    int n = 0;
    for (const auto& a : headless::AccessibleAnnouncements())
      if (a.window == b->hWnd() && a.event == AccessibleEvent::kStateChange) ++n;
    return n;
  }
  Colour At(int x, int y) { return b->surface().pixels().Get(x, y); }

  TestHost host;
  std::unique_ptr<SkinnedButton> b;
};

TEST_F(ButtonAccess, StateFollowsFocusPointerPressAndEnabled) {
  const AccessibleInfo info = headless::Accessible(b->hWnd())->Describe(0);
  EXPECT_EQ(info.role, AccessibleRole::kPushButton);
  EXPECT_EQ(info.name, L"") << "no caption and no accessible name";
  // The button's own object is described in its own coordinates: a 40 x 20 box at 0,0.
  EXPECT_EQ((std::vector<int>{info.x, info.y, info.width, info.height}), (std::vector<int>{0, 0, 40, 20}));
  EXPECT_EQ(State(), kAccFocusable);

  // The steps run in order, and each expected state builds on the one before it: press drops hot,
  // and release brings it back.
  struct Step {
    const char* what;
    std::function<void()> act;
    uint32_t state;
  } steps[] = {
      {"focus", [&] { b->SetFocus(); }, kAccFocusable | kAccFocused},
      {"pointer over",
       [&] {
         headless::PostMouseMove(b->hWnd(), 0, 0, 5, 5);
         DoEvents();
       },
       kAccFocusable | kAccFocused | kAccHot},
      {"pressed",
       [&] {
         headless::PostMouseDown(b->hWnd(), kButtonLeft, 0, 5, 5);
         DoEvents();
       },
       kAccFocusable | kAccFocused | kAccPressed},
      {"released",
       [&] {
         headless::PostMouseUp(b->hWnd(), kButtonLeft, 0, 5, 5);
         DoEvents();
       },
       kAccFocusable | kAccFocused | kAccHot},
      {"disabled", [&] { b->SetEnabled(false); }, kAccFocusable | kAccFocused | kAccUnavailable},
  };
  for (const Step& s : steps) {
    const int before = StateChanges();
    s.act();
    EXPECT_EQ(State(), s.state) << s.what;
    // At least one announcement is required, since a single step may announce more than once.
    EXPECT_GE(StateChanges(), before + 1) << s.what << " is announced";
  }
  const int before = StateChanges();
  // Setting the same look twice must announce only the first change.
  b->SetLook(Look::kHover);
  b->SetLook(Look::kHover);
  EXPECT_EQ(StateChanges(), before + 1) << "announced once per change";
}

TEST_F(ButtonAccess, NameIsTheCaptionUnlessSetAndIsNeverSaved) {
  headless::AccessibleAnnouncements().clear();
  b->SetCaption(L"OK");
  EXPECT_EQ(headless::Accessible(b->hWnd())->Describe(0).name, L"OK");
  b->SetAccessibleName(L"Confirm");
  EXPECT_EQ(headless::Accessible(b->hWnd())->Describe(0).name, L"Confirm");
  int names = 0;
  for (const auto& a : headless::AccessibleAnnouncements()) names += a.event == AccessibleEvent::kNameChange;
  // The caption change and the accessible-name change are announced once each.
  EXPECT_EQ(names, 2);
  PropertyBag saved;
  // The saved properties keep the caption, so the button read back from them is named "OK".
  b->WriteProperties(saved);
  SkinnedButton other(L"cmd", host, 0, 0, 600, 300);
  other.ReadProperties(saved);
  EXPECT_EQ(headless::Accessible(other.hWnd())->Describe(0).name, L"OK");
}

TEST_F(ButtonAccess, HighContrastDrawsSystemColoursAndAPlainFrame) {
  // Colours are fetched by index from the backend under the names the test gives them.
  const Colour face = backend::SystemColour(15), text = backend::SystemColour(18),
               highlight = backend::SystemColour(13);
  // In this test skin the centre is Rgb(1,0,0) in the normal look and Rgb(2,0,0) while hovered, as
  // the checks here use them.
  ASSERT_EQ(At(10, 10), Rgb(1, 0, 0));
  headless::SetHighContrast(true);
  // After the switch, SetLook makes the button repaint with system colours.
  b->SetLook(Look::kNormal);
  EXPECT_EQ(At(10, 10), face);
  // The normal look has a 1-pixel frame in the text colour along the edges (0 and 39, 19), with
  // the face colour just inside it.
  EXPECT_EQ(At(0, 10), text);
  EXPECT_EQ(At(39, 19), text);
  EXPECT_EQ(At(1, 10), face);
  b->SetLook(Look::kHover);  // under the pointer: two pixels in the highlight colour
  EXPECT_EQ(At(0, 10), highlight);
  EXPECT_EQ(At(1, 10), highlight);
  EXPECT_EQ(At(2, 10), face);
  // The look is still tracked while high contrast draws its own frame.
  EXPECT_EQ(b->members().look, Look::kHover);
  b->SetLook(Look::kPressed);
  EXPECT_EQ(b->members().look, Look::kPressed);
  // Pressed also draws the highlight frame, here checked at the bottom-right corner.
  EXPECT_EQ(At(38, 18), highlight);
  headless::SetHighContrast(false);
  b->SetLook(Look::kHover);
  EXPECT_EQ(At(10, 10), Rgb(2, 0, 0)) << "the skin again";
}

TEST_F(ButtonAccess, HighContrastCaptionUsesTheSystemTextColours) {
  headless::SetHighContrast(true);
  b->SetCaption(L"W");
  // Scans the area inside the frame and returns the last pixel, in row order, that differs from
  // the face colour, or the face colour if none does.
  auto darkest = [&] {
    Colour found = backend::SystemColour(15);
    for (int y = 2; y < 18; ++y)
      for (int x = 2; x < 38; ++x)
        if (At(x, y) != backend::SystemColour(15)) found = At(x, y);
    return found;
  };
  EXPECT_EQ(darkest(), backend::SystemColour(18));
  b->SetEnabled(false);
  // A disabled caption switches to the colour at index 17.
  EXPECT_EQ(darkest(), backend::SystemColour(17));
}

TEST_F(MainWindowAccess, AHighContrastSwitchRedrawsEveryButton) {
  const Colour face = backend::SystemColour(15);
  SkinnedButton& flag = *window->ctlButton1;
  EXPECT_NE(flag.surface().pixels().Get(1, 1), face);
  headless::SetHighContrast(true);
  // Unlike the single-button tests, no SetLook call is needed; the window repaints its buttons
  // when the switch is delivered.
  DoEvents();  // the system tells the window
  for (SkinnedButton* b : {window->cmd_autorun, window->cmd_antivirus, window->ctlButton1, window->ctlButton2}) {
    // For each button, x 2 at half its height must be face colour and 0,5 must be on the
    // text-coloured frame.
    EXPECT_EQ(b->surface().pixels().Get(2, b->surface().heightPx() / 2), face) << b->name().c_str();
    EXPECT_EQ(b->surface().pixels().Get(0, 5), backend::SystemColour(18));
  }
  headless::SetHighContrast(false);
  DoEvents();
  // Switching back redraws the flag from the skin again.
  EXPECT_NE(flag.surface().pixels().Get(1, 1), face);
}

}  // namespace
}  // namespace kv
