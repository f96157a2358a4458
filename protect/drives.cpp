// Removable drives: AUTORUN.INF made a folder no program can replace with a file.
#include <algorithm>
#include <cwctype>

#include "platform/gfx/errors.h"
#include "protect/protect.h"

namespace kv::protect {

using backend::DriveType;

namespace {

// The marker's first line tells Kelvane's folder from another tool's.
const char kMarkerSignature[] = "Kelvane made this folder";
constexpr uint32_t kFolderAttributes = backend::kAttrHidden | backend::kAttrSystem | backend::kAttrReadOnly;

std::wstring Root(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }
std::wstring MarkerPath(wchar_t letter) { return ProtectionFolder(letter) + L"\\" + kMarkerName; }

std::vector<uint8_t> MarkerText(wchar_t letter) {
  const std::string drive(1, static_cast<char>(letter));
  const std::string text = std::string(kMarkerSignature) +
                           " so that no program can write an autorun.inf file on this drive.\r\n"
                           "Undo it with: kelvane-cli unprotect-drive " +
                           drive + ":\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Only the signature is read: the file on a stick can be of any size, or a link to anywhere.
bool IsKelvaneMarker(wchar_t letter) {
  const std::string signature = kMarkerSignature;
  std::vector<uint8_t> bytes;
  if (!TryStep([&] { bytes = backend::ReadFileStart(MarkerPath(letter), signature.size()); })) return false;
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::wstring TypeName(DriveType type) {
  switch (type) {
    case DriveType::kRemovable: return L"a removable drive";
    case DriveType::kFixed: return L"a fixed disk";
    case DriveType::kRemote: return L"a network drive";
    case DriveType::kCdRom: return L"a CD or DVD drive";
    case DriveType::kRamDisk: return L"a RAM disk";
    default: return L"a drive of unknown type";
  }
}

wchar_t SystemDrive() {
  const std::wstring windows = backend::WindowsFolder();
  return windows.size() >= 2 && windows[1] == L':' ? static_cast<wchar_t>(std::towupper(windows[0])) : L'C';
}

// The drive exists and holds a medium.
DriveType CheckDrive(wchar_t letter) {
  const DriveType type = backend::DriveKind(letter);
  if (type == DriveType::kNoRootDir || type == DriveType::kUnknown)
    Raise(kErrFileNotFound, L"There is no drive " + std::wstring(1, letter) + L":");
  if (!backend::VolumeOf(letter))
    Raise(static_cast<int>(0x80070015u), std::wstring(1, letter) + L": holds no medium (the device is not ready)");
  return type;
}

// A name nothing has yet, next to the file.
std::wstring AsideName(wchar_t letter) {
  for (int n = 1; n < 1000; ++n) {
    std::wstring name = Root(letter) + L"autorun.inf.kelvane-disabled";
    if (n > 1) name += L"-" + std::to_wstring(n);
    if (!backend::FileAttributesOf(name)) return name;
  }
  Raise(kErrPathAccess, L"No free name to rename " + ProtectionFolder(letter) + L" to");
}

}  // namespace

std::optional<wchar_t> ParseDrive(const std::wstring& text) {
  if (text.size() != 2 || text[1] != L':') return std::nullopt;
  const wchar_t c = text[0];
  if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))) return std::nullopt;
  return static_cast<wchar_t>(std::towupper(c));
}

std::wstring ProtectionFolder(wchar_t letter) { return Root(letter) + L"AUTORUN.INF"; }

DriveReport InspectDrive(wchar_t letter) {
  DriveReport report;
  report.letter = letter;
  report.type = backend::DriveKind(letter);
  const auto volume = backend::VolumeOf(letter);
  if (!volume) return report;
  report.label = volume->label;
  report.fileSystem = volume->fileSystem;
  const auto attributes = backend::FileAttributesOf(ProtectionFolder(letter));
  if (!attributes)
    report.state = DriveState::kNotProtected;
  else if (!(*attributes & backend::kAttrDirectory))
    report.state = DriveState::kAutorunFile;
  else if (*attributes & backend::kAttrReparsePoint)
    report.state = DriveState::kOtherTool;  // a link to elsewhere: never followed to delete in it
  else
    report.state = IsKelvaneMarker(letter) ? DriveState::kKelvane : DriveState::kOtherTool;
  return report;
}

std::vector<DriveReport> RemovableDrives() {
  std::vector<DriveReport> drives;
  for (wchar_t letter : backend::DriveLetters())
    if (backend::DriveKind(letter) == DriveType::kRemovable) drives.push_back(InspectDrive(letter));
  return drives;
}

DriveProtection ProtectDrive(wchar_t letter, bool force) {
  const DriveType type = CheckDrive(letter);
  const std::wstring drive = std::wstring(1, letter) + L":";
  if (!force && letter == SystemDrive())
    Raise(kErrInvalidCall, drive + L" is the system drive; Kelvane protects removable drives (--force does it anyway)");
  if (!force && type != DriveType::kRemovable)
    Raise(kErrInvalidCall,
          drive + L" is " + TypeName(type) + L"; Kelvane protects removable drives (--force does it anyway)");

  DriveProtection result;
  result.before = InspectDrive(letter).state;
  if (result.before == DriveState::kKelvane || result.before == DriveState::kOtherTool) return result;

  const std::wstring folder = ProtectionFolder(letter), marker = MarkerPath(letter);
  // Never deleted: the file may be the only copy of something its owner wants to look at. A failure
  // puts it back under the name it had, its letters' case included.
  std::wstring original = folder;
  if (result.before == DriveState::kAutorunFile) {
    for (const std::wstring& entry : backend::FolderEntries(Root(letter)))
      if (SameNameNoCase(entry, L"autorun.inf")) original = Root(letter) + entry;
    result.renamedTo = AsideName(letter);
    backend::RenamePath(original, result.renamedTo);
  }
  bool made = false;
  // Back to what the drive held; false when the file stays under its new name.
  auto undo = [&] {
    if (made) {
      TryStep([&] { backend::SetFileAttributesOf(folder, backend::kAttrNormal); });
      if (backend::FileAttributesOf(marker)) {
        TryStep([&] { backend::SetFileAttributesOf(marker, backend::kAttrNormal); });
        TryStep([&] { backend::DeleteFileAt(marker); });
      }
      TryStep([&] { backend::RemoveFolder(folder); });
    }
    return result.renamedTo.empty() || TryStep([&] { backend::RenamePath(result.renamedTo, original); });
  };
  try {
    backend::MakeFolder(folder);
    made = true;
    backend::WriteWholeFile(marker, MarkerText(letter));
    backend::SetFileAttributesOf(marker, backend::kAttrReadOnly);
    backend::SetFileAttributesOf(folder, kFolderAttributes);
  } catch (const RuntimeError& e) {
    // The owner must learn where their file went (a stick pulled out halfway, say).
    if (!undo())
      Raise(e.number(),
            e.description() + L"\n" + original + L" could not be put back: the file is now " + result.renamedTo);
    throw;
  } catch (...) {
    undo();
    throw;
  }
  return result;
}

DriveState UnprotectDrive(wchar_t letter) {
  CheckDrive(letter);
  const DriveState state = InspectDrive(letter).state;
  const std::wstring folder = ProtectionFolder(letter), marker = MarkerPath(letter);
  if (state == DriveState::kOtherTool)
    Raise(kErrPathAccess, folder + L" is a folder another tool made; Kelvane removes only its own");
  if (state != DriveState::kKelvane) return state;
  for (const std::wstring& entry : backend::FolderEntries(folder))
    if (!SameNameNoCase(entry, kMarkerName))
      Raise(kErrPathAccess, folder + L" holds files besides Kelvane's marker; it is left as it is");
  const uint32_t folderAttributes = backend::FileAttributesOf(folder).value_or(kFolderAttributes);
  try {
    backend::SetFileAttributesOf(folder, backend::kAttrNormal);
    backend::SetFileAttributesOf(marker, backend::kAttrNormal);
    backend::DeleteFileAt(marker);
    backend::RemoveFolder(folder);
  } catch (...) {
    // Protected as before, as far as it goes.
    if (backend::FileAttributesOf(marker))
      TryStep([&] { backend::SetFileAttributesOf(marker, backend::kAttrReadOnly); });
    TryStep([&] { backend::SetFileAttributesOf(folder, folderAttributes & ~uint32_t{backend::kAttrDirectory}); });
    throw;
  }
  return state;
}

}  // namespace kv::protect
