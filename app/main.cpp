// Entry point of Kelvane.exe: the main window runs the program.
#include <windows.h>

#include "app/mainwindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  return kv::KelvaneMain(commandLine ? commandLine : L"");
}
