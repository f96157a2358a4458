#pragma once
// kelvane-cli run in the test's process, with what it printed kept apart by stream.
#include <string>
#include <vector>

#include "cli/cli.h"

namespace kv::testing {

struct Captured : cli::Output {
  std::wstring out, err;
  std::vector<std::wstring> progress;
  size_t width = 0;  // the console's columns; 0: not known
  void Out(const std::wstring& lines) override { out += lines; }
  void Err(const std::wstring& lines) override { err += lines; }
  void Progress(const std::wstring& line) override { progress.push_back(line); }
  size_t ProgressWidth() const override { return width; }
};

struct Result {
  int code;
  std::wstring out, err;
  std::vector<std::wstring> progress;
  bool Says(const std::wstring& text) const { return (out + err).find(text) != std::wstring::npos; }
};

inline Result RunCli(const std::vector<std::wstring>& args, size_t consoleWidth = 0) {
  Captured c;
  c.width = consoleWidth;
  const int code = cli::Run(args, c);
  return {code, c.out, c.err, c.progress};
}

}  // namespace kv::testing
