#include "button/skinnedbutton.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "button/layout.h"
#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "skin/stretchskin.h"
#include "skin/waitbusy.h"

namespace kv {

namespace {

// How often the pointer watch looks whether the pointer has left the button.
constexpr int kPointerWatchMs = 50;
// The frame of a button without a skin: the light edge and the shadow edge, swapped when pressed.
constexpr Colour kPlainLight = 0xE0E0E0, kPlainShadow = 0x808080;

}  // namespace

SkinnedButton::SkinnedButton(std::wstring name, ControlHost& host, double left, double top, double width, double height)
    : UserControl(std::move(name), host, left, top, width, height),
      captionLabel_(L"caption", nullptr),
      pointerWatch_(kPointerWatchMs, [this] { CheckPointerLeft(); }) {
  captionLabel_.SetCaption(L"Button");
  captionLabel_.SetFont(MakeFont(L"Tahoma", 8.25));
  captionLabel_.Move(0, 0, 480, 195);
  captionLabel_.SetForeColor(kSysButtonText);
  captionLabel_.SetBackColor(kSysButtonFace);
  captionLabel_.Visible = false;
  captionLabel_.SetAutoSize(true);
  window().SetText(captionLabel_.Caption());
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
// kOnFirst: the watch starts before the new look is painted (painting may let other events run).
enum class PointerWatch { kKeep, kOn, kOnFirst, kOff };

struct LookStep {
  std::optional<Look> from;  // none: any look
  Pointer event;
  std::optional<Look> to;  // none: the look stays
  PointerWatch watch;
  bool click;
};

constexpr std::optional<Look> kAnyLook = std::nullopt, kSameLook = std::nullopt;

// The first row that matches the look and the event applies; no row, nothing happens.
constexpr LookStep kLookSteps[] = {
    {kAnyLook, Pointer::kLeftDown, Look::kPressed, PointerWatch::kOff, false},
    {Look::kNormal, Pointer::kMove, Look::kHover, PointerWatch::kOn, false},
    {Look::kPressed, Pointer::kLeftUpInside, Look::kHover, PointerWatch::kOnFirst, true},
    {Look::kPressed, Pointer::kLeftUpOutside, kSameLook, PointerWatch::kOnFirst, false},
    {Look::kPressed, Pointer::kOtherUp, kSameLook, PointerWatch::kOnFirst, false},
    {kAnyLook, Pointer::kTickAway, Look::kNormal, PointerWatch::kOff, false},
};

constexpr const LookStep* FindLookStep(Look look, Pointer event) {
  for (const LookStep& step : kLookSteps)
    if ((!step.from || *step.from == look) && step.event == event) return &step;
  return nullptr;
}

static_assert(FindLookStep(Look::kHover, Pointer::kMove) == nullptr,
              "the pointer moving over a lit button changes nothing");
static_assert(FindLookStep(Look::kPressed, Pointer::kOtherDown) == nullptr, "only the left button presses");
static_assert(FindLookStep(Look::kHover, Pointer::kLeftUpInside) == nullptr, "a release clicks only a pressed button");
static_assert(FindLookStep(Look::kPressed, Pointer::kTickAway)->to == Look::kNormal,
              "the pointer gone, a pressed button lets go");

}  // namespace

void SkinnedButton::Follow(ButtonPointerEvent event) {
  const LookStep* step = FindLookStep(m_.look, event);
  if (!step) return;
  if (step->watch == PointerWatch::kOnFirst) pointerWatch_.SetEnabled(true);
  if (step->to) SetLook(*step->to);
  if (step->watch == PointerWatch::kOn || step->watch == PointerWatch::kOff)
    pointerWatch_.SetEnabled(step->watch == PointerWatch::kOn);
  if (step->click) RaiseClick();
}

void SkinnedButton::UserControl_MouseDown(int16_t Button, int16_t, float, float) {
  WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
  if (ToolbarMode()) return;
  Follow(Button == kButtonLeft ? Pointer::kLeftDown : Pointer::kOtherDown);
}

void SkinnedButton::UserControl_MouseMove(int16_t, int16_t, float, float) {
  if (ToolbarMode()) return;
  Follow(Pointer::kMove);
}

void SkinnedButton::UserControl_MouseUp(int16_t Button, int16_t, float X, float Y) {
  WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
  if (ToolbarMode()) return;
  const double W = Width(), H = Height();
  const bool inside = X > 0 && X < W && Y > 0 && Y < H;
  Follow(Button != kButtonLeft ? Pointer::kOtherUp : inside ? Pointer::kLeftUpInside : Pointer::kLeftUpOutside);
}

void SkinnedButton::CheckPointerLeft() {
  const Point p = backend::GetCursorPos();
  if (backend::WindowFromPoint(p.x, p.y) == hWnd()) return;
  Follow(Pointer::kTickAway);
}

void SkinnedButton::UserControl_KeyDown(int16_t& KeyCode, int16_t) {
  if (KeyDown) KeyDown(KeyCode);
  if (KeyCode == kKeyReturn) RaiseClick();
}

void SkinnedButton::UserControl_Resize() {
  if (m_.PropertiesRead) {
    RecutStateImages(false);
  } else {
    Paint();
    MakeRoomForPicture();
  }
}

// A button smaller than its picture grows, height first. Each change of size goes through the
// resize handling at once, which re-cuts the state images at that size and draws the button.
// In toolbar mode no picture is drawn, so none needs room.
void SkinnedButton::MakeRoomForPicture() {
  if (m_.ToolbarMode) return;
  // As a failed drawing: the button keeps the size it reached.
  TryStep([&] {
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
  });
}

// ------------------------------------------------------------------ drawing

void SkinnedButton::SetLook(Look look) { PaintAs(look); }

void SkinnedButton::Paint() { PaintAs(std::nullopt); }

// The look is taken after the wait: a step that ran during it does not outlast this one's.
void SkinnedButton::PaintAs(std::optional<Look> next) {
  // A failed drawing ends here; what was drawn stays.
  TryStep([&] {
    WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
    BusyScope busy(SubBusy);
    if (next) m_.look = *next;
    const bool down = m_.look == Look::kPressed;
    DrawingSurface& s = surface();
    const bool plain = HighContrastLook();
    if (plain) s.SetPicture(nullptr);
    if (Present(m_.PicState1) && !plain) {
      s.SetPicture(ShownState(static_cast<int>(m_.look) + 1));
    } else {
      s.Cls();
      const double W = Width(), H = Height(), onePixel = TwipsPerPixel();
      s.SetForeColor(down ? kPlainShadow : kPlainLight);
      s.Line(0, 0, W, 0);
      s.Line(0, 0, 0, H);
      s.SetForeColor(down ? kPlainLight : kPlainShadow);
      s.Line(W - onePixel, 0, W - onePixel, H);
      s.Line(0, H - onePixel, W, H - onePixel);
    }
    busy.Clear();
    if (!m_.ToolbarMode) DrawContent(down);
    DrawCues();
  });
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

namespace {

// One pass's caption and picture: measured, the caption shortened to its room, and placed.
struct FaceContent {
  ContentInput measured;
  std::wstring caption;  // as printed
  ContentLayout layout;
};

// The control, the picture and the caption's height in twips; the caption's width comes with its room.
ContentInput MeasureContent(double W, double H, const Picture& pic, const Font& font, const std::wstring& full,
                            double tpp, bool down) {
  ContentInput in;
  in.W = W;
  in.H = H;
  if (pic.handle() != 0) {
    in.PW = HimetricToTwips(pic.widthHimetric());
    in.PH = HimetricToTwips(pic.heightHimetric());
    in.hasPicture = true;
  }
  in.LH = MeasureText(font, full, DpiOf(tpp)).height * tpp;
  in.down = down;
  in.hasCaption = !full.empty();
  in.twipsPerPixel = tpp;
  return in;
}

FaceContent LayOutFace(const ContentInput& measured, const Font& font, const std::wstring& full) {
  FaceContent face{measured, full, {}};
  const double tpp = measured.twipsPerPixel;
  if (measured.hasCaption) {
    const CaptionRoom room = RoomForCaption(ChooseContentKind(measured), measured);
    face.caption = ShortenFromStart(full, font, static_cast<float>(room.room), room.keep, tpp);
  }
  face.measured.LW = MeasureText(font, face.caption, DpiOf(tpp)).width * tpp;
  face.layout = LayOutContent(face.measured);
  return face;
}

// The picture at its own size, its top-left colour transparent; on another display at its size
// there, from art or smoothly scaled, keyed alike. A bitmap is copied through a memory DC.
void BlitPicture(Handle dest, const PictureRef& pic, const ContentLayout& layout, double tpp) {
  ScopedDC memDC;
  ScopedSelect selected;  // goes back before the memory DC is deleted
  if (pic->kind() == kPicBitmap) {
    memDC.reset(gdi::CreateCompatibleDC(0));
    selected = ScopedSelect(memDC.get(), pic->handle());
  }
  Handle src = memDC.get();
  const Colour key = gdi::GetPixel(src, 0, 0);
  int32_t w = layout.pictureW, h = layout.pictureH;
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
  gdi::TransparentBlt(dest, layout.pictureX, layout.pictureY, w, h, src, 0, 0, w, h, key);
}

}  // namespace

// Measure, lay out, blit.
void SkinnedButton::DrawContent(bool down) {
  if (!m_.ButtonPicture) m_.ButtonPicture = Picture::Empty();
  const PictureRef pic = m_.ButtonPicture;
  // The font object is shared and may have been changed in place: measure afresh on every pass.
  const kv::Font& font = *captionLabel_.GetFont();
  const std::wstring full = captionLabel_.Caption();
  const double tpp = TwipsPerPixel();
  const ContentInput measured = MeasureContent(Width(), Height(), *pic, font, full, tpp, down);
  m_.HasPicture = measured.hasPicture;
  const FaceContent face = LayOutFace(measured, font, full);

  // Setting the back colour erases the last pass's caption and picture; the state image stays.
  DrawingSurface& s = surface();
  s.SetForeColor(CaptionColour());
  s.SetBackColor(FaceColour());
  s.DrawMode = kDrawCopyPen;
  s.DrawStyle = kDrawSolid;
  s.font.name = font.name;
  s.font.size = font.size;
  s.font.bold = font.bold;
  s.font.italic = s.font.underline = s.font.strikethrough = false;
  if (m_.HasPicture) BlitPicture(s.hDC(), pic, face.layout, tpp);
  s.CurrentX = face.layout.captionX;
  s.CurrentY = face.layout.captionY;
  s.Print(face.caption);
}

// ------------------------------------------------------------------ skin

PictureRef CutSkin(const PictureRef& from, int32_t marginX, int32_t marginY, int32_t w, int32_t h, int widthPx,
                   int heightPx, Colour back, double twipsPerPixel) {
  PixelBuffer canvas(std::max(widthPx, 0), std::max(heightPx, 0));
  canvas.Fill(ResolveColour(back));
  StretchSkin(from, canvas, SkinFit{marginX, marginY, w, h}, true, kSysButtonFace, twipsPerPixel);
  return Picture::FromPixels(canvas);
}

PictureRef SkinnedButton::ShownState(int n) {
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
  const int32_t mx = CLng(m_.skinCoords.MarginX(n)), my = CLng(m_.skinCoords.MarginY(n));
  shown = {kept, dpi, w, h, CutSkin(kept, mx, my, CLng(Width()), CLng(Height()), w, h, captionLabel_.BackColor(), tpp)};
  return shown.picture;
}

void SkinnedButton::SetSkin(const PictureRef& normal, const PictureRef& hover, const PictureRef& pressed,
                            std::wstring coords, int16_t themeFile, int16_t theme, bool restoring) {
  InstallSkin(normal, hover, pressed, SkinCoords::Read(std::move(coords)), themeFile, theme, restoring);
}

void SkinnedButton::InstallSkin(const PictureRef& normal, const PictureRef& hover, const PictureRef& pressed,
                                SkinCoords coords, int16_t themeFile, int16_t theme, bool restoring) {
  WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
  BusyScope busy(SubBusy);
  if (!Present(normal)) return;
  m_.theme_file_no = themeFile;
  m_.theme_no = theme;
  m_.PicState1 = normal;
  m_.PicState2 = hover;
  m_.PicState3 = pressed;
  if (!restoring) {
    PropertyChanged(L"PicState1");
    PropertyChanged(L"PicState2");
    PropertyChanged(L"PicState3");
    PropertyChanged(L"Skin_Cords");
  }
  m_.skinCoords = std::move(coords);
  busy.Clear();
  if (!restoring) RecutStateImages(true);
  Paint();
}

void SkinnedButton::RecutStateImages(bool markForSaving) {
  WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
  BusyScope busy(SubBusy);
  DoEvents();
  if (Present(m_.PicState1)) {
    m_.skinCoords = m_.skinCoords.Resized(Width(), Height());
    const SkinCoords& cut = m_.skinCoords;

    DrawingSurface& s = surface();
    s.SetBackColor(captionLabel_.BackColor());
    s.SetPicture(nullptr);
    // The kept images are cut in their own pixels, kTwipsPerPixel twips each, whatever the display: the control's
    // pixels at 96 dpi. The display's copies are cut from them when drawn.
    const int keptW = ToPixels(Width()), keptH = ToPixels(Height());
    PictureRef* states[] = {&m_.PicState1, &m_.PicState2, &m_.PicState3};
    static_assert(std::size(states) == kStateImages, "one kept image a look");
    for (int n = 1; n <= kStateImages; ++n) {
      const int32_t mx = CLng(cut.MarginX(n)), my = CLng(cut.MarginY(n));
      const int32_t w = CLng(cut.Width()), h = CLng(cut.Height());
      *states[n - 1] = CutSkin(*states[n - 1], mx, my, w, h, keptW, keptH, captionLabel_.BackColor(), kTwipsPerPixel);
      if (markForSaving) PropertyChanged(L"PicState" + std::to_wstring(n));
    }
  }
  busy.Clear();
  Paint();
  MakeRoomForPicture();
}

}  // namespace kv
