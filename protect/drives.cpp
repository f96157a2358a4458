// Removable drives: AUTORUN.INF made a folder no program can replace with a file.
#include <algorithm>
#include <cwctype>

#include "platform/base/errors.h"
#include "platform/os/stickfiles.h"
#include "protect/detail/fault.h"
#include "protect/detail/stickpaths.h"
#include "protect/outcome.h"
#include "protect/drives.h"

namespace kv::protect {

using detail::FaultOf;

using backend::DriveType;
using detail::StickRoot;

namespace {

// The marker's first line tells Kelvane's folder from another tool's.
const char kMarkerSignature[] = "Kelvane made this folder";
constexpr uint32_t kFolderAttributes = backend::kAttrHidden | backend::kAttrSystem | backend::kAttrReadOnly;

// Where the drive code acts: names as they are, never a device or a name the system trims.
std::wstring FolderPath(wchar_t letter) { return StickRoot(letter) + L"AUTORUN.INF"; }
std::wstring MarkerPath(wchar_t letter) { return FolderPath(letter) + L"\\" + detail::kMarkerName; }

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

// A name nothing has yet, next to the file.
std::wstring AsideName(wchar_t letter) {
  for (int n = 1; n < 1000; ++n) {
    std::wstring name = L"autorun.inf.kelvane-disabled";
    if (n > 1) name += L"-" + std::to_wstring(n);
    if (!backend::EntryAttributes(StickRoot(letter) + name)) return name;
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

std::wstring ProtectionFolder(wchar_t letter) { return DriveName(letter) + L"\\AUTORUN.INF"; }

DriveType detail::CheckRemovable(wchar_t letter, bool force, Task task) {
  detail::CheckMedium(letter);
  const DriveType type = backend::DriveKind(letter);
  Refusal refusal;
  refusal.drive = letter;
  refusal.task = task;
  refusal.type = type;
  if (!force && letter == detail::SystemDrive()) {
    refusal.kind = RefusalKind::kSystemDrive;
    throw Refused(kErrInvalidCall, refusal);
  }
  if (!force && type != DriveType::kRemovable) {
    refusal.kind = RefusalKind::kNotRemovable;
    throw Refused(kErrInvalidCall, refusal);
  }
  return type;
}

DriveReport InspectDrive(wchar_t letter) {
  DriveReport report;
  report.letter = letter;
  report.type = backend::DriveKind(letter);
  const auto volume = backend::VolumeOf(letter);
  if (!volume) return report;
  report.label = volume->label;
  report.fileSystem = volume->fileSystem;
  // Through a handle on the entry: a link that lists as a plain folder or file is still a link.
  const auto attributes = backend::EntryAttributes(FolderPath(letter));
  if (!attributes)
    report.state = DriveState::kNotProtected;
  else if (*attributes & backend::kAttrReparsePoint)
    report.state = DriveState::kOtherTool;  // a link to elsewhere: never followed, moved or deleted in
  else if (!(*attributes & backend::kAttrDirectory))
    report.state = DriveState::kAutorunFile;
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
  detail::CheckRemovable(letter, force, Task::kProtect);
  DriveProtection result;
  result.before = InspectDrive(letter).state;
  if (result.before == DriveState::kKelvane || result.before == DriveState::kOtherTool) return result;

  const std::wstring folder = FolderPath(letter), marker = MarkerPath(letter);
  // Never deleted: the file may be the only copy of something its owner wants to look at. A failure
  // puts it back under the name it had, its letters' case included.
  std::wstring original = folder, aside;
  if (result.before == DriveState::kAutorunFile) {
    for (const std::wstring& entry : backend::FolderEntries(StickRoot(letter)))
      if (SameNoCase(entry, L"autorun.inf")) original = StickRoot(letter) + entry;
    aside = StickRoot(letter) + AsideName(letter);
    result.renamedTo = detail::Shown(aside);
    backend::RenameNoFollow(original, aside);
  }
  bool made = false;
  // Back to what the drive held; false when the file stays under its new name.
  auto undo = [&] {
    if (made) {
      TryStep([&] { backend::SetAttributesNoFollow(folder, backend::kAttrNormal); });
      if (backend::EntryAttributes(marker)) {
        TryStep([&] { backend::SetAttributesNoFollow(marker, backend::kAttrNormal); });
        TryStep([&] { backend::DeleteNoFollow(marker); });
      }
      TryStep([&] { backend::RemoveFolder(folder); });
    }
    return aside.empty() || TryStep([&] { backend::RenameNoFollow(aside, original); });
  };
  try {
    backend::MakeFolder(folder);
    made = true;
    backend::WriteNewFile(marker, MarkerText(letter));
    backend::SetAttributesNoFollow(marker, backend::kAttrReadOnly);
    backend::SetAttributesNoFollow(folder, kFolderAttributes);
  } catch (const RuntimeError& e) {
    // The owner must learn where their file went (a stick pulled out halfway, say).
    if (!undo()) {
      Stop stop;
      stop.task = Task::kProtect;
      stop.drive = letter;
      stop.cause = FaultOf(e);
      stop.left.push_back({detail::Shown(original), LeftoverKind::kRenamed, result.renamedTo, {}});
      throw Stopped(e.number(), std::move(stop));
    }
    throw;
  } catch (...) {
    undo();
    throw;
  }
  return result;
}

DriveState UnprotectDrive(wchar_t letter) {
  detail::CheckMedium(letter);
  const DriveState state = InspectDrive(letter).state;
  const std::wstring folder = FolderPath(letter), marker = MarkerPath(letter);
  Refusal refusal;
  refusal.drive = letter;
  refusal.path = ProtectionFolder(letter);
  if (state == DriveState::kOtherTool) {
    refusal.kind = RefusalKind::kOtherToolsFolder;
    throw Refused(kErrPathAccess, refusal);
  }
  if (state != DriveState::kKelvane) return state;
  for (const std::wstring& entry : backend::FolderEntries(folder))
    if (!SameNoCase(entry, detail::kMarkerName)) {
      refusal.kind = RefusalKind::kMoreThanMarker;
      throw Refused(kErrPathAccess, refusal);
    }
  const uint32_t folderAttributes = backend::EntryAttributes(folder).value_or(kFolderAttributes);
  try {
    backend::SetAttributesNoFollow(folder, backend::kAttrNormal);
    backend::SetAttributesNoFollow(marker, backend::kAttrNormal);
    backend::DeleteNoFollow(marker);
    backend::RemoveFolder(folder);
  } catch (...) {
    // Protected as before, as far as it goes.
    if (backend::EntryAttributes(marker))
      TryStep([&] { backend::SetAttributesNoFollow(marker, backend::kAttrReadOnly); });
    TryStep([&] { backend::SetAttributesNoFollow(folder, folderAttributes & ~uint32_t{backend::kAttrDirectory}); });
    throw;
  }
  return state;
}

}  // namespace kv::protect
