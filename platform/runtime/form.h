#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/formdata/propertybag.h"
#include "platform/base/errors.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"
#include "platform/os/accessible.h"
#include "platform/os/window.h"
#include "platform/runtime/controlhost.h"
#include "platform/runtime/drawingsurface.h"
#include "platform/runtime/label.h"
#include "platform/runtime/usercontrol.h"

namespace kv {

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
  // While one lives, label repaints wait: each form that asked repaints once, when the last one
  // ends. Building a window sets every label's settings one by one, each a whole repaint.
  class RepaintBatch {
   public:
    RepaintBatch();
    ~RepaintBatch();
    RepaintBatch(const RepaintBatch&) = delete;
    RepaintBatch& operator=(const RepaintBatch&) = delete;
  };
  std::wstring Caption() const { return caption_; }
  void SetCaption(std::wstring caption);

  // Closing: QueryUnload may keep the window open; closing the program's window ends the program.
  std::function<bool()> QueryUnload;
  bool closeEndsProgram = true;
  std::function<void(int id)> MenuClick;
  std::function<void(int keyCode, int shift)> KeyDown;  // keys the form's own window gets
  std::function<void()> DeviceChange;                   // a drive or other device came or went

  // Under design: the designer gets the mouse and keys of the form and its controls.
  void SetDesigner(DesignInput* designer) { designer_ = designer; }
  DesignInput* Designer() override { return designer_; }
  Label* LabelAt(int x, int y);  // pixels; the topmost visible label there
  const std::vector<std::unique_ptr<Label>>& labels() const { return labels_; }

  // Lays the form out at its window's resolution: its client area (a form inside another window),
  // the backdrop, the labels, every control, then DisplayChanged for what the form's owner placed.
  // A top-level window keeps the bounds the system gave it.
  void ApplyDpi();
  std::function<void()> DisplayChanged;
  double TwipsPerPixel() const { return surface_->TwipsPerPixel(); }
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
  void OnDpiChanged() override { ApplyDpi(); }
  void OnDeviceChange() override {
    if (DeviceChange) TryStep([&] { DeviceChange(); });
  }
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

}  // namespace kv
