#pragma once
// A USB stick a shortcut worm has been at: what it did (a scan that changes nothing), a repair that
// sets aside and never deletes, and the undo of a repair. Plain values in and out, no globals and no
// output of their own, so the window can run them on a worker thread: a scan walks the whole stick
// up to ScanOptions.maxEntries entries and maxDepth levels, and each call stops between entries or
// steps when asked to. Why each item
// was judged as it was, what was refused and what could not be given back are values
// (protect/outcome.h) the front ends word.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/stickfiles.h"
#include "protect/drives.h"
#include "protect/outcome.h"

namespace kv::protect {

inline constexpr size_t kMaxRootEntries = 100000;
// The whole stick is walked up to this many entries and this many folders deep; past either the
// scan says it is not complete.
inline constexpr size_t kMaxStickEntries = 1000000;
inline constexpr size_t kMaxStickDepth = 64;

// ---------------------------------------------------------------- autorun.inf

struct AutorunEntry {
  std::wstring section, key, value;  // as written in the file
};
struct AutorunInf {
  enum class Encoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be } encoding = Encoding::kAnsi;
  // open, shellexecute, shell\<verb>\command, shell, icon and label of the [autorun] sections, in
  // file order; a bounded number of them, each value cut short (protect/detail/autoruninf.h).
  std::vector<AutorunEntry> entries;
  std::wstring Runs() const;  // the first command it starts, "" when none
};

// ---------------------------------------------------------------- the scan

enum class FindingKind {
  kHiddenItem,     // a hidden or system folder or file: its attributes are cleared
  kShortcut,       // a shortcut (.lnk, .pif, .url, .scf, .shb, .appref-ms, .glk) in any folder
  kMimic,          // a program named as a hidden folder, or as a document (photo.jpg.exe)
  kPayload,        // a hidden program or script a set-aside shortcut starts
  kLyingName,      // a name with direction or invisible characters
  kAutorunInf,     // an autorun.inf file
  kLink,           // a link or junction: reported, never followed or changed
  kUnreadable,     // could not be looked at
  kPlanted,        // in a quarantine folder, but not a repair Kelvane made there: reported, never undone
  kPayloadFolder,  // a folder a set-aside shortcut starts something in: set aside whole, never unhidden
  kFilesFolder,    // a hidden folder with a blank or invisible name that holds the user's items
  kUserItem,       // an item of the files' folder: moved back to the root
  kWormFile,       // what a worm writes beside itself (~$*.FAT32, *.vbe, *.jse, a copy in RECYCLER)
  kCount
};
inline constexpr size_t kFindingKinds = static_cast<size_t>(FindingKind::kCount);
enum class Action {
  kNone,
  kSetAside,
  kUnhide,
  kMoveBack,  // from the files' folder to where a set-aside shortcut said it was (moveTo)
  kCount
};
inline constexpr size_t kActions = static_cast<size_t>(Action::kCount);

// Why a finding's action is what it is (or none).
enum class ReasonKind {
  kHidden,                 // a hidden or system item
  kLyingName,              // its name holds direction or invisible characters
  kAutorunInf,             // an autorun.inf file
  kAutorunInfRuns,         // an autorun.inf file that starts a program
  kAutorunInfUnreadable,   // an autorun.inf file that could not be read
  kShortcutUnreadable,     // a .lnk that could not be read as a shortcut
  kOpensDocument,          // a shortcut that opens a document or folder
  kNamedAsHiddenItem,      // a shortcut that runs a program and has the name of a hidden item
  kRunsInHiddenItem,       // a shortcut that runs a program in the hidden item name
  kRunsHostWithArguments,  // a shortcut that runs a command interpreter or script host with arguments
  kRunsProgramAllAsked,    // a shortcut that runs a program, set aside as every one was asked for
  kRunsProgramLeft,        // a shortcut that runs a program, left: only asked for, it is set aside
  kProgramLyingName,       // a program whose name holds direction or invisible characters
  kProgramAsHiddenFolder,  // a program named as the hidden folder name
  kProgramAsDocument,      // a program named as a document of the extension name ("jpg")
  kNotLookedAt,            // could not be looked at
  kLink,                   // a link or junction: never followed
  kPayload,                // a hidden program the shortcut name starts
  kPlanted,                // in the quarantine folder, but not a repair Kelvane made: left as it is
  kPayloadFolder,          // a folder the set-aside shortcut name starts something in
  kStartedByShortcut,      // a program or script the set-aside shortcut name starts
  kNamesHiddenItemBeside,  // a shortcut that names the hidden item name beside it
  kFilesFolder,            // a hidden folder with an invisible name that holds the user's items
  kMovedBack,              // an item of the files' folder name, moved back to the root
  kNameTakenAtRoot,        // an item of the files' folder name, left: the root has an item of its name
  kWormLeftover,           // what a worm writes beside itself, started by the shortcut or autorun.inf name
  kFolderUnreadable,       // a folder that could not be listed: the walk went on past it
  kTooDeep,                // a folder deeper than the walk goes: not looked into
  kCount
};
inline constexpr size_t kReasonKinds = static_cast<size_t>(ReasonKind::kCount);
struct Reason {
  ReasonKind kind = ReasonKind::kHidden;
  std::wstring name;  // the name or extension the kind speaks of, as the stick has it
};

// The paths of a scan's findings are where the items are when their step is taken, in the repair's
// order (set aside, move back, unhide): a set-aside or moved item's is where the scan saw it; an
// unhide's is where the moves leave it. An item moved back from the files' folder ("_\x") that
// was hidden or system has a second finding, kHiddenItem with Action::kUnhide, named by its moveTo
// path ("x"), and an unhide inside a moved folder is named under its moveTo path too.
struct Finding {
  FindingKind kind = FindingKind::kHiddenItem;
  std::wstring name;  // its path from the root, as the stick has it: "Photos\2024\x.lnk"
  uint32_t attributes = 0;
  Action action = Action::kNone;
  std::wstring moveTo;  // kMoveBack: its path from the root after the move
  bool lyingName = false;
  std::wstring runs;  // what it starts, when it starts something
  Reason reason;      // why this action (or none)
  std::optional<backend::ShortcutInfo> shortcut;
  std::optional<AutorunInf> autorun;
};

// How far a long scan or repair has come, for a line a person watches. Called on the thread doing
// the work, between entries or steps, every so many of them and once at the end.
struct Progress {
  size_t done = 0;
  size_t total = 0;     // 0: not known (a scan does not know how many entries there are)
  std::wstring folder;  // a scan's: the folder being read, its path from the root ("" the root)
};
using ProgressSink = std::function<void(const Progress&)>;

struct ScanOptions {
  bool allShortcuts = false;  // also set aside program shortcuts that are otherwise left
  const std::atomic<bool>* cancel = nullptr;
  size_t maxEntries = kMaxStickEntries;
  size_t maxDepth = kMaxStickDepth;
  ProgressSink progress;
};

struct StickScan {
  wchar_t letter = L'?';
  DriveState protection = DriveState::kNoMedium;
  size_t entries = 0;
  bool complete = true;  // false: the stick held more than maxEntries entries or maxDepth levels
  bool allShortcuts = false;
  std::vector<Finding> findings;
  // The folder at the root a repair sets aside into: KELVANE-QUARANTINE, or when a file or link has
  // that name, the first free of KELVANE-QUARANTINE-2 ... -9 ("" when none is).
  std::wstring quarantine;
  bool NeedsRepair() const;
};

// Read-only. Refuses a drive that is missing or holds no medium, raises when its root cannot be
// listed, and with kErrCancelled when cancelled.
StickScan ScanStick(wchar_t letter, const ScanOptions& options = {});
inline constexpr int kErrCancelled = static_cast<int>(0x800704C7u);  // "The operation was cancelled by the user."

// ---------------------------------------------------------------- repair and undo

struct RepairStep {
  enum class Kind { kSetAside, kUnhide, kMoveBack, kProtect } kind = Kind::kSetAside;
  std::wstring name;  // its path from the root
  // Set aside: its name in the repair's folder, <last name>.quarantined ("x.lnk.quarantined" for
  // "Photos\x.lnk"), or item-<n>.quarantined when that would be too long or is taken by another
  // item's in any case.
  std::wstring aside;
  uint32_t oldAttributes = 0, newAttributes = 0;
  std::wstring to;  // kMoveBack: its path from the root after the move
  bool operator==(const RepairStep& o) const {
    return kind == o.kind && name == o.name && to == o.to && aside == o.aside && oldAttributes == o.oldAttributes &&
           newAttributes == o.newAttributes;
  }
};

// What a repair of the scanned stick does, worked out from the scan alone: what the window asks the
// user about is what the repair then does. A folder set aside goes whole: no step names anything in
// it, nor anything in a quarantine folder. An item to unhide that a move back takes along (it, or
// the folder it is in) is unhidden where the move puts it: the scan may name it where it saw it or
// where it goes (moveTo), or both; it is unhidden once.
struct RepairPlan {
  wchar_t letter = L'?';
  bool allShortcuts = false;      // the scan's
  std::wstring quarantine;        // the scan's
  std::vector<RepairStep> steps;  // in the order they are taken: set aside, move back, unhide, protect
  size_t Count(RepairStep::Kind kind) const;
  bool Protects() const { return Count(RepairStep::Kind::kProtect) > 0; }
  bool operator==(const RepairPlan& o) const {
    return letter == o.letter && allShortcuts == o.allShortcuts && quarantine == o.quarantine && steps == o.steps;
  }
};
RepairPlan PlanRepair(const StickScan& scan);

struct RepairOptions {
  bool allShortcuts = false;
  bool dryRun = false;
  bool force = false;  // a drive that is not removable, or the system drive, as ProtectDrive
  const std::atomic<bool>* cancel = nullptr;
  ProgressSink progress;  // the repair's steps; its scan is silent
};

struct RepairReport {
  StickScan scan;
  std::wstring id;                // the quarantine's subfolder, as 20240501-120000; "" when nothing was done
  std::wstring folder;            // E:\KELVANE-QUARANTINE\<id>
  std::vector<RepairStep> steps;  // done (dry run: planned)
  bool protectedDrive = false;    // made Kelvane's AUTORUN.INF folder
};

// Scans, plans and repairs: sets aside what the scan marked, clears the hidden items' attributes
// and protects the drive, each step written in the journal before it is taken. A failure puts back
// what was done and raises Stopped, naming exactly what is left when some of it could not be put
// back (a stick pulled out); the journal then stays for UndoRepair.
RepairReport RepairStick(wchar_t letter, const RepairOptions& options = {});
// The same for a plan made earlier (the one a user agreed to): the stick is scanned again and the
// repair refused (kStickChanged), changing nothing, when the plan made now differs.
RepairReport RepairStick(const RepairPlan& plan, const RepairOptions& options = {});

struct UndoReport {
  std::wstring id;
  std::vector<RepairStep> undone;
  // Set-aside files whose name was taken again: put back under a free name beside it.
  std::vector<std::pair<std::wstring, std::wstring>> renamed;  // original, given
  bool unprotected = false;
  bool nothingToUndo = false;
  bool journalCutShort = false;  // the journal had no end line: what its lines name was given back
  // What could not be given back; the journal and folder then stay, and an undo again retries.
  std::vector<Leftover> left;
};
struct RepairOnStick {
  std::wstring id, quarantine;  // quarantine: the folder at the root that holds it
};
// The repairs Kelvane made on the stick (ids of its own form only), oldest first by the time in them.
std::vector<RepairOnStick> RepairsOnStick(wchar_t letter);
// Gives back the named repair (or the last one): names, bytes and attributes, and the protection it
// made; goes on past an item that cannot be given back and names it in left. Then, when nothing is
// left, removes its journal and folder, and the quarantine folder when it holds no other. The
// journal is read as untrusted: only paths under the stick's root outside its quarantine folders,
// and names in that repair's folder, are touched, never through a link or junction.
UndoReport UndoRepair(wchar_t letter, const std::wstring& id = L"");

}  // namespace kv::protect
