#include "app/commands.h"

#include "app/texts.h"
#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/runtime/forms.h"
#include "protect/immunization.h"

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

// What "immunized" means is protect's to decide; the window shows the verdict and nothing more. A
// cache of drives seen before that cannot be cleared leaves the PC immunized and is no failure.
void ImmunizeCommand() {
  try {
    if (!protect::Immunize(protect::CacheScope::kThisUser).Immunized()) {
      MsgBox(Messages.Failed, kMbCritical);
      return;
    }
    if (MsgBox(Messages.Applied, kMbYesNo + kMbInformation) == kAnswerYes) OpenInBrowser(kAntivirusPage);
  } catch (...) {
    MsgBox(Messages.Failed, kMbCritical);
  }
}

// Removing when no view held the key fails, as deleting a missing key always has here.
void RemoveCommand() {
  try {
    const protect::RemovalReport removal = protect::Remove();
    if (!removal.AllDone() || !removal.AnyRemoved())
      MsgBox(Messages.Failed, kMbCritical);
    else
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
