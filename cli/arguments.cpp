// The command line: what kelvane-cli is asked to do, and its help.
#include <algorithm>
#include <cwctype>

#include "cli/cli.h"
#include "cli/internal.h"

namespace kv::cli {

const wchar_t kUsage[] =
    L"Usage: kelvane-cli status [--json] | immunize [--quiet] [--all-users] | remove [--quiet]\n"
    L"                   | policy status | policy apply [--deny-execute] [--quiet]\n"
    L"                   | policy restore [--quiet] | drives [--json]\n"
    L"                   | protect-drive E: [--force] [--quiet] | unprotect-drive E: [--quiet]\n"
    L"                   | scan-drive E: [--json] [--all-shortcuts]\n"
    L"                   | repair-drive E: [--dry-run] [--all-shortcuts] [--force] [--quiet]\n"
    L"                   | undo-repair E: [ID] [--quiet] | --help | --version\n";

std::wstring HelpText() {
  return std::wstring(L"kelvane-cli ") + kVersion +
         L": immunizes this PC against programs that start by themselves from USB sticks,\n"
         L"memory cards and CDs (Autorun.inf), for scripts and deployment tools.\n"
         L"\n"
         L"  kelvane-cli status [--json]       tell whether this PC is immunized (--json: one object)\n"
         L"  kelvane-cli immunize [--quiet] [--all-users]\n"
         L"                                    immunize it (administrator); --all-users clears the drives\n"
         L"                                    seen before of every loaded profile, not only this user's\n"
         L"  kelvane-cli remove [--quiet]      remove the immunization (administrator)\n"
         L"  kelvane-cli policy status         tell whether the AutoRun policy is applied\n"
         L"  kelvane-cli policy apply [--deny-execute] [--quiet]\n"
         L"                                    set NoDriveTypeAutoRun = 0xFF and NoAutorun = 1 (administrator),\n"
         L"                                    saving the values before; --deny-execute: also Deny_Execute = 1,\n"
         L"                                    the policy that stops every program on removable disks\n"
         L"  kelvane-cli policy restore [--quiet]\n"
         L"                                    put back exactly the values saved by policy apply\n"
         L"  kelvane-cli drives [--json]       list removable drives and whether each is protected\n"
         L"  kelvane-cli protect-drive E: [--force] [--quiet]\n"
         L"                                    make E:\\AUTORUN.INF a folder no program can replace with a\n"
         L"                                    file; an autorun.inf file is renamed aside, never deleted;\n"
         L"                                    --force: also the system drive and drives not removable\n"
         L"  kelvane-cli unprotect-drive E: [--quiet]\n"
         L"                                    remove that folder, only if Kelvane made it\n"
         L"  kelvane-cli scan-drive E: [--json] [--all-shortcuts]\n"
         L"                                    look at what a shortcut worm left at the stick's root (changes\n"
         L"                                    nothing): hidden items, shortcuts that run programs, programs\n"
         L"                                    named as folders or documents, names with direction characters,\n"
         L"                                    autorun.inf, links (never followed); exit 1: something to repair,\n"
         L"                                    4: nothing found but the root held too many entries to look at all\n"
         L"  kelvane-cli repair-drive E: [--dry-run] [--all-shortcuts] [--force] [--quiet]\n"
         L"                                    set aside what the scan marked into E:\\KELVANE-QUARANTINE\\<ID>\\\n"
         L"                                    (renamed NAME.quarantined, never deleted; a free KELVANE-QUARANTINE-N\n"
         L"                                    when a file has that name), unhide hidden items,\n"
         L"                                    then protect the drive; --dry-run only prints the plan\n"
         L"  kelvane-cli undo-repair E: [ID] [--quiet]\n"
         L"                                    give back the last (or the named) repair exactly; what cannot be\n"
         L"                                    given back is named (exit 4), the rest is, and running it again "
         L"retries\n"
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
         L"repair-drive with undo-repair: names, bytes and attributes back as they were, the AUTORUN.INF\n"
         L"folder it made removed, its quarantine folder and journal gone.\n"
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

namespace {

bool IsHelpFlag(const std::wstring& arg) {
  const std::wstring a = Lower(arg);
  return a == L"--help" || a == L"-h" || a == L"/?" || a == L"-?";
}

}  // namespace

namespace {

ParsedArguments Fail(std::wstring message) { return ParsedArguments{std::nullopt, std::move(message)}; }

// Each command by its name: the options it takes, and whether a drive comes first.
struct CommandForm {
  const wchar_t* name;
  Command command;
  std::vector<std::wstring> options;
  bool takesDrive;
};

const std::vector<CommandForm>& CommandForms() {
  static const std::vector<CommandForm> forms = {
      {L"status", Command::kStatus, {L"--json"}, false},
      {L"immunize", Command::kImmunize, {L"--quiet", L"--all-users"}, false},
      {L"remove", Command::kRemove, {L"--quiet"}, false},
      {L"drives", Command::kDrives, {L"--json"}, false},
      {L"protect-drive", Command::kProtectDrive, {L"--force", L"--quiet"}, true},
      {L"unprotect-drive", Command::kUnprotectDrive, {L"--quiet"}, true},
      {L"scan-drive", Command::kScanDrive, {L"--json", L"--all-shortcuts"}, true},
      {L"repair-drive", Command::kRepairDrive, {L"--dry-run", L"--all-shortcuts", L"--force", L"--quiet"}, true},
      {L"undo-repair", Command::kUndoRepair, {L"--quiet"}, true},
  };
  return forms;
}

// "policy status|apply|restore"; fills the command and the options it takes.
std::optional<std::wstring> ParsePolicy(const std::vector<std::wstring>& args, Invocation& how,
                                        std::vector<std::wstring>& options) {
  const std::wstring action = args.size() > 1 ? Lower(args[1]) : L"";
  if (action == L"status") {
    how.command = Command::kPolicyStatus;
  } else if (action == L"apply") {
    how.command = Command::kPolicyApply;
    options = {L"--deny-execute", L"--quiet"};
  } else if (action == L"restore") {
    how.command = Command::kPolicyRestore;
    options = {L"--quiet"};
  } else {
    return args.size() > 1 ? L"unknown policy action " + Quote(args[1], false, 60) + L": status, apply or restore"
                           : std::wstring(L"policy needs an action: status, apply or restore");
  }
  return std::nullopt;
}

// The repair's name as its folder is named: digits, letters and hyphens, nothing of a path.
bool IsRepairName(const std::wstring& lower) {
  return lower.size() <= 40 && std::all_of(lower.begin(), lower.end(), [](wchar_t c) {
           return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || c == L'-';
         });
}

// What follows the command (and its drive): its options, and undo-repair's repair.
std::optional<std::wstring> ParseOptions(const std::vector<std::wstring>& args, size_t at,
                                         const std::vector<std::wstring>& options, const std::wstring& named,
                                         Invocation& how) {
  for (size_t i = at; i < args.size(); ++i) {
    const std::wstring a = Lower(args[i]);
    if (how.command == Command::kUndoRepair && how.repairId.empty() && a.rfind(L"-", 0) != 0) {
      if (!IsRepairName(a)) return L"not a repair: " + Quote(args[i], false, 60) + L" (as 20240501-120000)";
      how.repairId = args[i];
      continue;
    }
    if (std::find(options.begin(), options.end(), a) == options.end())
      return std::wstring(args[i].rfind(L"-", 0) == 0 ? L"unknown option " : L"unexpected argument ") +
             Quote(args[i], false, 60) + L" for " + named;
    if (a == L"--json") how.json = true;
    if (a == L"--quiet") how.quiet = true;
    if (a == L"--all-users") how.allUsers = true;
    if (a == L"--force") how.force = true;
    if (a == L"--dry-run") how.dryRun = true;
    if (a == L"--all-shortcuts") how.allShortcuts = true;
    if (a == L"--deny-execute") how.denyExecute = true;
  }
  return std::nullopt;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::wstring>& args) {
  for (const std::wstring& a : args)
    if (IsHelpFlag(a)) return {Invocation{Command::kHelp}, {}};
  if (args.empty()) return Fail(L"no command given");
  const std::wstring first = Lower(args[0]);
  if (first == L"--version") {
    if (args.size() > 1) return Fail(L"--version takes nothing after it");
    return {Invocation{Command::kShowVersion}, {}};
  }
  Invocation how;
  std::vector<std::wstring> options;  // the options the command takes
  size_t at = 1;
  std::wstring named = first;
  const auto& forms = CommandForms();
  const auto form = std::find_if(forms.begin(), forms.end(), [&](const CommandForm& f) { return first == f.name; });
  if (first == L"policy") {
    if (auto error = ParsePolicy(args, how, options)) return Fail(*error);
    named = L"policy " + Lower(args[1]);
    at = 2;
  } else if (form == forms.end()) {
    return Fail(L"unknown command " + Quote(args[0], false, 60));
  } else {
    how.command = form->command;
    options = form->options;
  }
  if (form != forms.end() && form->takesDrive) {
    // One letter and a colon: the text reaches file paths, so nothing else gets through.
    const auto drive = args.size() > 1 ? protect::ParseDrive(args[1]) : std::nullopt;
    if (!drive)
      return Fail(args.size() > 1
                      ? L"not a drive: " + Quote(args[1], false, 60) + L" (give a letter and a colon, as E:)"
                      : first + L" needs a drive, as E:");
    how.drive = *drive;
    at = 2;
  }
  if (auto error = ParseOptions(args, at, options, named, how)) return Fail(*error);
  return {how, {}};
}

}  // namespace kv::cli
