/*
 * Windowless label whose every setter goes through Changed, which re-measures an AutoSize label
 * and asks its form to repaint all labels. Sizes are kept in twips, measured at the form's display
 * resolution.
 */
#include "platform/runtime/label.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "platform/runtime/form.h"

namespace kv {

Label::Label(std::wstring name, Form* form) : name_(std::move(name)), form_(form), font_(std::make_shared<Font>()) {}

void Label::Changed() {
  if (autoSize_) Remeasure();
  if (form_) form_->RepaintLabels();
}

void Label::Remeasure() {
  // Without a form the text is measured at the reference resolution.
  const int dpi = form_ ? form_->surface().Dpi() : kReferenceDpi;
  const double tpp = TwipsPerPixelAt(dpi);
  const TextExtent e = MeasureText(*font_, caption_, dpi);
  // The measured pixels become twips: 80 pixels at 15 twips per pixel give 1200.
  width_ = static_cast<double>(e.width) * tpp;
  height_ = static_cast<double>(e.height) * tpp;
}

void Label::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed();
  // The form also hears of the new caption, which can be the label's accessible name.
  if (form_) form_->LabelNameChanged(*this);
}

void Label::SetFont(FontRef font) {
  if (!font) Raise(kErrObjectRequired);
  font_ = std::move(font);
  Changed();
}

void Label::SetForeColor(Colour c) {
  foreColor_ = c;
  Changed();
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  Changed();
}

void Label::Move(double left, double top, double width, double height) {
  Left = left;
  Top = top;
  width_ = width;
  height_ = height;
  // For an AutoSize label, Changed replaces the width and height given here with the measured
  // ones.
  Changed();
}

}  // namespace kv
