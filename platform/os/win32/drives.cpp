// Drives, folders, attributes, the profile functions and the temporary folder.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

#include "platform/os/backend.h"
#include "platform/os/win32/drivefiles.h"
#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/systemlibrary.h"

namespace kv::backend {

namespace {

using win32::QuietDriveErrors;

// Every failure in this file goes through FailOnPath, so the message shows the path as a user
// reads it and carries the system's own text and HRESULT.
[[noreturn]] void Fail(DWORD code, const wchar_t* action, const std::wstring& path) {
  win32::FailOnPath(code, action, path);
}

// 'C' gives "C:\"; the trailing backslash names the drive's root, which GetDriveTypeW and
// GetVolumeInformationW take.
std::wstring RootOf(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }

// Elevated, or SYSTEM: the Administrators group counts in the token only then.
bool Elevated() {
  // Builds the SID of the built-in Administrators group (two subauthorities) and asks whether the
  // calling thread's token holds it enabled; if the SID cannot be built, the process counts as not
  // elevated.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return false;
  BOOL member = FALSE;
  const BOOL ok = CheckTokenMembership(nullptr, admins, &member);
  FreeSid(admins);
  // Both the check and the membership must hold; a failed check counts as not elevated.
  return ok && member;
}

std::vector<uint8_t> CurrentUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  win32::UniqueHandle token(raw);
  DWORD size = 0;
  // The first call only learns the size it needs (it fails and writes that size); the second fills
  // a buffer of exactly that size. An empty vector means the user could not be read.
  GetTokenInformation(token.get(), ::TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size);
  if (!size || !GetTokenInformation(token.get(), ::TokenUser, user.data(), size, &size)) return {};
  return user;
}

PSID UserSid(const std::vector<uint8_t>& tokenUser) {
  // The SID points into the vector's bytes, so it is only usable while that vector lives
  // unchanged; an empty vector gives nullptr.
  return tokenUser.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(tokenUser.data())->User.Sid;
}

// Deleter for memory the security conversion calls allocate with LocalAlloc.
struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// Full access for SYSTEM and the Administrators, or for this user alone when not elevated; nothing
// inherited from the folder above.
LocalMemory PrivateDescriptor() {
  // The P flag protects the list from inheritance, and OICI passes each full-access grant on to
  // every file and subfolder created inside.
  std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  if (!Elevated()) {
    const auto user = CurrentUser();
    wchar_t* text = nullptr;
    // When the user's SID cannot be read or turned to text, nullptr goes back and every caller
    // fails rather than create a folder with default access.
    if (!UserSid(user) || !ConvertSidToStringSidW(UserSid(user), &text)) return nullptr;
    sddl = L"D:P(A;OICI;FA;;;" + std::wstring(text) + L")";
    LocalFree(text);
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The system allocates the descriptor with LocalAlloc, so LocalMemory frees it.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  return LocalMemory(descriptor);
}

// The folder itself, never what a link there points to.
win32::UniqueFile OpenFolderNoFollow(const std::wstring& path, DWORD access) {
  // BACKUP_SEMANTICS is needed to open a folder at all, and OPEN_REPARSE_POINT opens a link or
  // junction as itself; all share modes are allowed so other open handles do not make this fail.
  return win32::UniqueFile(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

void CheckPlainFolder(HANDLE folder, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Checks the opened handle rather than the path again, so what is checked is exactly what was
  // opened.
  if (!GetFileInformationByHandle(folder, &info)) Fail(GetLastError(), L"Cannot read the attributes of", path);
  // Rejects a file as well as a folder that is itself a reparse point; because the handle was
  // opened without following, a junction shows here with that attribute.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    Raise(kErrPathAccess, L"\"" + path + L"\" is a link or no folder; nothing is written there");
}

// SYSTEM, the Administrators, or whoever runs this: a folder another user made is not ours.
void CheckOwner(HANDLE folder, const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // GetSecurityInfo returns its error code instead of setting the last error, so r itself goes to
  // Fail; owner points into descriptor, which held frees on return.
  const DWORD r = GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                  &descriptor);
  if (r != ERROR_SUCCESS) Fail(r, L"Cannot read the owner of", path);
  LocalMemory held(descriptor);
  const auto user = CurrentUser();
  // A missing owner fails too, and a user SID that cannot be read matches nobody, so then only
  // SYSTEM or the Administrators pass.
  if (!owner || !(IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                  (UserSid(user) && EqualSid(owner, UserSid(user)))))
    Raise(kErrPathAccess, L"\"" + path + L"\" belongs to another user; nothing is written there");
}

// Trailing separators go, but never below three characters, so a root keeps its backslash:
// "C:\Temp\\" becomes "C:\Temp", while "C:\" stays.
std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// Where private folders go. GetTempPath2 (newer Windows, looked up) gives SYSTEM a temporary folder
// of its own; the older GetTempPath gives it Windows\Temp, where every user may create files.
std::wstring PrivateBase() {
  using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  // Looked up once per process; kernel32 is present in every Win32 process, so GetModuleHandleW
  // loads nothing, and a null pointer means an older Windows.
  static const auto getTempPath2 = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<GetTempPath2>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W")))
                  : nullptr;
  }();
  if (getTempPath2) {
    wchar_t buffer[MAX_PATH + 2]{};
    // The call returns the length without the NUL; zero, or a length too big for the buffer, falls
    // through to the older way below.
    const DWORD n = getTempPath2(MAX_PATH + 1, buffer);
    if (n && n <= MAX_PATH + 1) return WithoutTrailingSlash(std::wstring(buffer, n));
  }
  if (!Elevated()) return TempFolderPath();  // the user's own
  // An elevated process on older Windows uses a folder of the program's own under the common
  // application data folder, made private and checked below.
  wchar_t data[MAX_PATH]{};
  // shell32.dll, with the many DLLs it brings, loads here rather than with the program.
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  static const auto getFolderPath =
      win32::ProcOf<GetFolderPath>(win32::LoadSystemLibrary(L"shell32.dll"), "SHGetFolderPathW");
  if (!getFolderPath || FAILED(getFolderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, data)))
    Raise(kErrPathAccess, L"No folder for Kelvane's own files");
  const std::wstring own = WithoutTrailingSlash(data) + L"\\Kelvane";
  const LocalMemory descriptor = PrivateDescriptor();
  SECURITY_ATTRIBUTES sa{sizeof sa, descriptor.get(), FALSE};
  // An existing folder is accepted, and the descriptor only applies to one created now, so a
  // folder made earlier by someone else is caught by the checks that follow.
  if (!descriptor || (!CreateDirectoryW(own.c_str(), &sa) && GetLastError() != ERROR_ALREADY_EXISTS))
    Fail(GetLastError(), L"Cannot create", own);
  // READ_CONTROL is what CheckOwner needs to read the owner through this handle.
  const win32::UniqueFile folder = OpenFolderNoFollow(own, READ_CONTROL | FILE_READ_ATTRIBUTES);
  if (!folder) Fail(GetLastError(), L"Cannot open", own);
  CheckPlainFolder(folder.get(), own);
  CheckOwner(folder.get(), own);
  return own;
}

std::wstring RandomName() {
  // RtlGenRandom: in advapi32 from XP on, where BCryptGenRandom is not.
  using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
  // Resolved once per process and the library stays loaded; SystemFunction036 is the exported name
  // of RtlGenRandom.
  static const auto genRandom = [] {
    HMODULE advapi = LoadLibraryW(L"advapi32.dll");
    return advapi ? reinterpret_cast<GenRandom>(reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                  : nullptr;
  }();
  uint8_t bytes[16];
  // Without random bytes the call raises; no predictable name is used instead.
  if (!genRandom || !genRandom(bytes, sizeof bytes)) Raise(kErrPathAccess, L"No random name for a private folder");
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"kelvane-";
  // Each byte becomes two lowercase hex digits, high half first: 0x3F adds "3f", so the name is
  // the prefix plus 32 digits.
  for (uint8_t b : bytes) {
    name += kDigits[b >> 4];
    name += kDigits[b & 0xF];
  }
  return name;
}

}  // namespace

// Bit 0 of the mask is A and bit 25 is Z: a mask of 5 gives A and C; if GetLogicalDrives fails it
// returns 0 and the list is empty.
std::vector<wchar_t> DriveLetters() {
  std::vector<wchar_t> letters;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) letters.push_back(static_cast<wchar_t>(L'A' + i));
  return letters;
}

DriveType DriveKind(wchar_t letter) {
  const UINT type = GetDriveTypeW(RootOf(letter).c_str());
  // The system's values 0 through DRIVE_RAMDISK (6) are cast straight to DriveType, so its
  // enumerators must keep that order; any higher value becomes kUnknown.
  return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::kUnknown;
}

std::optional<VolumeInfo> VolumeOf(wchar_t letter) {
  // An empty removable drive gives nullopt instead of a prompt to insert a disk.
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
  // A missing or malformed path, or a drive that is not ready, reads as "no such path"; any other
  // error, such as access denied, raises.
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
  // With no flags an existing target is never replaced and a file is not copied to another volume;
  // either case fails.
  if (!MoveFileExW(from.c_str(), to.c_str(), 0)) Fail(GetLastError(), L"Cannot rename", from);
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  // EntriesPattern appends the wildcard that matches every entry; "." and ".." are dropped in the
  // loop.
  win32::UniqueFind search(FindFirstFileW(win32::EntriesPattern(folder).c_str(), &data));
  if (!search) {
    const DWORD e = GetLastError();
    // Nothing found is not an error and gives an empty list.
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
    // The empty default makes a missing key read as an empty string.
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.c_str());
    // A result of size minus one means the value was cut, so the buffer grows fourfold: 1024,
    // 4096, 16384, 65536; at 65536 characters what fits is returned even if cut.
    if (n + 1 < buffer.size() || buffer.size() >= 65536) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring TempFolderPath() {
  wchar_t buffer[MAX_PATH + 2]{};
  // The length comes back without the NUL; zero or a length beyond the buffer falls back to the
  // Windows folder's Temp.
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring path = n && n <= MAX_PATH + 1 ? std::wstring(buffer, n) : WindowsFolder() + L"\\Temp";
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace kv::backend

namespace kv::backend {

// The base must be a plain folder before anything is made in it; the new folder gets a random name
// and the private access list, and is checked the same way once made.
std::wstring MakePrivateFolder() {
  const std::wstring base = PrivateBase();
  {
    const win32::UniqueFile folder = OpenFolderNoFollow(base, FILE_READ_ATTRIBUTES);
    if (!folder) Fail(GetLastError(), L"Cannot open", base);
    CheckPlainFolder(folder.get(), base);
  }
  const LocalMemory descriptor = PrivateDescriptor();
  if (!descriptor) Fail(GetLastError(), L"Cannot make a private folder in", base);
  SECURITY_ATTRIBUTES sa{sizeof sa, descriptor.get(), FALSE};
  const std::wstring path = base + L"\\" + RandomName();
  // CreateDirectoryW fails on an existing name, so a folder placed there in advance is never taken
  // over.
  if (!CreateDirectoryW(path.c_str(), &sa)) Fail(GetLastError(), L"Cannot create", path);
  const win32::UniqueFile folder = OpenFolderNoFollow(path, FILE_READ_ATTRIBUTES);
  if (!folder) Fail(GetLastError(), L"Cannot open", path);
  CheckPlainFolder(folder.get(), path);
  return path;
}

void WriteNewFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  // CREATE_NEW fails on an existing file, so nothing is overwritten, and share mode 0 keeps every
  // other handle out while writing.
  win32::UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) Fail(GetLastError(), L"Cannot create", path);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    // Writes go in chunks of at most 16 MiB so each length fits a DWORD: a 40 MiB vector takes
    // three writes of 16, 16 and 8.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) || put == 0)
      Fail(GetLastError(), L"Cannot write", path);
    done += put;
  }
}

void DeleteNoFollow(const std::wstring& path) {
  QuietDriveErrors quiet;
  // QuietDriveErrors keeps an empty drive from prompting; the entry is opened as itself with only
  // DELETE access.
  const win32::OpenedEntry entry = win32::OpenEntry(path, DELETE);
  if (!entry.file) Fail(entry.error, L"Cannot delete", path);
  // A link or junction opened as itself goes; a handle that went through one (a Unix link under Wine) is refused.
  if (entry.elsewhere) win32::FailAsLink(L"Cannot delete", path);
  // Deleting through the handle marks exactly the entry opened and checked above, never whatever
  // the path might name by then.
  BOOLEAN deleteFile = TRUE;  // FILE_DISPOSITION_INFORMATION
  if (const DWORD e = win32::SetEntryInformation(entry.file.get(), &deleteFile, sizeof deleteFile,
                                                 win32::kFileDispositionInformation))
    Fail(e, L"Cannot delete", path);
}

}  // namespace kv::backend
