#include "app/mainwindow.h"

#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/texts.h"
#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/base/text.h"

namespace kv {

namespace {

MainWindow* g_instance = nullptr;

// The immunize and antivirus buttons and the two flags.
constexpr size_t kMainWindowButtons = 4;

// The files the form data named, by their bytes: a picture made from them has larger art beside them.
std::map<std::vector<uint8_t>, std::wstring>& PictureFiles() {
  static std::map<std::vector<uint8_t>, std::wstring> files;
  return files;
}

// Art drawn for a larger display: <name>_150.<ext> or <name>_200.<ext> among the program's files,
// taken when it is exactly the size asked for.
PictureRef LargerArt(const Picture& original, int width, int height) {
  static std::map<std::wstring, PictureRef> loaded;
  auto named = PictureFiles().find(original.source());
  if (named == PictureFiles().end()) return nullptr;
  const std::wstring& file = named->second;
  const size_t dot = file.find_last_of(L'.');
  if (dot == std::wstring::npos) return nullptr;
  for (const wchar_t* scale : {L"_150", L"_200"}) {
    const std::wstring name = file.substr(0, dot) + scale + file.substr(dot);
    auto it = loaded.find(name);
    if (it == loaded.end()) {
      PictureRef art;
      TryStep([&] { art = Picture::Load(backend::LoadResourceFile(name)); });  // absent: none
      it = loaded.emplace(name, art).first;
    }
    const PixelBuffer* px = it->second ? it->second->pixels() : nullptr;
    if (px && px->width() == width && px->height() == height) return it->second;
  }
  return nullptr;
}

}  // namespace

FormObject MainWindow::StoredFormData() {
  const std::vector<uint8_t> bytes = backend::LoadResourceFile(L"frmindex.frm");
  SetArtLookup(LargerArt);
  return ParseFormData(std::string(bytes.begin(), bytes.end()), [](const std::wstring& file) {
    std::vector<uint8_t> data = backend::LoadResourceFile(file);
    PictureFiles().emplace(data, file);
    return data;
  });
}

MainWindow& MainWindow::Instance() {
  if (!g_instance) Raise(kErrObjectNotSet);
  return *g_instance;
}

MainWindow::~MainWindow() {
  if (g_instance == this) g_instance = nullptr;
}

std::unique_ptr<MainWindow> MainWindow::Create(const FormObject& data) {
  // The labels are drawn once, with the settings and texts they end up with.
  Form::RepaintBatch oneRepaint;
  std::unique_ptr<MainWindow> f(new MainWindow());
  g_instance = f.get();
  f->saved_ = BuildSavedForm(data);
  const SavedForm& s = f->saved_;
  f->lbl_autorun_no = s.FindLabel(L"lbl_autorun_no");
  f->lbl_info = s.FindLabel(L"lbl_info");
  f->lbl_link = s.FindLabel(L"lbl_link");
  f->lbl_idioma = s.FindLabel(L"lbl_idioma");
  f->cmd_autorun = s.FindButton(L"cmd_autorun");
  f->cmd_antivirus = s.FindButton(L"cmd_antivirus");
  f->ctlButton1 = s.FindButton(L"ctlButton1");
  f->ctlButton2 = s.FindButton(L"ctlButton2");
  if (!f->lbl_autorun_no || !f->lbl_info || !f->lbl_link || !f->lbl_idioma || !f->cmd_autorun || !f->cmd_antivirus ||
      !f->ctlButton1 || !f->ctlButton2 || s.buttons.size() != kMainWindowButtons)
    Raise(kErrInvalidProperty, L"Form data: a control of the main window is missing");

  // Keyboard and screen readers: the remove link follows the immunize button, the logo comes last,
  // and the flags say which language they choose.
  f->lbl_autorun_no->TabStop = f->lbl_link->TabStop = true;
  f->cmd_autorun->TabIndex = 0;
  f->lbl_autorun_no->TabIndex = 1;
  f->cmd_antivirus->TabIndex = 2;
  f->ctlButton1->TabIndex = 3;
  f->ctlButton2->TabIndex = 4;
  f->lbl_link->TabIndex = 5;
  f->ctlButton1->SetAccessibleName(L"English");
  f->ctlButton2->SetAccessibleName(L"Español");

  f->cmd_autorun->Click = ImmunizeCommand;
  f->lbl_autorun_no->Click = RemoveCommand;
  f->lbl_link->Click = OpenHomePage;
  f->ctlButton1->Click = SetEnglish;
  f->ctlButton2->Click = SetSpanish;
  f->form().MenuClick = [self = f.get()](int id) {
    if (id == kDrivesMenuItem) OpenDrivesWindow(self->drives_, CurrentLanguage());
  };
  f->Form_Load();
  return f;
}

void MainWindow::Form_Load() { SetSpanish(); }

int KelvaneMain(const std::wstring& commandLine) {
  // Nothing in this program is typed into: buttons, links and lists only.
  backend::NoInputMethod();
  const size_t first = commandLine.find_first_not_of(L' ');
  const size_t last = commandLine.find_last_not_of(L' ');
  if (first != std::wstring::npos && commandLine.substr(first, last - first + 1) == L"--drives") return DrivesMain();
  app::SetTitle(L"Kelvane");
  std::unique_ptr<MainWindow> main;
  try {
    main = MainWindow::Create(MainWindow::StoredFormData());
  } catch (const RuntimeError& e) {
    MsgBox(L"Kelvane cannot start: " + e.description(), kMbCritical);
    return 1;
  } catch (const std::exception& e) {
    MsgBox(L"Kelvane cannot start: " + FromUtf8(e.what()), kMbCritical);
    return 1;
  }
  main->Show();
  return backend::RunMessageLoop();
}

}  // namespace kv
