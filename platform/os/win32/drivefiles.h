#pragma once
// What the drive and stick code of the Windows backend shares: paths as users read them, and
// entries opened on their own name and checked to be where their path says.
#include <windows.h>

#include <string>

#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"

namespace kv::win32 {

// What a user reads for a path: "E:\x" for "\\?\E:\x", "\\server\share" for "\\?\UNC\server\share".
std::wstring ShownPath(const std::wstring& path);

// Raises the system's error for something done to a path: Cannot open "E:\x": Access is denied.
[[noreturn]] inline void FailOnPath(DWORD code, const wchar_t* action, const std::wstring& path) {
  Raise(HresultOf(code), std::wstring(action) + L" \"" + ShownPath(path) + L"\": " + SystemMessage(code));
}

// Raises Path/File access error: Cannot rename "E:\x": it is a link or junction; never followed.
[[noreturn]] void FailAsLink(const wchar_t* action, const std::wstring& path);

// What FindFirstFileW takes for every entry of a folder: "E:\x\*", "\\?\E:\*".
inline std::wstring EntriesPattern(const std::wstring& folder) {
  return folder + (folder.empty() || folder.back() != L'\\' ? L"\\*" : L"*");
}

// An entry opened on its own name with the access asked (deletion shared, so that a rename or
// delete through another handle still goes), never through a link or junction there. elsewhere:
// the handle is not where the path says, a link that does not show as one (a Unix symbolic link
// under Wine) was followed. The place is checked for "\\?\" paths, where the system can tell
// (GetFinalPathNameByHandleW, from Vista on; before it every link shows as a reparse point).
struct OpenedEntry {
  UniqueFile file;  // none when it could not be opened; error says why
  DWORD error = 0;
  DWORD attributes = 0;
  bool elsewhere = false;
};
OpenedEntry OpenEntry(const std::wstring& path, DWORD access);

// OpenEntry for an entry that is to be acted on: raises the system's error when it cannot be
// opened, FailAsLink when it is a reparse point or elsewhere.
OpenedEntry OpenPlainEntry(const std::wstring& path, DWORD access, const wchar_t* action);

// NtSetInformationFile and NtQueryInformationFile on an entry's handle (there on every Windows NT
// and under Wine; a rename takes a folder handle with a bare name): 0, or the Win32 error code.
DWORD SetEntryInformation(HANDLE file, void* information, ULONG size, int informationClass);
DWORD QueryEntryInformation(HANDLE file, void* information, ULONG size, int informationClass);
inline constexpr int kFileBasicInformation = 4;
inline constexpr int kFileRenameInformation = 10;
inline constexpr int kFileDispositionInformation = 13;
struct BasicInformation {  // FILE_BASIC_INFORMATION; a time of zero is left as it is when set
  LARGE_INTEGER creation, lastAccess, lastWrite, change;
  ULONG attributes;
};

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

}  // namespace kv::win32
