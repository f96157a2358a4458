#pragma once
// What the parts of kelvane-cli share among themselves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "platform/base/names.h"

namespace kv::cli {

// A foreign text (a value, a name on a stick) is shown this long at the most; --json gives it whole.
constexpr size_t kShownChars = 200;
// An argument the command line refused is shown this long at the most.
constexpr size_t kShownArgumentChars = 60;

std::wstring Hex(uint64_t value, int digits);  // upper-case digits, zero-padded
// How the key is named to people: "HKLM\..."
std::wstring VaccineKeyShown();
std::wstring Shown(const wchar_t* machineSubKey);

// A progress line that fits a console `width` columns wide (0: any width) without wrapping, which
// would leave it where \r cannot reach: the lead, then the folder escaped and cut from its start,
// since its last names tell most.
std::wstring FittedProgress(const std::wstring& lead, const std::wstring& folder, size_t width);

// A line of a command's report: printed unless --quiet.
struct ReportLine {
  const Invocation& how;
  Output& out;
  void operator()(const std::wstring& line) const {
    if (!how.quiet) out.Out(line + L"\n");
  }
};

// Every text kelvane-cli prints passes here: messages carry names any user chose (a remembered
// drive's key), and this one may run as SYSTEM with its output in a log.
class PrintableOutput : public Output {
 public:
  explicit PrintableOutput(Output& to) : to_(to) {}
  void Out(const std::wstring& lines) override { to_.Out(Printable(lines)); }
  void Err(const std::wstring& lines) override { to_.Err(Printable(lines)); }
  void Progress(const std::wstring& line) override { to_.Progress(Printable(line)); }
  size_t ProgressWidth() const override { return to_.ProgressWidth(); }

 private:
  Output& to_;
};

}  // namespace kv::cli
