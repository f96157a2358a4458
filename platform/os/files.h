#pragma once
// Files, folders, attributes, drives and the files embedded in the program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

namespace backend {

// Files embedded in the program (resources/).
std::vector<uint8_t> LoadResourceFile(const std::wstring& name);

// Whole files, byte for byte. Reading raises File not found / Path access errors.
bool FileExists(const std::wstring& path);  // normal files only
bool FolderExists(const std::wstring& path);
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);
void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);
// At most the first maxBytes of a file, opened on its own name: a link or other reparse point
// there raises Path/File access error, never followed.
std::vector<uint8_t> ReadFileStart(const std::wstring& path, size_t maxBytes);
// Puts a file in the place of another, which it replaces; raises Path/File access error.
void MoveFileReplacing(const std::wstring& from, const std::wstring& to);
// Names (without folder) of the entries a pattern matches ("C:\\themes\\*.qsk", or a plain path):
// normal files (not hidden or system), and folders too when asked, in the order the system gives.
std::vector<std::wstring> FindFiles(const std::wstring& pattern, bool includeFolders);
// The folder of the running program, without a trailing backslash.
std::wstring ApplicationFolder();

// Removable drives, folders and attributes, and the profile functions as Explorer reads an
// autorun.inf. Failures raise the system's error (0x8007xxxx) with a description naming what could
// not be done.

// Drive types, numbered as GetDriveType numbers them.
enum class DriveType {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6
};
std::vector<wchar_t> DriveLetters();  // upper case, in order
DriveType DriveKind(wchar_t letter);
struct VolumeInfo {
  std::wstring label, fileSystem;
};
std::optional<VolumeInfo> VolumeOf(wchar_t letter);  // nothing when the drive holds no medium

// File attributes, numbered as Windows numbers them.
enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kAttrReparsePoint = 0x400,
};
// Nothing when there is no such file or folder (hidden and system ones included).
std::optional<uint32_t> FileAttributesOf(const std::wstring& path);
void SetFileAttributesOf(const std::wstring& path, uint32_t attributes);
void MakeFolder(const std::wstring& path);    // raises when it exists
void RemoveFolder(const std::wstring& path);  // an empty one
void DeleteFileAt(const std::wstring& path);
void RenamePath(const std::wstring& from, const std::wstring& to);  // never replaces
// Every entry of a folder, hidden and system ones too, without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
// GetPrivateProfileString with an empty default: what a program reading an .ini file is given.
std::wstring ProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key);
std::wstring TempFolderPath();  // without a trailing backslash
// A new folder of a random name for this program's own files, where no other user can reach it:
// in a temporary folder only this user can write to (SYSTEM's own where Windows has one, else one
// of Kelvane's own), with access for this user only (elevated: SYSTEM and the Administrators), and
// no reparse point. Raises when it cannot be made so.
std::wstring MakePrivateFolder();
// A file that did not exist (any name already there, a link included, is an error), written whole.
void WriteNewFile(const std::wstring& path, const std::vector<uint8_t>& bytes);
// A file or an empty folder deleted through a handle opened on the name itself: a link or junction
// there goes, never what it points to.
void DeleteNoFollow(const std::wstring& path);

}  // namespace backend
}  // namespace kv
