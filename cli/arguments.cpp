// The command line: which row of the command table it names, with that row's operands and options.
#include <algorithm>
#include <utility>

#include "cli/commands.h"
#include "protect/drives.h"
#include "cli/internal.h"

namespace kv::cli {

namespace {

// A repair's ID is named as its folder is: this long at the most.
constexpr size_t kMaxRepairIdChars = 40;

// Every option any command takes, and the field it sets.
const std::pair<const wchar_t*, bool Invocation::*> kOptions[] = {
    {L"--json", &Invocation::json},
    {L"--quiet", &Invocation::quiet},
    {L"--all-users", &Invocation::allUsers},
    {L"--force", &Invocation::force},
    {L"--dry-run", &Invocation::dryRun},
    {L"--all-shortcuts", &Invocation::allShortcuts},
    {L"--deny-execute", &Invocation::denyExecute},
};

ParsedArguments Fail(std::wstring message) { return ParsedArguments{std::nullopt, std::move(message)}; }

bool IsHelpFlag(const std::wstring& arg) {
  const std::wstring a = Lower(arg);
  return a == L"--help" || a == L"-h" || a == L"/?" || a == L"-?";
}

bool IsOption(const std::wstring& arg) { return arg.rfind(L"-", 0) == 0; }

// The group a two-word name starts with ("policy"), or "".
std::wstring GroupOf(const CommandForm& c) {
  const std::wstring name = c.name;
  const size_t space = name.find(L' ');
  return space == std::wstring::npos ? L"" : name.substr(0, space);
}

// The actions of a group, as "status, apply or restore".
std::wstring Actions(const std::wstring& group) {
  std::vector<std::wstring> actions;
  for (const CommandForm& c : Commands())
    if (GroupOf(c) == group) actions.push_back(std::wstring(c.name).substr(group.size() + 1));
  std::wstring text;
  for (size_t i = 0; i < actions.size(); ++i)
    text += (i == 0 ? L"" : i + 1 == actions.size() ? L" or " : L", ") + actions[i];
  return text;
}

// The row the first words name; sets `at` past them.
std::optional<std::wstring> FindCommand(const std::vector<std::wstring>& args, const CommandForm*& form, size_t& at) {
  const auto& commands = Commands();
  const std::wstring first = Lower(args[0]);
  const bool group = !first.empty() && std::any_of(commands.begin(), commands.end(),
                                                   [&](const CommandForm& c) { return GroupOf(c) == first; });
  if (group && args.size() < 2) return first + L" needs an action: " + Actions(first);
  // A one-word name matches a one-word row only: "policy status" as one argument is no command.
  const std::wstring name = group ? first + L" " + Lower(args[1]) : first;
  const auto found = std::find_if(commands.begin(), commands.end(), [&](const CommandForm& c) {
    return name == c.name && GroupOf(c) == (group ? first : L"");
  });
  if (found == commands.end())
    return group
               ? L"unknown " + first + L" action " + Quote(args[1], false, kShownArgumentChars) + L": " + Actions(first)
               : L"unknown command " + Quote(args[0], false, kShownArgumentChars);
  form = &*found;
  at = group ? 2 : 1;
  return std::nullopt;
}

// One letter and a colon: the text reaches file paths, so nothing else gets through.
std::optional<std::wstring> ParseDrive(const std::vector<std::wstring>& args, const CommandForm& form, size_t& at,
                                       Invocation& how) {
  const auto drive = args.size() > at ? protect::ParseDrive(args[at]) : std::nullopt;
  if (!drive)
    return args.size() > at
               ? L"not a drive: " + Quote(args[at], false, kShownArgumentChars) + L" (give a letter and a colon, as E:)"
               : std::wstring(form.name) + L" needs a drive, as E:";
  how.drive = *drive;
  ++at;
  return std::nullopt;
}

// The repair's ID as its folder is named: digits, letters and hyphens, nothing of a path.
bool IsRepairId(const std::wstring& lower) {
  return lower.size() <= kMaxRepairIdChars && std::all_of(lower.begin(), lower.end(), [](wchar_t c) {
           return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || c == L'-';
         });
}

// What follows the command and its drive: its options, and a repair's ID where it takes one.
std::optional<std::wstring> ParseOptions(const std::vector<std::wstring>& args, size_t at, const CommandForm& form,
                                         Invocation& how) {
  for (size_t i = at; i < args.size(); ++i) {
    const std::wstring a = Lower(args[i]);
    if (form.operands == Operands::kDriveAndRepair && how.repairId.empty() && !IsOption(a)) {
      if (!IsRepairId(a))
        return L"not a repair: " + Quote(args[i], false, kShownArgumentChars) + L" (as 20240501-120000)";
      how.repairId = args[i];
      continue;
    }
    if (std::find(form.options.begin(), form.options.end(), a) == form.options.end())
      return std::wstring(IsOption(args[i]) ? L"unknown option " : L"unexpected argument ") +
             Quote(args[i], false, kShownArgumentChars) + L" for " + form.name;
    for (const auto& [name, field] : kOptions)
      if (a == name) how.*field = true;
  }
  return std::nullopt;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::wstring>& args) {
  for (const std::wstring& a : args)
    if (IsHelpFlag(a)) return {Invocation{ShowHelp}, {}};
  if (args.empty()) return Fail(L"no command given");
  if (Lower(args[0]) == L"--version") {
    if (args.size() > 1) return Fail(L"--version takes nothing after it");
    return {Invocation{ShowVersion}, {}};
  }
  Invocation how;
  const CommandForm* form = nullptr;
  size_t at = 0;
  if (auto error = FindCommand(args, form, at)) return Fail(*error);
  how.run = form->run;
  if (form->operands != Operands::kNone)
    if (auto error = ParseDrive(args, *form, at, how)) return Fail(*error);
  if (auto error = ParseOptions(args, at, *form, how)) return Fail(*error);
  return {how, {}};
}

}  // namespace kv::cli
