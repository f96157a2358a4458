// Pointer, buttons, timer, keys and focus: the button's looks and events as a transition table.
#include <gtest/gtest.h>

#include <optional>

#include "button/skinnedbutton.h"
#include "button_fixture.h"
#include "skin/waitbusy.h"

namespace kv {
namespace {

using testing::TestHost;

// Each test gets a fresh headless world, a button built by the test host, a Click handler that
// counts clicks and records the look at that moment, and the screen cursor over the button.
class Interaction : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset runs first, so the button's window is made in a fresh headless state.
    headless::Reset();
    b = testing::TestButton(host);
    // The look is read inside Click so tests can tell which look was painted before Click was
    // raised; it stays empty when no click happens.
    b->Click = [this] {
      ++clicks;
      lookAtClick = b->members().look;
    };
    // Ticks compare the screen cursor with the button, apart from the coordinates the posted mouse
    // messages carry, so the cursor is placed inside before any tick.
    PointerOverButton(true);
  }
  void PointerOverButton(bool over) {
    // Cursor positions are screen pixels from the button's origin: (5, 5) lies inside the 40 x 20
    // pixel button, and (200, 200) lies far outside it.
    Point o = headless::ScreenOrigin(b->hWnd());
    if (over)
      headless::SetCursorPos(o.x + 5, o.y + 5);
    else
      headless::SetCursorPos(o.x + 200, o.y + 200);
  }
  // Posting only queues a message, so every helper runs the queue at once and each step is fully
  // handled before the next assertion.
  void Run() { DoEvents(); }
  void Move() {
    // The second argument is the held buttons: 0 means a plain move at client pixel (5, 5).
    headless::PostMouseMove(b->hWnd(), 0, 0, 5, 5);
    Run();
  }
  void Down(int button) {
    headless::PostMouseDown(b->hWnd(), button, 0, 5, 5);
    Run();
  }
  // The defaults release inside; the table passes edge and outside coordinates through x and y.
  void Up(int button, int x = 5, int y = 5) {
    headless::PostMouseUp(b->hWnd(), button, 0, x, y);
    Run();
  }
  void Tick() {
    // Each tick moves the headless clock by 50 ms, so 200 ticks are the ten seconds
    // IdleButtonPollsNothing mentions.
    headless::AdvanceClock(50);
    Run();
  }
  Look CurrentLook() const { return b->members().look; }

  TestHost host;
  std::unique_ptr<SkinnedButton> b;
  int clicks = 0;
  // Empty until the first Click, so comparing it with a Look also fails when no click was raised.
  std::optional<Look> lookAtClick;
};

// kLeftUpAt releases at the row's own pixel; kTickOver and kTickAway place the cursor inside or
// outside before the tick.
enum class Ev { kMove, kLeftDown, kRightDown, kMiddleDown, kLeftUpInside, kLeftUpAt, kRightUp, kTickOver, kTickAway };

// One transition: the look to start from, the event, then the look, pointer timer and total click
// count expected afterwards.
struct Row {
  const char* name;
  Look from;
  Ev event;
  int x, y;  // pixels, for kLeftUpAt
  Look to;
  int timer;  // 1 on, 0 off, -1 unchanged
  int clicks;
};

class Transitions : public Interaction, public ::testing::WithParamInterface<Row> {};

TEST_P(Transitions, FollowTheTable) {
  const Row& r = GetParam();
  // kNormal needs no setup because SetUp leaves the button normal. kHover is reached by a move and
  // kPressed by a left press, and the ASSERT ends the row if that setup did not reach the start
  // look.
  if (r.from == Look::kHover) Move();
  if (r.from == Look::kPressed) Down(kButtonLeft);
  ASSERT_EQ(CurrentLook(), r.from);
  // Taken after the start look is reached, so rows with timer -1 compare against the start state,
  // not the fresh button.
  const bool timerBefore = b->PointerWatchOn();
  switch (r.event) {
    case Ev::kMove: Move(); break;
    case Ev::kLeftDown: Down(kButtonLeft); break;
    case Ev::kRightDown: Down(kButtonRight); break;
    case Ev::kMiddleDown: Down(kButtonMiddle); break;
    case Ev::kLeftUpInside: Up(kButtonLeft); break;
    // At 15 twips a pixel, x = 0 is X = 0 twips, which is not inside, so ReleaseOnLeftColumn stays
    // pressed without a click. x = 39 is 585 < 600, so ReleaseOnLastColumn clicks and turns hover.
    case Ev::kLeftUpAt: Up(kButtonLeft, r.x, r.y); break;
    case Ev::kRightUp: Up(kButtonRight); break;
    case Ev::kTickOver:
      PointerOverButton(true);
      Tick();
      break;
    case Ev::kTickAway:
      PointerOverButton(false);
      Tick();
      break;
  }
  EXPECT_EQ(CurrentLook(), r.to);
  // The test skin paints each look in a red equal to its value plus one, so a wrong repaint shows
  // even when the stored look is right: hover is (2, 0, 0) and pressed is (3, 0, 0).
  EXPECT_EQ(b->surface().pixels().Get(2, 2), Rgb(static_cast<int>(r.to) + 1, 0, 0));
  EXPECT_EQ(b->PointerWatchOn(), r.timer < 0 ? timerBefore : r.timer == 1);
  EXPECT_EQ(clicks, r.clicks);
}

// The button is 40 x 20 pixels: inside means 0 < X < 600 and 0 < Y < 300 twips.
INSTANTIATE_TEST_SUITE_P(
    Button, Transitions,
    ::testing::Values(Row{"NormalMoveHovers", Look::kNormal, Ev::kMove, 0, 0, Look::kHover, 1, 0},
                      Row{"HoverMoveNothing", Look::kHover, Ev::kMove, 0, 0, Look::kHover, -1, 0},
                      Row{"PressedMoveNothing", Look::kPressed, Ev::kMove, 0, 0, Look::kPressed, 0, 0},
                      Row{"NormalLeftPress", Look::kNormal, Ev::kLeftDown, 0, 0, Look::kPressed, 0, 0},
                      Row{"HoverLeftPress", Look::kHover, Ev::kLeftDown, 0, 0, Look::kPressed, 0, 0},
                      Row{"RightPressNothing", Look::kHover, Ev::kRightDown, 0, 0, Look::kHover, 1, 0},
                      Row{"MiddlePressNothing", Look::kNormal, Ev::kMiddleDown, 0, 0, Look::kNormal, 0, 0},
                      Row{"ReleaseInsideClicks", Look::kPressed, Ev::kLeftUpInside, 0, 0, Look::kHover, 1, 1},
                      Row{"ReleaseOnLeftColumn", Look::kPressed, Ev::kLeftUpAt, 0, 5, Look::kPressed, 1, 0},
                      Row{"ReleaseOnTopRow", Look::kPressed, Ev::kLeftUpAt, 5, 0, Look::kPressed, 1, 0},
                      Row{"ReleaseOnLastColumn", Look::kPressed, Ev::kLeftUpAt, 39, 5, Look::kHover, 1, 1},
                      Row{"ReleaseOnLastRow", Look::kPressed, Ev::kLeftUpAt, 5, 19, Look::kHover, 1, 1},
                      Row{"ReleaseOutside", Look::kPressed, Ev::kLeftUpAt, 60, 5, Look::kPressed, 1, 0},
                      Row{"ReleaseOutsideNegative", Look::kPressed, Ev::kLeftUpAt, -3, -3, Look::kPressed, 1, 0},
                      Row{"RightReleaseWhilePressed", Look::kPressed, Ev::kRightUp, 0, 0, Look::kPressed, 1, 0},
                      Row{"ReleaseWhileNormal", Look::kNormal, Ev::kLeftUpInside, 0, 0, Look::kNormal, 0, 0},
                      Row{"ReleaseWhileHover", Look::kHover, Ev::kLeftUpInside, 0, 0, Look::kHover, 1, 0},
                      Row{"TickOverStays", Look::kHover, Ev::kTickOver, 0, 0, Look::kHover, 1, 0},
                      Row{"TickAwayNormal", Look::kHover, Ev::kTickAway, 0, 0, Look::kNormal, 0, 0}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

TEST_F(Interaction, ClickIsRaisedAfterTheHoverLookIsPainted) {
  // A press and then a release inside; the release switches to hover before Click runs, so
  // lookAtClick is kHover.
  Down(kButtonLeft);
  Up(kButtonLeft);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(lookAtClick, Look::kHover);
}

TEST_F(Interaction, DragOutAndReleaseKeepsPressedUntilTheNextTick) {
  Down(kButtonLeft);
  PointerOverButton(false);
  // The move carries the held left button and pixel 80, twice the button's width, yet the look
  // stays pressed while dragging. Only the tick with the cursor outside turns it normal and stops
  // the timer.
  headless::PostMouseMove(b->hWnd(), kButtonLeft, 0, 80, 5);
  Run();
  EXPECT_EQ(CurrentLook(), Look::kPressed);
  Up(kButtonLeft, 80, 5);
  EXPECT_EQ(CurrentLook(), Look::kPressed);
  EXPECT_EQ(clicks, 0);
  Tick();
  EXPECT_EQ(CurrentLook(), Look::kNormal);
  EXPECT_FALSE(b->PointerWatchOn());
}

TEST_F(Interaction, AnotherWindowOverTheButtonEndsTheHover) {
  Move();
  Point o = headless::ScreenOrigin(b->hWnd());
  // The cursor stays at (5, 5) inside the button; only the covering window makes the tick see the
  // pointer as away.
  headless::AddForeignWindow(o.x, o.y, 100, 100);
  Tick();
  EXPECT_EQ(CurrentLook(), Look::kNormal);
}

TEST_F(Interaction, DoubleClickGivesOneClick) {
  Down(kButtonLeft);
  Up(kButtonLeft);
  // The second press arrives as a double-click message instead of a press, and its release must
  // not raise a second Click.
  headless::PostDoubleClick(b->hWnd(), kButtonLeft, 0, 5, 5);  // the second press
  Run();
  Up(kButtonLeft);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Interaction, IdleButtonPollsNothing) {
  // Without a move the pointer timer never starts, so idle ticks reach no handler.
  for (int i = 0; i < 200; ++i) Tick();  // ten seconds
  EXPECT_EQ(headless::TimerTicks(), 0);
  Move();
  PointerOverButton(false);
  // The first tick after the cursor leaves ends the hover and stops the timer, so the second tick
  // is not counted: one tick in all.
  Tick();
  Tick();
  EXPECT_EQ(headless::TimerTicks(), 1);
}

TEST_F(Interaction, ToolbarModeIgnoresTheMouseButNotKeys) {
  // In toolbar mode the move, press and release leave the look normal and raise no Click, while
  // key 13 still clicks.
  b->SetToolbarMode(true);
  Move();
  Down(kButtonLeft);
  Up(kButtonLeft);
  EXPECT_EQ(CurrentLook(), Look::kNormal);
  EXPECT_EQ(clicks, 0);
  headless::PostKeyDown(b->hWnd(), 13);
  Run();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Interaction, KeysRaiseKeyDownAndEnterClicks) {
  std::vector<int> seen;
  bool suppress = false;
  // The handler gets the code by reference and sees every key first; setting it to 0 keeps the
  // button from acting on it. Only 13 clicks, so 13 followed by 32 gives one click.
  b->KeyDown = [&](int16_t& code) {
    seen.push_back(code);
    if (suppress) code = 0;
  };
  headless::PostKeyDown(b->hWnd(), 13);
  headless::PostKeyDown(b->hWnd(), 32);
  Run();
  EXPECT_EQ(seen, (std::vector<int>{13, 32}));
  EXPECT_EQ(clicks, 1);
  suppress = true;
  headless::PostKeyDown(b->hWnd(), 13);
  Run();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(CurrentLook(), Look::kNormal);  // keys do not change the look
}

TEST_F(Interaction, DisabledButtonGetsNoInput) {
  // While disabled, no move, press, release or key changes the look or raises Click.
  b->SetEnabled(false);
  Move();
  Down(kButtonLeft);
  Up(kButtonLeft);
  headless::PostKeyDown(b->hWnd(), 13);
  Run();
  EXPECT_EQ(CurrentLook(), Look::kNormal);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Interaction, FocusChangesAndShowPaintNormal) {
  // The other button covers the same area, 600 x 300 twips at the origin.
  SkinnedButton other(L"other", host, 0, 0, 600, 300);
  Move();
  ASSERT_EQ(CurrentLook(), Look::kHover);
  // Giving the focus to this button, or then to another one, repaints it normal even while the
  // pointer keeps it lit.
  b->SetFocus();
  EXPECT_EQ(CurrentLook(), Look::kNormal);
  Move();
  other.SetFocus();
  EXPECT_EQ(CurrentLook(), Look::kNormal);
}

// Input that arrives all at once, as a tap, a pen or a remote session sends it: everything is queued
// before the first event runs, so the release reaches the button while its press is still waiting.
enum class Q { kDown, kUp, kDoubleClick, kUpOther, kDownOther };

struct QuickRow {
  const char* name;
  std::vector<Q> input;
  int clicks, otherClicks;
};

class QuickInput : public Interaction, public ::testing::WithParamInterface<QuickRow> {};

TEST_P(QuickInput, IsHandledInOrderAndLeavesNothingBehind) {
  // At 15 twips a pixel the other button sits 100 pixels right and 15 down, clear of this one. An
  // empty bag restores disabled, so it is enabled explicitly.
  SkinnedButton other(L"other", host, 1500, 225, 600, 300);
  other.ReadProperties(PropertyBag());
  other.SetEnabled(true);
  int otherClicks = 0;
  other.Click = [&] { ++otherClicks; };
  // All input is queued first, so a release can sit behind its own press before either is handled.
  for (Q q : GetParam().input) {
    switch (q) {
      case Q::kDown: headless::PostMouseDown(b->hWnd(), kButtonLeft, 0, 5, 5); break;
      case Q::kUp: headless::PostMouseUp(b->hWnd(), kButtonLeft, 0, 5, 5); break;
      case Q::kDoubleClick: headless::PostDoubleClick(b->hWnd(), kButtonLeft, 0, 5, 5); break;
      case Q::kDownOther: headless::PostMouseDown(other.hWnd(), kButtonLeft, 0, 5, 5); break;
      case Q::kUpOther: headless::PostMouseUp(other.hWnd(), kButtonLeft, 0, 5, 5); break;
    }
  }
  // One run handles the whole queue in posted order.
  Run();
  EXPECT_EQ(clicks, GetParam().clicks);
  EXPECT_EQ(otherClicks, GetParam().otherClicks);
  EXPECT_EQ(lookAtClick, Look::kHover) << "the hover look is painted before Click";
  EXPECT_EQ(CurrentLook(), Look::kHover);
  EXPECT_TRUE(b->PointerWatchOn()) << "the timer watches for the pointer leaving";
  // After the queue, no window may hold the mouse capture and the busy flag must be down.
  EXPECT_EQ(headless::CaptureWindow(), 0u);
  EXPECT_FALSE(SubBusy);

  // Afterwards the buttons still answer a held click.
  clicks = 0;
  Down(kButtonLeft);
  EXPECT_EQ(CurrentLook(), Look::kPressed);
  Up(kButtonLeft);
  EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Button, QuickInput,
    ::testing::Values(QuickRow{"Tap", {Q::kDown, Q::kUp}, 1, 0},
                      QuickRow{"DoubleTap", {Q::kDown, Q::kUp, Q::kDoubleClick, Q::kUp}, 1, 0},
                      QuickRow{"TapOtherThenThis", {Q::kDownOther, Q::kUpOther, Q::kDown, Q::kUp}, 1, 1}),
    [](const ::testing::TestParamInfo<QuickRow>& i) { return std::string(i.param.name); });

TEST_F(Interaction, ReleaseOutsideGoesToThePressedButton) {
  SkinnedButton other(L"other", host, 1500, 225, 600, 300);
  Down(kButtonLeft);
  // The press captures the mouse for this button.
  EXPECT_EQ(headless::CaptureWindow(), b->hWnd());
  // Released over the other button: the capture sends it to this one, outside its area.
  headless::PostMouseUp(other.hWnd(), kButtonLeft, 0, 5, 5);
  Run();
  // The captured release is judged by this button's area, so the button stays pressed with no
  // click, keeps its timer for the next tick and gives up the capture.
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(CurrentLook(), Look::kPressed);
  EXPECT_TRUE(b->PointerWatchOn());
  EXPECT_EQ(headless::CaptureWindow(), 0u);
}

TEST_F(Interaction, ThePressTakesTheFocus) {
  SkinnedButton other(L"other", host, 1500, 225, 600, 300);
  other.SetFocus();
  // The press takes the focus from the other button yet ends pressed, although a focus change on
  // its own paints normal.
  Down(kButtonLeft);
  EXPECT_TRUE(b->HasFocus());
  EXPECT_EQ(CurrentLook(), Look::kPressed);
}

TEST_F(Interaction, WaitOnAStuckFlagEndsAfterTwoSeconds) {
  // The busy flag is left raised, so the draw on the press has to wait on it; auto-advance lets
  // the headless clock move without real time until the two-second limit.
  SubBusy = true;
  headless::SetAutoAdvance(10);
  const uint32_t start = backend::TimeGetTime();
  Down(kButtonLeft);
  EXPECT_GE(backend::TimeGetTime() - start, 2000u);
  EXPECT_EQ(CurrentLook(), Look::kPressed);
  EXPECT_FALSE(SubBusy);  // the draw cleared it
}

// Setters and saving only repaint: the look the pointer chose stays, lit or pressed.
TEST_F(Interaction, ARepaintKeepsTheLook) {
  Move();
  ASSERT_EQ(CurrentLook(), Look::kHover);
  // The caption and colour setters and the save repaint in the hover look, as the red (2, 0, 0) at
  // (2, 2) shows.
  b->SetCaption(L"New");
  b->SetForeColor(Rgb(0, 0, 255));
  PropertyBag saved;
  b->WriteProperties(saved);
  EXPECT_EQ(CurrentLook(), Look::kHover);
  EXPECT_EQ(b->surface().pixels().Get(2, 2), Rgb(2, 0, 0));
  Down(kButtonLeft);
  // While pressed, a setter and an explicit Paint both keep the pressed look (3, 0, 0), and the
  // release afterwards still clicks.
  b->SetBackColor(Rgb(9, 9, 9));
  b->Paint();
  EXPECT_EQ(CurrentLook(), Look::kPressed);
  EXPECT_EQ(b->surface().pixels().Get(2, 2), Rgb(3, 0, 0));
  Up(kButtonLeft);
  EXPECT_EQ(clicks, 1) << "still pressed, so the release clicks";
}

TEST_F(Interaction, ANewFontOnTheFormPaintsItsButtonsNormal) {
  Form form(L"frm", Form::Style{});
  SkinnedButton onForm(L"cmd", form, 0, 0, 600, 300);
  // An empty bag restores disabled, so the control is enabled after reading or the move below
  // would not light it.
  onForm.ReadProperties(PropertyBag());
  onForm.SetEnabled(true);
  form.AddControl(onForm);
  headless::PostMouseMove(onForm.hWnd(), 0, 0, 5, 5);
  Run();
  ASSERT_EQ(onForm.members().look, Look::kHover);
  // Setting the form's font repaints its buttons normal even while one is lit.
  form.SetFont(MakeFont(L"Tahoma", 12));
  EXPECT_EQ(onForm.members().look, Look::kNormal);
}

TEST_F(Interaction, ResizeReMakesRestoredImagesAndOnlyRepaintsNewOnes) {
  // Resizing to 900 x 300 twips rewrites the first two skin fields to the new size, keeps the 60s,
  // and remakes PicState1 as 60 pixels wide, which is 900 / 15.
  b->Move(225, 225, 900, 300);
  EXPECT_EQ(b->members().skinCoords.Text(), L"900,300,60,60,60,60,60,60");
  EXPECT_EQ(b->members().PicState1->pixels()->width(), 60);

  SkinnedButton fresh(L"fresh", host, 0, 0, 600, 300);
  // InitProperties leaves the skin text empty, so a resize rebuilds no images and leaves the look
  // normal.
  fresh.InitProperties();
  fresh.Move(0, 0, 900, 300);
  EXPECT_EQ(fresh.members().skinCoords.Text(), L"");
  EXPECT_EQ(fresh.members().look, Look::kNormal);
}

}  // namespace
}  // namespace kv
