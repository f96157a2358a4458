#include "app/commands.h"

#include "app/idioma.h"
#include "platform/os/backend.h"
#include "platform/gfx/errors.h"
#include "platform/runtime/forms.h"
#include "protect/protect.h"

namespace kv {

const wchar_t kAntivirusPage[] = L"https://www.tavro.example/antivirus/";
const wchar_t kHomePage[] = L"https://www.tavro.example/";

namespace {

constexpr int kNormalFocus = 1;

// The browser is started from the Windows folder's own explorer.exe: a bare name would be
// looked for in the program's and the current folder first.
void OpenInBrowser(const std::wstring& address) {
  backend::StartProgram(backend::WindowsFolder() + L"\\explorer.exe", L"explorer.exe " + address, kNormalFocus);
}

}  // namespace

// Every registry view, the key the vaccine points to and the proof are checked before success is
// shown. The cache of drives seen before is cleared too; a failure there leaves the PC immunized
// and is no failure of the immunization.
void ImmunizeCommand() {
  try {
    protect::ImmunizeMachine();
    TryStep([] { protect::ClearCache(); });
    if (MsgBox(Messages.Applied, kMbYesNo + kMbInformation) == kAnswerYes) OpenInBrowser(kAntivirusPage);
  } catch (...) {
    MsgBox(Messages.Failed, kMbCritical);
  }
}

void RemoveCommand() {
  try {
    protect::RemoveFromMachine();
    MsgBox(Messages.Removed, kMbExclamation);
  } catch (...) {
    MsgBox(Messages.Failed, kMbCritical);
  }
}

void OpenHomePage() {
  // The logo area has no failure path of its own: a browser that cannot start changes nothing.
  TryStep([] { OpenInBrowser(kHomePage); });
}

}  // namespace kv
