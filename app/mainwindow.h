#pragma once
// The main window: backdrop, texts, the immunize button, the remove link, the language flags,
// the antivirus button and the logo area. It only wires controls to the commands.
#include <memory>
#include <string>

#include "app/driveswindow.h"
#include "button/skinnedbutton.h"
#include "button/savedform.h"
#include "platform/formdata/formdata.h"
#include "platform/runtime/forms.h"

namespace kv {

// The system menu's item that opens the drives window.
inline constexpr int kDrivesMenuItem = 0x0100;

class MainWindow {
 public:
  // The window's saved form data, embedded in the program.
  static FormObject StoredFormData();
  // Creates the window and its controls from saved form data (each button restores its settings),
  // then runs the load handler. The window stays hidden until Show.
  static std::unique_ptr<MainWindow> Create(const FormObject& data);
  // The single main window (valid while one exists).
  static MainWindow& Instance();
  ~MainWindow();

  Form& form() { return *saved_.form; }
  void Show() { saved_.form->Show(); }
  // The drives window opened from the system menu, or nullptr.
  DrivesWindow* drives() { return drives_.get(); }

  Label* lbl_autorun_no = nullptr;
  Label* lbl_info = nullptr;
  Label* lbl_link = nullptr;
  Label* lbl_idioma = nullptr;
  SkinnedButton* cmd_autorun = nullptr;
  SkinnedButton* cmd_antivirus = nullptr;
  SkinnedButton* ctlButton1 = nullptr;  // British flag
  SkinnedButton* ctlButton2 = nullptr;  // Spanish flag

 private:
  MainWindow() = default;
  void Form_Load();
  SavedForm saved_;
  std::unique_ptr<DrivesWindow> drives_;  // after saved_: it goes first
};

// Program entry: shows the main window (or, with --drives, the drives window alone) and runs the
// event loop until it is closed.
int KelvaneMain(const std::wstring& commandLine = L"");

}  // namespace kv
