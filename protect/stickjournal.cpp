// The repair journal's bytes, both ways, and the names and ids it may hold.
#include <algorithm>

#include "platform/base/errors.h"
#include "protect/detail/journal.h"
#include "protect/detail/stickpaths.h"

namespace kv::protect::detail {

namespace {

using Kind = RepairStep::Kind;

const char kSignature[] = "Kelvane repair journal 1";
const char kHexDigits[] = "0123456789ABCDEF";
// A path the system takes after "\\?\E:\" (32767 characters in all).
constexpr size_t kMaxPathLength = 32000;

int HexValue(char d) { return d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1; }

// ASCII only, one step a line: a name's spaces, backslashes and every other character outside
// printable ASCII are escaped, so no name can break a line or the journal's reading.
std::string Escape(const std::wstring& name) {
  std::string out;
  for (wchar_t ch : name) {
    const uint32_t c = static_cast<uint32_t>(ch);
    if (c > 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      const int digits = c > 0xFFFF ? 8 : 4;
      out += digits == 8 ? "\\U" : "\\u";
      for (int i = digits - 1; i >= 0; --i) out += kHexDigits[(c >> (i * 4)) & 0xF];
    }
  }
  return out;
}

// The reverse of Escape, refusing anything Escape would not have written: a bare space, control or
// non-ASCII byte, an unknown escape letter or too few digits yields nothing.
std::optional<std::wstring> Unescape(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
      out += static_cast<wchar_t>(c);
      continue;
    }
    // A lone backslash at the very end is refused.
    if (++i >= text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += L'\\';
      continue;
    }
    const size_t digits = text[i] == 'u' ? 4 : text[i] == 'U' ? 8 : 0;
    if (!digits || i + digits >= text.size()) return std::nullopt;
    uint32_t value = 0;
    for (size_t k = 1; k <= digits; ++k) {
      const int v = HexValue(text[i + k]);
      if (v < 0) return std::nullopt;
      value = value << 4 | static_cast<uint32_t>(v);
    }
    // A value wchar_t cannot hold is refused: above 0x10FFFF, or above 0xFFFF where wchar_t is 16
    // bits.
    if (value > 0x10FFFF || (sizeof(wchar_t) == 2 && value > 0xFFFF)) return std::nullopt;
    // Only the escape the writer gives: "a\u005Cb" would be another spelling of a\b.
    if ((value > 0x20 && value < 0x7F) || (digits == 8) != (value > 0xFFFF)) return std::nullopt;
    out += static_cast<wchar_t>(value);
    // Skips the digits; the loop's ++i then steps past the last one.
    i += digits;
  }
  return out;
}

std::string Hex8(uint32_t v) {
  std::string s = "0x";
  for (int i = 7; i >= 0; --i) s += kHexDigits[(v >> (i * 4)) & 0xF];
  return s;
}

std::optional<uint32_t> ParseHex8(const std::string& s) {
  // Only "0x" and exactly eight digits, the form Hex8 writes, are accepted, so "0x1F" or a ninth
  // digit is refused and the value cannot overflow 32 bits.
  if (s.size() != 10 || s[0] != '0' || s[1] != 'x') return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 2; i < 10; ++i) {
    const int x = HexValue(s[i]);
    if (x < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(x);
  }
  return v;
}

// Each journal fault ends the read the same way: a Refused carrying the fault and, for a bad line,
// its 1-based number, with 0 when no line applies.
[[noreturn]] void Damaged(JournalFault fault, size_t line = 0) {
  Refusal refusal;
  refusal.kind = RefusalKind::kJournalDamaged;
  refusal.task = Task::kRepair;
  refusal.journal = fault;
  refusal.line = line;
  throw Refused(kErrPathAccess, refusal);
}

// Whole lines only: a last line without its line end was cut short.
std::vector<std::string> WholeLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      // A line may end in CRLF, as the writer makes it, or in a bare LF; only the one CR just
      // before the LF is dropped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  // Bytes after the last LF are never returned, so a step whose line was cut short is simply not
  // read.
  return lines;
}

// Splits at each single space, so two spaces give an empty field and an empty line gives one empty
// field: "a  b" yields "a", "", "b". The result is never empty, so f[0] in ParseStep always
// exists.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  for (size_t at = 0; at <= line.size();) {
    const size_t sp = line.find(' ', at);
    f.push_back(line.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
    at = sp == std::string::npos ? line.size() + 1 : sp + 1;
  }
  return f;
}

// One entry's name (in the repair's folder), or a path from the stick's root.
std::optional<std::wstring> Name(const std::string& field) {
  // Both refuse a field that does not unescape, or that ValidName or ValidPath rejects, an empty
  // field among them.
  auto name = Unescape(field);
  if (!name || !ValidName(*name)) return std::nullopt;
  return name;
}
std::optional<std::wstring> Path(const std::string& field) {
  auto path = Unescape(field);
  if (!path || !ValidPath(*path)) return std::nullopt;
  return path;
}

// "set-aside PATH OLD [ASIDE]", "unhide PATH OLD NEW" or "move-back PATH TO"; nothing when the line
// is none of them.
std::optional<RepairStep> ParseStep(const std::vector<std::string>& f) {
  RepairStep s;
  if (f[0] == "move-back" && f.size() == 3) {
    const auto name = Path(f[1]);
    const auto to = Path(f[2]);
    if (!name || !to) return std::nullopt;
    s.kind = Kind::kMoveBack;
    s.name = *name;
    s.to = *to;
    return s;
  }
  if (f[0] == "set-aside" && (f.size() == 3 || f.size() == 4)) {
    s.kind = Kind::kSetAside;
  } else if (f[0] == "unhide" && f.size() == 4) {
    s.kind = Kind::kUnhide;
  } else {
    return std::nullopt;
  }
  const auto name = Path(f[1]);
  const auto old = ParseHex8(f[2]);
  if (!name || !old) return std::nullopt;
  s.name = *name;
  // A set-aside records one attribute value, kept as both old and new.
  s.oldAttributes = s.newAttributes = *old;
  if (s.kind == Kind::kUnhide) {
    const auto now = ParseHex8(f[3]);
    if (!now) return std::nullopt;
    s.newAttributes = *now;
  } else {
    // With no fourth field, the name is the one AsideName gives, which is exactly when
    // JournalBytes leaves it out.
    const auto aside = f.size() == 4 ? Name(f[3]) : AsideName(s.name);
    if (!aside) return std::nullopt;
    s.aside = *aside;
  }
  return s;
}

}  // namespace

bool ValidName(const std::wstring& name) {
  if (name.empty() || name.size() > 255) return false;
  // A name made only of dots, such as "." or "..", is refused, as are empty names, names over 255
  // characters, control characters and the listed separators and wildcards.
  if (name.find_first_not_of(L'.') == std::wstring::npos) return false;
  return std::none_of(name.begin(), name.end(),
                      [](wchar_t c) { return c < 0x20 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos; });
}

bool ValidId(const std::wstring& id) {
  const auto digits = [&](size_t from, size_t count) {
    return std::all_of(id.begin() + from, id.begin() + from + count, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  };
  // Eight digits, a dash and six digits make 15 characters; the size test comes first, so digits
  // never reads past the end.
  if (id.size() < 15 || !digits(0, 8) || id[8] != L'-' || !digits(9, 6)) return false;
  if (id.size() == 15) return true;
  // An optional "-N" suffix of one or two digits with no leading zero, so an id has at most 18
  // characters.
  if (id[15] != L'-' || id.size() > 18 || !digits(16, id.size() - 16) || id[16] == L'0') return false;
  // The suffix must be 2 or more, since an id without one counts as 1 in IdBefore.
  return std::stoi(id.substr(16)) >= 2;
}

// Compares valid ids by their first 15 characters as text, then by suffix number, with none
// counting as 1, so "-9" comes before "-10", which text order would reverse.
bool IdBefore(const std::wstring& a, const std::wstring& b) {
  const int time = a.compare(0, 15, b, 0, 15);
  if (time != 0) return time < 0;
  const auto n = [](const std::wstring& id) { return id.size() > 16 ? std::stoi(id.substr(16)) : 1; };
  return n(a) < n(b);
}

bool ValidPath(const std::wstring& path) {
  if (path.size() > kMaxPathLength) return false;
  size_t names = 0;
  // names counts the names before the current one, so up to kMaxStickDepth + 1 names pass; an
  // empty path, a doubled backslash or one at either end gives an empty name and is refused.
  for (size_t at = 0; at <= path.size(); ++names) {
    const size_t end = std::min(path.find(L'\\', at), path.size());
    if (names > kMaxStickDepth || !ValidName(path.substr(at, end - at))) return false;
    at = end + 1;
  }
  // A single name may equal a quarantine folder's name, but a longer path whose first name matches
  // any of them, ignoring case, is refused.
  if (names < 2) return true;
  const std::wstring first = path.substr(0, path.find(L'\\'));
  for (int n = 1; n <= kMaxQuarantineFolders; ++n)
    if (SameNoCase(first, QuarantineName(n))) return false;
  return true;
}

std::wstring AsideName(const std::wstring& name) { return LeafName(name) + kQuarantinedSuffix; }

std::vector<uint8_t> JournalBytes(const Journal& j) {
  std::string text = std::string(kSignature) + "\r\n";
  text += "drive " + std::string(1, static_cast<char>(j.letter)) + ":\r\n";
  text += "id " + Escape(j.id) + "\r\n";
  for (const RepairStep& s : j.steps) {
    switch (s.kind) {
      case Kind::kSetAside:
        text += "set-aside " + Escape(s.name) + " " + Hex8(s.oldAttributes);
        // The name the item has in the folder only when it is not the usual one: older journals read the same.
        if (s.aside != AsideName(s.name)) text += " " + Escape(s.aside);
        text += "\r\n";
        break;
      case Kind::kUnhide:
        text += "unhide " + Escape(s.name) + " " + Hex8(s.oldAttributes) + " " + Hex8(s.newAttributes) + "\r\n";
        break;
      case Kind::kMoveBack: text += "move-back " + Escape(s.name) + " " + Escape(s.to) + "\r\n"; break;
      case Kind::kProtect: text += "protect\r\n"; break;
    }
  }
  // The end line is the only thing that sets complete when the journal is read back.
  if (j.complete) text += "end\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

Journal ParseJournal(const std::vector<uint8_t>& bytes, wchar_t letter, const std::wstring& id) {
  const std::vector<std::string> lines = WholeLines(bytes);
  // The header is checked in order against what the caller expects: signature, then this drive's
  // letter, then this repair's id, each mismatch with its own fault.
  if (lines.empty() || lines[0] != kSignature) Damaged(JournalFault::kNotAJournal);
  if (lines.size() < 3 || lines[1] != "drive " + std::string(1, static_cast<char>(letter)) + ":")
    Damaged(JournalFault::kOtherDrive);
  // The id must also pass ValidId, so no journal matches an id that fails it.
  if (!ValidId(id) || lines[2] != "id " + Escape(id)) Damaged(JournalFault::kOtherRepair);
  Journal j;
  j.letter = letter;
  j.id = id;
  bool protect = false;
  for (size_t i = 3; i < lines.size(); ++i) {
    // Any line after end, even an empty one, is damage.
    if (j.complete) Damaged(JournalFault::kAfterEnd);
    const std::vector<std::string> f = Fields(lines[i]);
    if (f.size() == 1 && f[0] == "end") {
      j.complete = true;
    } else if (f.size() == 1 && f[0] == "protect" && !protect) {
      protect = true;
      j.steps.push_back({Kind::kProtect, L"", L"", 0, 0, L""});
    } else if (auto step = ParseStep(f)) {
      j.steps.push_back(std::move(*step));
    } else {
      Damaged(JournalFault::kBadLine, i + 1);
    }
  }
  return j;
}

}  // namespace kv::protect::detail
