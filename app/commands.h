#pragma once
// The commands that reach outside the program: the protection and the web pages.
#include <string>

#include "protect/vaccine.h"

namespace kv {

extern const wchar_t kAntivirusPage[];
extern const wchar_t kHomePage[];

void ImmunizeCommand();
void RemoveCommand();
void OpenHomePage();

}  // namespace kv
