// listtree.exe FOLDER: the fastest plain listing of a folder tree, the floor a stick scan's walk is
// measured against: FindFirstFileExW with the basic information and large fetches, "\\?\" paths,
// links and junctions counted but never entered (a stick's junction may point anywhere).
// Prints {"entries","folders","links","failed","ms"} as one JSON line; exits 1 when the folder
// itself cannot be listed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

double NowMs() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// "\\?\E:\x" for a drive or relative path, "\\?\UNC\server\share" for a share; as given when it
// already is one.
std::wstring LongPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring full(need, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), need, &full[0], nullptr));
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

struct Counts {
  unsigned long long entries = 0, folders = 0, links = 0, failed = 0;
};

// One folder's entries; its plain subfolders go on the stack.
bool ListOne(const std::wstring& folder, std::vector<std::wstring>& pending, Counts& counts) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    ++counts.entries;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      ++counts.links;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ++counts.folders;
      pending.push_back(folder + L"\\" + name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: listtree FOLDER\n", stderr);
    return 2;
  }
  std::wstring root = LongPath(argv[1]);
  while (root.size() > 4 && root.back() == L'\\') root.pop_back();  // "\\?\E:\\*" would name no folder
  Counts counts;
  std::vector<std::wstring> pending;
  const double start = NowMs();
  if (!ListOne(root, pending, counts)) return 1;
  while (!pending.empty()) {
    const std::wstring folder = std::move(pending.back());
    pending.pop_back();
    if (!ListOne(folder, pending, counts)) ++counts.failed;
  }
  const double elapsed = NowMs() - start;
  std::printf("{\"entries\": %llu, \"folders\": %llu, \"links\": %llu, \"failed\": %llu, \"ms\": %.3f}\n",
              counts.entries, counts.folders, counts.links, counts.failed, elapsed);
  return 0;
}
