// Entry point of kelvane-cli.exe: the arguments in, the text out.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/text.h"

namespace {

// A console gets the text as it is; a pipe or a file gets UTF-8 with CR LF line ends, which is
// what scripts and deployment tools that capture the output read.
void Write(DWORD which, const std::wstring& text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(h, &mode)) {
    WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  std::wstring crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  const std::string bytes = kv::ToUtf8(crlf);
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

class StandardStreams : public kv::cli::Output {
 public:
  void Out(const std::wstring& lines) override { Write(STD_OUTPUT_HANDLE, lines); }
  void Err(const std::wstring& lines) override { Write(STD_ERROR_HANDLE, lines); }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  StandardStreams streams;
  return kv::cli::Run(args, streams);
}
