// Headless program starts (recorded), system colours, high contrast, resolution and language.
#include "platform/os/headless/system.h"

#include "platform/base/errors.h"
#include "platform/os/headless/window.h"
#include "platform/os/system.h"

namespace kv {

namespace headless::internal {

// A function-local static, so the settings are built on first use and shared by the backend calls
// and the test controls below; SystemState::Reset puts back its defaults.
SystemState& System() {
  static SystemState system;
  return system;
}

}  // namespace headless::internal

using namespace headless::internal;

namespace backend {

void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle) {
  // When starts are set to fail, the call raises kErrFileNotFound before anything is recorded, so
  // ProgramStarts lists only the starts that went through.
  if (System().failStarts) Raise(kErrFileNotFound);
  System().starts.push_back({applicationPath, commandLine, windowStyle});
}

std::wstring WindowsFolder() { return L"C:\\windows"; }

Colour SystemColour(int index) { return DefaultSystemColour(index); }

int ScreenTwipsPerPixelX() { return 15; }

bool HighContrast() { return System().highContrast; }
int SystemDpi() { return System().dpi; }
// Stores the number of windows on the stack at the moment of the call; WindowsBeforeNoInputMethod
// reports it, and it stays -1 until this runs.
void NoInputMethod() { System().windowsBeforeNoInputMethod = static_cast<int>(Windows().stack.size()); }
uint16_t DisplayLanguage() { return System().displayLanguage; }

}  // namespace backend

namespace headless {

std::vector<ProgramStartCall>& ProgramStarts() { return System().starts; }
void FailProgramStarts(bool fail) { System().failStarts = fail; }

void PostDeviceChange() { PostToTopLevelWindows(&WindowEvents::OnDeviceChange); }

void SetHighContrast(bool on) {
  // The flag changes at once, so HighContrast reads the new value before the top-level windows are
  // told at the next DoEvents.
  System().highContrast = on;
  PostToTopLevelWindows(&WindowEvents::OnSystemSettingsChanged);
}

void SetSystemDpi(int dpi) { System().dpi = dpi; }
void SetDisplayLanguage(uint16_t language) { System().displayLanguage = language; }
int WindowsBeforeNoInputMethod() { return System().windowsBeforeNoInputMethod; }

}  // namespace headless

}  // namespace kv
