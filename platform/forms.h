#pragma once
// The forms run time as the system uses it: forms, labels, user controls, drawing surfaces, timers,
// message boxes and the application object. Portable: all OS work goes through platform/backend.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/propertybag.h"
#include "platform/units.h"

namespace kv {

// The application object.
namespace app {
const std::wstring& Title();
void SetTitle(std::wstring title);
}  // namespace app

// A message box without a title argument shows the application title.
int MsgBox(const std::wstring& prompt, int flags = 0, const std::optional<std::wstring>& title = std::nullopt);
void DoEvents();

// A window's persistent drawing surface. Coordinates in twips at its window's twips per pixel.
class DrawingSurface {
 public:
  explicit DrawingSurface(SurfaceStore& store);
  DrawingSurface(const DrawingSurface&) = delete;
  DrawingSurface& operator=(const DrawingSurface&) = delete;

  Handle hDC();
  PixelBuffer& pixels();
  int widthPx() { return pixels().width(); }
  int heightPx() { return pixels().height(); }

  Colour BackColor() const { return backColor_; }
  // Repaints the image in the new colour (with the background picture); drawn graphics are erased.
  void SetBackColor(Colour colour);
  const PictureRef& Picture() const { return picture_; }
  // Shows the picture unscaled at the top-left corner over the background colour.
  void SetPicture(PictureRef picture);
  // Erases drawn graphics, keeping background colour and picture.
  void Cls();

  Colour ForeColor() const { return foreColor_; }
  void SetForeColor(Colour c) { foreColor_ = c; }
  int DrawMode = 13;
  int DrawStyle = 0;
  Font font;  // name, size, bold used by Print
  double CurrentX = 0, CurrentY = 0;

  // A one-pixel line in the fore colour, end point excluded.
  void Line(double x1, double y1, double x2, double y2);
  // Prints at (CurrentX, CurrentY) with a transparent background.
  void Print(const std::wstring& text);
  // A new picture holding the whole persistent image.
  PictureRef Image();

  // The window's display: twips per pixel for positions, and the resolution fonts are made for.
  double TwipsPerPixel() const { return twipsPerPixel_; }
  void SetTwipsPerPixel(double twipsPerPixel);

  // The window was resized: the image keeps what fits and is extended in the background colour.
  void Resized(int oldWidthPx, int oldHeightPx);
  // Called after every change to the image, so the window repaints from it.
  std::function<void()> onChanged;

 private:
  void PaintBackground();
  void Changed() {
    if (onChanged) onChanged();
  }
  SurfaceStore& store_;
  std::shared_ptr<PixelBuffer> buffer_;
  // A DC with a bitmap over the store's current buffer; a new buffer gets a new bitmap.
  ScopedDC dc_;
  ScopedBitmap bitmap_;
  ScopedSelect selected_;
  Colour backColor_ = kSysButtonFace;
  Colour foreColor_ = kSysButtonText;
  PictureRef picture_;
  double twipsPerPixel_ = kTwipsPerPixel;
};

class Timer {
 public:
  Timer(int intervalMs, std::function<void()> onTimer);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int Interval() const { return interval_; }

 private:
  int interval_;
  bool enabled_ = false;
  std::unique_ptr<TimerPeer> peer_;
};

class UserControl;
class Label;

// A press handler may let queued events run; a release of the same window that arrives meanwhile is
// held and handed on when the press is done, so a quick tap still gives press, then release.
class PressGuard {
 public:
  struct Release {
    int button, shift, x, y;
  };
  // Runs the press (which must not throw), then delivers the releases held meanwhile, in order.
  void Pressing(const std::function<void()>& press, const std::function<void(const Release&)>& deliver);
  // True when the release is held for later.
  bool Hold(const Release& release);

 private:
  int depth_ = 0;
  std::vector<Release> held_;
};

// What a form under design wants of its controls' input: controls get no clicks or keys, the
// designer does. Positions in pixels of the form's client area.
class DesignInput {
 public:
  virtual ~DesignInput() = default;
  // A press on a control, on a label (control null), or on the form itself (both null).
  virtual void DesignMouseDown(UserControl* control, Label* label, int button, int shift, int x, int y) = 0;
  virtual void DesignKeyDown(int keyCode, int shift) = 0;
  // A control marked one of its saved settings as changed.
  virtual void DesignPropertyChanged() {}
};

// What a user control needs of the form that hosts it.
class ControlHost {
 public:
  virtual ~ControlHost() = default;
  virtual NativeWindow* HostWindow() = 0;
  virtual FontRef AmbientFont() = 0;
  virtual void PropertyChanged(UserControl& control, const std::wstring& key) = 0;
  // Tab / Shift+Tab from inside a control.
  virtual void MoveFocus(UserControl& from, bool forward) = 0;
  // Under design, the designer takes the controls' input.
  virtual DesignInput* Designer() { return nullptr; }
  // Focus rectangles are drawn once the user moves the focus with the keyboard.
  virtual bool FocusCuesShown() { return false; }
  // A control took the keyboard focus.
  virtual void ControlFocused(UserControl&) {}
  // The host window's twips per pixel, which its controls are laid out at.
  virtual double TwipsPerPixel() { return kTwipsPerPixel; }
};

// A host for controls outside any form (tools, tests, benchmarks): a hidden top-level window that
// records the settings-changed notifications.
class StandaloneHost : public ControlHost {
 public:
  StandaloneHost(int widthPx = 800, int heightPx = 600);
  ~StandaloneHost() override;
  NativeWindow* HostWindow() override { return window_.get(); }
  FontRef AmbientFont() override { return font; }
  void PropertyChanged(UserControl&, const std::wstring& key) override { changes.push_back(key); }
  void MoveFocus(UserControl&, bool) override {}
  double TwipsPerPixel() override { return TwipsPerPixelAt(window_->dpi()); }
  NativeWindow& window() { return *window_; }

  FontRef font;
  std::vector<std::wstring> changes;

 private:
  WindowEvents events_;
  std::unique_ptr<NativeWindow> window_;
};

// Windowless label, drawn by its form (or a hidden measure, when it has no form).
class Label {
 public:
  Label(std::wstring name, class Form* form);
  const std::wstring& name() const { return name_; }

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  const FontRef& GetFont() const { return font_; }
  void SetFont(FontRef font);
  Colour ForeColor() const { return foreColor_; }
  void SetForeColor(Colour c);
  Colour BackColor() const { return backColor_; }
  void SetBackColor(Colour c) { backColor_ = c; Changed(); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  // Re-measures an automatically sizing label (after its font object was changed in place).
  void Remeasure();

  double Left = 0, Top = 0;
  double Width() const { return width_; }
  double Height() const { return height_; }
  void Move(double left, double top, double width, double height);
  TextAlign Alignment = kAlignLeft;
  bool WordWrap = false;
  bool Visible = true;
  bool Transparent = true;
  CursorKind MousePointer = CursorKind::kDefault;
  std::function<void()> Click;

  // A label with TabStop is a link the keyboard reaches: it joins its form's Tab order by TabIndex,
  // shows a focus rectangle and runs Click on Enter or Space.
  bool TabStop = false;
  int TabIndex = 0;
  // What screen readers call it when the caption does not say (empty: the caption). Not saved.
  const std::wstring& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(std::wstring name);

 private:
  void Changed();
  std::wstring name_;
  class Form* form_;
  std::wstring caption_;
  FontRef font_;
  Colour foreColor_ = kSysButtonText;
  Colour backColor_ = kSysButtonFace;
  bool autoSize_ = false;
  double width_ = 0, height_ = 0;
  std::wstring accessibleName_;
};

// A child window with its own persistent surface, lifecycle and input handlers.
class UserControl : protected WindowEvents, public AccessibleSource {
 public:
  UserControl(std::wstring name, ControlHost& host, double left, double top, double width, double height);
  ~UserControl() override;
  UserControl(const UserControl&) = delete;
  UserControl& operator=(const UserControl&) = delete;

  const std::wstring& name() const { return name_; }
  uint32_t hWnd() const { return window_->handle(); }
  NativeWindow& window() { return *window_; }
  DrawingSurface& surface() { return *surface_; }

  // Lifecycle, called by the host after creation: either InitProperties or ReadProperties.
  virtual void InitProperties() {}
  virtual void ReadProperties(const PropertyBag&) {}
  virtual void WriteProperties(PropertyBag&) {}

  // Extender: position and size in twips.
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetWidth(double twips) { Move(left_, top_, twips, height_); }
  void SetHeight(double twips) { Move(left_, top_, width_, twips); }
  // Resizing reports Resize at once, before returning.
  void Move(double left, double top, double width, double height);
  void Refresh();

  bool Enabled() const { return window_->enabled(); }
  void SetEnabled(bool on) {
    window_->SetEnabled(on);
    AccessibleStateMayHaveChanged();
  }
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  int TabIndex = 0;
  bool TabStop = true;
  void SetFocus() { window_->SetFocus(); }
  bool HasFocus() const { return window_->HasFocus(); }

  std::wstring AmbientDisplayName() const { return name_; }
  FontRef AmbientFont() const { return host_.AmbientFont(); }
  void PropertyChanged(const std::wstring& key) { host_.PropertyChanged(*const_cast<UserControl*>(this), key); }
  ControlHost& host() { return host_; }
  double TwipsPerPixel() const { return host_.TwipsPerPixel(); }
  // The host moved to a display of another resolution: the same twips, new pixels. No resize
  // notification (the control's size has not changed); UserControl_DisplayChanged instead.
  void DisplayChanged();

  // Assistive technology. The name is not saved; empty leaves it to the control class.
  const std::wstring& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(std::wstring name);
  void NotifyAccessible(AccessibleEvent event) { window_->NotifyAccessible(event, 0); }
  // Announces a state change when the state described now differs from the one last announced.
  void AccessibleStateMayHaveChanged();
  // AccessibleSource: the control as one element; control classes add their role and action.
  AccessibleInfo Describe(int child) override;
  int AccessibleFocusChild() override { return HasFocus() ? 0 : -1; }
  void TakeFocus(int) override;
  // The control has the focus and its host shows focus rectangles.
  bool FocusCueShown() const { return hasFocus_ && host_.FocusCuesShown(); }

  // The run time's notifications, in twips.
  virtual void UserControl_MouseDown(int16_t button, int16_t shift, float x, float y) {}
  virtual void UserControl_MouseMove(int16_t button, int16_t shift, float x, float y) {}
  virtual void UserControl_MouseUp(int16_t button, int16_t shift, float x, float y) {}
  virtual void UserControl_KeyDown(int16_t& keyCode, int16_t shift) {}
  virtual void UserControl_EnterFocus() {}
  virtual void UserControl_ExitFocus() {}
  virtual void UserControl_GotFocus() {}
  virtual void UserControl_LostFocus() {}
  virtual void UserControl_Resize() {}
  virtual void UserControl_Show() {}
  virtual void UserControl_AmbientChanged(const std::wstring& propertyName) {}
  virtual void UserControl_DisplayChanged() {}
  // The host changed one of its ambient properties.
  void AmbientChanged(const std::wstring& propertyName);

 protected:
  void OnMouseDown(int button, int shift, int x, int y) override;
  void OnMouseMove(int buttons, int shift, int x, int y) override;
  void OnMouseUp(int button, int shift, int x, int y) override;
  void OnKeyDown(int keyCode, int shift) override;
  void OnFocusChanged(bool gained) override;
  void OnResized() override;
  void OnShown() override;
  AccessibleSource* OnAccessible() override { return this; }

 private:
  // Handler failures end at the run time's boundary: the program keeps running.
  template <class F>
  void Dispatch(F&& handler) {
    TryStep(handler);
  }
  void DispatchMouseUp(const PressGuard::Release& r);
  bool ToDesigner(int button, int shift, int x, int y);

  std::wstring name_;
  ControlHost& host_;
  double left_, top_, width_, height_;
  bool visible_ = true;
  bool hasFocus_ = false;
  std::wstring accessibleName_;
  uint32_t announcedState_ = 0;
  PressGuard guard_;
  std::unique_ptr<NativeWindow> window_;
  std::unique_ptr<DrawingSurface> surface_;
};

// A top-level window with a background picture, windowless labels and user controls.
class Form : public ControlHost, protected WindowEvents, public AccessibleSource {
 public:
  struct Style {
    std::wstring caption;
    double clientWidth = 0, clientHeight = 0;  // twips
    bool centred = true;
    bool fixedBorder = true;
    bool minimizeBox = true;
    bool maximizeBox = false;
    std::wstring iconResource;
    NativeWindow* parent = nullptr;  // a form shown inside another window (under design)
    NativeWindow* owner = nullptr;   // a dialog-like window above its owner
    bool dialogKeys = false;         // Tab and arrows move among standard controls
    std::vector<MenuItem> menu;
  };
  Form(std::wstring name, const Style& style);
  ~Form() override;

  const std::wstring& name() const { return name_; }
  NativeWindow& window() { return *window_; }
  DrawingSurface& surface() { return *surface_; }

  void SetPicture(PictureRef picture);
  void SetBackColor(Colour colour);
  // The window's font, the controls' ambient font: a new one is announced to every control.
  const FontRef& Font() const { return font_; }
  void SetFont(FontRef font);

  Label& AddLabel(std::wstring name);
  // The control is owned by the caller; it joins the tab order by its TabIndex.
  void AddControl(UserControl& control);
  const std::vector<UserControl*>& controls() const { return controls_; }

  void Show();  // shows the window and gives the focus to the first control in the tab order
  void RepaintLabels();
  std::wstring Caption() const { return caption_; }
  void SetCaption(std::wstring caption);

  // Closing: QueryUnload may keep the window open; closing the program's window ends the program.
  std::function<bool()> QueryUnload;
  bool closeEndsProgram = true;
  std::function<void(int id)> MenuClick;
  std::function<void(int keyCode, int shift)> KeyDown;  // keys the form's own window gets

  // Under design: the designer gets the mouse and keys of the form and its controls.
  void SetDesigner(DesignInput* designer) { designer_ = designer; }
  DesignInput* Designer() override { return designer_; }
  Label* LabelAt(int x, int y);  // pixels; the topmost visible label there
  const std::vector<std::unique_ptr<Label>>& labels() const { return labels_; }

  // Lays the form out at a resolution: its client area (a form inside another window), the
  // backdrop, the labels, every control, then DisplayChanged for what the form's owner placed.
  // A top-level window keeps the bounds the system gave it.
  void ApplyDpi(int dpi);
  std::function<void()> DisplayChanged;
  double TwipsPerPixel() override { return twipsPerPixel_; }
  const PictureRef& Picture() const { return picture_; }

  // ControlHost
  NativeWindow* HostWindow() override { return window_.get(); }
  FontRef AmbientFont() override { return font_; }
  void PropertyChanged(UserControl&, const std::wstring&) override {
    if (designer_) designer_->DesignPropertyChanged();
  }
  void MoveFocus(UserControl& from, bool forward) override;
  bool FocusCuesShown() override { return focusCues_; }
  void ControlFocused(UserControl&) override;

  // One stop of the Tab order: a control, or a link label the form draws.
  struct TabStop {
    UserControl* control = nullptr;
    Label* label = nullptr;
  };
  // Every control and every label with TabStop, by TabIndex (controls first on a tie), whether or
  // not it can take the focus now.
  std::vector<TabStop> TabOrder() const;
  // The link label with the focus (the form's own window has it then), or nullptr.
  Label* FocusedLabel() const { return focusedLabel_; }
  void FocusLabel(Label& label);
  // A label's caption or accessible name changed.
  void LabelNameChanged(Label& label);

  // AccessibleSource: the client area, with the controls and the visible labels as its children
  // (first the Tab order, then the other labels).
  int AccessibleChildCount() override;
  uint32_t AccessibleChildWindow(int child) override;
  AccessibleInfo Describe(int child) override;
  int AccessibleChildAt(int x, int y) override;
  int AccessibleFocusChild() override;
  void DoDefaultAction(int child) override;
  void TakeFocus(int child) override;

 protected:
  void OnMouseDown(int button, int shift, int x, int y) override;
  void OnMouseUp(int button, int shift, int x, int y) override;
  CursorKind OnCursorQuery(int x, int y) override;
  bool OnCloseRequest() override;
  void OnMenu(int id) override;
  void OnKeyDown(int keyCode, int shift) override;
  void OnFocusChanged(bool gained) override;
  void OnSystemSettingsChanged() override;
  AccessibleSource* OnAccessible() override { return this; }
  void OnDpiChanged(int dpi) override { ApplyDpi(dpi); }
  bool OnDpiScaledSize(int dpi, int& width, int& height) override {
    width = ToPixels(clientWidth_, TwipsPerPixelAt(dpi));
    height = ToPixels(clientHeight_, TwipsPerPixelAt(dpi));
    return topLevel_;
  }

 private:
  std::wstring name_;
  std::wstring caption_;
  double clientWidth_, clientHeight_;
  bool topLevel_;
  double twipsPerPixel_;
  PictureRef picture_;
  DesignInput* designer_ = nullptr;
  FontRef font_;
  std::unique_ptr<NativeWindow> window_;
  std::unique_ptr<DrawingSurface> surface_;
  std::vector<std::unique_ptr<Label>> labels_;
  std::vector<UserControl*> controls_;
  Label* pressedLabel_ = nullptr;

  std::vector<TabStop> AccessibleChildren() const;
  int ChildIndex(const TabStop& stop) const;  // 0 when not a child
  bool CanFocus(const TabStop& stop) const;
  void Focus(const TabStop& stop);
  void MoveFocusFrom(const TabStop& from, bool forward);
  void DropLabelFocus();
  // Tab, Enter and Space while the form's own window has the focus; true when used.
  bool KeyForLinks(int keyCode, int shift);
  void ClickLabel(Label& label);
  void DrawLabelFocus(const Label& label);
  Label* focusedLabel_ = nullptr;
  bool hasFocus_ = false;
  bool focusCues_ = false;
};

// A dotted rectangle that inverts every other pixel of its outline, seen on any background.
void DrawFocusRectangle(PixelBuffer& px, int x, int y, int width, int height);

}  // namespace kv
