// Whole files byte for byte, and the files embedded in the program.
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/win32/drivefiles.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/window.h"

namespace kv::backend {

// Everything up to the last slash or backslash is dropped, so same-named files in different
// folders share one resource, and a name ending in a separator is not found.
std::vector<uint8_t> LoadResourceFile(const std::wstring& name) {
  // Resources are named by the bare file name, upper-cased ("images/backdrop.jpg" -> "BACKDROP.JPG").
  std::wstring id = name.substr(name.find_last_of(L"/\\") == std::wstring::npos ? 0 : name.find_last_of(L"/\\") + 1);
  for (auto& c : id) c = static_cast<wchar_t>(std::towupper(c));
  if (id.empty()) Raise(kErrFileNotFound);
  HMODULE module = win32::Instance();
  HRSRC info = FindResourceW(module, id.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  // Looked up only in the program's own module.
  if (!info) Raise(kErrFileNotFound);
  HGLOBAL data = LoadResource(module, info);
  const DWORD size = SizeofResource(module, info);
  const auto* bytes = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
  // A zero-sized resource yields an empty vector even without data.
  if (!bytes && size) Raise(kErrFileNotFound);
  return std::vector<uint8_t>(bytes, bytes + size);
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  // Folders, hidden files and system files all count as not existing.
  return (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

void MoveFileReplacing(const std::wstring& from, const std::wstring& to) {
  // Replaces an existing target and returns only once the move is flushed to disk; every failure
  // becomes a path access error without the system's reason.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) Raise(kErrPathAccess);
}

bool FolderExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> FindFiles(const std::wstring& pattern, bool includeFolders) {
  std::vector<std::wstring> found;
  if (pattern.empty()) return found;
  WIN32_FIND_DATAW data{};
  win32::UniqueFind search(FindFirstFileW(pattern.c_str(), &data));
  // An unmatched pattern or any other failure gives an empty list.
  if (!search) return found;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD a = data.dwFileAttributes;
    // Hidden and system entries are skipped, as FileExists treats them as absent.
    if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) && !includeFolders) continue;
    found.push_back(name);
  } while (FindNextFileW(search.get(), &data));
  return found;
}

std::wstring ApplicationFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer size means the path was cut, so the buffer doubles: 260, 520,
    // 1040 characters until it fits.
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  // With no separator, or when the name cannot be read, the current folder "." is returned.
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  if (path.empty()) Raise(kErrFileNotFound);
  // Other handles may read and write the file meanwhile, so the loop below stops early if it
  // shrinks and returns what was read.
  win32::UniqueFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    const DWORD e = GetLastError();
    Raise(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ? kErrFileNotFound
                                                                                            : kErrPathAccess);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) Raise(kErrPathAccess);
  // Files above 1 GiB raise out of memory before anything is allocated.
  if (size.QuadPart > (int64_t{1} << 30)) Raise(kErrOutOfMemory);
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(f.get(), bytes.data() + done, want, &got, nullptr)) Raise(kErrPathAccess);
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

std::vector<uint8_t> ReadFileStart(const std::wstring& path, size_t maxBytes) {
  if (path.empty()) Raise(kErrFileNotFound);
  // Opens the entry as itself, never through a link, and refuses links, folders and a handle that
  // ended up elsewhere.
  const win32::OpenedEntry f = win32::OpenEntry(path, GENERIC_READ);
  if (!f.file) {
    const DWORD e = f.error;
    Raise(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ? kErrFileNotFound
                                                                                            : kErrPathAccess);
  }
  if (f.elsewhere || (f.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) Raise(kErrPathAccess);
  // At most 16 MiB is read whatever maxBytes asks, and a shorter file returns only what it holds.
  std::vector<uint8_t> bytes(std::min<size_t>(maxBytes, 1u << 24));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(f.file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
      Raise(kErrPathAccess);
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) Raise(kErrPathAccess);
  win32::UniqueFile f(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) Raise(kErrPathAccess);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    // The same 16 MiB chunks as WriteNewFile; a write that reports zero bytes counts as a failure
    // so the loop cannot spin.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) || put == 0) Raise(kErrPathAccess);
    done += put;
  }
}

}  // namespace kv::backend
