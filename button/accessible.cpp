// The button for screen readers, keyboard users and high contrast: its description, its default
// action, the plain system-coloured look and the focus rectangle.
#include "button/skinnedbutton.h"

#include <algorithm>

#include "platform/gfx/units.h"

namespace kv {

namespace {

constexpr Colour kSysHighlight = 0x8000000Du;
constexpr Colour kSysGrayText = 0x80000011u;

}  // namespace

AccessibleInfo SkinnedButton::Describe(int child) {
  AccessibleInfo info = UserControl::Describe(child);
  info.role = AccessibleRole::kPushButton;
  if (info.name.empty()) info.name = Caption();
  if (m_.look == Look::kPressed) info.state |= kAccPressed;
  if (m_.look == Look::kHover) info.state |= kAccHot;
  info.defaultAction = L"Press";
  return info;
}

// As Enter: KeyDown with the Return key, which the host may change, then Click. A disabled or hidden button
// gets no keys, so it does nothing here either.
void SkinnedButton::DoDefaultAction(int) {
  if (Enabled() && Visible()) OnKeyDown(kKeyReturn, 0);
}

bool SkinnedButton::HighContrastLook() { return backend::HighContrast(); }

Colour SkinnedButton::FaceColour() const { return HighContrastLook() ? kSysButtonFace : captionLabel_.BackColor(); }

Colour SkinnedButton::CaptionColour() const {
  if (HighContrastLook()) return Enabled() ? kSysButtonText : kSysGrayText;
  return Enabled() ? captionLabel_.ForeColor() : 0x888888;
}

void SkinnedButton::DrawCues() {
  DrawingSurface& s = surface();
  PixelBuffer& px = s.pixels();
  const int w = px.width(), h = px.height();
  if (HighContrastLook()) {
    if (m_.ToolbarMode) s.SetBackColor(FaceColour());  // no caption pass cleared the face
    // One pixel in the text colour; two in the highlight colour under the pointer or pressed.
    const bool lit = m_.look != Look::kNormal;
    const Colour frame = ResolveColour(lit ? kSysHighlight : kSysButtonText);
    const int thickness = (lit ? 2 : 1) * std::max(1, CLng(kTwipsPerPixel / TwipsPerPixel()));
    for (int t = 0; t < thickness; ++t) {
      px.FillRect(t, t, w - 2 * t, 1, frame);
      px.FillRect(t, h - 1 - t, w - 2 * t, 1, frame);
      px.FillRect(t, t, 1, h - 2 * t, frame);
      px.FillRect(w - 1 - t, t, 1, h - 2 * t, frame);
    }
  }
  // Inside the skin's rounded border.
  if (FocusCueShown()) {
    const int inset = CLng(3 * kTwipsPerPixel / TwipsPerPixel());
    DrawFocusRectangle(px, inset, inset, w - 2 * inset, h - 2 * inset);
  }
  Refresh();
}

}  // namespace kv
