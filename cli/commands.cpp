// The command table, and the usage line and help built from it.
#include "cli/commands.h"

#include "cli/drives.h"
#include "cli/internal.h"
#include "cli/policy.h"
#include "cli/status.h"
#include "cli/stick.h"
#include "protect/immunization.h"

namespace kv::cli {

// Returns one table built on the first call, as a function-local static, so every caller reads the
// same rows by reference. The parser, Usage and HelpText all walk it, so a new row appears in all
// three. Row order is the order the usage line and --help print.
const std::vector<CommandForm>& Commands() {
  static const std::vector<CommandForm> commands = {
      {L"status", Operands::kNone, {L"--json"}, L"tell whether this PC is immunized (--json: one object)", Status},
      {L"immunize",
       Operands::kNone,
       {L"--quiet", L"--all-users"},
       L"immunize it (administrator); --all-users clears the drives\n"
       L"seen before of every loaded profile, not only this user's",
       Immunize},
      {L"remove", Operands::kNone, {L"--quiet"}, L"remove the immunization (administrator)", Remove},
      {L"policy status", Operands::kNone, {}, L"tell whether the AutoRun policy is applied", PolicyStatus},
      {L"policy apply",
       Operands::kNone,
       {L"--deny-execute", L"--quiet"},
       L"set NoDriveTypeAutoRun = 0xFF and NoAutorun = 1 (administrator),\n"
       L"saving the values before; --deny-execute: also Deny_Execute = 1,\n"
       L"the policy that stops every program on removable disks",
       PolicyApply},
      {L"policy restore",
       Operands::kNone,
       {L"--quiet"},
       L"put back exactly the values saved by policy apply",
       PolicyRestore},
      {L"drives", Operands::kNone, {L"--json"}, L"list removable drives and whether each is protected", Drives},
      {L"protect-drive",
       Operands::kDrive,
       {L"--force", L"--quiet"},
       L"make E:\\AUTORUN.INF a folder no program can replace with a\n"
       L"file; an autorun.inf file is renamed aside, never deleted;\n"
       L"--force: also the system drive and drives not removable",
       ProtectDrive},
      {L"unprotect-drive",
       Operands::kDrive,
       {L"--quiet"},
       L"remove that folder, only if Kelvane made it",
       UnprotectDrive},
      {L"scan-drive",
       Operands::kDrive,
       {L"--json", L"--all-shortcuts"},
       L"look at what a shortcut worm left on the whole stick (changes\n"
       L"nothing; every folder, up to 1,000,000 entries and 64 levels):\n"
       L"hidden items, shortcuts of every kind (.lnk .pif .url .scf .shb\n"
       L".appref-ms .glk) that run programs, the worm's folders and scripts,\n"
       L"the hidden folder holding your files, programs named as folders\n"
       L"or documents, names with direction characters, autorun.inf, links\n"
       L"(never followed); exit 1: something to repair, 4: nothing found\n"
       L"but the stick held too many entries to look at all",
       ScanDrive},
      {L"repair-drive",
       Operands::kDrive,
       {L"--dry-run", L"--all-shortcuts", L"--force", L"--quiet"},
       L"set aside what the scan marked into E:\\KELVANE-QUARANTINE\\<ID>\\\n"
       L"(renamed NAME.quarantined, never deleted; a free KELVANE-QUARANTINE-N\n"
       L"when a file has that name): the worm's shortcuts in any folder, its\n"
       L"folders and scripts whole; move your files from its hidden folder\n"
       L"back to the root; unhide what it hid at any depth; then protect\n"
       L"the drive; --dry-run only prints the plan; a console shows progress",
       RepairDrive},
      {L"undo-repair",
       Operands::kDriveAndRepair,
       {L"--quiet"},
       L"give back the last (or the named) repair exactly; what cannot be\n"
       L"given back is named (exit 4), the rest is, and running it again retries",
       UndoRepairDrive},
  };
  // The reference stays valid for the life of the program, since the vector is a static that is
  // never rebuilt.
  return commands;
}

namespace {

// Its length, 19 characters, also sets the indent of wrapped usage lines, so the continuation bars
// line up under the first form.
const wchar_t kUsageLead[] = L"Usage: kelvane-cli ";
// No line of the usage text is wider than this.
constexpr size_t kUsageWidth = 100;
// Where --help starts each command's description: on the synopsis's line when it leaves a gap of
// two spaces, else on the next.
constexpr size_t kHelpColumn = 36;
// A synopsis may reach at most column 34 (36 minus this gap) and still share its line with the
// description; one column longer pushes the description to the next line.
constexpr size_t kHelpGap = 2;

// "undo-repair E: [ID] [--quiet]"
std::wstring Synopsis(const CommandForm& c) {
  // Built from the row alone, so it cannot drift from what the parser accepts: the drive operand
  // is shown as E:, the repair ID as optional, and each option in brackets in the table's order.
  std::wstring s = c.name;
  // kDriveAndRepair also gets the drive here, since both drive forms differ from kNone.
  if (c.operands != Operands::kNone) s += L" E:";
  if (c.operands == Operands::kDriveAndRepair) s += L" [ID]";
  for (const std::wstring& option : c.options) s += L" [" + option + L"]";
  return s;
}

// An example: "  kelvane-cli status [--json]" is 29 characters, and 29 + 2 ≤ 36, so seven spaces
// bring the description to column 36. The repair-drive synopsis is far longer, so its description
// starts on a new line indented 36 spaces.
std::wstring HelpEntry(const CommandForm& c) {
  const std::wstring indent(kHelpColumn, L' ');
  std::wstring entry = L"  kelvane-cli " + Synopsis(c);
  // Padding is kHelpColumn minus the current size, which cannot go negative because the size check
  // comes first.
  entry += entry.size() + kHelpGap <= kHelpColumn ? std::wstring(kHelpColumn - entry.size(), L' ') : L"\n" + indent;
  // Copies the help text character by character, so it must be a non-null, NUL-terminated string.
  // After each embedded line feed the indent is added, so every later line of a description starts
  // at column 36, as the table's comment on help promises.
  for (const wchar_t* p = c.help; *p; ++p) {
    entry += *p;
    if (*p == L'\n') entry += indent;
  }
  // Each entry ends in a line feed of its own; the table's help strings carry none at their end.
  return entry + L"\n";
}

}  // namespace

// --help and --version have no row, so they are appended after the commands to close the usage
// line.
std::wstring Usage() {
  std::vector<std::wstring> forms;
  for (const CommandForm& c : Commands()) forms.push_back(Synopsis(c));
  forms.insert(forms.end(), {L"--help", L"--version"});
  const std::wstring lead = kUsageLead, bar = L" | ";
  // Wrapped lines start with 19 spaces and "| ", so the bar sits in the column where the first
  // form began.
  const std::wstring wrapped = std::wstring(lead.size(), L' ') + L"| ";  // under the first form
  std::wstring text, line = lead + forms.front();
  // Forms are packed greedily: one joins the line only while the line, the " | " and the form fit
  // within 100 columns. A form that would pass that limit starts a new line. A single form wider
  // than the limit is still printed whole, never cut.
  for (size_t i = 1; i < forms.size(); ++i) {
    if (line.size() + bar.size() + forms[i].size() <= kUsageWidth) {
      line += bar + forms[i];
      continue;
    }
    text += line + L"\n";
    line = wrapped + forms[i];
  }
  // The last line is never flushed inside the loop, so it is added here; the text always ends in a
  // line feed.
  return text + line + L"\n";
}

// The vaccine value, the vaccine key and the target subkey are spliced in from the same constants
// the protection uses, so the help names exactly what immunize writes and removes.
std::wstring HelpText() {
  std::wstring text = std::wstring(L"kelvane-cli ") + kVersion +
                      L": immunizes this PC against programs that start by themselves from USB sticks,\n"
                      L"memory cards and CDs (Autorun.inf), for scripts and deployment tools.\n"
                      L"\n";
  // One HelpEntry per row, in table order, between the introduction and the closing notes.
  for (const CommandForm& c : Commands()) text += HelpEntry(c);
  return text +
         L"  kelvane-cli --help | --version\n"
         L"\n"
         L"The immunization is the default value \"" +
         protect::kVaccineValue + L"\" (REG_SZ) of\n  " + VaccineKeyShown() +
         L"\nin the 64-bit registry view and, on 64-bit Windows, in the 32-bit view too. immunize also\n"
         L"removes " +
         Shown(protect::kTargetSubKey) +
         L" (it would answer in an autorun.inf's place), clears\n"
         L"the drives Explorer remembers (MountPoints2) and checks that Windows really ignores a test\n"
         L"autorun.inf. remove deletes the value's key only. immunize, remove, policy apply|restore and\n"
         L"unprotect-drive succeed when there is nothing to do. --quiet prints nothing but errors and\n"
         L"warnings, which always go to standard error. status also warns of a Command Processor AutoRun\n"
         L"value (HKLM or HKCU): cmd.exe runs that command line every time it starts.\n"
         L"\n"
         L"Undo: immunize with remove; policy apply with policy restore (the saved values, Deny_Execute\n"
         L"too, absent ones deleted); protect-drive with unprotect-drive (a renamed autorun.inf stays). The removed\n"
         L"DoesNotExist key and the cleared drives seen before are not put back: neither protects.\n"
         L"repair-drive with undo-repair (also after a repair cut short): names, places, bytes and\n"
         L"attributes back as they were, your files back in the hidden folder, the AUTORUN.INF folder it\n"
         L"made removed, its quarantine folder and journal gone.\n"
         L"\n"
         L"status --json: state, immunized, exitCode, windows64, key, value, views [{view, state, type,\n"
         L"data}], target {key, present, views}, cache {entries}, noDriveTypeAutoRun {hklm, hkcu},\n"
         L"policy {state, noDriveTypeAutoRun, noAutorun, saved, denyExecute}, proof {result: blocked | file-read |\n"
         L"registry-text | not-run, text}, version. drives --json: drives [{drive, label, fileSystem,\n"
         L"state: autorun-file | protected-by-kelvane | protected-by-other-tool | not-protected |\n"
         L"no-medium}].\n"
         L"\n"
         L"Exit codes:\n"
         L"  0   done; status: immunized; policy status: applied; scan-drive: nothing to repair\n"
         L"  1   status: not immunized (also when " +
         Shown(protect::kTargetSubKey) +
         L" exists or the\n      proof fails); policy status: not applied; scan-drive: something to repair\n"
         L"  2   status: partly immunized (one registry view only); policy status: partly applied\n"
         L"  3   access denied: run it elevated (as administrator, or as SYSTEM)\n"
         L"  4   other failure (a drive refused, write-protected or full, a value that does not read back)\n"
         L"  64  usage error\n";
}

// Ignores the invocation; help goes to standard output and counts as success (0), unlike a usage
// error, which Run writes to standard error with 64.
int ShowHelp(const Invocation&, Output& out) {
  out.Out(HelpText());
  return kExitDone;
}

// Prints only the program name and kVersion, the same string that heads --help.
int ShowVersion(const Invocation&, Output& out) {
  out.Out(std::wstring(L"kelvane-cli ") + kVersion + L"\n");
  return kExitDone;
}

}  // namespace kv::cli
