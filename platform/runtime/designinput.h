#pragma once

namespace kv {

class UserControl;
class Label;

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

}  // namespace kv
