// Repairing a stick and undoing the repair. Nothing is ever deleted but Kelvane's own journal and
// folders: files are set aside by renaming, hidden items only lose attributes, and every step is in
// the journal before it is taken, so a stick pulled out half-way can still be given back.
#include <algorithm>

#include "platform/base/errors.h"
#include "platform/os/stickfiles.h"
#include "protect/detail/fault.h"
#include "protect/detail/journal.h"
#include "protect/detail/stickpaths.h"
#include "protect/detail/stickrepair.h"
#include "protect/stick.h"

namespace kv::protect {

using detail::FaultOf;

namespace {

using Kind = RepairStep::Kind;
using detail::kJournalName;
using detail::kMarkerName;
using detail::kMaxQuarantineFolders;
using detail::kProgressEvery;
using detail::PlainFolder;
using detail::Shown;
using detail::StickRoot;

constexpr size_t kMaxJournalBytes = 16u << 20;
// Ids a second apart at most: more than this many repairs in one second is no real use.
constexpr int kMaxRepairsASecond = 99;

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// ---------------------------------------------------------------- giving back

// Kelvane's AUTORUN.INF folder, also one a pulled stick left without its whole marker.
bool RemoveProtectionMadeHere(wchar_t letter) {
  const std::wstring folder = StickRoot(letter) + L"AUTORUN.INF", marker = folder + L"\\" + kMarkerName;
  if (!PlainFolder(backend::EntryAttributes(folder))) return false;
  for (const std::wstring& entry : backend::FolderEntries(folder))
    if (entry != kMarkerName) return false;
  if (backend::EntryAttributes(marker)) {
    backend::SetAttributesNoFollow(marker, backend::kAttrNormal);
    backend::DeleteNoFollow(marker);
  }
  backend::SetAttributesNoFollow(folder, backend::kAttrNormal);
  backend::RemoveFolder(folder);
  return true;
}

// "Photos (restored).lnk", "Photos (restored 2).lnk", ...: a path nothing has beside path, if any.
std::optional<std::wstring> FreeName(wchar_t letter, const std::wstring& path) {
  const std::wstring name = detail::LeafName(path), folder = path.substr(0, path.size() - name.size());
  const size_t dot = name.rfind(L'.');
  const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
  const std::wstring ext = stem.size() == name.size() ? L"" : name.substr(dot);
  for (int n = 1; n < 1000; ++n) {
    const std::wstring candidate =
        folder + stem + L" (restored" + (n > 1 ? L" " + std::to_wstring(n) : L"") + L")" + ext;
    if (!backend::EntryAttributes(StickRoot(letter) + candidate)) return candidate;
  }
  return std::nullopt;
}

// Where path was before a move back of the repair took it along (the item moved, or one in it);
// "" when none did.
std::wstring BeforeMoves(const std::vector<RepairStep>& steps, const std::wstring& path) {
  for (const RepairStep& m : steps)
    if (m.kind == Kind::kMoveBack && (path == m.to || detail::Within(path, m.to)))
      return m.name + path.substr(m.to.size());
  return L"";
}

void GiveBackStep(wchar_t letter, const std::wstring& folder, const std::vector<RepairStep>& steps, const RepairStep& s,
                  UndoReport& report) {
  const std::wstring original = StickRoot(letter) + s.name;
  switch (s.kind) {
    case Kind::kProtect:
      if (RemoveProtectionMadeHere(letter)) report.unprotected = true;
      break;
    case Kind::kUnhide: {
      const auto now = backend::EntryAttributes(original);
      const std::wstring before = now ? L"" : BeforeMoves(steps, s.name);
      if (!now && !before.empty() && backend::EntryAttributes(StickRoot(letter) + before)) {
        break;  // not moved yet, so not unhidden either
      } else if (!now) {
        report.left.push_back({s.name, LeftoverKind::kGone, L"", {}});
      } else if (!(*now & backend::kAttrReparsePoint)) {
        backend::SetAttributesNoFollow(original, detail::Settable(s.oldAttributes));
        report.undone.push_back(s);
      }
      break;
    }
    case Kind::kMoveBack: {
      const std::wstring moved = StickRoot(letter) + s.to;
      if (!backend::EntryAttributes(moved)) {
        if (!backend::EntryAttributes(original)) report.left.push_back({s.name, LeftoverKind::kGone, L"", {}});
        break;  // never moved, or given back already
      }
      if (backend::EntryAttributes(original)) {
        report.left.push_back({s.name, LeftoverKind::kNoFreeName, L"", {}});
        break;
      }
      backend::RenameNoFollow(moved, original);
      report.undone.push_back(s);
      break;
    }
    case Kind::kSetAside: {
      const std::wstring aside = folder + L"\\" + s.aside;
      if (!backend::EntryAttributes(aside)) {
        if (!backend::EntryAttributes(original))
          report.left.push_back({s.name, LeftoverKind::kNowhere, Shown(folder), {}});
        break;  // never moved, or given back already
      }
      std::wstring to = s.name;
      if (backend::EntryAttributes(original)) {
        const auto free = FreeName(letter, s.name);
        if (!free) {
          report.left.push_back({s.name, LeftoverKind::kNoFreeName, L"", {}});
          break;
        }
        to = *free;
        report.renamed.emplace_back(s.name, to);
      }
      backend::RenameNoFollow(aside, StickRoot(letter) + to);
      report.undone.push_back(s);
      break;
    }
  }
}

// Each step may or may not have been taken (a repair pulled out half-way): what is there decides.
// A step that cannot be given back is named in report.left, and the others are still given back.
void GiveBack(wchar_t letter, const std::wstring& folder, const std::vector<RepairStep>& steps, UndoReport& report) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    try {
      GiveBackStep(letter, folder, steps, *it, report);
    } catch (const RuntimeError& e) {
      report.left.push_back({it->kind == Kind::kProtect ? std::wstring(L"AUTORUN.INF") : it->name,
                             LeftoverKind::kFailed, L"", FaultOf(e)});
    }
  }
}

// The journal and the repair's folder, when nothing but the journal is left in it; then the
// quarantine folder when no other repair is in it. Returns what was left in the folder.
std::vector<Leftover> RemoveRepairFolder(const std::wstring& quarantine, const std::wstring& folder) {
  std::vector<Leftover> left;
  for (const auto& e : backend::ListFolder(folder, 16).entries)
    if (e.name != kJournalName) left.push_back({e.name, LeftoverKind::kStillInFolder, Shown(folder), {}});
  if (!left.empty()) return left;
  const std::wstring journal = folder + L"\\" + kJournalName;
  if (backend::EntryAttributes(journal)) backend::DeleteNoFollow(journal);
  backend::RemoveFolder(folder);
  if (PlainFolder(backend::EntryAttributes(quarantine)) && backend::ListFolder(quarantine, 1).entries.empty())
    backend::RemoveFolder(quarantine);
  return left;
}

std::wstring TwoDigits(int n) { return std::wstring(n < 10 ? L"0" : L"") + std::to_wstring(n); }

std::wstring IdNow() {
  const backend::LocalTime t = backend::LocalTimeNow();
  return std::to_wstring(t.year) + TwoDigits(t.month) + TwoDigits(t.day) + L"-" + TwoDigits(t.hour) +
         TwoDigits(t.minute) + TwoDigits(t.second);
}

// A name for the repair's folder that no folder in the quarantine has.
std::wstring FreeId(const std::wstring& quarantine, bool exists) {
  const std::wstring now = IdNow();
  std::wstring id = now;
  for (int n = 2; exists && backend::EntryAttributes(quarantine + L"\\" + id); ++n) {
    if (n > kMaxRepairsASecond) Raise(kErrPathAccess, L"No free name for the repair's folder in " + Shown(quarantine));
    id = now + L"-" + std::to_wstring(n);
  }
  return id;
}

// ---------------------------------------------------------------- repair

struct Run {
  wchar_t letter;
  std::wstring quarantine, folder, journal;
  bool madeQuarantine = false, madeFolder = false, wroteJournal = false;
  size_t done = 0;  // steps taken
};

void TakeSteps(Run& run, const RepairPlan& plan, const RepairOptions& options, RepairReport& report) {
  for (; run.done < plan.steps.size(); ++run.done) {
    if (Cancelled(options.cancel)) Raise(kErrCancelled, L"The repair was cancelled");
    const RepairStep& s = plan.steps[run.done];
    const std::wstring original = StickRoot(run.letter) + s.name;
    switch (s.kind) {
      case Kind::kSetAside: backend::RenameNoFollow(original, run.folder + L"\\" + s.aside); break;
      case Kind::kUnhide: backend::SetAttributesNoFollow(original, s.newAttributes); break;
      case Kind::kMoveBack: backend::RenameNoFollow(original, StickRoot(run.letter) + s.to); break;
      case Kind::kProtect:
        ProtectDrive(run.letter, options.force);
        report.protectedDrive = true;
        break;
    }
    if (options.progress && ((run.done + 1) % kProgressEvery == 0 || run.done + 1 == plan.steps.size()))
      options.progress({run.done + 1, plan.steps.size(), {}});
  }
}

// Back as it was, from what is on the stick: the steps taken (never the one that failed, which did
// not happen), then Kelvane's folders. Returns what could not be put back.
std::vector<Leftover> RollBack(const Run& run, const RepairPlan& plan) {
  UndoReport undo;
  GiveBack(run.letter, run.folder,
           std::vector<RepairStep>(plan.steps.begin(), plan.steps.begin() + static_cast<ptrdiff_t>(run.done)), undo);
  std::vector<Leftover> left = undo.left;
  if (!left.empty()) return left;
  try {
    if (run.madeFolder) left = RemoveRepairFolder(run.quarantine, run.folder);
    // Raises when the stick is gone: the folder made is then still there, and said so.
    if (run.madeQuarantine && !run.madeFolder && backend::ListFolder(run.quarantine, 1).entries.empty())
      backend::RemoveFolder(run.quarantine);
  } catch (const RuntimeError& e) {
    left.push_back({Shown(run.madeFolder ? run.folder : run.quarantine), LeftoverKind::kFailed, L"", FaultOf(e)});
  }
  return left;
}

[[noreturn]] void StopRepair(const RuntimeError& e, const Run& run, const RepairReport& report,
                             std::vector<Leftover> left) {
  Stop stop;
  stop.task = Task::kRepair;
  stop.drive = run.letter;
  stop.cause = FaultOf(e);
  stop.done = run.done;
  stop.total = report.steps.size();
  stop.left = std::move(left);
  stop.id = report.id;
  if (run.wroteJournal) stop.journal = Shown(run.journal);
  // An item on the stick that refused a change is no reason to run elevated: Access denied here is
  // a path error like any other.
  throw Stopped(e.number() == kErrSystemAccessDenied ? kErrPathAccess : e.number(), std::move(stop));
}

Refusal RefusalOn(wchar_t letter, RefusalKind kind, std::wstring path = L"") {
  Refusal refusal;
  refusal.kind = kind;
  refusal.drive = letter;
  refusal.task = Task::kRepair;
  refusal.path = std::move(path);
  return refusal;
}

void Execute(const RepairPlan& plan, const RepairOptions& options, RepairReport& report) {
  Run run{plan.letter, StickRoot(plan.letter) + plan.quarantine, L"", L""};
  const auto quarantineAttributes = backend::EntryAttributes(run.quarantine);
  if (quarantineAttributes && !PlainFolder(quarantineAttributes))
    throw Refused(kErrPathAccess, RefusalOn(plan.letter, RefusalKind::kQuarantineTaken, Shown(run.quarantine)));
  report.id = FreeId(run.quarantine, quarantineAttributes.has_value());
  run.folder = run.quarantine + L"\\" + report.id;
  run.journal = run.folder + L"\\" + kJournalName;
  report.folder = Shown(run.folder);
  if (options.dryRun) return;
  try {
    if (!quarantineAttributes) {
      backend::MakeFolder(run.quarantine);
      run.madeQuarantine = true;
    }
    backend::MakeFolder(run.folder);
    run.madeFolder = true;
    backend::WriteNewFile(run.journal, detail::JournalBytes({plan.letter, report.id, plan.steps, true}));
    run.wroteJournal = true;
    TakeSteps(run, plan, options, report);
  } catch (const Stopped& e) {
    // The protection could not put the drive's autorun.inf file back: it is left too.
    std::vector<Leftover> left = RollBack(run, plan);
    left.insert(left.end(), e.stop().left.begin(), e.stop().left.end());
    StopRepair(e, run, report, std::move(left));
  } catch (const RuntimeError& e) {
    StopRepair(e, run, report, RollBack(run, plan));
  }
}

// The plan agreed to, when there is one, must be the plan the stick gives now.
RepairReport Repair(wchar_t letter, const RepairOptions& options, const RepairPlan* agreed) {
  detail::CheckRemovable(letter, options.force, Task::kRepair);
  ScanOptions scanOptions;
  scanOptions.allShortcuts = options.allShortcuts;
  scanOptions.cancel = options.cancel;
  StickScan scan = ScanStick(letter, scanOptions);
  const RepairPlan plan = PlanRepair(scan);
  if (agreed && !(plan == *agreed)) throw Refused(kErrPathAccess, RefusalOn(letter, RefusalKind::kStickChanged));
  RepairReport report = detail::TakePlan(plan, options);
  report.scan = std::move(scan);
  return report;
}

}  // namespace

RepairReport detail::TakePlan(const RepairPlan& plan, const RepairOptions& options) {
  RepairReport report;
  report.steps = plan.steps;
  if (plan.steps.empty()) return report;
  if (plan.quarantine.empty()) throw Refused(kErrPathAccess, RefusalOn(plan.letter, RefusalKind::kNoQuarantineName));
  Execute(plan, options, report);
  return report;
}

RepairReport RepairStick(wchar_t letter, const RepairOptions& options) { return Repair(letter, options, nullptr); }

RepairReport RepairStick(const RepairPlan& plan, const RepairOptions& options) {
  RepairOptions same = options;
  same.allShortcuts = plan.allShortcuts;
  return Repair(plan.letter, same, &plan);
}

// ---------------------------------------------------------------- undo

namespace {

// What a repair stopped before its journal leaves: an empty quarantine folder.
void RemoveEmptyQuarantines(wchar_t letter) {
  for (int n = 1; n <= kMaxQuarantineFolders; ++n) {
    const std::wstring quarantine = StickRoot(letter) + detail::QuarantineName(n);
    if (PlainFolder(backend::EntryAttributes(quarantine)) && backend::ListFolder(quarantine, 1).entries.empty())
      backend::RemoveFolder(quarantine);
  }
}

}  // namespace

std::vector<RepairOnStick> RepairsOnStick(wchar_t letter) {
  std::vector<RepairOnStick> repairs;
  for (int n = 1; n <= kMaxQuarantineFolders; ++n) {
    const std::wstring name = detail::QuarantineName(n);
    const std::wstring quarantine = StickRoot(letter) + name;
    std::optional<uint32_t> attributes;
    if (!TryStep([&] { attributes = backend::EntryAttributes(quarantine); }) || !PlainFolder(attributes)) continue;
    for (const auto& e : backend::ListFolder(quarantine, kMaxRootEntries).entries)
      if ((e.attributes & backend::kAttrDirectory) && !(e.attributes & backend::kAttrReparsePoint) &&
          detail::ValidId(e.name))
        repairs.push_back({e.name, name});
  }
  std::stable_sort(repairs.begin(), repairs.end(),
                   [](const RepairOnStick& a, const RepairOnStick& b) { return detail::IdBefore(a.id, b.id); });
  return repairs;
}

UndoReport UndoRepair(wchar_t letter, const std::wstring& wanted) {
  UndoReport report;
  detail::CheckMedium(letter);
  if (!wanted.empty() && !detail::ValidId(wanted)) Raise(kErrInvalidCall, L"Not a repair's name: " + wanted);
  const std::vector<RepairOnStick> repairs = RepairsOnStick(letter);
  if (wanted.empty() && repairs.empty()) {
    report.nothingToUndo = true;
    RemoveEmptyQuarantines(letter);
    return report;
  }
  const auto it = wanted.empty() ? repairs.end() - 1
                                 : std::find_if(repairs.begin(), repairs.end(),
                                                [&](const RepairOnStick& r) { return r.id == wanted; });
  if (it == repairs.end()) throw Refused(kErrFileNotFound, RefusalOn(letter, RefusalKind::kNoSuchRepair, wanted));
  report.id = it->id;
  const std::wstring quarantine = StickRoot(letter) + it->quarantine;
  const std::wstring folder = quarantine + L"\\" + report.id, journalPath = folder + L"\\" + kJournalName;
  if (!backend::EntryAttributes(journalPath)) {
    // A repair pulled out before its journal was written changed nothing but this folder.
    report.left = RemoveRepairFolder(quarantine, folder);
    return report;
  }
  const std::vector<uint8_t> bytes = backend::ReadFileStart(journalPath, kMaxJournalBytes);
  detail::Journal journal;
  try {
    journal = detail::ParseJournal(bytes, letter, report.id);
  } catch (const Refused& e) {
    Refusal refusal = e.refusal();
    refusal.drive = letter;
    refusal.path = Shown(journalPath);
    throw Refused(e.number(), refusal);
  }
  report.journalCutShort = !journal.complete;
  GiveBack(letter, folder, journal.steps, report);
  if (report.left.empty()) report.left = RemoveRepairFolder(quarantine, folder);
  return report;
}

}  // namespace kv::protect
