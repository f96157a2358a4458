// What a repair will do, from the scan alone.
#include <algorithm>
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

// Two items whose usual names in the folder differ only in case (possible on a case-sensitive file
// system) would meet there; a name too long once suffixed could not be made at all.
std::wstring AsideFor(const std::wstring& name, size_t index, std::unordered_set<std::wstring>& taken) {
  std::wstring aside = detail::AsideName(name);
  if (aside.size() > kMaxNameLength || taken.count(Lower(aside)))
    aside = L"item-" + std::to_wstring(index + 1) + detail::kQuarantinedSuffix;
  taken.insert(Lower(aside));
  return aside;
}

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
  std::unordered_set<std::wstring> taken;
  bool autorunLink = false;
  for (const Finding& f : scan.findings) {
    if (f.kind == FindingKind::kLink && SameNoCase(f.name, L"autorun.inf")) autorunLink = true;
    if (f.action == Action::kSetAside)
      plan.steps.push_back(
          {Kind::kSetAside, f.name, AsideFor(f.name, plan.steps.size(), taken), f.attributes, f.attributes, L""});
  }
  for (const Finding& f : scan.findings) {
    if (f.action == Action::kMoveBack) plan.steps.push_back({Kind::kMoveBack, f.name, L"", 0, 0, f.moveTo});
  }
  for (const Finding& f : scan.findings)
    if (f.action == Action::kUnhide)
      plan.steps.push_back({Kind::kUnhide, f.name, L"", f.attributes, Unhidden(f.attributes), L""});
  if (plan.steps.empty()) return plan;
  // A link named autorun.inf is never moved: the drive cannot be protected while it is there.
  if (!autorunLink && (scan.protection == DriveState::kNotProtected || scan.protection == DriveState::kAutorunFile))
    plan.steps.push_back({Kind::kProtect, L"", L"", 0, 0, L""});
  return plan;
}

}  // namespace kv::protect
