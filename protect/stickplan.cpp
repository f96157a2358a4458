// What a repair will do, from the scan alone.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "protect/detail/journal.h"
#include "protect/detail/stickpaths.h"
#include "protect/stick.h"

namespace kv::protect {

namespace {

using Kind = RepairStep::Kind;

// One name in the folder: a longer one cannot be made on FAT or NTFS.
constexpr size_t kMaxNameLength = 255;

uint32_t Unhidden(uint32_t attributes) {
  return detail::Settable(attributes & ~uint32_t{backend::kAttrHidden | backend::kAttrSystem});
}

// Items from all over the stick meet in one folder: two of the same last name, or two whose names
// differ only in case (possible on a case-sensitive file system), and a name too long once suffixed.
std::wstring AsideFor(const std::wstring& name, std::unordered_set<std::wstring>& taken) {
  std::wstring aside = detail::AsideName(name);
  for (size_t n = taken.size() + 1; aside.size() > kMaxNameLength || taken.count(Lower(aside)); ++n)
    aside = L"item-" + std::to_wstring(n) + detail::kQuarantinedSuffix;
  taken.insert(Lower(aside));
  return aside;
}

// How long the folder of path (or path itself) in folders is, the nearest to the root; npos when
// none is.
template <typename Set>
size_t Enclosing(const Set& folders, const std::wstring& path) {
  for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    if (folders.count(path.substr(0, at))) return at;
  return folders.count(path) ? path.size() : std::wstring::npos;
}

// A quarantine folder holds repairs: nothing in it is ever a repair's to take.
bool InQuarantine(const std::wstring& path) {
  const size_t slash = path.find(L'\\');
  if (slash == std::wstring::npos) return false;
  for (int n = 1; n <= detail::kMaxQuarantineFolders; ++n)
    if (SameNoCase(path.substr(0, slash), detail::QuarantineName(n))) return true;
  return false;
}

struct Planner {
  RepairPlan& plan;
  std::unordered_set<std::wstring> asideFolders;         // what is set aside, with all it holds
  std::unordered_map<std::wstring, std::wstring> moved;  // moved back: where to
  std::unordered_set<std::wstring> taken, unhidden;

  bool GoesWithAFolder(const std::wstring& name) const {
    return Enclosing(asideFolders, name) < name.size() || InQuarantine(name);
  }
  // A file set aside from inside a folder that is set aside too goes first, on its own: the folder
  // then holds nothing that runs. Anything else inside such a folder goes with it.
  void SetAside(const std::vector<const Finding*>& items) {
    const auto folder = [](const Finding* f) {
      return f->kind == FindingKind::kPayloadFolder || (f->attributes & backend::kAttrDirectory);
    };
    for (const Finding* f : items)
      if (folder(f)) asideFolders.insert(f->name);
    std::vector<const Finding*> inner, outer;
    for (const Finding* f : items) {
      if (InQuarantine(f->name)) continue;
      const bool inside = Enclosing(asideFolders, f->name) < f->name.size();
      if (inside && folder(f)) continue;
      (inside ? inner : outer).push_back(f);
    }
    for (const auto* list : {&inner, &outer})
      for (const Finding* f : *list)
        plan.steps.push_back({Kind::kSetAside, f->name, AsideFor(f->name, taken), f->attributes, f->attributes, L""});
  }
  void MoveBack(const Finding& f) {
    if (GoesWithAFolder(f.name)) return;
    plan.steps.push_back({Kind::kMoveBack, f.name, L"", 0, 0, f.moveTo});
    moved.emplace(f.name, f.moveTo);
  }
  // Named where the scan saw it or where it is moved to: it is unhidden where it then is, once.
  void Unhide(const Finding& f) {
    if (GoesWithAFolder(f.name)) return;
    std::wstring name = f.name;
    const size_t at = Enclosing(moved, name);
    if (at != std::wstring::npos) name = moved.at(name.substr(0, at)) + name.substr(at);
    if (!unhidden.insert(name).second) return;
    plan.steps.push_back({Kind::kUnhide, name, L"", f.attributes, Unhidden(f.attributes), L""});
  }
};

}  // namespace

size_t RepairPlan::Count(RepairStep::Kind kind) const {
  return static_cast<size_t>(
      std::count_if(steps.begin(), steps.end(), [kind](const RepairStep& s) { return s.kind == kind; }));
}

RepairPlan PlanRepair(const StickScan& scan) {
  RepairPlan plan;
  plan.letter = scan.letter;
  plan.allShortcuts = scan.allShortcuts;
  plan.quarantine = scan.quarantine;
  Planner planner{plan, {}, {}, {}, {}};
  bool autorunLink = false;
  std::vector<const Finding*> aside;
  for (const Finding& f : scan.findings) {
    if (f.kind == FindingKind::kLink && SameNoCase(f.name, L"autorun.inf")) autorunLink = true;
    if (f.action == Action::kSetAside) aside.push_back(&f);
  }
  planner.SetAside(aside);
  for (const Finding& f : scan.findings)
    if (f.action == Action::kMoveBack) planner.MoveBack(f);
  for (const Finding& f : scan.findings)
    if (f.action == Action::kUnhide) planner.Unhide(f);
  if (plan.steps.empty()) return plan;
  // A link named autorun.inf is never moved: the drive cannot be protected while it is there.
  if (!autorunLink && (scan.protection == DriveState::kNotProtected || scan.protection == DriveState::kAutorunFile))
    plan.steps.push_back({Kind::kProtect, L"", L"", 0, 0, L""});
  return plan;
}

}  // namespace kv::protect
