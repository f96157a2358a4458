#pragma once
// kelvane-cli run in the test's process, with what it printed kept apart by stream.
#include <string>
#include <vector>

#include "cli/cli.h"

namespace kv::testing {

struct Captured : cli::Output {
  std::wstring out, err;
  void Out(const std::wstring& lines) override { out += lines; }
  void Err(const std::wstring& lines) override { err += lines; }
};

struct Result {
  int code;
  std::wstring out, err;
  bool Says(const std::wstring& text) const { return (out + err).find(text) != std::wstring::npos; }
};

inline Result RunCli(const std::vector<std::wstring>& args) {
  Captured c;
  const int code = cli::Run(args, c);
  return {code, c.out, c.err};
}

}  // namespace kv::testing
