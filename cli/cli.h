#pragma once
// kelvane-cli: the protection from a script. Everything but the Windows entry point lives here
// (arguments, messages, exit codes, JSON), over the shared protection and the
// platform backend, so the unit tests run it on the headless backend.
#include <string>
#include <vector>

namespace kv::cli {

extern const wchar_t kVersion[];

enum ExitCode : int {
  kExitDone = 0,  // status: immunized
  kExitNotImmunized = 1,
  kExitPartly = 2,
  kExitAccessDenied = 3,
  kExitFailure = 4,
  kExitUsage = 64,
};

// Where the program's text goes: whole lines, each ending in "\n".
class Output {
 public:
  virtual ~Output() = default;
  virtual void Out(const std::wstring& lines) = 0;
  virtual void Err(const std::wstring& lines) = 0;
  // One line that replaces the last, for a person watching a long job ("" clears it); only a
  // console shows it: a pipe or a file gets nothing.
  virtual void Progress(const std::wstring& line) { (void)line; }
  // Columns of the console that shows the progress line; 0: not known, the line is not cut.
  virtual size_t ProgressWidth() const { return 0; }
};

// Runs the command the arguments name; returns the exit code.
int Run(const std::vector<std::wstring>& args, Output& output);

// A text as a double-quoted literal with JSON's escapes; control and direction-changing characters
// always escaped, everything outside printable ASCII too when asciiOnly. Past maxChars characters
// the text is cut and the count of all given.
std::wstring Quote(const std::wstring& text, bool asciiOnly, size_t maxChars = std::wstring::npos);
// A text as it may reach a console or a log: line ends kept, every other control and
// direction-changing character (and a lone surrogate) written as \uXXXX.
std::wstring Printable(const std::wstring& text);

}  // namespace kv::cli
