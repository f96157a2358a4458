// plainattrs.exe FOLDER [hide]: the least a program does to unhide (or, with "hide", hide) every
// entry of a folder: one listing, then SetFileAttributesW on each name. stickrepair.py times it
// beside kelvane-cli's repair of the same files, so a repair's cost per item is read as a ratio.
// Prints {"mode","count","list_s","seconds"} as one JSON line; exits 1 when a change fails.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: plainattrs FOLDER [hide]\n", stderr);
    return 2;
  }
  const std::wstring folder = argv[1];
  const bool hide = argc > 2 && std::wstring(argv[2]) == L"hide";
  const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const double start = Now();
  std::vector<std::pair<std::wstring, DWORD>> entries;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return 1;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.emplace_back(folder + L"\\" + name, data.dwFileAttributes);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  const double listed = Now();
  int failed = 0;
  for (const auto& [path, attributes] : entries) {
    DWORD wanted = hide ? attributes | marks : attributes & ~marks;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(path.c_str(), wanted)) ++failed;
  }
  const double end = Now();
  std::printf("{\"mode\": \"%s\", \"count\": %zu, \"failed\": %d, \"list_s\": %.4f, \"seconds\": %.4f}\n",
              hide ? "hide" : "clear", entries.size(), failed, listed - start, end - start);
  return failed ? 1 : 0;
}
