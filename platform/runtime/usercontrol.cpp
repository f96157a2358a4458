/*
 * Creates a child window and drawing surface from twip bounds and turns window events into the
 * UserControl_ notifications, in twips. Input goes to the host's designer instead when one is
 * present. Every notification passes through Dispatch, so a failing handler does not stop the
 * event. Resizes tell the surface its old pixel size before Resize is raised, and presses run
 * under a PressGuard so a release arriving mid-press follows the press.
 */
#include "platform/runtime/usercontrol.h"

#include <algorithm>
#include <cmath>

#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "platform/os/backend.h"
#include "platform/runtime/keys.h"

namespace kv {

UserControl::UserControl(std::wstring name, ControlHost& host, double left, double top, double width, double height)
    : name_(std::move(name)), host_(host), left_(left), top_(top), width_(width), height_(height) {
  NativeWindow* parent = host.HostWindow();
  // With no host window the system DPI is used, since there is no parent to ask.
  const double tpp = TwipsPerPixelAt(parent ? parent->dpi() : backend::SystemDpi());
  WindowSpec shape;
  shape.parent = parent;
  shape.text = name_;
  shape.x = ToPixels(left, tpp);
  shape.y = ToPixels(top, tpp);
  shape.width = ToPixels(width, tpp);
  shape.height = ToPixels(height, tpp);
  shape.tabStop = true;
  window_ = CreateNativeWindow(shape, this);
  surface_ = std::make_unique<DrawingSurface>(*window_);
  // Any change to the surface invalidates the window so that it repaints.
  surface_->onChanged = [this] { window_->Invalidate(); };
}

void UserControl::DisplayChanged() {
  const double tpp = TwipsPerPixel();
  // The old pixel size is read before SetBounds so the surface can compare it with the new one.
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  // The twips stay: OnResized finds the window at their size and reports nothing.
  window_->SetBounds(ToPixels(left_, tpp), ToPixels(top_, tpp), ToPixels(width_, tpp), ToPixels(height_, tpp));
  surface_->Resized(oldW, oldH);
  Dispatch([&] { UserControl_DisplayChanged(); });
}

UserControl::~UserControl() = default;

void UserControl::Move(double left, double top, double width, double height) {
  // Compared in twips before the fields change; a pure move skips the surface resize and Resize.
  const bool resized = width != width_ || height != height_;
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  const double tpp = TwipsPerPixel();
  window_->SetBounds(ToPixels(left, tpp), ToPixels(top, tpp), ToPixels(width, tpp), ToPixels(height, tpp));
  if (resized) {
    surface_->Resized(oldW, oldH);
    Dispatch([&] { UserControl_Resize(); });
  }
}

void UserControl::Refresh() { window_->Invalidate(); }

void UserControl::SetVisible(bool on) {
  visible_ = on;
  window_->SetVisible(on);
}

bool UserControl::ToDesigner(int button, int shift, int x, int y) {
  DesignInput* designer = host_.Designer();
  if (!designer) return false;
  // Form coordinates: the control's position plus the point inside it.
  const double tpp = TwipsPerPixel();
  // Example: a control at left 1500 twips, 100 pixels at 15 twips per pixel, clicked at x=10
  // reports form x 110.
  Dispatch([&] {
    designer->DesignMouseDown(this, nullptr, button, shift, ToPixels(left_, tpp) + x, ToPixels(top_, tpp) + y);
  });
  return true;
}

void UserControl::OnMouseDown(int button, int shift, int x, int y) {
  // In design mode the press goes only to the designer: no guard, no focus change, no MouseDown.
  if (ToDesigner(button, shift, x, y)) return;
  // SetFocus or MouseDown may let queued events run; a release arriving then is held and delivered
  // afterwards through DispatchMouseUp.
  guard_.Pressing(
      [&] {
        // A left press moves the focus here first, as on a push button; the focus handlers may
        // already let the release through.
        if (button == kButtonLeft && TabStop && !HasFocus()) Dispatch([&] { SetFocus(); });
        Dispatch([&] {
          UserControl_MouseDown(static_cast<int16_t>(button), static_cast<int16_t>(shift),
                                static_cast<float>(x * TwipsPerPixel()), static_cast<float>(y * TwipsPerPixel()));
        });
      },
      [this](const PressGuard::Release& r) { DispatchMouseUp(r); });
}
void UserControl::OnMouseMove(int buttons, int shift, int x, int y) {
  if (host_.Designer()) return;
  Dispatch([&] {
    UserControl_MouseMove(static_cast<int16_t>(buttons), static_cast<int16_t>(shift),
                          static_cast<float>(x * TwipsPerPixel()), static_cast<float>(y * TwipsPerPixel()));
  });
}
void UserControl::OnMouseUp(int button, int shift, int x, int y) {
  // While a press is running Hold queues the release instead; it is delivered once the outermost
  // press returns.
  if (host_.Designer() || guard_.Hold({button, shift, x, y})) return;
  DispatchMouseUp({button, shift, x, y});
}
void UserControl::DispatchMouseUp(const PressGuard::Release& r) {
  Dispatch([&] {
    UserControl_MouseUp(static_cast<int16_t>(r.button), static_cast<int16_t>(r.shift),
                        static_cast<float>(r.x * TwipsPerPixel()), static_cast<float>(r.y * TwipsPerPixel()));
  });
}

void UserControl::OnKeyDown(int keyCode, int shift) {
  if (DesignInput* designer = host_.Designer()) {
    Dispatch([&] { designer->DesignKeyDown(keyCode, shift); });
    return;
  }
  if (keyCode == kKeyTab) {  // Tab belongs to the form's tab order
    // The flag is true unless Shift is held.
    host_.MoveFocus(*this, (shift & kShiftKey) == 0);
    return;
  }
  Dispatch([&] {
    // The handler gets a 16-bit copy by reference; a change it makes goes no further.
    int16_t code = static_cast<int16_t>(keyCode);
    UserControl_KeyDown(code, static_cast<int16_t>(shift));
  });
}

void UserControl::OnFocusChanged(bool gained) {
  // Recorded before the handlers run so FocusCueShown answers correctly inside them.
  hasFocus_ = gained;
  if (gained) {
    // The host learns first; then EnterFocus precedes GotFocus, mirrored on loss as LostFocus then
    // ExitFocus.
    host_.ControlFocused(*this);
    Dispatch([&] { UserControl_EnterFocus(); });
    Dispatch([&] { UserControl_GotFocus(); });
    NotifyAccessible(AccessibleEvent::kFocus);
  } else {
    Dispatch([&] { UserControl_LostFocus(); });
    Dispatch([&] { UserControl_ExitFocus(); });
  }
}

void UserControl::OnResized() {
  // Sizes set from outside the control (the window was resized by the system).
  const double tpp = TwipsPerPixel();
  const double w = static_cast<double>(window_->width()) * tpp;
  const double h = static_cast<double>(window_->height()) * tpp;
  // Compared in pixels: stored twips that round to the window's current size, as after Move or
  // DisplayChanged, return here with no Resize.
  if (ToPixels(width_, tpp) == window_->width() && ToPixels(height_, tpp) == window_->height()) return;
  // The old pixel size is derived from the stored twips, so it must be taken before they are
  // replaced.
  const int oldW = ToPixels(width_, tpp), oldH = ToPixels(height_, tpp);
  width_ = w;
  height_ = h;
  surface_->Resized(oldW, oldH);
  Dispatch([&] { UserControl_Resize(); });
}

void UserControl::AmbientChanged(const std::wstring& propertyName) {
  Dispatch([&] { UserControl_AmbientChanged(propertyName); });
}

void UserControl::OnShown() {
  Dispatch([&] { UserControl_Show(); });
}

}  // namespace kv
