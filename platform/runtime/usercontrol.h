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
#include "platform/runtime/pressguard.h"

namespace kv {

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
  // Its window's resolution, read afresh each time: a control never holds a copy of it.
  int Dpi() const { return window_->dpi(); }
  double TwipsPerPixel() const { return surface_->TwipsPerPixel(); }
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

}  // namespace kv
