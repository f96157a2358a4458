#pragma once
// A USB stick a shortcut worm has been at: what it did (a scan that changes nothing), a repair that
// sets aside and never deletes, and the undo of a repair. Plain values in and out, no globals and no
// output of their own, so the window can run them on a worker thread: a scan reads at most
// kMaxRootEntries entries, and each call stops between entries or steps when asked to.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/stickfiles.h"
#include "protect/protect.h"

namespace kv::protect {

inline constexpr wchar_t kQuarantineName[] = L"KELVANE-QUARANTINE";
inline constexpr wchar_t kJournalName[] = L"repair-journal.txt";
inline constexpr wchar_t kQuarantinedSuffix[] = L".quarantined";
inline constexpr size_t kAutorunMaxBytes = 64 * 1024;
inline constexpr size_t kMaxRootEntries = 100000;

// ---------------------------------------------------------------- autorun.inf

struct AutorunEntry {
  std::wstring section, key, value;  // as written in the file
};
struct AutorunInf {
  enum class Encoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be } encoding = Encoding::kAnsi;
  // open, shellexecute, shell\<verb>\command, shell, icon and label of the [autorun] sections, in
  // file order; at most kMaxAutorunEntries, each value cut to kMaxAutorunValue characters.
  std::vector<AutorunEntry> entries;
  std::wstring Runs() const;  // the first command it starts, "" when none
};
inline constexpr size_t kMaxAutorunEntries = 64;
inline constexpr size_t kMaxAutorunValue = 1024;
// Reads the entries from the file's bytes as Explorer would (ANSI, UTF-8 or UTF-16 by byte-order
// mark). The profile functions are never the way: on an immunized PC they return nothing.
AutorunInf ParseAutorunInf(const uint8_t* data, size_t size);

// ---------------------------------------------------------------- names and shortcuts

// The extensions of programs and scripts Windows starts on a double click.
bool IsProgramName(const std::wstring& name);
// Direction overrides, invisible and control characters: a name holding one may show as another.
bool NameLies(const std::wstring& name);
// The shortcut starts a program or script (and not only a document or a folder).
bool RunsProgram(const backend::ShortcutInfo& shortcut);

// ---------------------------------------------------------------- the scan

enum class FindingKind {
  kHiddenItem,  // a hidden or system folder or file: its attributes are cleared
  kShortcut,    // a .lnk at the root
  kMimic,       // a program named as a hidden folder, or as a document (photo.jpg.exe)
  kPayload,     // a hidden program or script a set-aside shortcut starts
  kLyingName,   // a name with direction or invisible characters
  kAutorunInf,  // an autorun.inf file
  kLink,        // a link or junction: reported, never followed or changed
  kUnreadable,  // could not be looked at
  kPlanted,     // in a quarantine folder, but not a repair Kelvane made there: reported, never undone
};
inline constexpr size_t kFindingKinds = static_cast<size_t>(FindingKind::kPlanted) + 1;
enum class Action { kNone, kSetAside, kUnhide };

struct Finding {
  FindingKind kind = FindingKind::kHiddenItem;
  std::wstring name;  // at the root
  uint32_t attributes = 0;
  Action action = Action::kNone;
  bool lyingName = false;
  std::wstring runs;    // what it starts, when it starts something
  std::wstring reason;  // why this action (or none), in a few words
  std::optional<backend::ShortcutInfo> shortcut;
  std::optional<AutorunInf> autorun;
};

// How far a long scan or repair has come, for a line a person watches. Called on the thread doing
// the work, between entries or steps, every so many of them and once at the end.
struct Progress {
  size_t done = 0;
  size_t total = 0;  // 0: not known (a scan does not know how many entries there are)
};
using ProgressSink = std::function<void(const Progress&)>;
inline constexpr size_t kProgressEvery = 256;

struct ScanOptions {
  bool allShortcuts = false;  // also set aside program shortcuts that are otherwise left
  const std::atomic<bool>* cancel = nullptr;
  size_t maxEntries = kMaxRootEntries;
  ProgressSink progress;
};

struct StickScan {
  wchar_t letter = L'?';
  DriveState protection = DriveState::kNoMedium;
  size_t entries = 0;
  bool complete = true;  // false: the root held more than maxEntries entries
  bool allShortcuts = false;
  std::vector<Finding> findings;
  // The folder at the root a repair sets aside into: kQuarantineName, or when a file or link has
  // that name, the first free of kQuarantineName-2 ... -9 ("" when none is).
  std::wstring quarantine;
  bool NeedsRepair() const;
};
inline constexpr int kMaxQuarantineFolders = 9;

// Read-only. Raises when the drive is missing, holds no medium or its root cannot be listed, and
// with kErrCancelled when cancelled.
StickScan ScanStick(wchar_t letter, const ScanOptions& options = {});
inline constexpr int kErrCancelled = static_cast<int>(0x800704C7u);  // "The operation was cancelled by the user."

// ---------------------------------------------------------------- repair and undo

struct RepairStep {
  enum class Kind { kSetAside, kUnhide, kProtect } kind = Kind::kSetAside;
  std::wstring name;  // at the root
  // Set aside: its name in the repair's folder, <name>.quarantined, or item-<n>.quarantined when
  // that would be too long or is taken by another item's in any case.
  std::wstring aside;
  uint32_t oldAttributes = 0, newAttributes = 0;
  bool operator==(const RepairStep& o) const {
    return kind == o.kind && name == o.name && aside == o.aside && oldAttributes == o.oldAttributes &&
           newAttributes == o.newAttributes;
  }
};

// What a repair of the scanned stick does, worked out from the scan alone: what the window asks the
// user about is what the repair then does.
struct RepairPlan {
  wchar_t letter = L'?';
  bool allShortcuts = false;      // the scan's
  std::wstring quarantine;        // the scan's
  std::vector<RepairStep> steps;  // in the order they are taken: set aside, unhide, protect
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
// what was done and raises, saying exactly what is left when some of it could not be put back (a
// stick pulled out); the journal then stays for UndoRepair.
RepairReport RepairStick(wchar_t letter, const RepairOptions& options = {});
// The same for a plan made earlier (the one a user agreed to): the stick is scanned again and the
// repair refused, changing nothing, when the plan made now differs.
RepairReport RepairStick(const RepairPlan& plan, const RepairOptions& options = {});

// An item an undo or a rollback could not give back, and why.
struct Leftover {
  std::wstring name, why;
};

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
// journal is read as untrusted: only names at the root and in that repair's folder are touched.
UndoReport UndoRepair(wchar_t letter, const std::wstring& id = L"");

const wchar_t* KindName(FindingKind kind);  // "hidden-item", "shortcut", ...
const wchar_t* ActionName(Action action);   // "none", "set-aside", "unhide"

}  // namespace kv::protect
