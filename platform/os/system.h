#pragma once
// Program start, the Windows folder, system colours, high contrast and the screen's resolution.
#include <cstdint>
#include <string>

#include "platform/gfx/colour.h"

namespace kv {

namespace backend {

// Starts a program, not waited for. applicationPath is the full path of the executable; the command
// line is passed as it is. Failure raises File not found (53).
void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle);
std::wstring WindowsFolder();

Colour SystemColour(int index);
int ScreenTwipsPerPixelX();
// The user asked the system for high contrast: controls draw in the system's colours.
bool HighContrast();
// The resolution new top-level windows start at (the system's, or the primary display's).
int SystemDpi();
// The language Windows shows its own texts in (a LANGID: the primary language in the low 10 bits).
uint16_t DisplayLanguage();
// For a program none of whose windows takes typed text, called before its first window: no input
// method is set up for it (under Wine that setup, at the first activation, outlasts the first paint).
void NoInputMethod();

}  // namespace backend
}  // namespace kv
