/*
 * Builds the main window from a stored form description and wires its controls to the program's
 * commands. StoredFormData loads the description from the resources and parses it, passing a
 * loader for the files it refers to. Create makes the Form from its properties, each with a
 * default, adds its Label and ctlButton children, binds the known names to members, and raises on
 * an unknown kind or button or a missing control; then it wires the clicks and calls Form_Load.
 * g_instance is set by Create and cleared by the destructor, and Instance raises while it is
 * unset. KelvaneMain builds, shows and runs it.
 */
#include "app/frmindex.h"

#include <string>

#include "app/commands.h"
#include "app/idioma.h"
#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace kv {

namespace {

// Set by Create before the form is built, so Instance works from Form_Load on.
frmindex* g_instance = nullptr;

double Number(const PropertyBag& bag, const wchar_t* key, double def) {
  double v = def;
  // Any failure reading or converting the property leaves the default.
  TryStep([&] { v = bag.ReadProperty(key, Variant(def)).ToDouble(); });
  return v;
}

void ApplyLabel(Label& l, const PropertyBag& bag, const FontRef& windowFont) {
  // Each property in its own TryStep, so one bad value does not stop the rest.
  TryStep([&] { l.SetFont(bag.ReadProperty(L"Font", Variant(windowFont)).ToFont()); });
  TryStep([&] { l.SetForeColor(static_cast<Colour>(bag.ReadProperty(L"ForeColor", Variant(int32_t(kSysButtonText))).ToInt32())); });
  TryStep([&] { l.SetBackColor(static_cast<Colour>(bag.ReadProperty(L"BackColor", Variant(int32_t(kSysButtonFace))).ToInt32())); });
  // BackStyle 0 means transparent; a missing one reads as 1, opaque.
  l.Transparent = Number(bag, L"BackStyle", 1) == 0;
  // % 3 keeps a stored 3 or 4 inside the three alignments, as 0 or 1.
  l.Alignment = static_cast<TextAlign>(static_cast<int>(Number(bag, L"Alignment", 0)) % 3);
  TryStep([&] { l.WordWrap = bag.ReadProperty(L"WordWrap", Variant(false)).ToBool(); });
  // A custom pointer (99) with its icon: the pointing hand.
  if (Number(bag, L"MousePointer", 0) == 99 && bag.Has(L"MouseIcon")) l.MousePointer = CursorKind::kHand;
  l.Move(Number(bag, L"Left", 0), Number(bag, L"Top", 0), Number(bag, L"Width", 0), Number(bag, L"Height", 0));
  // A label with no Caption shows its own name.
  TryStep([&] { l.SetCaption(bag.ReadProperty(L"Caption", Variant(l.name())).ToText()); });
}

}  // namespace

FormObject frmindex::StoredFormData() {
  const std::vector<uint8_t> bytes = backend::LoadResourceFile(L"frmindex.frm");
  return ParseFormData(std::string(bytes.begin(), bytes.end()),
                       [](const std::wstring& file) { return backend::LoadResourceFile(file); });
}

frmindex& frmindex::Instance() {
  // Raises kErrObjectNotSet when no frmindex is registered.
  if (!g_instance) Raise(kErrObjectNotSet);
  return *g_instance;
}

frmindex::~frmindex() {
  // Only the registered form clears the pointer, so an older one ending leaves a newer one in
  // place.
  if (g_instance == this) g_instance = nullptr;
}

std::unique_ptr<frmindex> frmindex::Create(const FormObject& data) {
  std::unique_ptr<frmindex> f(new frmindex());
  // If Create throws after this, f is destroyed and its destructor clears g_instance again.
  g_instance = f.get();
  const PropertyBag& p = data.props;
  Form::Style style;
  style.caption = p.ReadProperty(L"Caption", Variant(data.name)).ToText();
  style.clientWidth = Number(p, L"ClientWidth", 7485);
  style.clientHeight = Number(p, L"ClientHeight", 4725);
  // A missing StartUpPosition reads as 1, centred; a missing BorderStyle as 1, a fixed border.
  style.centred = Number(p, L"StartUpPosition", 1) != 0;
  style.fixedBorder = Number(p, L"BorderStyle", 1) == 1;
  TryStep([&] { style.maximizeBox = p.ReadProperty(L"MaxButton", Variant(true)).ToBool(); });
  TryStep([&] { style.minimizeBox = p.ReadProperty(L"MinButton", Variant(true)).ToBool(); });
  TryStep([&] { style.iconResource = p.ReadProperty(L"Icon", Variant(L"")).ToText(); });
  f->form_ = std::make_unique<Form>(data.name, style);
  Form& form = *f->form_;
  TryStep([&] { form.SetFont(p.ReadProperty(L"Font", Variant(MakeFont(L"MS Sans Serif", 8.25))).ToFont()); });
  TryStep([&] { form.SetBackColor(static_cast<Colour>(p.ReadProperty(L"BackColor", Variant(int32_t(kSysButtonFace))).ToInt32())); });
  TryStep([&] { form.SetPicture(p.ReadProperty(L"Picture", Variant(Nothing{})).ToPicture()); });

  for (const FormObject& c : data.children) {
    if (KeysEqual(c.kind, L"Label")) {
      Label& l = form.AddLabel(c.name);
      ApplyLabel(l, c.props, form.Font());
      if (KeysEqual(c.name, L"lbl_autorun_no")) f->lbl_autorun_no = &l;
      if (KeysEqual(c.name, L"lbl_info")) f->lbl_info = &l;
      if (KeysEqual(c.name, L"lbl_link")) f->lbl_link = &l;
      if (KeysEqual(c.name, L"lbl_idioma")) f->lbl_idioma = &l;
    } else if (KeysEqual(c.kind, L"ctlButton")) {
      auto b = std::make_unique<ctlButton>(c.name, form, Number(c.props, L"Left", 0), Number(c.props, L"Top", 0),
                                           Number(c.props, L"Width", 2160), Number(c.props, L"Height", 870));
      b->TabIndex = static_cast<int>(Number(c.props, L"TabIndex", 0));
      b->ReadProperties(c.props);
      form.AddControl(*b);
      // Only these four button names have a member; any other ctlButton ends Create.
      std::unique_ptr<ctlButton>* slot = KeysEqual(c.name, L"cmd_autorun")     ? &f->cmd_autorun
                                         : KeysEqual(c.name, L"cmd_antivirus") ? &f->cmd_antivirus
                                         : KeysEqual(c.name, L"ctlButton1")    ? &f->ctlButton1
                                         : KeysEqual(c.name, L"ctlButton2")    ? &f->ctlButton2
                                                                               : nullptr;
      if (!slot) Raise(kErrInvalidProperty, L"Form data: unknown button " + c.name);
      *slot = std::move(b);
    } else {
      Raise(kErrInvalidProperty, L"Form data: unknown control kind " + c.kind);
    }
  }
  // Every one of the eight controls must have come from the form data.
  if (!f->lbl_autorun_no || !f->lbl_info || !f->lbl_link || !f->lbl_idioma || !f->cmd_autorun ||
      !f->cmd_antivirus || !f->ctlButton1 || !f->ctlButton2)
    Raise(kErrInvalidProperty, L"Form data: a control of the main window is missing");

  f->cmd_autorun->Click = ImmunizeCommand;
  f->lbl_autorun_no->Click = RemoveCommand;
  f->lbl_link->Click = OpenHomePage;
  f->ctlButton1->Click = SetEnglish;
  f->ctlButton2->Click = SetSpanish;
  // Runs after the clicks are wired; it sets the Spanish texts.
  f->Form_Load();
  return f;
}

void frmindex::Form_Load() { SetSpanish(); }

int KelvaneMain() {
  // The title is fixed in code, before the form data is read.
  app::SetTitle(L"Kelvane");
  std::unique_ptr<frmindex> main;
  try {
    // Any RuntimeError from loading, parsing or building ends the program with 1.
    main = frmindex::Create(frmindex::StoredFormData());
  } catch (const RuntimeError& e) {
    MsgBox(L"Kelvane cannot start: " + e.description(), 0x10);
    return 1;
  }
  main->Show();
  return backend::RunMessageLoop();
}

}  // namespace kv
