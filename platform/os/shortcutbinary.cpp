// The binary kinds: .pif (a DOS program information file, or a program under that name) and .shb
// (an OLE compound file).
#include <algorithm>
#include <string>

#include "platform/base/bytetext.h"
#include "platform/base/names.h"
#include "platform/os/shortcutparts.h"

namespace kv::backend::shortcuts {
namespace {

// The basic section every PIF starts with; later sections only add settings.
constexpr size_t kPifBasicSize = 0x171;
constexpr size_t kPifProgram = 0x24, kPifProgramSize = 63;
constexpr size_t kPifFolder = 0x65, kPifFolderSize = 64;
constexpr size_t kPifParameters = 0xA5, kPifParametersSize = 64;

// A fixed-size field: its characters up to the first NUL, trailing blanks dropped. Nothing when it
// holds a control character (the bytes are no PIF).
std::optional<std::wstring> PifField(const uint8_t* data, size_t offset, size_t size) {
  size_t length = 0;
  while (length < size && data[offset + length] != 0) {
    if (data[offset + length] < 0x20) return std::nullopt;
    ++length;
  }
  return Trim(FromAnsi(data + offset, length));
}

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kCompoundHeaderSize = 512;

// The compound file header: signature, little-endian byte order mark, version 3 with 512-byte
// sectors or version 4 with 4096-byte ones.
bool IsCompoundFile(const uint8_t* data, size_t size) {
  if (size < kCompoundHeaderSize) return false;
  for (size_t i = 0; i < sizeof kCompoundSignature; ++i)
    if (data[i] != kCompoundSignature[i]) return false;
  const uint16_t major = static_cast<uint16_t>(data[0x1A] | data[0x1B] << 8);
  const uint16_t shift = static_cast<uint16_t>(data[0x1E] | data[0x1F] << 8);
  return data[0x1C] == 0xFE && data[0x1D] == 0xFF && ((major == 3 && shift == 9) || (major == 4 && shift == 12));
}

bool IsAsciiAlnum(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// The longest path looked for.
constexpr size_t kPathMost = 1024;

// Where the path ending at the end of head starts: its last drive ("E:\\") or share ("\\\\"), else
// the word it is the end of; not before after, nor more than kPathMost back.
size_t PathStart(std::wstring_view head, size_t after) {
  const size_t least = std::max(after, head.size() > kPathMost ? head.size() - kPathMost : 0);
  size_t start = std::wstring_view::npos;
  for (size_t i = head.size(); i-- > least;) {
    const bool drive = head.size() - i >= 3 && head[i + 1] == L':' && (head[i + 2] == L'\\' || head[i + 2] == L'/') &&
                       IsAsciiAlnum(head[i]) && (i == 0 || !IsAsciiAlnum(head[i - 1]));
    const bool share =
        head.size() - i >= 2 && head[i] == L'\\' && head[i + 1] == L'\\' && (i == 0 || head[i - 1] != L'\\');
    if (drive || share) {
      start = i;
      break;
    }
  }
  if (start != std::wstring_view::npos) return start;
  const size_t blank = head.substr(least).find_last_of(L" \t\"'<>|*?,;=");
  return blank == std::wstring_view::npos ? least : least + blank + 1;
}

// The first name in the text that ends in a program's extension, from its drive or share. A path
// is looked for only after the previous such name, so a text full of ".exe" is looked through once.
std::optional<std::wstring> ProgramPathIn(std::wstring_view text) {
  size_t after = 0;
  for (size_t dot = text.find(L'.'); dot != std::wstring_view::npos; dot = text.find(L'.', dot + 1)) {
    size_t end = dot + 1;
    while (end < text.size() && end - dot <= 4 && IsAsciiAlnum(text[end])) ++end;
    if (end < text.size() && IsAsciiAlnum(text[end])) continue;
    const std::wstring_view head = text.substr(0, end);
    if (!HasProgramExtension(head)) continue;
    const size_t start = PathStart(head, after);
    if (start < dot) return std::wstring(head.substr(start));
    after = end;
  }
  return std::nullopt;
}

bool Printable(uint32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c < 0xD800; }

// Each run of printable characters, UTF-16LE at both alignments and then single bytes, until one
// names a program.
std::optional<std::wstring> ProgramPathInStrings(const uint8_t* data, size_t size) {
  for (size_t align = 0; align < 2; ++align) {
    size_t runStart = kCompoundHeaderSize + align;
    for (size_t at = runStart; at + 1 < size; at += 2) {
      const bool last = at + 3 >= size;
      const bool printable = Printable(static_cast<uint32_t>(data[at] | data[at + 1] << 8));
      if (printable && !last) continue;
      const size_t runEnd = printable ? at + 2 : at;
      if (runEnd - runStart >= 10)
        if (auto path = ProgramPathIn(FromUtf16(data + runStart, runEnd - runStart, false))) return path;
      runStart = at + 2;
    }
  }
  size_t runStart = kCompoundHeaderSize;
  for (size_t at = runStart; at <= size; ++at) {
    if (at < size && Printable(data[at])) continue;
    if (at - runStart >= 5)
      if (auto path = ProgramPathIn(FromAnsi(data + runStart, at - runStart))) return path;
    runStart = at + 1;
  }
  return std::nullopt;
}

}  // namespace

// Windows starts a .pif that holds an executable as that program, whatever its name says.
std::optional<ExplorerShortcut> ReadPif(const uint8_t* data, size_t size) {
  ExplorerShortcut link;
  if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
    link.starts = ShortcutStarts::kItself;
    return link;
  }
  if (size < kPifBasicSize) return std::nullopt;
  const auto program = PifField(data, kPifProgram, kPifProgramSize);
  const auto folder = PifField(data, kPifFolder, kPifFolderSize);
  const auto parameters = PifField(data, kPifParameters, kPifParametersSize);
  if (!program || program->empty() || !folder || !parameters) return std::nullopt;
  link.starts = ShortcutStarts::kPath;
  link.shortcut.target = *program;
  link.shortcut.workingFolder = *folder;
  link.shortcut.arguments = *parameters;
  return link;
}

// Only a first program path among the file's strings: the scrap's own streams are not followed.
std::optional<ExplorerShortcut> ReadShb(const uint8_t* data, size_t size) {
  if (!IsCompoundFile(data, size)) return std::nullopt;
  std::optional<std::wstring> path = ProgramPathInStrings(data, size);
  if (!path) return std::nullopt;
  ExplorerShortcut link;
  link.starts = ShortcutStarts::kPath;
  link.shortcut.target = std::move(*path);
  return link;
}

}  // namespace kv::backend::shortcuts
