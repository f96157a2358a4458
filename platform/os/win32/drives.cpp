// Drives, folders, attributes, the profile functions and the temporary folder.
#include <windows.h>

#include "platform/os/backend.h"
#include "platform/gfx/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"

namespace kv::backend {

namespace {

[[noreturn]] void Fail(DWORD code, const wchar_t* action, const std::wstring& path) {
  Raise(win32::HresultOf(code), std::wstring(action) + L" \"" + path + L"\": " + win32::SystemMessage(code));
}

std::wstring RootOf(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }

// An empty card reader or floppy drive would otherwise ask the user to insert a disk.
class QuietDriveErrors {
 public:
  QuietDriveErrors() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {
    SetErrorMode(saved_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }
  ~QuietDriveErrors() { SetErrorMode(saved_); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  UINT saved_;
};

}  // namespace

std::vector<wchar_t> DriveLetters() {
  std::vector<wchar_t> letters;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) letters.push_back(static_cast<wchar_t>(L'A' + i));
  return letters;
}

DriveType DriveKind(wchar_t letter) {
  const UINT type = GetDriveTypeW(RootOf(letter).c_str());
  return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::kUnknown;
}

std::optional<VolumeInfo> VolumeOf(wchar_t letter) {
  QuietDriveErrors quiet;
  wchar_t label[MAX_PATH + 1]{}, fileSystem[MAX_PATH + 1]{};
  if (!GetVolumeInformationW(RootOf(letter).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem,
                             MAX_PATH + 1))
    return std::nullopt;
  return VolumeInfo{label, fileSystem};
}

std::optional<uint32_t> FileAttributesOf(const std::wstring& path) {
  QuietDriveErrors quiet;
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return a;
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME || e == ERROR_NOT_READY)
    return std::nullopt;
  Fail(e, L"Cannot read the attributes of", path);
}

void SetFileAttributesOf(const std::wstring& path, uint32_t attributes) {
  if (!SetFileAttributesW(path.c_str(), attributes)) Fail(GetLastError(), L"Cannot set the attributes of", path);
}

void MakeFolder(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) Fail(GetLastError(), L"Cannot create", path);
}

void RemoveFolder(const std::wstring& path) {
  if (!RemoveDirectoryW(path.c_str())) Fail(GetLastError(), L"Cannot remove", path);
}

void DeleteFileAt(const std::wstring& path) {
  if (!DeleteFileW(path.c_str())) Fail(GetLastError(), L"Cannot delete", path);
}

void RenamePath(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), 0)) Fail(GetLastError(), L"Cannot rename", from);
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  win32::UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!search) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return names;
    Fail(e, L"Cannot list", folder);
  }
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search.get(), &data));
  return names;
}

std::wstring ProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.c_str());
    if (n + 1 < buffer.size() || buffer.size() >= 65536) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring TempFolderPath() {
  wchar_t buffer[MAX_PATH + 2]{};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring path = n && n <= MAX_PATH + 1 ? std::wstring(buffer, n) : WindowsFolder() + L"\\Temp";
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace kv::backend
