/*
 * Builds a form and its controls from saved form data. The form's style and settings are read from
 * its property bag first, and then each child becomes a Label set up by ApplyLabelSettings or a
 * SkinnedButton that reads its own bag. Any other kind raises an error. Number keeps a default
 * whenever a key is missing or unreadable. The returned SavedForm holds the form and the buttons,
 * keeps pointers to the labels the form adds, and finds either by name.
 */
#include "button/savedform.h"

#include "platform/base/errors.h"

namespace kv {

namespace {

// The default is set first, so a failed read or conversion leaves it in place.
double Number(const PropertyBag& bag, const wchar_t* key, double def) {
  double v = def;
  TryStep([&] { v = bag.ReadProperty(key, Variant(def)).ToDouble(); });
  return v;
}

}  // namespace

// Returns the first label whose name matches by KeysEqual, or null if none does.
Label* SavedForm::FindLabel(const std::wstring& name) const {
  for (Label* l : labels)
    if (KeysEqual(l->name(), name)) return l;
  return nullptr;
}

SkinnedButton* SavedForm::FindButton(const std::wstring& name) const {
  for (const auto& b : buttons)
    if (KeysEqual(b->name(), name)) return b.get();
  return nullptr;
}

void ApplyLabelSettings(Label& l, const PropertyBag& bag, const FontRef& windowFont) {
  TryStep([&] { l.SetFont(bag.ReadProperty(L"Font", Variant(windowFont)).ToFont()); });
  TryStep([&] {
    l.SetForeColor(static_cast<Colour>(bag.ReadProperty(L"ForeColor", Variant(int32_t(kSysButtonText))).ToInt32()));
  });
  TryStep([&] {
    l.SetBackColor(static_cast<Colour>(bag.ReadProperty(L"BackColor", Variant(int32_t(kSysButtonFace))).ToInt32()));
  });
  // A BackStyle of 0 makes the label transparent, and a missing key reads as 1.
  l.Transparent = Number(bag, L"BackStyle", 1) == 0;
  // The alignment number is wrapped into three values, so 4 becomes 1.
  l.Alignment = static_cast<TextAlign>(static_cast<int>(Number(bag, L"Alignment", 0)) % 3);
  TryStep([&] { l.WordWrap = bag.ReadProperty(L"WordWrap", Variant(false)).ToBool(); });
  // A custom pointer with its icon: the pointing hand.
  if (Number(bag, L"MousePointer", 0) == kCustomMousePointer && bag.Has(L"MouseIcon"))
    l.MousePointer = CursorKind::kHand;
  // Each missing position or size reads as 0.
  l.Move(Number(bag, L"Left", 0), Number(bag, L"Top", 0), Number(bag, L"Width", 0), Number(bag, L"Height", 0));
  TryStep([&] { l.SetCaption(bag.ReadProperty(L"Caption", Variant(l.name())).ToText()); });
}

SavedForm BuildSavedForm(const FormObject& data, NativeWindow* parent) {
  SavedForm saved;
  const PropertyBag& p = data.props;
  Form::Style style;
  style.caption = p.ReadProperty(L"Caption", Variant(data.name)).ToText();
  style.clientWidth = Number(p, L"ClientWidth", kDefaultClientWidth);
  style.clientHeight = Number(p, L"ClientHeight", kDefaultClientHeight);
  // Any nonzero StartUpPosition centres the form. Only a BorderStyle of exactly 1 gives a fixed
  // border.
  style.centred = Number(p, L"StartUpPosition", 1) != 0;
  style.fixedBorder = Number(p, L"BorderStyle", 1) == 1;
  style.parent = parent;
  TryStep([&] { style.maximizeBox = p.ReadProperty(L"MaxButton", Variant(true)).ToBool(); });
  TryStep([&] { style.minimizeBox = p.ReadProperty(L"MinButton", Variant(true)).ToBool(); });
  TryStep([&] { style.iconResource = p.ReadProperty(L"Icon", Variant(L"")).ToText(); });
  // The form is created from the style first, and its font, back colour and picture are set on it
  // afterwards.
  saved.form = std::make_unique<Form>(data.name, style);
  Form& form = *saved.form;
  TryStep([&] { form.SetFont(p.ReadProperty(L"Font", Variant(MakeFont(L"MS Sans Serif", 8.25))).ToFont()); });
  TryStep([&] {
    form.SetBackColor(static_cast<Colour>(p.ReadProperty(L"BackColor", Variant(int32_t(kSysButtonFace))).ToInt32()));
  });
  TryStep([&] { form.SetPicture(p.ReadProperty(L"Picture", Variant(Nothing{})).ToPicture()); });

  for (const FormObject& c : data.children) {
    if (KeysEqual(c.kind, L"Label")) {
      Label& l = form.AddLabel(c.name);
      ApplyLabelSettings(l, c.props, form.Font());
      saved.labels.push_back(&l);
    } else if (KeysEqual(c.kind, L"ctlButton")) {
      // Missing sizes take the default button size. ReadProperties runs before the button is added
      // to the form.
      auto b = std::make_unique<SkinnedButton>(c.name, form, Number(c.props, L"Left", 0), Number(c.props, L"Top", 0),
                                               Number(c.props, L"Width", kDefaultButtonWidth),
                                               Number(c.props, L"Height", kDefaultButtonHeight));
      b->TabIndex = static_cast<int>(Number(c.props, L"TabIndex", 0));
      b->ReadProperties(c.props);
      form.AddControl(*b);
      saved.buttons.push_back(std::move(b));
    } else {
      // Controls read before the unknown kind have already been added to the form.
      Raise(kErrInvalidProperty, L"Form data: unknown control kind " + c.kind);
    }
  }
  return saved;
}

}  // namespace kv
