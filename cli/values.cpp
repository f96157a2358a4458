/*
 * Renders a registry value as one line of text for kelvane-cli: DataText picks a form by type,
 * Describe quotes string types through Quote and appends the type name from TypeName, and
 * DescribeOrAbsent covers a value that is not there.
 */
#include "cli/values.h"

#include "cli/internal.h"
#include "platform/gfx/littleendian.h"

namespace kv::cli {

namespace {

bool IsText(uint32_t type) {
  return type == backend::kRegSz || type == backend::kRegExpandSz || type == backend::kRegMultiSz;
}

// Data of other types is shown this far; the size is always given.
constexpr size_t kShownBytes = 16;
constexpr size_t kDwordBytes = 4, kQwordBytes = 8;

}  // namespace

std::wstring TypeName(uint32_t type) {
  switch (type) {
    case backend::kRegNone: return L"REG_NONE";
    case backend::kRegSz: return L"REG_SZ";
    case backend::kRegExpandSz: return L"REG_EXPAND_SZ";
    case backend::kRegBinary: return L"REG_BINARY";
    case backend::kRegDword: return L"REG_DWORD";
    case backend::kRegMultiSz: return L"REG_MULTI_SZ";
    case backend::kRegQword: return L"REG_QWORD";
    default: return L"type " + std::to_wstring(type);
  }
}

std::wstring DataText(const backend::RegistryValue& v) {
  if (IsText(v.type)) return backend::RegistryText(v);
  // DWORD and QWORD are shown as fixed-width hex only when the data has exactly their size; any
  // other length drops to the byte dump below.
  if (v.type == backend::kRegDword && v.data.size() == kDwordBytes) return L"0x" + Hex(ReadLe32(v.data.data()), 8);
  if (v.type == backend::kRegQword && v.data.size() == kQwordBytes) return L"0x" + Hex(ReadLe64(v.data.data()), 16);
  std::wstring s;
  for (size_t i = 0; i < v.data.size() && i < kShownBytes; ++i) s += (i ? L" " : L"") + Hex(v.data[i], 2);
  if (v.data.size() > kShownBytes) s += L" ...";
  // Example: 20 bytes give 16 hex pairs, then " ...", then " (20 bytes)"; empty data gives just
  // "(0 bytes)".
  return s + (s.empty() ? L"" : L" ") + L"(" + std::to_wstring(v.data.size()) + L" bytes)";
}

std::wstring Describe(const backend::RegistryValue& v) {
  const std::wstring data = DataText(v);
  return (IsText(v.type) ? Quote(data, false, kShownChars) : data) + L" (" + TypeName(v.type) + L")";
}

std::wstring DescribeOrAbsent(const std::optional<backend::RegistryValue>& v) { return v ? Describe(*v) : L"not set"; }

}  // namespace kv::cli
