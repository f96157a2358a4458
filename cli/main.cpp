// Entry point of kelvane-cli.exe: the arguments in, the text out.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/base/text.h"

namespace {

// A console gets the text as it is; a pipe or a file gets UTF-8 with CR LF line ends, which is
// what scripts and deployment tools that capture the output read. Long texts (a foreign value in
// --json) go in pieces: consoles of older Windows refuse very long writes.
void Write(DWORD which, const std::wstring& text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  constexpr size_t kPiece = 8192;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(h, &mode)) {
    for (size_t at = 0; at < text.size();) {
      size_t n = std::min(kPiece, text.size() - at);
      if (at + n < text.size() && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;  // keep pairs whole
      if (!WriteConsoleW(h, text.data() + at, static_cast<DWORD>(n), &written, nullptr)) return;
      at += n;
    }
    return;
  }
  std::wstring crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  const std::string bytes = kv::ToUtf8(crlf);
  for (size_t at = 0; at < bytes.size(); at += written) {
    const DWORD n = static_cast<DWORD>(std::min(bytes.size() - at, kPiece * 8));
    if (!WriteFile(h, bytes.data() + at, n, &written, nullptr) || written == 0) return;
  }
}

class StandardStreams : public kv::cli::Output {
 public:
  void Out(const std::wstring& lines) override { Write(STD_OUTPUT_HANDLE, lines); }
  void Err(const std::wstring& lines) override { Write(STD_ERROR_HANDLE, lines); }
  void Progress(const std::wstring& line) override {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) return;  // redirected: a log wants none
    const size_t width = std::max(line.size(), shown_);
    Write(STD_ERROR_HANDLE, L"\r" + line + std::wstring(width - line.size(), L' ') + (line.empty() ? L"\r" : L""));
    shown_ = line.size();
  }
  size_t ProgressWidth() const override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return static_cast<size_t>(std::max(0, info.srWindow.Right - info.srWindow.Left + 1));
  }

 private:
  size_t shown_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  StandardStreams streams;
  return kv::cli::Run(args, streams);
}
