#pragma once
#include <functional>
#include <string>

#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"
#include "platform/os/accessible.h"
#include "platform/os/window.h"

namespace kv {

class Form;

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
  void SetBackColor(Colour c) {
    backColor_ = c;
    Changed();
  }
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

}  // namespace kv
