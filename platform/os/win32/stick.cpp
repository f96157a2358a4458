// Stick parts over Win32: entries opened on their own name and checked to be where their path says,
// listings with each entry's own attributes, shortcuts through the shell's reader, renames and
// attribute changes through the checked handle, the local time.
#include <windows.h>
#include <objbase.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/base/errors.h"
#include "platform/os/backend.h"
#include "platform/os/shelllink.h"
#include "platform/os/win32/drivefiles.h"
#include "platform/os/stickfiles.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/systemlibrary.h"
#include "platform/os/win32/handles.h"

namespace kv::win32 {

namespace {

constexpr size_t kDriveRootLength = 7;  // "\\?\E:\"

bool Verbatim(const std::wstring& path) { return path.compare(0, 4, L"\\\\?\\") == 0; }

bool OnDriveLetter(const std::wstring& path) {
  // Needs the verbatim prefix plus a colon and a backslash at positions 5 and 6, so "\\?\E:\x"
  // qualifies and "\\?\UNC\srv\share" does not.
  return Verbatim(path) && path.size() >= kDriveRootLength && path[5] == L':' && path[6] == L'\\';
}

// Both came with Vista.
struct PlaceFunctions {
  DWORD(WINAPI* finalPath)(HANDLE, LPWSTR, DWORD, DWORD) = nullptr;
  int(WINAPI* compareOrdinal)(LPCWSTR, int, LPCWSTR, int, BOOL) = nullptr;
  // False if either lookup failed; WhereItSays then skips its check instead of calling a null
  // pointer.
  bool ready() const { return finalPath && compareOrdinal; }
};

// Looked up once, on the first call, and kept in a function-local static for every later call.
// kernel32 is always loaded, so GetModuleHandleW is enough here.
const PlaceFunctions& Place() {
  static const PlaceFunctions place = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return PlaceFunctions{ProcOf<decltype(PlaceFunctions::finalPath)>(kernel, "GetFinalPathNameByHandleW"),
                          ProcOf<decltype(PlaceFunctions::compareOrdinal)>(kernel, "CompareStringOrdinal")};
  }();
  return place;
}

// Where the handle is, normalized, as "\\?\E:\folder\name"; empty when the system cannot tell.
std::wstring FinalPath(HANDLE file) {
  constexpr DWORD kNormalizedDos = 0;  // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS
  std::wstring buffer(MAX_PATH + 1, L'\0');
  // On success the call returns the length without the terminator, and when the buffer is too
  // small it returns the size needed with it. For a 300-character path and a 261-character buffer,
  // the first call returns 301, the buffer grows to 302 and the second call returns 300.
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD n = Place().finalPath(file, buffer.data(), static_cast<DWORD>(buffer.size()), kNormalizedDos);
    // Zero is a failure; the empty result makes WhereItSays refuse the handle.
    if (n == 0) return {};
    if (n < buffer.size()) return buffer.substr(0, n);
    buffer.assign(n + 1, L'\0');
  }
  return {};
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // The TRUE argument makes the comparison ordinal and case-insensitive, with no locale rules.
  return Place().compareOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Every name after "\\?\E:\" without the dots and spaces it ends in: how Wine names such entries.
std::wstring WithoutTrailingDots(const std::wstring& path) {
  std::wstring out = path.substr(0, kDriveRootLength);
  size_t start = kDriveRootLength;
  // Using <= lets the part after the last backslash be processed too. "\\?\E:\a.\b " becomes
  // "\\?\E:\a\b", and the loop stops once start passes the end.
  while (start <= path.size()) {
    const size_t end = std::min(path.find(L'\\', start), path.size());
    size_t keep = end;
    while (keep > start && (path[keep - 1] == L'.' || path[keep - 1] == L' ')) --keep;
    out.append(path, start, keep - start);
    if (end < path.size()) out += L'\\';
    start = end + 1;
  }
  return out;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  // The volume serial number plus the 64-bit file index identify one file under any of its names;
  // a failed query counts as different.
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

UniqueFile OpenOwnName(const std::wstring& path, DWORD access) {
  // OPEN_REPARSE_POINT opens a link or junction itself rather than its target, BACKUP_SEMANTICS
  // allows folders, and the full share mode avoids clashing with other openers.
  // FILE_READ_ATTRIBUTES is always added for the later attribute query.
  return UniqueFile(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Whether the handle is on the entry the path names. Anything the system names otherwise is refused
// (a followed link, a drive letter substituted for a folder, a short 8.3 name in the path), but for
// Wine's form of names ending in dots or spaces: that is the entry unless the name Wine gives is an
// entry of its own and the same file (ours a link to it).
bool WhereItSays(HANDLE file, const std::wstring& path) {
  // Paths without the verbatim prefix, and systems lacking the two functions, pass without a
  // check.
  if (!Verbatim(path) || !Place().ready()) return true;
  std::wstring asked = path;
  while (asked.size() > kDriveRootLength && asked.back() == L'\\') asked.pop_back();
  const std::wstring final = FinalPath(file);
  if (final.empty()) return false;
  // A difference in case only still names the same entry.
  if (SameIgnoringCase(final, asked)) return true;
  // The trailing-dots form is forgiven only on drive-letter paths, because WithoutTrailingDots
  // copies a seven-character root as is.
  if (!OnDriveLetter(asked) || !SameIgnoringCase(final, WithoutTrailingDots(asked))) return false;
  const UniqueFile named = OpenOwnName(final, FILE_READ_ATTRIBUTES);
  // If the dot-less name does not exist, the handle is our dotted entry. Any other open error
  // refuses it.
  if (!named) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  // If the dot-less name is a different file, ours is the dotted entry itself; if it is the same
  // file, ours is a second name for it.
  return !SameFile(file, named.get());
}

}  // namespace

std::wstring ShownPath(const std::wstring& path) {
  // "\\?\UNC\srv\share" becomes "\\srv\share": substr(7) keeps one backslash and one more is
  // added. "\\?\E:\x" becomes "E:\x".
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  return Verbatim(path) ? path.substr(4) : path;
}

void FailAsLink(const wchar_t* action, const std::wstring& path) {
  Raise(kErrPathAccess,
        std::wstring(action) + L" \"" + ShownPath(path) + L"\": it is a link or junction; never followed");
}

OpenedEntry OpenEntry(const std::wstring& path, DWORD access) {
  OpenedEntry entry;
  // On any failure, file is left empty and error holds the Win32 code; callers decide whether that
  // is fatal.
  entry.file = OpenOwnName(path, access);
  if (!entry.file) {
    entry.error = GetLastError();
    return entry;
  }
  // Not GetFileInformationByHandle: under Wine its volume serial number takes a millisecond.
  BasicInformation basic{};
  entry.error = QueryEntryInformation(entry.file.get(), &basic, sizeof basic, kFileBasicInformation);
  if (entry.error) {
    // The handle is dropped so callers can test file alone for failure.
    entry.file.reset();
    return entry;
  }
  entry.attributes = basic.attributes;
  // elsewhere is set when the handle does not lie where the path says.
  entry.elsewhere = !WhereItSays(entry.file.get(), path);
  return entry;
}

OpenedEntry OpenPlainEntry(const std::wstring& path, DWORD access, const wchar_t* action) {
  // Raises rather than return an entry that failed to open, lies elsewhere or carries the
  // reparse-point attribute.
  OpenedEntry entry = OpenEntry(path, access);
  if (!entry.file) FailOnPath(entry.error, action, path);
  if (entry.elsewhere || (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) FailAsLink(action, path);
  return entry;
}

namespace {

// Follows the IO_STATUS_BLOCK layout; the union pads the status to pointer size on 64-bit.
struct IoStatus {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using FileInformationCall = LONG(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, int);

FileInformationCall NtFunction(const char* name) {
  // Null when ntdll does not export the name; CallOnEntry reports that case as not implemented.
  return ProcOf<FileInformationCall>(GetModuleHandleW(L"ntdll.dll"), name);
}

DWORD CallOnEntry(FileInformationCall call, HANDLE file, void* information, ULONG size, int informationClass) {
  static const auto errorOf = ProcOf<ULONG(NTAPI*)(LONG)>(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError");
  if (!call || !errorOf) return ERROR_CALL_NOT_IMPLEMENTED;
  IoStatus io{};
  const LONG status = call(file, &io, information, size, informationClass);
  // Success and informational statuses are non-negative; warnings and errors are negative and are
  // turned into Win32 codes.
  return status >= 0 ? 0 : errorOf(status);
}

}  // namespace

DWORD SetEntryInformation(HANDLE file, void* information, ULONG size, int informationClass) {
  // Each entry point is looked up once and kept in a static.
  static const FileInformationCall set = NtFunction("NtSetInformationFile");
  return CallOnEntry(set, file, information, size, informationClass);
}

DWORD QueryEntryInformation(HANDLE file, void* information, ULONG size, int informationClass) {
  static const FileInformationCall query = NtFunction("NtQueryInformationFile");
  return CallOnEntry(query, file, information, size, informationClass);
}

}  // namespace kv::win32

namespace kv::backend {

namespace {

using win32::QuietDriveErrors;

[[noreturn]] void Fail(DWORD code, const wchar_t* action, const std::wstring& path) {
  // The [[noreturn]] lets callers such as the read loop carry on as if the call had succeeded.
  win32::FailOnPath(code, action, path);
}

template <class T>
struct Released {
  // Released on every exit from the scope, including when Raise unwinds.
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

// COM, loaded when a shortcut is first read: Kelvane.exe starts without ole32.
struct Com {
  decltype(&CoInitializeEx) initialize = nullptr;
  decltype(&CoUninitialize) uninitialize = nullptr;
  decltype(&CoCreateInstance) createInstance = nullptr;
  decltype(&CreateStreamOnHGlobal) createStream = nullptr;
  bool ready() const { return initialize && uninitialize && createInstance && createStream; }
};

const Com& ComFunctions() {
  // ole32 is loaded and searched on first use only. Any missing function makes ready() false.
  static const Com com = [] {
    const HMODULE ole = win32::LoadSystemLibrary(L"ole32.dll");
    return Com{win32::ProcOf<decltype(&CoInitializeEx)>(ole, "CoInitializeEx"),
               win32::ProcOf<decltype(&CoUninitialize)>(ole, "CoUninitialize"),
               win32::ProcOf<decltype(&CoCreateInstance)>(ole, "CoCreateInstance"),
               win32::ProcOf<decltype(&CreateStreamOnHGlobal)>(ole, "CreateStreamOnHGlobal")};
  }();
  return com;
}

// COM on this thread for the length of one read, whatever the caller's thread already has.
class ComScope {
 public:
  explicit ComScope(const Com& com)
      : com_(com), hr_(com.initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) com_.uninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  const Com& com_;
  HRESULT hr_;
};

// The start of the file, read once through the checked handle; nothing for a folder.
std::optional<std::vector<uint8_t>> ShortcutBytes(const std::wstring& path) {
  // Links and redirected paths raise here, before a byte is read.
  const win32::OpenedEntry entry = win32::OpenPlainEntry(path, GENERIC_READ, L"Cannot read");
  if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(entry.file.get(), &size)) Fail(GetLastError(), L"Cannot read", path);
  // Files larger than kShortcutMaxBytes are read only up to that size.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<LONGLONG>(size.QuadPart, kShortcutMaxBytes)));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(entry.file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
      Fail(GetLastError(), L"Cannot read", path);
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  // Shrinks to the bytes actually read.
  bytes.resize(done);
  return bytes;
}

// The bytes through the link object's IPersistStream: IPersistFile::Load would open the name again.
bool LoadLink(const Com& com, const std::vector<uint8_t>& bytes, IShellLinkW* link) {
  Released<IStream> stream;
  // The TRUE argument frees the memory with the stream; failing to create or fill it is reported
  // as out of memory.
  if (FAILED(com.createStream(nullptr, TRUE, &stream.p))) Raise(kErrOutOfMemory);
  ULONG written = 0;
  if (FAILED(stream.p->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
    Raise(kErrOutOfMemory);
  // Write left the position at the end, so the stream is rewound before Load reads it. Data the
  // object cannot parse returns false.
  const LARGE_INTEGER start{};
  Released<IPersistStream> persist;
  return SUCCEEDED(stream.p->Seek(start, STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist.p))) &&
         SUCCEEDED(persist.p->Load(stream.p));
}

// Load only reads the fields; Resolve, which would go looking for the target, is never called.
ShortcutInfo FieldsOf(IShellLinkW* link) {
  ShortcutInfo info;
  // A truncated value may come back unterminated, so take forces the last character to zero and
  // copies up to the first null.
  std::wstring buffer(32768, L'\0');
  const int size = static_cast<int>(buffer.size());
  auto take = [&](HRESULT hr) {
    // S_FALSE means the field has no value, and it is read as empty.
    if (FAILED(hr) || hr == S_FALSE) return std::wstring();
    buffer.back() = L'\0';
    return std::wstring(buffer.c_str());
  };
  // Each buffer is reset so that a call writing nothing yields an empty string.
  buffer[0] = L'\0';
  info.target = take(link->GetPath(buffer.data(), size, nullptr, SLGP_RAWPATH));
  buffer[0] = L'\0';
  info.arguments = take(link->GetArguments(buffer.data(), size));
  buffer[0] = L'\0';
  info.workingFolder = take(link->GetWorkingDirectory(buffer.data(), size));
  buffer[0] = L'\0';
  int index = 0;
  info.icon = take(link->GetIconLocation(buffer.data(), size, &index));
  info.iconIndex = index;
  return info;
}

// "\\?\E:\" for "\\?\E:\name", "\\?\E:\folder" for "\\?\E:\folder\name".
std::wstring FolderOf(const std::wstring& path, size_t slash) {
  std::wstring folder = path.substr(0, slash);
  // A bare drive "\\?\E:" gets its backslash back so it names the root.
  if (!folder.empty() && folder.back() == L':') folder += L'\\';
  return folder;
}

}  // namespace

FolderListing ListFolder(const std::wstring& folder, size_t maxEntries) {
  QuietDriveErrors quiet;
  FolderListing listing;
  WIN32_FIND_DATAW data{};
  win32::UniqueFind search(FindFirstFileW(win32::EntriesPattern(folder).c_str(), &data));
  if (!search) {
    const DWORD e = GetLastError();
    // A folder with nothing to list gives an empty, complete listing.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return listing;
    Fail(e, L"Cannot list", folder);
  }
  do {
    const std::wstring name = data.cFileName;
    // continue in a do-while jumps to the FindNextFileW condition.
    if (name == L"." || name == L"..") continue;
    // The limit is checked only when one more real entry turns up, so a folder with exactly
    // maxEntries entries is still complete.
    if (listing.entries.size() >= maxEntries) {
      listing.complete = false;
      break;
    }
    listing.entries.push_back(
        {name, data.dwFileAttributes, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
  } while (FindNextFileW(search.get(), &data));
  // After an early stop GetLastError is stale, so only a loop ended by FindNextFileW is checked;
  // any code other than no-more-files raises.
  if (listing.complete && GetLastError() != ERROR_NO_MORE_FILES) Fail(GetLastError(), L"Cannot list", folder);
  return listing;
}

std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path) {
  QuietDriveErrors quiet;
  const std::optional<std::vector<uint8_t>> bytes = ShortcutBytes(path);
  // The format check runs before COM is loaded, so a file that fails it never loads ole32.
  if (!bytes || !ShellLinkFits(bytes->data(), bytes->size())) return std::nullopt;
  const auto noReader = [&] {
    Raise(kErrPathAccess,
          L"Cannot read \"" + win32::ShownPath(path) + L"\": the system's shortcut reader is not available");
  };
  const Com& com = ComFunctions();
  if (!com.ready()) noReader();
  // link is declared after scope, so it is released before CoUninitialize runs.
  ComScope scope(com);
  Released<IShellLinkW> link;
  if (FAILED(com.createInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p))))
    noReader();
  if (!LoadLink(com, *bytes, link.p)) return std::nullopt;
  return FieldsOf(link.p);
}

std::optional<uint32_t> EntryAttributes(const std::wstring& path) {
  QuietDriveErrors quiet;
  const win32::OpenedEntry entry = win32::OpenEntry(path, FILE_READ_ATTRIBUTES);
  if (!entry.file) {
    if (entry.error == ERROR_FILE_NOT_FOUND || entry.error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    Fail(entry.error, L"Cannot read the attributes of", path);
  }
  // A handle lying elsewhere is reported as a reparse point, so callers treat it like a link.
  return entry.attributes | (entry.elsewhere ? uint32_t{kAttrReparsePoint} : 0u);
}

void RenameNoFollow(const std::wstring& from, const std::wstring& to) {
  QuietDriveErrors quiet;
  const wchar_t* action = L"Cannot rename";
  const size_t slash = to.find_last_of(L'\\');
  const std::wstring name = slash == std::wstring::npos ? std::wstring() : to.substr(slash + 1);
  // A target with no backslash, or one ending in a backslash, has no name to give.
  if (name.empty()) Fail(ERROR_INVALID_NAME, L"Cannot rename to", to);
  // The new name goes into this folder handle, held meanwhile: its path is not looked at again.
  const std::wstring folderPath = FolderOf(to, slash);
  const win32::OpenedEntry folder = win32::OpenPlainEntry(folderPath, FILE_READ_ATTRIBUTES, L"Cannot rename into");
  if (!(folder.attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(ERROR_DIRECTORY, L"Cannot rename into", folderPath);
  // DELETE access is what a rename through the handle requires.
  const win32::OpenedEntry entry = win32::OpenPlainEntry(from, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, action);
  struct RenameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
  };
  const size_t nameBytes = name.size() * sizeof(wchar_t);
  // For "b.txt" on 64-bit, fileName sits at offset 20, giving 20 + 10 = 30 bytes against a struct
  // size of 24. Storage is 30 / 8 + 1 = 4 ULONG_PTRs, 32 bytes aligned for the handle.
  const size_t size = std::max(sizeof(RenameInformation), offsetof(RenameInformation, fileName) + nameBytes);
  std::vector<ULONG_PTR> storage(size / sizeof(ULONG_PTR) + 1);
  auto* rename = reinterpret_cast<RenameInformation*>(storage.data());
  // An existing target makes the rename fail instead of being replaced.
  rename->replaceIfExists = FALSE;
  // The name is resolved relative to the open folder handle.
  rename->rootDirectory = folder.file.get();
  rename->fileNameLength = static_cast<ULONG>(nameBytes);
  std::memcpy(rename->fileName, name.data(), nameBytes);
  if (const DWORD e =
          win32::SetEntryInformation(entry.file.get(), rename, static_cast<ULONG>(size), win32::kFileRenameInformation))
    Fail(e, action, from);
}

void SetAttributesNoFollow(const std::wstring& path, uint32_t attributes) {
  QuietDriveErrors quiet;
  const wchar_t* action = L"Cannot set the attributes of";
  const win32::OpenedEntry entry = win32::OpenPlainEntry(path, FILE_WRITE_ATTRIBUTES, action);
  win32::BasicInformation basic{};  // zero times: left as they are
  // Read-only, hidden, system, archive, temporary, offline, not indexed; zero would mean "unchanged".
  constexpr uint32_t kSettable = 0x3127;
  // A request with none of the settable bits, such as the directory bit alone, sends
  // FILE_ATTRIBUTE_NORMAL, which clears them.
  basic.attributes = attributes & kSettable ? attributes & kSettable : FILE_ATTRIBUTE_NORMAL;
  if (const DWORD e = win32::SetEntryInformation(entry.file.get(), &basic, sizeof basic, win32::kFileBasicInformation))
    Fail(e, action, path);
}

LocalTime LocalTimeNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // Milliseconds and the weekday are dropped.
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace kv::backend
