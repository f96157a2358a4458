#pragma once
// Test controls of headless drives: letters backed by host folders, the temporary folder, and how
// the profile functions read .ini files.
#include <string>

#include "platform/os/files.h"

namespace kv::headless {

// Drives: a letter backed by a host folder. Paths on it ("E:\\x") reach that folder with names
// matched regardless of case, as on Windows; attributes other than "folder" are kept here, as the
// host file system has none. The Windows folder is on C:. Reset removes every drive.
struct Drive {
  backend::DriveType type = backend::DriveType::kRemovable;
  std::wstring folder;  // on the host
  std::wstring label, fileSystem = L"FAT32";
  bool medium = true;
  bool readOnly = false;  // every change fails: write-protected
  bool full = false;      // writing file data fails: no space left
};
void AddDrive(wchar_t letter, const Drive& drive);
// Renaming onto this path fails as on a drive pulled out ("" for none).
void FailRenamesTo(const std::wstring& path);
// Where TempFolderPath points; the host's temporary folder after Reset.
void SetTempFolder(const std::wstring& folder);
// ProfileString honours IniFileMapping as Windows does; false models a system that reads the file
// whatever the registry says (true after Reset).
void SetIniFileMappingHonoured(bool honoured);

}  // namespace kv::headless
