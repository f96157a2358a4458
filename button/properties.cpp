// The button's properties and its saved settings: the setters, new instances, reading and writing
// the property bag.
#include "button/skinnedbutton.h"

#include "platform/base/errors.h"
#include "platform/gfx/units.h"

namespace kv {

namespace {
// Eight zero fields. Reading uses them when the bag has no Skin_Cords key, and writing passes them
// as that key's default.
constexpr wchar_t kDefaultCords[] = L"0,0,0,0,0,0,0,0";
}  // namespace

// ------------------------------------------------------------------ properties

void SkinnedButton::SetBackColor(const Colour& colour) {
  // The caption label holds the colour that BackColor() returns. The host is told the setting
  // changed before the control is laid out again and repainted.
  captionLabel_.SetBackColor(colour);
  PropertyChanged(L"Backcolor");
  UserControl_Resize();
  Paint();
}

// The picture is created empty on first use, so callers never receive a null reference.
PictureRef SkinnedButton::ButtonPicture() {
  if (!m_.ButtonPicture) m_.ButtonPicture = Picture::Empty();
  // An empty picture clears HasPicture, so WriteProperties then saves no BtnPicture.
  if (m_.ButtonPicture->handle() == 0) m_.HasPicture = false;
  return m_.ButtonPicture;
}

void SkinnedButton::SetButtonPicture(const PictureRef& picture) {
  // A null picture raises object-required before any state changes.
  if (!picture) Raise(kErrObjectRequired);
  const int32_t w = HimetricToTwips(picture->widthHimetric());
  const int32_t h = HimetricToTwips(picture->heightHimetric());
  // At most 128 x 128 pixels of the picture's own.
  constexpr double kMaxPixels = 128;
  // The sizes are in twips, so dividing by kTwipsPerPixel gives pixels. A picture 128 pixels wide
  // converts to 128 * kTwipsPerPixel twips and passes, while 129 fails. A zero or negative size
  // also fails.
  if (w > 0 && h > 0 && w / static_cast<double>(kTwipsPerPixel) <= kMaxPixels &&
      h / static_cast<double>(kTwipsPerPixel) <= kMaxPixels) {
    m_.HasPicture = true;
    m_.ButtonPicture = picture;
    PropertyChanged(L"BtnPicture");
    // The control may have to grow before the new picture is painted.
    MakeRoomForPicture();
    Paint();
  } else {
    // A rejected picture leaves the previous picture and HasPicture as they were.
    MsgBox(L"Invalid Picture or Invalid Picture Size! Supports only Maximum 128x128 Pictures!", kMbCritical, L"Error");
  }
}

void SkinnedButton::SetCaption(std::wstring caption) {
  // The label and the window text both carry the caption. Pending messages are run before the host
  // is notified and the button is repainted.
  captionLabel_.SetCaption(caption);
  window().SetText(caption);
  DoEvents();
  PropertyChanged(L"Caption");
  Paint();
  // The name change is announced only when no accessible name is set, because only then does the
  // caption name the button.
  if (AccessibleName().empty()) NotifyAccessible(AccessibleEvent::kNameChange);
}

void SkinnedButton::SetEnabled(bool enabled) {
  UserControl::SetEnabled(enabled);
  // Enabled or not, the button starts unlit: the pointer has to come back to light it.
  SetLook(Look::kNormal);
  PropertyChanged(L"Enabled");
}

void SkinnedButton::SetFont(FontRef font) {
  captionLabel_.SetFont(std::move(font));
  PropertyChanged(L"Font");
  Paint();
}

void SkinnedButton::SetForeColor(const Colour& colour) {
  captionLabel_.SetForeColor(colour);
  PropertyChanged(L"Forecolor");
  Paint();
}

void SkinnedButton::SetToolbarMode(bool on) {
  // The flag is stored first so that MakeRoomForPicture and Paint see the new mode.
  m_.ToolbarMode = on;
  MakeRoomForPicture();
  Paint();
  PropertyChanged(L"ToolbarMode");
}

// ------------------------------------------------------------------ lifecycle

void SkinnedButton::InitProperties() {
  // A new instance starts with the host's display name as its caption and window text.
  captionLabel_.SetCaption(AmbientDisplayName());
  window().SetText(captionLabel_.Caption());
}

void SkinnedButton::ReadProperties(const PropertyBag& PropBag) {
  // Each read runs in its own TryStep, so a missing or unreadable key skips only that step and the
  // later ones still run. With no Enabled key the default of 0 reads as disabled.
  TryStep([&] { captionLabel_.SetFont(PropBag.ReadProperty(L"Font", Variant(AmbientFont())).ToFont()); });
  TryStep([&] { m_.PicState1 = PropBag.ReadProperty(L"PicState1", Variant(Nothing{})).ToPicture(); });
  TryStep([&] { m_.PicState2 = PropBag.ReadProperty(L"PicState2", Variant(Nothing{})).ToPicture(); });
  TryStep([&] { m_.PicState3 = PropBag.ReadProperty(L"PicState3", Variant(Nothing{})).ToPicture(); });
  TryStep([&] { m_.ButtonPicture = PropBag.ReadProperty(L"BtnPicture", Variant(Nothing{})).ToPicture(); });
  TryStep([&] { m_.theme_file_no = PropBag.ReadProperty(L"theme_file_no", Variant(int16_t{0})).ToInt16(); });
  TryStep([&] { UserControl::SetEnabled(PropBag.ReadProperty(L"Enabled", Variant(int16_t{0})).ToBool()); });
  TryStep([&] { m_.theme_no = PropBag.ReadProperty(L"theme_no", Variant(int16_t{0})).ToInt16(); });
  TryStep([&] { captionLabel_.SetCaption(PropBag.ReadProperty(L"Caption", Variant(AmbientDisplayName())).ToText()); });
  TryStep([&] {
    captionLabel_.SetForeColor(static_cast<Colour>(PropBag.ReadProperty(L"Forecolor", Variant(int32_t{0})).ToInt32()));
  });
  TryStep([&] {
    captionLabel_.SetBackColor(static_cast<Colour>(
        PropBag.ReadProperty(L"Backcolor", Variant(static_cast<int32_t>(kSysButtonFace))).ToInt32()));
  });
  TryStep([&] { m_.ToolbarMode = PropBag.ReadProperty(L"ToolbarMode", Variant(L"0")).ToBool(); });
  TryStep(
      [&] { m_.skinCoords = SkinCoords::Read(PropBag.ReadProperty(L"Skin_Cords", Variant(kDefaultCords)).ToText()); });
  // The skin is installed only when the first state image holds an image, with true as the last
  // argument.
  TryStep([&] {
    if (Present(m_.PicState1))
      InstallSkin(m_.PicState1, m_.PicState2, m_.PicState3, m_.skinCoords, m_.theme_file_no, m_.theme_no, true);
  });
  // Before the properties count as read: growing now draws the button but keeps its saved images.
  MakeRoomForPicture();
  // If the check fails, HasPicture falls back to false. ButtonPicture() replaces a null picture
  // with an empty one.
  if (!TryStep([&] { m_.HasPicture = ButtonPicture()->handle() != 0; })) m_.HasPicture = false;
  // The flag is set only after every setting, including the growth above, has been applied.
  m_.PropertiesRead = true;
  window().SetText(captionLabel_.Caption());
}

// The list is built once. It names the same 13 keys that WriteProperties writes.
const std::vector<std::wstring>& SkinnedButton::SavedKeys() {
  static const std::vector<std::wstring> keys = {
      L"Font",        L"theme_file_no", L"theme_no",  L"Forecolor", L"Backcolor",  L"Caption",   L"Enabled",
      L"ToolbarMode", L"PicState1",     L"PicState2", L"PicState3", L"Skin_Cords", L"BtnPicture"};
  return keys;
}

void SkinnedButton::WriteProperties(PropertyBag& PropBag) {
  const Variant noObject{Nothing{}};
  PropBag.WriteProperty(L"Font", Variant(captionLabel_.GetFont()), noObject);
  PropBag.WriteProperty(L"theme_file_no", Variant(m_.theme_file_no), Variant(int16_t{0}));
  PropBag.WriteProperty(L"theme_no", Variant(m_.theme_no), Variant(int16_t{0}));
  PropBag.WriteProperty(L"Forecolor", Variant(static_cast<int32_t>(captionLabel_.ForeColor())), Variant(int16_t{0}));
  PropBag.WriteProperty(L"Backcolor", Variant(static_cast<int32_t>(captionLabel_.BackColor())),
                        Variant(static_cast<int32_t>(kSysButtonFace)));
  PropBag.WriteProperty(L"Caption", Variant(captionLabel_.Caption()), Variant(AmbientDisplayName()));
  // Enabled is saved as -1 or 0.
  PropBag.WriteProperty(L"Enabled", Variant(int32_t{Enabled() ? -1 : 0}), Variant(L"0"));
  // This is written with no default.
  PropBag.WriteProperty(L"ToolbarMode", Variant(m_.ToolbarMode));
  PropBag.WriteProperty(L"PicState1", Variant(m_.PicState1), noObject);
  PropBag.WriteProperty(L"PicState2", Variant(m_.PicState2), noObject);
  PropBag.WriteProperty(L"PicState3", Variant(m_.PicState3), noObject);
  PropBag.WriteProperty(L"Skin_Cords", Variant(m_.skinCoords.Text()), Variant(kDefaultCords));
  // The button picture is saved only while HasPicture is set.
  PropBag.WriteProperty(L"BtnPicture", m_.HasPicture ? Variant(ButtonPicture()) : noObject, noObject);
  Paint();
}

}  // namespace kv
