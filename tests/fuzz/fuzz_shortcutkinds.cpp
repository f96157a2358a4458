// The other files Explorer starts something from, as a stick may hold them: the first byte picks
// the kind, the rest is the file. Whatever is read stays consistent with the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/os/shortcutkinds.h"

namespace {

const wchar_t* const kNames[] = {L"a.url", L"a.pif", L"a.scf", L"a.shb", L"a.appref-ms", L"a.glk"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kv::backend::ShortcutStarts;
  if (size == 0) return 0;
  const size_t kind = data[0] % (sizeof kNames / sizeof kNames[0]);
  const auto link = kv::backend::ReadExplorerShortcut(kNames[kind], data + 1, size - 1);
  if (!link) return 0;
  const std::wstring& target = link->shortcut.target;
  if (target.find(L'\0') != std::wstring::npos) std::abort();
  const bool empty = link->starts == ShortcutStarts::kNothing || link->starts == ShortcutStarts::kItself;
  if (empty != target.empty()) std::abort();
  if (link->starts == ShortcutStarts::kItself && (kind != 1 || size < 3 || data[1] != 'M' || data[2] != 'Z'))
    std::abort();
  if (kind == 1 && link->starts == ShortcutStarts::kPath && size - 1 < 0x171) std::abort();
  if (kind == 3 && size - 1 < 512) std::abort();
  return 0;
}
