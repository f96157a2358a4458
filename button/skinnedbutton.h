#pragma once
// The skinned, owner-drawn button: three state images cut from a skin, a caption and a small
// picture on top, hover/press/keyboard behaviour, and settings kept in the host form.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "button/skincoords.h"
#include "platform/runtime/forms.h"
#include "platform/gfx/units.h"

namespace kv {

enum class ButtonPointerEvent : int;

// What the button shows: state image 1, 2 or 3.
enum class Look : int16_t { kNormal, kHover, kPressed, kCount };
// The state images, one a look.
constexpr int kStateImages = static_cast<int>(Look::kCount);

class SkinnedButton : public UserControl {
 public:
  // The member data, in declaration order.
  struct Members {
    bool HasPicture = false;
    Look look = Look::kNormal;
    PictureRef PicState1, PicState2, PicState3;
    SkinCoords skinCoords;
    PictureRef ButtonPicture;
    int16_t theme_file_no = 0;
    int16_t theme_no = 0;
    bool ToolbarMode = false;
    bool PropertiesRead = false;
  };

  SkinnedButton(std::wstring name, ControlHost& host, double left, double top, double width, double height);

  // Every key WriteProperties may write; a key it leaves out holds its default.
  static const std::vector<std::wstring>& SavedKeys();

  // ---- properties
  Colour BackColor() const { return captionLabel_.BackColor(); }
  void SetBackColor(const Colour& colour);
  PictureRef ButtonPicture();
  void SetButtonPicture(const PictureRef& picture);
  std::wstring Caption() const { return captionLabel_.Caption(); }
  void SetCaption(std::wstring caption);
  bool Enabled() const { return UserControl::Enabled(); }
  void SetEnabled(bool enabled);
  FontRef Font() const { return captionLabel_.GetFont(); }
  void SetFont(FontRef font);
  Colour ForeColor() const { return captionLabel_.ForeColor(); }
  void SetForeColor(const Colour& colour);
  uint32_t nHwnd() const { return hWnd(); }
  int16_t theme_file_no() const { return m_.theme_file_no; }
  int16_t theme_no() const { return m_.theme_no; }
  bool ToolbarMode() const { return m_.ToolbarMode; }
  void SetToolbarMode(bool on);

  // ---- methods
  // Shows `look` from now on and paints it.
  void SetLook(Look look);
  // Paints the look the button has: caption, picture or size changed, not the pointer.
  void Paint();
  // A skin from a theme: the three state images, their coordinates as saved under Skin_Cords, and
  // which theme file and theme they came from. Restoring: the images are the saved ones, already cut
  // for this size; nothing is marked for saving.
  void SetSkin(const PictureRef& normal, const PictureRef& hover, const PictureRef& pressed, std::wstring coords,
               int16_t themeFile, int16_t theme, bool restoring = false);
  // Cuts the three state images anew from the ones it has, for the button's size, and keeps them
  // as the images to save; markForSaving tells the host they changed.
  void RecutStateImages(bool markForSaving = false);

  // ---- events towards the host
  std::function<void()> Click;
  std::function<void(int16_t& Keycode)> KeyDown;

  // ---- lifecycle
  void InitProperties() override;
  void ReadProperties(const PropertyBag& PropBag) override;
  void WriteProperties(PropertyBag& PropBag) override;

  const Members& members() const { return m_; }
  bool PointerWatchOn() const { return pointerWatch_.Enabled(); }
  // State image n (1 to 3) as drawn on this display: the saved one where it fits the control's
  // pixels, else a copy cut from it for them (the saved images stay in their own pixels).
  PictureRef ShownState(int n);

  // ---- assistive technology: a push button named by its caption (or its accessible name) whose
  // default action presses it as Enter does
  AccessibleInfo Describe(int child) override;
  void DoDefaultAction(int child) override;

 protected:
  void UserControl_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;
  void UserControl_MouseMove(int16_t Button, int16_t Shift, float X, float Y) override;
  void UserControl_MouseUp(int16_t Button, int16_t Shift, float X, float Y) override;
  void UserControl_KeyDown(int16_t& KeyCode, int16_t Shift) override;
  void UserControl_EnterFocus() override { SetLook(Look::kNormal); }
  void UserControl_ExitFocus() override { SetLook(Look::kNormal); }
  void UserControl_LostFocus() override { SetLook(Look::kNormal); }
  void UserControl_AmbientChanged(const std::wstring&) override { SetLook(Look::kNormal); }
  void UserControl_Show() override { SetLook(Look::kNormal); }
  void UserControl_Resize() override;
  void UserControl_DisplayChanged() override { Paint(); }

 private:
  // A picture that holds an image: a state image that gives the button its skin, for instance.
  static bool Present(const PictureRef& p) { return p && p->handle() != 0; }
  // The pointer watch's tick: the pointer over another window ends the hover or press.
  void CheckPointerLeft();
  // A pointer event (or the pointer watch finding it gone) moves the look by the transition table.
  void Follow(ButtonPointerEvent event);
  // Waits for the drawing in progress, takes `next` if given, paints.
  void PaintAs(std::optional<Look> next);
  void InstallSkin(const PictureRef& normal, const PictureRef& hover, const PictureRef& pressed, SkinCoords coords,
                   int16_t themeFile, int16_t theme, bool restoring);
  // The caption and the picture over the state image.
  void DrawContent(bool down);
  void MakeRoomForPicture();
  // High contrast replaces the skin with the system's colours and a plain frame.
  static bool HighContrastLook();
  Colour FaceColour() const;
  Colour CaptionColour() const;
  // The high-contrast frame and the keyboard focus rectangle, over what was painted.
  void DrawCues();
  void RaiseClick() {
    if (Click) Click();
  }

  Members m_;
  // Never shown: keeps the caption, its font and the colours.
  Label captionLabel_;
  // Runs while the pointer may be over the button, to notice it leaving.
  Timer pointerWatch_;
  struct Shown {
    std::weak_ptr<Picture> from;
    int dpi = 0;  // the window's when cut: a copy for another resolution is cut again
    int width = 0, height = 0;
    PictureRef picture;
  } shown_[kStateImages];  // [n - 1]: state image n
};

// A caption that does not fit `room` twips loses characters from its start, never below `keep`
// characters, and is then printed with "..." in front.
// Text is measured at twipsPerPixel's resolution.
std::wstring ShortenFromStart(const std::wstring& full, const Font& font, float room, size_t keep,
                              double twipsPerPixel = kTwipsPerPixel);

// A skin image cut by StretchSkin (smooth, on the button face) at w x h twips into a new picture of
// widthPx x heightPx display pixels filled with `back` first.
PictureRef CutSkin(const PictureRef& from, int32_t marginX, int32_t marginY, int32_t w, int32_t h, int widthPx,
                   int heightPx, Colour back, double twipsPerPixel);

}  // namespace kv
