#include "app/commands.h"

#include "app/idioma.h"
#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/forms.h"

namespace kv {

// The trailing backslash names the key itself, so its default value is written, not a value
// called "Autorun.inf".
const wchar_t kVaccineKey[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\Autorun.inf\\";
const wchar_t kVaccineValue[] = L"@SYS:DoesNotExist";
const wchar_t kAntivirusPage[] = L"https://www.tavro.example/antivirus/";
const wchar_t kHomePage[] = L"https://www.tavro.example/";

namespace {

constexpr int kYesNoInformation = 0x44;
constexpr int kOkExclamation = 0x30;
constexpr int kOkCritical = 0x10;
constexpr int kAnswerYes = 6;
constexpr int kNormalFocus = 1;

// The browser is started from the Windows folder's own explorer.exe: a bare name would be
// looked for in the program's and the current folder first.
void OpenInBrowser(const std::wstring& address) {
  backend::StartProgram(backend::WindowsFolder() + L"\\explorer.exe", L"explorer.exe " + address, kNormalFocus);
}

}  // namespace

std::wstring MachineSubKey(const std::wstring& fullKey) {
  const std::wstring root = L"HKEY_LOCAL_MACHINE\\";
  std::wstring key = fullKey.compare(0, root.size(), root) == 0 ? fullKey.substr(root.size()) : fullKey;
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

void ImmunizeCommand() {
  try {
    backend::RegistryWriteDefaultString(MachineSubKey(kVaccineKey), kVaccineValue);
    if (MsgBox(Messages.Applied, kYesNoInformation) == kAnswerYes) OpenInBrowser(kAntivirusPage);
  } catch (...) {
    MsgBox(Messages.Failed, kOkCritical);
  }
}

void RemoveCommand() {
  try {
    backend::RegistryDeleteKey(MachineSubKey(kVaccineKey));
    MsgBox(Messages.Removed, kOkExclamation);
  } catch (...) {
    MsgBox(Messages.Failed, kOkCritical);
  }
}

void OpenHomePage() {
  // The logo area has no failure path of its own: a browser that cannot start changes nothing.
  TryStep([] { OpenInBrowser(kHomePage); });
}

}  // namespace kv
