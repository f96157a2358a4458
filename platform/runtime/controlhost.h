#pragma once
#include <string>

#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"
#include "platform/os/window.h"
#include "platform/runtime/designinput.h"

namespace kv {

class UserControl;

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
};

}  // namespace kv
