#pragma once
// A window made from saved form data: its labels and skinned buttons, each button restoring its own
// saved settings. The program's main window and the designer are both built this way.
#include <memory>
#include <string>
#include <vector>

#include "button/skinnedbutton.h"
#include "platform/formdata/formdata.h"
#include "platform/runtime/forms.h"

namespace kv {

// What form data that leaves them out stands for, in twips: a form's client size, a button's size.
constexpr int kDefaultClientWidth = 7485, kDefaultClientHeight = 4725;
constexpr int kDefaultButtonWidth = 2160, kDefaultButtonHeight = 870;
// The MousePointer value of a custom pointer, the one its MouseIcon gives.
constexpr int kCustomMousePointer = 99;

struct SavedForm {
  std::unique_ptr<Form> form;
  std::vector<Label*> labels;
  std::vector<std::unique_ptr<SkinnedButton>> buttons;

  Label* FindLabel(const std::wstring& name) const;
  SkinnedButton* FindButton(const std::wstring& name) const;
};

// Raises Invalid property value (380) for a kind of control it does not know. `parent`: a window to
// show the form in (a designer's), instead of a window of its own.
SavedForm BuildSavedForm(const FormObject& data, NativeWindow* parent = nullptr);

// A label's settings from its stored ones.
void ApplyLabelSettings(Label& label, const PropertyBag& bag, const FontRef& windowFont);

}  // namespace kv
