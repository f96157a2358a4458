#pragma once
// The commands that reach outside the program: the registry change and the web pages.
#include <string>

namespace kv {

extern const wchar_t kVaccineKey[];
extern const wchar_t kVaccineValue[];
extern const wchar_t kAntivirusPage[];
extern const wchar_t kHomePage[];

void ImmunizeCommand();
void RemoveCommand();
void OpenHomePage();

// "HKEY_LOCAL_MACHINE\A\B\" -> "A\B": the key below the machine-wide root.
std::wstring MachineSubKey(const std::wstring& fullKey);

}  // namespace kv
