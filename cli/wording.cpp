// Every value protect reports, worded: one table row per enum value, sized by the enum's count.
#include "cli/wording.h"

#include "platform/base/names.h"

namespace kv::cli {

namespace {

using protect::Leftover;
using protect::LeftoverKind;
using protect::Refusal;
using protect::RefusalKind;

// Turns an enumerator into its table row, so each table below must list its rows in the enum's
// order; the static_asserts catch a wrong count but not a wrong order.
template <class Enum>
constexpr size_t Index(Enum e) {
  return static_cast<size_t>(e);
}

// Worded with its article to follow "is" in RefusalText; kUnknown, kNoRootDir and any unlisted
// value get the default.
std::wstring DriveTypeText(backend::DriveType type) {
  switch (type) {
    case backend::DriveType::kRemovable: return L"a removable drive";
    case backend::DriveType::kFixed: return L"a fixed disk";
    case backend::DriveType::kRemote: return L"a network drive";
    case backend::DriveType::kCdRom: return L"a CD or DVD drive";
    case backend::DriveType::kRamDisk: return L"a RAM disk";
    default: return L"a drive of unknown type";
  }
}

std::wstring JournalFaultText(const Refusal& r) {
  static const wchar_t* const kFaults[] = {L"not a Kelvane journal", L"not for this drive", L"not for this repair",
                                           L"lines after the end", L"line "};
  static_assert(std::size(kFaults) == protect::kJournalFaults);
  const std::wstring text = kFaults[Index(r.journal)];
  return r.journal == protect::JournalFault::kBadLine ? text + std::to_wstring(r.line) : text;
}

}  // namespace

// Fixed identifiers for machine-readable output, one per FindingKind in its order; renaming one
// changes what JSON readers see.
const wchar_t* KindName(protect::FindingKind kind) {
  static const wchar_t* const kNames[] = {L"hidden-item",  L"shortcut",  L"mimic",      L"payload", L"lying-name",
                                          L"autorun-inf",  L"link",      L"unreadable", L"planted", L"payload-folder",
                                          L"files-folder", L"user-item", L"worm-file"};
  static_assert(std::size(kNames) == protect::kFindingKinds);
  return kNames[Index(kind)];
}

const wchar_t* ActionName(protect::Action action) {
  static const wchar_t* const kNames[] = {L"none", L"set-aside", L"unhide", L"move-back"};
  static_assert(std::size(kNames) == protect::kActions);
  return kNames[Index(action)];
}

// Each row is indexed by reason.kind. A row whose after is null is the whole text and ignores
// reason.name; a row with an after, even an empty one, sets reason.name between the two parts.
std::wstring ReasonText(const protect::Reason& reason) {
  // Each a prefix and, where the kind names something, the text after that name.
  struct Words {
    const wchar_t *before, *after;
  };
  static const Words kReasons[] = {
      {L"hidden", nullptr},
      {L"its name holds direction or invisible characters", nullptr},
      {L"an autorun.inf file", nullptr},
      {L"an autorun.inf file that starts a program", nullptr},
      {L"an autorun.inf file that could not be read", nullptr},
      {L"could not be read as a shortcut", nullptr},
      {L"opens a document or folder", nullptr},
      {L"runs a program and has the name of a hidden item", nullptr},
      {L"runs a program in the hidden item ", L""},
      {L"runs a command interpreter or script host with arguments", nullptr},
      {L"runs a program (all shortcuts asked for)", nullptr},
      {L"runs a program (left; --all-shortcuts sets it aside)", nullptr},
      {L"a program whose name holds direction or invisible characters", nullptr},
      {L"a program named as the hidden folder ", L""},
      {L"a program named as a .", L" document"},
      {L"could not be looked at", nullptr},
      {L"a link or junction: never followed", nullptr},
      {L"a hidden program the shortcut ", L" starts"},
      {L"in the quarantine folder but not a repair Kelvane made: left as it is", nullptr},
      {L"a folder the shortcut ", L" starts something in"},
      {L"a program or script the shortcut ", L" starts"},
      {L"a shortcut that names the hidden item ", L" beside it"},
      {L"a hidden folder with an invisible name that holds your files", nullptr},
      {L"one of your files in the hidden folder ", L": moved back to the root"},
      {L"one of your files in the hidden folder ", L": left there, the root has an item of its name"},
      {L"a file the worm writes beside itself, started by ", L""},
      {L"a folder that could not be listed: the rest was checked", nullptr},
      {L"deeper than Kelvane looks: not looked into", nullptr},
  };
  static_assert(std::size(kReasons) == protect::kReasonKinds);
  const Words& w = kReasons[Index(reason.kind)];
  // Example: the row {"a program named as a .", " document"} with name "pdf" gives "a program
  // named as a .pdf document"; {"hidden", nullptr} gives "hidden" whatever the name.
  return w.after ? w.before + reason.name + w.after : w.before;
}

std::wstring LeftoverText(const Leftover& left) {
  // Each kind with its own wording uses left.where or left.name; kFailed and kCount leave the
  // switch and are told by the stored fault's description.
  switch (left.kind) {
    case LeftoverKind::kGone: return L"it is no longer at the root";
    case LeftoverKind::kNowhere: return L"it is neither in " + left.where + L" nor at the root";
    case LeftoverKind::kStillInFolder: return L"it is still in " + left.where;
    case LeftoverKind::kNoFreeName: return L"No free name to put " + left.name + L" back under";
    case LeftoverKind::kRenamed: return L"it is now " + left.where;
    case LeftoverKind::kFailed:
    case LeftoverKind::kCount: break;
  }
  return left.fault.description;
}

std::wstring RefusalText(const Refusal& r) {
  const std::wstring drive = DriveName(r.drive);
  // A suffix for the two refusals of non-removable drives, worded by task: "repairs" for a repair,
  // "protects" for any other task. Example: a fixed disk refused for protect reads "<drive> is a
  // fixed disk; Kelvane protects removable drives (--force does it anyway)".
  const std::wstring onlyRemovable = std::wstring(L"; Kelvane ") +
                                     (r.task == protect::Task::kRepair ? L"repairs" : L"protects") +
                                     L" removable drives (--force does it anyway)";
  switch (r.kind) {
    case RefusalKind::kNoDrive: return L"There is no drive " + drive;
    case RefusalKind::kNoMedium: return drive + L" holds no medium (the device is not ready)";
    case RefusalKind::kSystemDrive: return drive + L" is the system drive" + onlyRemovable;
    case RefusalKind::kNotRemovable: return drive + L" is " + DriveTypeText(r.type) + onlyRemovable;
    case RefusalKind::kOtherToolsFolder:
      return r.path + L" is a folder another tool made; Kelvane removes only its own";
    case RefusalKind::kMoreThanMarker: return r.path + L" holds files besides Kelvane's marker; it is left as it is";
    case RefusalKind::kQuarantineTaken:
      return r.path + L" is a file or a link, not Kelvane's quarantine folder; nothing was changed";
    case RefusalKind::kNoQuarantineName:
      return L"Files or links have taken every name Kelvane gives its quarantine folder on " + drive +
             L"; nothing was changed";
    case RefusalKind::kStickChanged:
      return L"What is on " + drive + L" changed since it was checked; nothing was changed. Check it again.";
    case RefusalKind::kNoSuchRepair: return L"There is no repair " + r.path + L" on " + drive;
    case RefusalKind::kJournalDamaged:
      return L"The journal " + r.path + L" is damaged or was changed (" + JournalFaultText(r) +
             L"); nothing was touched";
    // kCount, or any value outside the listed ones, gives an empty text.
    case RefusalKind::kCount: break;
  }
  return L"";
}

std::wstring StopText(const protect::Stop& stop) {
  // The stop's cause always comes first; the lines after it depend on the task and on what is
  // left.
  std::wstring text = stop.cause.description;
  const std::wstring drive = DriveName(stop.drive);
  if (stop.task == protect::Task::kProtect) {
    // For protect, each leftover only says where its file now is; no undo command is offered.
    for (const Leftover& l : stop.left) text += L"\n" + l.name + L" could not be put back: the file is now " + l.where;
    return text;
  }
  // With no leftovers a stopped repair reports the drive unchanged and ends there.
  if (stop.left.empty()) return text + L"\nNothing on " + drive + L" was changed.";
  // Example: done 3 and total 5 read "The repair stopped after 3 of 5 changes and could not put
  // back:", followed by one indented line per leftover.
  text += L"\nThe repair stopped after " + std::to_wstring(stop.done) + L" of " + std::to_wstring(stop.total) +
          L" changes and could not put back:";
  for (const Leftover& l : stop.left) text += L"\n  " + l.name + L": " + LeftoverText(l);
  // With a journal the suggested command carries the repair id; without one the command names only
  // the drive and is offered for removing the repair's empty folders.
  if (!stop.journal.empty())
    return text + L"\nkelvane-cli undo-repair " + drive + L" " + stop.id +
           L" gives back what was done (its journal is " + stop.journal + L")";
  return text + L"\nkelvane-cli undo-repair " + drive + L" removes the empty folders the repair made";
}

}  // namespace kv::cli
