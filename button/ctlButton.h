#pragma once
// The skinned, owner-drawn button: three state images cut from a skin, a caption and a small
// picture on top, hover/press/keyboard behaviour, and settings kept in the host form.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/forms.h"
#include "platform/gfx/units.h"

namespace kv {

enum class ButtonPointerEvent : int;

class ctlButton : public UserControl {
 public:
  // The member data, in declaration order.
  struct Members {
    bool HasPicture = false;
    int16_t CurrentState = 0;
    PictureRef PicState1, PicState2, PicState3;
    std::wstring skin_cords;
    PictureRef ButtonPicture;
    int16_t theme_file_no = 0;
    int16_t theme_no = 0;
    bool ToolbarMode = false;
    bool PropertiesRead = false;
  };

  ctlButton(std::wstring name, ControlHost& host, double left, double top, double width, double height);

  // Every key WriteProperties may write; a key it leaves out holds its default.
  static const std::vector<std::wstring>& SavedKeys();

  // ---- properties
  Colour BackColor() const { return demo_caption.BackColor(); }
  void SetBackColor(const Colour& oleVal);
  PictureRef ButtonPicture();
  void SetButtonPicture(const PictureRef& Pic1);
  std::wstring Caption() const { return demo_caption.Caption(); }
  void SetCaption(std::wstring strVal);
  bool Enabled() const { return UserControl::Enabled(); }
  void SetEnabled(bool v);
  FontRef Font() const { return demo_caption.GetFont(); }
  void SetFont(FontRef strVal);
  Colour ForeColor() const { return demo_caption.ForeColor(); }
  void SetForeColor(const Colour& oleVal);
  uint32_t nHwnd() const { return hWnd(); }
  int16_t theme_file_no() const { return m_.theme_file_no; }
  int16_t theme_no() const { return m_.theme_no; }
  bool ToolbarMode() const { return m_.ToolbarMode; }
  void SetToolbarMode(bool i);

  // ---- methods
  void Draw(const bool& Down = false, int16_t lngState = 0);
  void SetSkin(const PictureRef& stdState1, const PictureRef& stdState2, const PictureRef& stdState3,
               std::wstring Cords, int16_t File, int16_t Selection, const bool& InControlCall = false);
  void ResizenSave(const bool& Save = false);

  // ---- events towards the host
  std::function<void()> Click;
  std::function<void(int16_t& Keycode)> KeyDown;

  // ---- lifecycle
  void InitProperties() override;
  void ReadProperties(const PropertyBag& PropBag) override;
  void WriteProperties(PropertyBag& PropBag) override;

  const Members& members() const { return m_; }
  bool FocusTimerOn() const { return tmr_focus.Enabled(); }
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
  void UserControl_EnterFocus() override { Draw(false, 0); }
  void UserControl_ExitFocus() override { Draw(false, 0); }
  void UserControl_LostFocus() override { Draw(false, 0); }
  void UserControl_AmbientChanged(const std::wstring&) override { Draw(false, 0); }
  void UserControl_Show() override { Draw(false, 0); }
  void UserControl_Resize() override;
  void UserControl_DisplayChanged() override { Draw(false, 0); }

 private:
  // A picture that holds an image: a state image that gives the button its skin, for instance.
  static bool Present(const PictureRef& p) { return p && p->handle() != 0; }
  void tmr_focus_Timer();
  // A pointer event (or the timer finding the pointer gone) moves the look by the transition table.
  void Follow(ButtonPointerEvent event);
  void DrawContent(bool Down);
  void MakeRoomForPicture();
  // High contrast replaces the skin with the system's colours and a plain frame.
  static bool HighContrastLook();
  Colour FaceColour() const;
  Colour CaptionColour() const;
  // The high-contrast frame and the keyboard focus rectangle, over what Draw painted.
  void DrawCues();
  void RaiseClick() {
    if (Click) Click();
  }

  Members m_;
  Label demo_caption;
  Timer tmr_focus;
  struct Shown {
    std::weak_ptr<Picture> from;
    int dpi = 0;  // the window's when cut: a copy for another resolution is cut again
    int width = 0, height = 0;
    PictureRef picture;
  } shown_[3];
};

// skin_cords helpers: fields read as the longest leading decimal number (missing fields read 0),
// and numbers written in their shortest form.
double ReadCordsField(const std::wstring& cords, int field);  // field counts from 1
std::wstring ShortestNumber(double value);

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
