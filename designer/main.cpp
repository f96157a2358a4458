// Entry point of KelvaneDesigner.exe: KelvaneDesigner.exe [FORM]
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "designer/designer.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> arguments;
  // Index 0 of CommandLineToArgvW's result is the program itself, so only the arguments after it
  // are passed on; if splitting fails, argv is null and none are.
  for (int i = 1; argv && i < argc; ++i) arguments.emplace_back(argv[i]);
  if (argv) LocalFree(argv);
  return kv::KelvaneDesignerMain(arguments);
}
