// Stick parts over Win32: listings with each entry's own attributes, shortcuts through the shell's
// reader, renames and attribute changes that refuse links, the local time.
#include <windows.h>
#include <objbase.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "platform/gfx/errors.h"
#include "platform/os/backend.h"
#include "platform/os/win32/drivefiles.h"
#include "platform/os/stickfiles.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/systemlibrary.h"
#include "platform/os/win32/handles.h"

namespace kv::backend {

namespace {

using win32::QuietDriveErrors;

[[noreturn]] void Fail(DWORD code, const wchar_t* action, const std::wstring& path) {
  win32::FailOnPath(code, action, path);
}

// The entry itself, opened without following a link there; raises when it is one. The handle is
// held while the caller acts on the name, and shares deletion so that a rename goes through.
win32::UniqueFile OpenPlain(const std::wstring& path, const wchar_t* action) {
  win32::UniqueFile f(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!f) Fail(GetLastError(), action, path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(f.get(), &info)) Fail(GetLastError(), action, path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    Raise(kErrPathAccess, std::wstring(action) + L" \"" + path + L"\": it is a link or junction; never followed");
  return f;
}

template <class T>
struct Released {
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
  bool ready() const { return initialize && uninitialize && createInstance; }
};

const Com& ComFunctions() {
  static const Com com = [] {
    const HMODULE ole = win32::LoadSystemLibrary(L"ole32.dll");
    return Com{win32::ProcOf<decltype(&CoInitializeEx)>(ole, "CoInitializeEx"),
               win32::ProcOf<decltype(&CoUninitialize)>(ole, "CoUninitialize"),
               win32::ProcOf<decltype(&CoCreateInstance)>(ole, "CoCreateInstance")};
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

}  // namespace

FolderListing ListFolder(const std::wstring& folder, size_t maxEntries) {
  QuietDriveErrors quiet;
  FolderListing listing;
  WIN32_FIND_DATAW data{};
  win32::UniqueFind search(
      FindFirstFileW((folder + (folder.empty() || folder.back() != L'\\' ? L"\\*" : L"*")).c_str(), &data));
  if (!search) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return listing;
    Fail(e, L"Cannot list", folder);
  }
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (listing.entries.size() >= maxEntries) {
      listing.complete = false;
      break;
    }
    listing.entries.push_back(
        {name, data.dwFileAttributes, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
  } while (FindNextFileW(search.get(), &data));
  if (listing.complete && GetLastError() != ERROR_NO_MORE_FILES) Fail(GetLastError(), L"Cannot list", folder);
  return listing;
}

std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path) {
  QuietDriveErrors quiet;
  const win32::UniqueFile held = OpenPlain(path, L"Cannot read");
  const auto noReader = [&] {
    Raise(kErrPathAccess, L"Cannot read \"" + path + L"\": the system's shortcut reader is not available");
  };
  const Com& com = ComFunctions();
  if (!com.ready()) noReader();
  ComScope scope(com);
  Released<IShellLinkW> link;
  if (FAILED(com.createInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p))))
    noReader();
  Released<IPersistFile> file;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) noReader();
  // Load only reads the fields; Resolve, which would go looking for the target, is never called.
  if (FAILED(file.p->Load(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE))) return std::nullopt;
  ShortcutInfo info;
  std::wstring buffer(32768, L'\0');
  const int size = static_cast<int>(buffer.size());
  auto take = [&](HRESULT hr) {
    if (FAILED(hr) || hr == S_FALSE) return std::wstring();
    buffer.back() = L'\0';
    return std::wstring(buffer.c_str());
  };
  buffer[0] = L'\0';
  info.target = take(link.p->GetPath(buffer.data(), size, nullptr, SLGP_RAWPATH));
  buffer[0] = L'\0';
  info.arguments = take(link.p->GetArguments(buffer.data(), size));
  buffer[0] = L'\0';
  info.workingFolder = take(link.p->GetWorkingDirectory(buffer.data(), size));
  buffer[0] = L'\0';
  int index = 0;
  info.icon = take(link.p->GetIconLocation(buffer.data(), size, &index));
  info.iconIndex = index;
  return info;
}

std::optional<uint32_t> EntryAttributes(const std::wstring& path) { return FileAttributesOf(path); }

void RenameNoFollow(const std::wstring& from, const std::wstring& to) {
  QuietDriveErrors quiet;
  const win32::UniqueFile held = OpenPlain(from, L"Cannot rename");
  if (!MoveFileExW(from.c_str(), to.c_str(), 0)) Fail(GetLastError(), L"Cannot rename", from);
}

void SetAttributesNoFollow(const std::wstring& path, uint32_t attributes) {
  QuietDriveErrors quiet;
  const win32::UniqueFile held = OpenPlain(path, L"Cannot set the attributes of");
  if (!SetFileAttributesW(path.c_str(), attributes)) Fail(GetLastError(), L"Cannot set the attributes of", path);
}

LocalTime LocalTimeNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace kv::backend
