// kelvane-cli's entry: the arguments to a command from the table, a raised failure to its exit code.
#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/internal.h"
#include "cli/wording.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace kv::cli {

const wchar_t kVersion[] = L"1.00";

namespace {

// What protect refused or left is worded here; other failures bring their own description.
std::wstring FailureText(const RuntimeError& e) {
  if (const auto* refused = dynamic_cast<const protect::Refused*>(&e)) return RefusalText(refused->refusal());
  if (const auto* stopped = dynamic_cast<const protect::Stopped*>(&e)) return StopText(stopped->stop());
  return e.description();
}

}  // namespace

int Run(const std::vector<std::wstring>& args, Output& printed) {
  PrintableOutput output(printed);
  const ParsedArguments parsed = ParseArguments(args);
  if (!parsed.invocation) {
    output.Err(L"kelvane-cli: " + parsed.error + L"\n" + Usage());
    return kExitUsage;
  }
  const Invocation& how = *parsed.invocation;
  try {
    return how.run(how, output);
  } catch (const RuntimeError& e) {
    output.Err(L"kelvane-cli: " + FailureText(e) + L"\n");
    if (e.number() == kErrSystemAccessDenied) {
      output.Err(L"kelvane-cli: run it elevated: as administrator, or as SYSTEM from a deployment tool.\n");
      return kExitAccessDenied;
    }
    return kExitFailure;
  } catch (const std::exception& e) {
    output.Err(L"kelvane-cli: " + FromUtf8(e.what()) + L"\n");
  }
  return kExitFailure;
}

}  // namespace kv::cli
