// Looking at a whole stick: every folder, breadth first from the root, without changing anything
// and without following a link; bounded in entries and depth.
#include <algorithm>
#include <deque>

#include "platform/base/errors.h"
#include "platform/base/textsafety.h"
#include "protect/detail/journal.h"
#include "protect/detail/stickpaths.h"
#include "protect/detail/stickwalk.h"
#include "protect/stick.h"

namespace kv::protect {

namespace detail {
void Cancelled() { Raise(kErrCancelled, L"The scan was cancelled"); }
}  // namespace detail

namespace {

using detail::kMaxQuarantineFolders;
using detail::kProgressEvery;

// What is in a quarantine folder that is not a repair of Kelvane's: a folder made by hand to pass
// as one is never taken for the last repair.
void ReportPlanted(StickScan& scan, const std::wstring& quarantine) {
  const std::wstring folder = detail::StickRoot(scan.letter) + quarantine;
  std::vector<backend::FolderEntry> entries;
  if (!TryStep([&] { entries = backend::ListFolder(folder, kMaxRootEntries).entries; })) return;
  for (const auto& e : entries) {
    const bool repair = (e.attributes & backend::kAttrDirectory) && !(e.attributes & backend::kAttrReparsePoint) &&
                        detail::ValidId(e.name);
    if (repair) continue;
    Finding f;
    f.kind = FindingKind::kPlanted;
    f.name = quarantine + L"\\" + e.name;
    f.attributes = e.attributes;
    f.lyingName = HasMisleading(e.name);
    f.reason = {ReasonKind::kPlanted, L""};
    scan.findings.push_back(std::move(f));
  }
}

// The quarantine folders there are (plain folders, checked through their handle), and the one a
// repair would use: the first that is such a folder or is free. entries: the root's of those names.
void LookAtQuarantine(StickScan& scan, const std::vector<backend::FolderEntry>& entries) {
  for (int n = 1; n <= kMaxQuarantineFolders && scan.quarantine.empty(); ++n) {
    const std::wstring name = detail::QuarantineName(n);
    const bool listed =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return SameNoCase(e.name, name); });
    std::optional<uint32_t> attributes;
    if (listed && !TryStep([&] { attributes = backend::EntryAttributes(detail::StickRoot(scan.letter) + name); }))
      continue;
    if (!attributes || detail::PlainFolder(attributes)) scan.quarantine = name;
  }
  for (const auto& e : entries)
    if (detail::PlainFolder(e.attributes)) {
      std::optional<uint32_t> attributes;
      if (TryStep([&] { attributes = backend::EntryAttributes(detail::StickRoot(scan.letter) + e.name); }) &&
          detail::PlainFolder(attributes))
        ReportPlanted(scan, e.name);
    }
}

// A folder below the root that cannot be listed is reported and the walk goes on; a stick pulled
// out ends it.
std::optional<backend::FolderListing> ListBelowRoot(const detail::ScanContext& context,
                                                    const detail::WalkFolder& folder, size_t most, StickScan& scan) {
  try {
    return backend::ListFolder(detail::StickRoot(context.letter) + folder.path, most);
  } catch (const RuntimeError& e) {
    if (e.number() == kErrNotReady) throw;
    detail::CheckMedium(context.letter);  // a stick pulled out says so, not that each folder is unreadable
    Finding f;
    f.kind = FindingKind::kUnreadable;
    f.name = folder.path;
    auto known = context.folders.find(Lower(folder.path));
    f.attributes = known != context.folders.end() ? known->second.attributes : uint32_t{backend::kAttrDirectory};
    f.lyingName = HasMisleading(detail::LeafName(folder.path));
    f.reason = {ReasonKind::kFolderUnreadable, L""};
    scan.findings.push_back(std::move(f));
    return std::nullopt;
  }
}

// Every folder once, each listing held only while its entries are judged.
void Walk(detail::ScanContext& context, StickScan& scan, std::vector<backend::FolderEntry>& quarantines) {
  const ScanOptions& options = *context.options;
  std::deque<detail::WalkFolder> queue{detail::WalkFolder{}};
  size_t seen = 0;
  while (!queue.empty()) {
    const detail::WalkFolder folder = std::move(queue.front());
    queue.pop_front();
    if (seen >= options.maxEntries) {
      scan.complete = false;
      break;
    }
    if (options.cancel && options.cancel->load()) detail::Cancelled();
    std::optional<backend::FolderListing> listing;
    if (folder.depth == 0) {
      listing = backend::ListFolder(detail::StickRoot(context.letter), options.maxEntries);
      for (const auto& e : listing->entries) {
        context.rootNames.insert(Lower(e.name));
        if (detail::IsQuarantineName(e.name)) quarantines.push_back(e);
      }
    } else {
      listing = ListBelowRoot(context, folder, options.maxEntries - seen, scan);
      if (!listing) continue;
    }
    std::vector<detail::WalkFolder> subfolders;
    detail::JudgeFolder(context, folder, listing->entries, scan, subfolders, seen);
    if (!listing->complete) {
      scan.complete = false;
      break;
    }
    for (auto& sub : subfolders) queue.push_back(std::move(sub));
  }
  scan.entries = seen;
}

}  // namespace

bool StickScan::NeedsRepair() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.action != Action::kNone; });
}

StickScan ScanStick(wchar_t letter, const ScanOptions& options) {
  StickScan scan;
  scan.letter = letter;
  scan.allShortcuts = options.allShortcuts;
  detail::CheckMedium(letter);
  scan.protection = InspectDrive(letter).state;
  detail::ScanContext context;
  context.letter = letter;
  context.options = &options;
  std::vector<backend::FolderEntry> quarantines;
  Walk(context, scan, quarantines);
  if (options.progress) options.progress({scan.entries, 0, {}});
  detail::ApplyStickRules(context, scan);
  LookAtQuarantine(scan, quarantines);
  return scan;
}

}  // namespace kv::protect
