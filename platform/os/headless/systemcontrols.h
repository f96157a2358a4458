#pragma once
// Test controls of the headless system: program starts (recorded), settings the system tells every
// top-level window about, and the display's resolution and language.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::headless {

struct ProgramStartCall {
  std::wstring application;
  std::wstring commandLine;
  int windowStyle;
};
std::vector<ProgramStartCall>& ProgramStarts();
void FailProgramStarts(bool fail);

// A drive came or went: every top-level window hears it at the next DoEvents.
void PostDeviceChange();
// High-contrast mode (off after Reset); the change is told to the top-level windows by the next
// DoEvents, as the system's colour-change notification.
void SetHighContrast(bool on);
// The resolution new top-level windows start at (96 after Reset).
void SetSystemDpi(int dpi);
// The language Windows shows its texts in (a LANGID; English, 0x0409, after Reset).
void SetDisplayLanguage(uint16_t language);
// How many windows existed when the program turned the input method off (-1: it did not).
int WindowsBeforeNoInputMethod();

}  // namespace kv::headless
