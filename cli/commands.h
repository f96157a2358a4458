#pragma once
// kelvane-cli's commands: one row each, from the name a script types to the function that runs it.
// The parser, the usage line and --help all read the same rows.
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace kv::cli {

struct Invocation;
using Handler = int (*)(const Invocation& how, Output& out);

// What follows a command's name, before its options.
enum class Operands {
  kNone,
  kDrive,           // E:
  kDriveAndRepair,  // E:, then a repair's ID or nothing (the last repair)
};

struct CommandForm {
  const wchar_t* name;  // one word, or a group and its action: "policy apply"
  Operands operands;
  std::vector<std::wstring> options;
  const wchar_t* help;  // what --help says of it; lines after the first start at the same column
  Handler run;
};

// Every command, in the order the usage line and --help name them.
const std::vector<CommandForm>& Commands();

struct Invocation {
  Handler run = nullptr;
  bool json = false;
  bool quiet = false;
  bool allUsers = false;      // immunize: every loaded profile's cache of drives seen before
  bool force = false;         // protect-drive: a drive that is not removable, or the system drive
  bool denyExecute = false;   // policy apply: also no program runs off removable disks
  wchar_t drive = 0;          // the commands whose operands start with a drive
  bool dryRun = false;        // repair-drive: print the plan only
  bool allShortcuts = false;  // scan-drive, repair-drive: every program shortcut is set aside
  std::wstring repairId{};    // undo-repair: which one ("" for the last)
};

// The arguments after the program name: an invocation, or what is wrong with them.
struct ParsedArguments {
  std::optional<Invocation> invocation;
  std::wstring error;
};
ParsedArguments ParseArguments(const std::vector<std::wstring>& args);

std::wstring Usage();
std::wstring HelpText();
// --help and --version: no row of their own, as they are not commands.
int ShowHelp(const Invocation& how, Output& out);
int ShowVersion(const Invocation& how, Output& out);

}  // namespace kv::cli
