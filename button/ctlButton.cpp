#include "button/ctlButton.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>

#include "button/layout.h"
#include "platform/gfx/errors.h"
#include "platform/gfx/numbers.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "skin/stretchskin.h"
#include "skin/waitbusy.h"

namespace kv {

namespace {

// Val(): blanks skipped, then the longest leading decimal number; none reads 0.
double LeadingNumber(const std::wstring& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
  std::string digits;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) digits.push_back(static_cast<char>(s[i++]));
  bool point = false, any = false;
  for (; i < s.size(); ++i) {
    if (std::iswdigit(s[i])) {
      digits.push_back(static_cast<char>(s[i]));
      any = true;
    } else if (s[i] == L'.' && !point) {
      digits.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  return any ? ReadDecimal(digits).value_or(0) : 0;
}

}  // namespace

double ReadCordsField(const std::wstring& cords, int field) {
  size_t start = 0;
  for (int f = 1; f < field; ++f) {
    size_t comma = cords.find(L',', start);
    if (comma == std::wstring::npos) return 0;  // fewer fields than asked for
    start = comma + 1;
  }
  size_t end = cords.find(L',', start);
  return LeadingNumber(cords.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
}

std::wstring ShortestNumber(double value) {
  // Sizes are single precision; no exponent, and at most nine decimals.
  const std::string text = ShortestDecimal(static_cast<float>(value), std::chars_format::fixed, 0, 9);
  return std::wstring(text.begin(), text.end());
}

ctlButton::ctlButton(std::wstring name, ControlHost& host, double left, double top, double width, double height)
    : UserControl(std::move(name), host, left, top, width, height),
      demo_caption(L"demo_caption", nullptr),
      tmr_focus(50, [this] { tmr_focus_Timer(); }) {
  demo_caption.SetCaption(L"Button");
  demo_caption.SetFont(MakeFont(L"Tahoma", 8.25));
  demo_caption.Move(0, 0, 480, 195);
  demo_caption.SetForeColor(kSysButtonText);
  demo_caption.SetBackColor(kSysButtonFace);
  demo_caption.Visible = false;
  demo_caption.SetAutoSize(true);
  window().SetText(demo_caption.Caption());
}

// ------------------------------------------------------------------ interaction

// What the pointer did; kTickAway: the focus timer found it over another window.
enum class ButtonPointerEvent : int {
  kMove,
  kLeftDown,
  kOtherDown,
  kLeftUpInside,
  kLeftUpOutside,
  kOtherUp,
  kTickAway,
};

namespace {

using Pointer = ButtonPointerEvent;
// The looks: 0 normal, 1 under the pointer, 2 pressed.
constexpr int16_t kAnyLook = -1, kSameLook = -1;
// kOnFirst: the timer starts before the new look is painted (painting may let other events run).
enum class FocusTimer { kKeep, kOn, kOnFirst, kOff };

struct LookStep {
  int16_t from;
  Pointer event;
  int16_t to;
  FocusTimer timer;
  bool click;
};

// The first row that matches the look and the event applies; no row, nothing happens.
constexpr LookStep kLookSteps[] = {
    {kAnyLook, Pointer::kLeftDown, 2, FocusTimer::kOff, false},
    {0, Pointer::kMove, 1, FocusTimer::kOn, false},
    {2, Pointer::kLeftUpInside, 1, FocusTimer::kOnFirst, true},
    {2, Pointer::kLeftUpOutside, kSameLook, FocusTimer::kOnFirst, false},
    {2, Pointer::kOtherUp, kSameLook, FocusTimer::kOnFirst, false},
    {kAnyLook, Pointer::kTickAway, 0, FocusTimer::kOff, false},
};

constexpr const LookStep* FindLookStep(int16_t look, Pointer event) {
  for (const LookStep& step : kLookSteps)
    if ((step.from == kAnyLook || step.from == look) && step.event == event) return &step;
  return nullptr;
}

static_assert(FindLookStep(1, Pointer::kMove) == nullptr, "the pointer moving over a lit button changes nothing");
static_assert(FindLookStep(2, Pointer::kOtherDown) == nullptr, "only the left button presses");
static_assert(FindLookStep(1, Pointer::kLeftUpInside) == nullptr, "a release clicks only a pressed button");
static_assert(FindLookStep(2, Pointer::kTickAway)->to == 0, "the pointer gone, a pressed button lets go");

}  // namespace

void ctlButton::Follow(ButtonPointerEvent event) {
  const LookStep* step = FindLookStep(m_.CurrentState, event);
  if (!step) return;
  if (step->timer == FocusTimer::kOnFirst) tmr_focus.SetEnabled(true);
  if (step->to != kSameLook) Draw(step->to == 2, step->to);
  if (step->timer == FocusTimer::kOn || step->timer == FocusTimer::kOff)
    tmr_focus.SetEnabled(step->timer == FocusTimer::kOn);
  if (step->click) RaiseClick();
}

void ctlButton::UserControl_MouseDown(int16_t Button, int16_t, float, float) {
  WaitBusy(2, false, L"Usercontrol_MouseDown");
  if (ToolbarMode()) return;
  Follow(Button == kButtonLeft ? Pointer::kLeftDown : Pointer::kOtherDown);
}

void ctlButton::UserControl_MouseMove(int16_t, int16_t, float, float) {
  if (ToolbarMode()) return;
  Follow(Pointer::kMove);
}

void ctlButton::UserControl_MouseUp(int16_t Button, int16_t, float X, float Y) {
  WaitBusy(2, false, L"Usercontrol_Mouseup");
  if (ToolbarMode()) return;
  const double W = Width(), H = Height();
  const bool inside = X > 0 && X < W && Y > 0 && Y < H;
  Follow(Button != kButtonLeft ? Pointer::kOtherUp : inside ? Pointer::kLeftUpInside : Pointer::kLeftUpOutside);
}

void ctlButton::tmr_focus_Timer() {
  const Point p = backend::GetCursorPos();
  if (backend::WindowFromPoint(p.x, p.y) == hWnd()) return;
  Follow(Pointer::kTickAway);
}

void ctlButton::UserControl_KeyDown(int16_t& KeyCode, int16_t) {
  if (KeyDown) KeyDown(KeyCode);
  if (KeyCode == 13) RaiseClick();
}

void ctlButton::UserControl_Resize() {
  if (m_.PropertiesRead) {
    ResizenSave(false);
  } else {
    Draw(false, 0);
    MakeRoomForPicture();
  }
}

// A button smaller than its picture grows, height first. Each change of size goes through the
// resize handling at once, which re-cuts the state images at that size and draws the button.
// In toolbar mode no picture is drawn, so none needs room.
void ctlButton::MakeRoomForPicture() {
  if (m_.ToolbarMode) return;
  try {
    const PictureRef pic = m_.ButtonPicture;
    if (!pic || pic->handle() == 0) return;
    const double PW = HimetricToTwips(pic->widthHimetric());
    const double PH = HimetricToTwips(pic->heightHimetric());
    constexpr double kRoom = 70;
    if (Height() < PH + kRoom) {
      SetHeight(PH + kRoom);
      Refresh();
    }
    if (Width() < PW + kRoom) {
      SetWidth(PW + kRoom);
      Refresh();
    }
  } catch (...) {
    // As a failed drawing: the button keeps the size it reached.
  }
}

// ------------------------------------------------------------------ drawing

void ctlButton::Draw(const bool& Down, int16_t lngState) {
  try {
    WaitBusy(2, false, L"Draw");
    BusyScope busy(SubBusy);
    DrawingSurface& s = surface();
    const bool plain = HighContrastLook();
    if (plain) s.SetPicture(nullptr);
    if (Present(m_.PicState1) && !plain) {
      switch (lngState) {
        case 1:
          s.SetPicture(ShownState(2));
          m_.CurrentState = 1;
          break;
        case 2:
          s.SetPicture(ShownState(3));
          m_.CurrentState = 2;
          break;
        default:
          s.SetPicture(ShownState(1));
          m_.CurrentState = 0;
          break;
      }
    } else {
      m_.CurrentState = (lngState == 1 || lngState == 2) ? lngState : 0;
      s.Cls();
      const double W = Width(), H = Height(), onePixel = TwipsPerPixel();
      s.SetForeColor(Down ? 0x808080 : 0xE0E0E0);
      s.Line(0, 0, W, 0);
      s.Line(0, 0, 0, H);
      s.SetForeColor(Down ? 0xE0E0E0 : 0x808080);
      s.Line(W - onePixel, 0, W - onePixel, H);
      s.Line(0, H - onePixel, W, H - onePixel);
    }
    busy.Clear();
    if (!m_.ToolbarMode) DrawContent(Down);
    DrawCues();
  } catch (...) {
    // A failed drawing ends silently; what was drawn stays.
  }
  AccessibleStateMayHaveChanged();
}

// Only the text without "..." is measured against the room: the printed one may be wider. A text
// is never narrower than one of its suffixes (each character adds its advance), so the first start
// that fits is found by bisection rather than one measurement per dropped character.
std::wstring ShortenFromStart(const std::wstring& full, const Font& font, float room, size_t keep,
                              double twipsPerPixel) {
  const int dpi = DpiOf(twipsPerPixel);
  auto fits = [&](size_t start) {
    return full.size() - start <= keep ||
           static_cast<float>(MeasureText(font, full.substr(start), dpi).width * twipsPerPixel) <= room;
  };
  if (fits(0)) return full;
  size_t tooWide = 0, fitting = full.size() > keep ? full.size() - keep : 0;  // fits(fitting) holds
  while (fitting - tooWide > 1) {
    const size_t mid = tooWide + (fitting - tooWide) / 2;
    (fits(mid) ? fitting : tooWide) = mid;
  }
  return L"..." + full.substr(fitting);
}

void ctlButton::DrawContent(bool Down) {
  DrawingSurface& s = surface();
  // Twips become pixels of this display.
  const double tpp = TwipsPerPixel();
  const int dpi = DpiOf(tpp);
  // The font object is shared and may have been changed in place: measure afresh on every pass.
  const kv::Font& font = *demo_caption.GetFont();
  const std::wstring full = demo_caption.Caption();
  const bool hasCaption = !full.empty();

  // The picture's room in twips; a bitmap is selected into a memory DC for the keyed copy.
  if (!m_.ButtonPicture) m_.ButtonPicture = Picture::Empty();
  const PictureRef pic = m_.ButtonPicture;
  ScopedDC memDC;
  ScopedSelect selected;  // goes back before the memory DC is deleted
  double PW = 0, PH = 0;
  if (pic->handle() == 0) {
    m_.HasPicture = false;
  } else {
    if (pic->kind() == kPicBitmap) {
      memDC.reset(gdi::CreateCompatibleDC(0));
      selected = ScopedSelect(memDC.get(), pic->handle());
    }
    PW = HimetricToTwips(pic->widthHimetric());
    PH = HimetricToTwips(pic->heightHimetric());
    m_.HasPicture = true;
  }

  // Setting the back colour erases the last pass's caption and picture; the state image stays.
  s.SetForeColor(CaptionColour());
  s.SetBackColor(FaceColour());
  s.DrawMode = 13;
  s.DrawStyle = 0;
  s.font.name = font.name;
  s.font.size = font.size;
  s.font.bold = font.bold;
  s.font.italic = s.font.underline = s.font.strikethrough = false;

  ContentInput in;
  in.W = Width();
  in.H = Height();
  in.PW = PW;
  in.PH = PH;
  in.LH = MeasureText(font, full, dpi).height * tpp;
  in.down = Down;
  in.hasPicture = m_.HasPicture;
  in.hasCaption = hasCaption;
  in.twipsPerPixel = tpp;
  const ContentKind kind = ChooseContentKind(in);

  std::wstring caption = full;
  if (hasCaption) {
    const CaptionRoom room = RoomForCaption(kind, in);
    caption = ShortenFromStart(full, font, static_cast<float>(room.room), room.keep, tpp);
  }
  in.LW = MeasureText(font, caption, dpi).width * tpp;
  const ContentLayout layout = LayOutContent(in);

  // The picture at its own size, its top-left colour transparent.
  if (m_.HasPicture) {
    Handle src = memDC.get();
    const Colour key = gdi::GetPixel(src, 0, 0);
    int32_t w = layout.pictureW, h = layout.pictureH;
    // Another display: the picture at its size there, from art or smoothly scaled, keyed alike.
    ScopedDC shownDC;
    ScopedSelect shownSelected;
    if (tpp != kTwipsPerPixel && src) {
      const PictureRef shown = PictureForDisplay(pic, tpp, key);
      if (shown != pic && shown->pixels()) {
        shownDC.reset(gdi::CreateCompatibleDC(0));
        shownSelected = ScopedSelect(shownDC.get(), shown->handle());
        src = shownDC.get();
        w = shown->pixels()->width();
        h = shown->pixels()->height();
      }
    }
    gdi::TransparentBlt(s.hDC(), layout.pictureX, layout.pictureY, w, h, src, 0, 0, w, h, key);
  }

  s.CurrentX = layout.captionX;
  s.CurrentY = layout.captionY;
  s.Print(caption);
}

// ------------------------------------------------------------------ skin

PictureRef CutSkin(const PictureRef& from, int32_t marginX, int32_t marginY, int32_t w, int32_t h, int widthPx,
                   int heightPx, Colour back, double twipsPerPixel) {
  auto canvas = std::make_shared<PixelBuffer>(std::max(widthPx, 0), std::max(heightPx, 0));
  canvas->Fill(ResolveColour(back));
  ScopedDC dc(gdi::CreateCompatibleDC(0));
  ScopedBitmap bitmap(gdi::CreateBitmapOver(canvas));
  {
    ScopedSelect selected(dc.get(), bitmap.get());
    StretchSkin(from, dc.get(), SkinFit{marginX, marginY, w, h}, true, kSysButtonFace, twipsPerPixel);
  }
  return Picture::FromPixels(*canvas);
}

PictureRef ctlButton::ShownState(int n) {
  const PictureRef& kept = n == 2 ? m_.PicState2 : n == 3 ? m_.PicState3 : m_.PicState1;
  const int dpi = Dpi();
  const double tpp = TwipsPerPixelAt(dpi);
  const PixelBuffer* px = kept ? kept->pixels() : nullptr;
  if (tpp == kTwipsPerPixel || !px) return kept;
  const int w = ToPixels(Width(), tpp), h = ToPixels(Height(), tpp);
  if (px->width() == w && px->height() == h) return kept;
  Shown& shown = shown_[n - 1];
  if (shown.picture && shown.from.lock() == kept && shown.dpi == dpi && shown.width == w && shown.height == h)
    return shown.picture;
  // Cut from the kept image as it is: its own pixels are the source, the control's the target.
  int32_t mx = CLng(ReadCordsField(m_.skin_cords, 2 * n + 1));
  int32_t my = CLng(ReadCordsField(m_.skin_cords, 2 * n + 2));
  shown = {kept, dpi, w, h, CutSkin(kept, mx, my, CLng(Width()), CLng(Height()), w, h, demo_caption.BackColor(), tpp)};
  return shown.picture;
}

void ctlButton::SetSkin(const PictureRef& stdState1, const PictureRef& stdState2, const PictureRef& stdState3,
                        std::wstring Cords, int16_t File, int16_t Selection, const bool& InControlCall) {
  WaitBusy(2, false, L"SetSkin");
  BusyScope busy(SubBusy);
  if (!Present(stdState1)) return;
  m_.theme_file_no = File;
  m_.theme_no = Selection;
  m_.PicState1 = stdState1;
  m_.PicState2 = stdState2;
  m_.PicState3 = stdState3;
  if (!InControlCall) {
    PropertyChanged(L"PicState1");
    PropertyChanged(L"PicState2");
    PropertyChanged(L"PicState3");
    PropertyChanged(L"Skin_Cords");
  }
  m_.skin_cords = std::move(Cords);
  busy.Clear();
  if (!InControlCall) ResizenSave(true);
  Draw(false, 0);
}

void ctlButton::ResizenSave(const bool& Save) {
  WaitBusy(2, false, L"Resizensave");
  BusyScope busy(SubBusy);
  DoEvents();
  if (Present(m_.PicState1)) {
    std::wstring margins;
    for (int f = 3; f <= 8; ++f) margins += L"," + ShortestNumber(ReadCordsField(m_.skin_cords, f));
    std::wstring cords = ShortestNumber(Width()) + L"," + ShortestNumber(Height()) + margins;
    if (ReadCordsField(cords, 2) <= 0) cords = L"1000,300" + margins;  // only the height is tested
    m_.skin_cords = cords;

    DrawingSurface& s = surface();
    s.SetBackColor(demo_caption.BackColor());
    s.SetPicture(nullptr);
    // The kept images are cut in their own pixels, kTwipsPerPixel twips each, whatever the display: the control's
    // pixels at 96 dpi. The display's copies are cut from them when drawn.
    const int keptW = ToPixels(Width()), keptH = ToPixels(Height());
    PictureRef* states[] = {&m_.PicState1, &m_.PicState2, &m_.PicState3};
    for (int n = 1; n <= 3; ++n) {
      int32_t mx = CLng(ReadCordsField(cords, 2 * n + 1));
      int32_t my = CLng(ReadCordsField(cords, 2 * n + 2));
      int32_t w = CLng(ReadCordsField(cords, 1));
      int32_t h = CLng(ReadCordsField(cords, 2));
      *states[n - 1] = CutSkin(*states[n - 1], mx, my, w, h, keptW, keptH, demo_caption.BackColor(), kTwipsPerPixel);
      if (Save) PropertyChanged(L"PicState" + std::to_wstring(n));
    }
  }
  busy.Clear();
  Draw(false, 0);
  MakeRoomForPicture();
}

}  // namespace kv
