// Headless program starts (recorded), system colours, high contrast and resolution.
#include "platform/os/headless/state.h"

namespace kv {

using namespace headless::internal;

namespace backend {

void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle) {
  if (S().failStarts) Raise(kErrFileNotFound);
  S().starts.push_back({applicationPath, commandLine, windowStyle});
}

std::wstring WindowsFolder() { return L"C:\\windows"; }

Colour SystemColour(int index) { return DefaultSystemColour(index); }

int ScreenTwipsPerPixelX() { return 15; }

bool HighContrast() { return S().highContrast; }
int SystemDpi() { return S().systemDpi; }
void NoInputMethod() { S().windowsBeforeNoInputMethod = static_cast<int>(S().windows.size()); }
uint16_t DisplayLanguage() { return S().displayLanguage; }

}  // namespace backend

}  // namespace kv
