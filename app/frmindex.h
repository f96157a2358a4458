#pragma once
// The main window: backdrop, texts, the immunize button, the remove link, the language flags,
// the antivirus button and the logo area. It only wires controls to the commands.
#include <memory>
#include <string>

#include "button/ctlButton.h"
#include "platform/formdata.h"
#include "platform/forms.h"

namespace kv {

class frmindex {
 public:
  // The window's saved form data, embedded in the program.
  static FormObject StoredFormData();
  // Creates the window and its controls from saved form data (each button restores its settings),
  // then runs the load handler. The window stays hidden until Show.
  static std::unique_ptr<frmindex> Create(const FormObject& data);
  // The single main window (valid while one exists).
  static frmindex& Instance();
  ~frmindex();

  Form& form() { return *form_; }
  void Show() { form_->Show(); }

  Label* lbl_autorun_no = nullptr;
  Label* lbl_info = nullptr;
  Label* lbl_link = nullptr;
  Label* lbl_idioma = nullptr;
  std::unique_ptr<ctlButton> cmd_autorun;
  std::unique_ptr<ctlButton> cmd_antivirus;
  std::unique_ptr<ctlButton> ctlButton1;  // British flag
  std::unique_ptr<ctlButton> ctlButton2;  // Spanish flag

 private:
  frmindex() = default;
  void Form_Load();
  std::unique_ptr<Form> form_;
};

// Program entry: shows the main window and runs the event loop until it is closed.
int KelvaneMain();

}  // namespace kv
