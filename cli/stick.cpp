// scan-drive, repair-drive and undo-repair: the stick's findings, the repair's steps and their undo
// as text or JSON. Every name is quoted: a worm chose some of them.
#include "cli/stick.h"

#include "cli/drives.h"
#include "cli/internal.h"
#include "cli/json.h"
#include "cli/wording.h"
#include "protect/stick.h"

namespace kv::cli {

namespace {

using protect::Action;
using protect::Finding;
using protect::FindingKind;
using protect::RepairStep;

// An autorun.inf's section and key names are shown this long at the most (values: kShownChars).
constexpr size_t kShownSectionChars = 40;
// These limits are passed to Quote, so a long name chosen by a worm cannot flood the output.
constexpr size_t kShownKeyChars = 60;
// An item set aside is shown with the quarantine folder before its name.
constexpr size_t kShownAsideChars = kShownChars + 60;
// Why an item could not be given back: a system message, often long.
constexpr size_t kShownWhyChars = kShownChars * 2;

// The progress line goes when the job ends, also when it fails.
class ProgressLine {
 public:
  explicit ProgressLine(Output& out) : out_(out) {}
  // An empty progress text clears the line. Being a destructor, it runs when the scan throws as
  // well as when it returns.
  ~ProgressLine() { out_.Progress(L""); }
  ProgressLine(const ProgressLine&) = delete;
  // Copies are deleted, since each copy's destructor would clear the progress line again.
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  Output& out_;
};

const wchar_t* EncodingName(protect::AutorunInf::Encoding e) {
  switch (e) {
    case protect::AutorunInf::Encoding::kAnsi: return L"ansi";
    case protect::AutorunInf::Encoding::kUtf8: return L"utf-8";
    case protect::AutorunInf::Encoding::kUtf16Le: return L"utf-16le";
    case protect::AutorunInf::Encoding::kUtf16Be: return L"utf-16be";
  }
  // This is reached only for a value outside the enum.
  return L"?";
}

Json FindingJson(const Finding& f) {
  Json j;
  j["kind"] = JsonText(KindName(f.kind));
  // rfind gives npos when there is no backslash, and npos + 1 wraps to 0. Example: "E:\dir\x.lnk"
  // gives "x.lnk", and "x.lnk" stays "x.lnk".
  j["name"] = JsonText(f.name.substr(f.name.rfind(L'\\') + 1));  // npos + 1: the whole path
  j["attributes"] = JsonText(L"0x" + Hex(f.attributes, 8));
  j["lyingName"] = f.lyingName;
  // No command to run is shown as null, not as an empty string.
  j["runs"] = f.runs.empty() ? Json(nullptr) : JsonText(f.runs);
  j["action"] = JsonText(ActionName(f.action));
  j["reason"] = JsonText(ReasonText(f.reason));
  // The full path is given next to the short name.
  j["path"] = JsonText(f.name);
  if (f.shortcut) {
    Json shortcut;
    shortcut["target"] = JsonText(f.shortcut->target);
    shortcut["arguments"] = JsonText(f.shortcut->arguments);
    shortcut["workingFolder"] = JsonText(f.shortcut->workingFolder);
    shortcut["icon"] = JsonText(f.shortcut->icon);
    shortcut["iconIndex"] = f.shortcut->iconIndex;
    j["shortcut"] = shortcut;
  }
  if (f.autorun) {
    Json autorun, entries = Json::array();
    autorun["encoding"] = JsonText(EncodingName(f.autorun->encoding));
    for (const auto& e : f.autorun->entries) {
      Json entry;
      entry["section"] = JsonText(e.section);
      entry["key"] = JsonText(e.key);
      entry["value"] = JsonText(e.value);
      entries.push_back(entry);
    }
    autorun["entries"] = entries;
    j["autorun"] = autorun;
  }
  return j;
}

Json ScanJson(wchar_t drive, const protect::StickScan& scan, int code) {
  Json j, findings = Json::array();
  j["drive"] = JsonText(DriveName(drive));
  j["protection"] = JsonText(DriveStateName(scan.protection));
  j["entries"] = scan.entries;
  j["complete"] = scan.complete;
  j["needsRepair"] = scan.NeedsRepair();
  // The caller passes in the code, so the JSON exitCode matches what the command returns.
  j["exitCode"] = code;
  for (const Finding& f : scan.findings) findings.push_back(FindingJson(f));
  j["findings"] = findings;
  return j;
}

std::wstring FindingLine(const Finding& f) {
  std::wstring line = L"  " + std::wstring(KindName(f.kind)) + L" " + Quote(f.name, false, kShownChars);
  if (f.lyingName) line += L" (the name holds direction or invisible characters)";
  if (f.shortcut)
    line += L"\n      target " + Quote(f.shortcut->target, false, kShownChars) + L", arguments " +
            Quote(f.shortcut->arguments, false, kShownChars) + L", working folder " +
            Quote(f.shortcut->workingFolder, false, kShownChars) + L", icon " +
            Quote(f.shortcut->icon, false, kShownChars);
  if (f.autorun)
    for (const auto& e : f.autorun->entries)
      line += L"\n      [" + Quote(e.section, false, kShownSectionChars) + L"] " + Quote(e.key, false, kShownKeyChars) +
              L" = " + Quote(e.value, false, kShownChars);
  const wchar_t* what = f.action == Action::kSetAside   ? L"set aside"
                        : f.action == Action::kUnhide   ? L"unhide"
                        : f.action == Action::kMoveBack ? L"move back"
                                                        : L"leave";
  return line + L"\n      -> " + what + L": " + ReasonText(f.reason);
}

std::wstring StepLine(const RepairStep& s, const std::wstring& folder) {
  switch (s.kind) {
    case RepairStep::Kind::kSetAside:
      return L"  set aside " + Quote(s.name, false, kShownChars) + L" -> " +
             Quote(folder + L"\\" + s.aside, false, kShownAsideChars);
    case RepairStep::Kind::kUnhide:
      return L"  unhide " + Quote(s.name, false, kShownChars) + L" (attributes 0x" + Hex(s.oldAttributes, 8) +
             L" -> 0x" + Hex(s.newAttributes, 8) + L")";
    case RepairStep::Kind::kMoveBack:
      return L"  move back " + Quote(s.name, false, kShownChars) + L" -> " + Quote(s.to, false, kShownChars);
    // No name is printed, because this step is about the whole drive.
    case RepairStep::Kind::kProtect: return L"  protect the drive (AUTORUN.INF folder, as protect-drive)";
  }
  return L"";
}

}  // namespace

int ScanExitCode(const protect::StickScan& scan) {
  // A need to repair wins over an incomplete scan, so only a clean incomplete scan gives
  // kExitFailure.
  return scan.NeedsRepair() ? kExitNotImmunized : scan.complete ? kExitDone : kExitFailure;
}

int ScanDrive(const Invocation& how, Output& out) {
  protect::ScanOptions options;
  options.allShortcuts = how.allShortcuts;
  // The callback captures out and how by reference; it is used only while ScanStick runs.
  options.progress = [&](const protect::Progress& p) {
    out.Progress(FittedProgress(L"Scanning " + DriveName(how.drive) + L" " + std::to_wstring(p.done) + L" entries",
                                p.folder, out.ProgressWidth()));
  };
  const protect::StickScan scan = [&] {
    // The ProgressLine lives only inside this lambda, so the progress line is cleared before any
    // warning or result is written.
    const ProgressLine line(out);
    return protect::ScanStick(how.drive, options);
  }();
  const int code = ScanExitCode(scan);
  // The incomplete warning goes to standard error, in JSON mode too, before the result.
  if (!scan.complete)
    out.Err(L"kelvane-cli: " + DriveName(how.drive) + L"\\ holds more than " + std::to_wstring(scan.entries) +
            L" entries or folders deeper than the scan goes; only those were looked at, the scan is incomplete\n");
  if (how.json) {
    out.Out(JsonLine(ScanJson(how.drive, scan, code)));
    return code;
  }
  std::wstring text = DriveName(how.drive) + L" " + std::to_wstring(scan.entries) + L" entries on the stick; " +
                      DriveStateName(scan.protection) + L"\n";
  for (const Finding& f : scan.findings) text += FindingLine(f) + L"\n";
  if (scan.findings.empty())
    text += scan.complete ? L"Nothing a worm leaves was found.\n" : L"Nothing a worm leaves was found so far.\n";
  if (scan.NeedsRepair())
    text += L"To repair: kelvane-cli repair-drive " + DriveName(how.drive) +
            L" (sets aside, never deletes; kelvane-cli undo-repair " + DriveName(how.drive) + L" gives it back)\n";
  out.Out(text);
  return code;
}

int RepairDrive(const Invocation& how, Output& out) {
  protect::RepairOptions options;
  options.allShortcuts = how.allShortcuts;
  options.dryRun = how.dryRun;
  options.force = how.force;
  options.progress = [&](const protect::Progress& p) {
    out.Progress(FittedProgress(L"Repairing " + DriveName(how.drive) + L" " + std::to_wstring(p.done) + L" of " +
                                    std::to_wstring(p.total) + L" changes",
                                L"", out.ProgressWidth()));
  };
  // As in ScanDrive, the progress line is cleared as the repair returns or throws.
  const protect::RepairReport r = [&] {
    const ProgressLine line(out);
    return protect::RepairStick(how.drive, options);
  }();
  const std::wstring drive = DriveName(how.drive);
  // With --quiet, nothing is printed and the command returns right after the repair.
  if (how.quiet) return kExitDone;
  if (r.steps.empty()) {
    out.Out(L"Nothing to repair on " + drive + L".\n");
    return kExitDone;
  }
  std::wstring text = how.dryRun ? L"Dry run, nothing changed. The repair would:\n" : L"Repaired " + drive + L"\n";
  for (const RepairStep& s : r.steps) text += StepLine(s, r.folder) + L"\n";
  // The repair id appears only after a real run, because a dry run leaves nothing to undo.
  if (!how.dryRun) text += L"Nothing was deleted. Undo: kelvane-cli undo-repair " + drive + L" " + r.id + L"\n";
  out.Out(text);
  return kExitDone;
}

namespace {

// What an undo could not give back goes to standard error, also with --quiet.
int ReportLeftovers(const std::wstring& drive, const protect::UndoReport& r, Output& out) {
  // Leftovers are reported even with --quiet, and they alone make the undo fail.
  if (r.left.empty()) return kExitDone;
  std::wstring text = L"kelvane-cli: these could not be given back; the journal is kept, run undo-repair " + drive +
                      L" " + r.id + L" again once they can be:\n";
  for (const protect::Leftover& l : r.left)
    text += L"  " + Quote(l.name, false, kShownChars) + L": " + Quote(LeftoverText(l), false, kShownWhyChars) + L"\n";
  out.Err(text);
  return kExitFailure;
}

}  // namespace

int UndoRepairDrive(const Invocation& how, Output& out) {
  const protect::UndoReport r = protect::UndoRepair(how.drive, how.repairId);
  const std::wstring drive = DriveName(how.drive);
  // Quiet mode skips every summary but still reports what could not be given back.
  if (how.quiet) return ReportLeftovers(drive, r, out);
  if (r.nothingToUndo) {
    out.Out(L"No repair to undo on " + drive + L".\n");
    return kExitDone;
  }
  // "in part" is added when anything was left over; the count covers only the items given back.
  std::wstring text = L"Repair " + r.id + L" on " + drive + L" undone" + (r.left.empty() ? L"" : L" in part") + L": " +
                      std::to_wstring(r.undone.size()) + L" items given back.\n";
  if (r.journalCutShort) text += L"Its journal was cut short (no end line): what its lines name was given back.\n";
  // Each pair names the taken name and the new name the item set aside came back under.
  for (const auto& [was, now] : r.renamed)
    text += L"  " + Quote(was, false, kShownChars) + L" is taken again: the one set aside is back as " +
            Quote(now, false, kShownChars) + L" (both kept)\n";
  if (r.unprotected) text += L"Kelvane's AUTORUN.INF folder, made by the repair, is removed.\n";
  out.Out(text);
  // The summary goes to standard output first; the leftovers then go to standard error and set the
  // exit code.
  return ReportLeftovers(drive, r, out);
}

}  // namespace kv::cli
