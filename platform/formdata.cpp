/*
 * Reads and writes form data: nested "Begin <kind> <name>" … "End" blocks whose other lines hold
 * "key = value" entries. Parser walks the UTF-8 text one trimmed line at a time, with at_ as the
 * cursor in the current line, and builds a FormObject tree of text, booleans, numbers, Nothing,
 * fonts and pictures loaded through the given loader. WriteObject and FormatValue write a tree
 * back in the same syntax, so what they write parses again. FormDocument keeps the parsed tree
 * beside the original lines, and Update rewrites, adds or removes one object's entry lines in
 * place, leaving every other line as it was.
 */
#include "platform/formdata.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/units.h"

namespace kv {

// The first direct child whose name matches under KeysEqual; grandchildren are not searched, and
// no match gives null.
const FormObject* FormObject::Child(const std::wstring& childName) const {
  for (const FormObject& c : children)
    if (KeysEqual(c.name, childName)) return &c;
  return nullptr;
}

namespace {

// The root is depth 0, so blocks may nest 17 levels deep before parsing fails.
constexpr int kMaxDepth = 16;

class Parser {
 public:
  Parser(const std::string& text, const FileLoader& load) : text_(text), load_(load) {}

  FormObject ParseRoot() {
    FormObject root;
    bool haveRoot = false;
    // Blank and comment lines may surround the single top-level block; a second top-level Begin,
    // or any other line outside it, fails.
    while (NextLine()) {
      if (line_.empty()) continue;
      if (!StartsWithWord("Begin")) Fail(L"expected Begin");
      if (haveRoot) Fail(L"only one top-level object");
      root = ParseObject(0);
      haveRoot = true;
    }
    if (!haveRoot) Fail(L"no object");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::wstring& what) {
    // Every parse failure is Invalid property value naming the line last read, counted from 1.
    Raise(kErrInvalidProperty, L"Form data, line " + std::to_wstring(lineNo_) + L": " + what);
  }

  // Splits at "\n", drops one trailing "\r" and trims blanks and tabs at both ends. A line whose
  // text starts with ' or # becomes empty and is skipped like a blank one; such a mark later in a
  // line is no comment. After a last line without a newline, pos_ passes the end and the next call
  // returns false.
  bool NextLine() {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    std::string raw = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++lineNo_;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t a = raw.find_first_not_of(" \t");
    if (a == std::string::npos || raw[a] == '\'' || raw[a] == '#') {
      line_.clear();
    } else {
      size_t b = raw.find_last_not_of(" \t");
      line_ = raw.substr(a, b - a + 1);
    }
    at_ = 0;
    return true;
  }

  // Case-insensitive and whole-word: "BEGIN Form f" matches Begin, "Beginning" does not. The
  // cursor does not move.
  bool StartsWithWord(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (line_.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(line_[i])) != std::tolower(static_cast<unsigned char>(word[i])))
        return false;
    return line_.size() == n || line_[n] == ' ' || line_[n] == '\t';
  }

  // A kind, name or key: no blanks, no "=", no control characters.
  std::string Word() {
    SkipBlanks();
    size_t start = at_;
    while (at_ < line_.size() && line_[at_] != ' ' && line_[at_] != '\t' && line_[at_] != '=') {
      const unsigned char c = static_cast<unsigned char>(line_[at_]);
      if (c < 0x20 || c == 0x7F) Fail(L"control character in a name");
      ++at_;
    }
    return line_.substr(start, at_ - start);
  }

  void SkipBlanks() {
    while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
  }

  FormObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail(L"objects nested too deeply");
    FormObject obj;
    // 5 skips the "Begin" that StartsWithWord just matched.
    at_ = 5;
    obj.kind = FromUtf8(Word());
    obj.name = FromUtf8(Word());
    SkipBlanks();
    // Exactly a kind and a name: "Begin Form" or "Begin Form f extra" fails.
    if (obj.kind.empty() || obj.name.empty() || at_ != line_.size()) Fail(L"expected Begin <kind> <name>");
    while (NextLine()) {
      if (line_.empty()) continue;
      if (StartsWithWord("End")) {
        // End must stand alone once the line is trimmed.
        if (line_.size() != 3) Fail(L"unexpected text after End");
        return obj;
      }
      if (StartsWithWord("Begin")) {
        obj.children.push_back(ParseObject(depth + 1));
        continue;
      }
      std::wstring key = FromUtf8(Word());
      // A line whose first word is Begin or End is taken as a block line above, so only a key
      // written against its "=", as "End=1", gets here; refusing it keeps ShapeOf, which also
      // stops a word at "=", from reading the entry as a block line.
      if (KeysEqual(key, L"Begin") || KeysEqual(key, L"End")) Fail(L"a key cannot be named Begin or End");
      SkipBlanks();
      if (key.empty() || at_ >= line_.size() || line_[at_] != '=') Fail(L"expected key = value");
      ++at_;
      Variant v = ParseValue();
      SkipBlanks();
      if (at_ != line_.size()) Fail(L"unexpected text after the value");
      obj.props.WriteProperty(key, v);
    }
    // Running out of lines inside a block fails at the last line read.
    Fail(L"missing End");
  }

  // Text runs to the next lone quote on the same line, a doubled quote being one quote; the bytes
  // are decoded from UTF-8 once, at the end.
  std::wstring ParseQuoted() {
    ++at_;  // opening quote
    std::string s;
    while (true) {
      if (at_ >= line_.size()) Fail(L"unterminated text");
      char c = line_[at_++];
      if (c == '"') {
        if (at_ < line_.size() && line_[at_] == '"') {
          s.push_back('"');
          ++at_;
          continue;
        }
        break;
      }
      s.push_back(c);
    }
    return FromUtf8(s);
  }

  // Matches at the cursor ignoring case, and only when no letter, digit or underscore follows, so
  // vbCr does not match the start of vbCrLf nor True the start of Truer. The cursor moves only on
  // a match.
  bool Keyword(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (line_.size() - at_ < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(line_[at_ + i])) != std::tolower(static_cast<unsigned char>(word[i])))
        return false;
    const size_t after = at_ + n;
    if (after < line_.size() && (std::isalnum(static_cast<unsigned char>(line_[after])) || line_[after] == '_'))
      return false;
    at_ = after;
    return true;
  }

  // Quoted pieces and vbCrLf, vbCr or vbLf joined with &: "a" & vbCrLf & "b" gives a, CR, LF, b.
  // Anything else where a piece is expected fails.
  std::wstring ParseTextExpression() {
    std::wstring out;
    while (true) {
      SkipBlanks();
      if (at_ < line_.size() && line_[at_] == '"') {
        out += ParseQuoted();
      } else if (Keyword("vbCrLf")) {
        out += L"\r\n";
      } else if (Keyword("vbCr")) {
        out += L"\r";
      } else if (Keyword("vbLf")) {
        out += L"\n";
      } else {
        Fail(L"expected text");
      }
      SkipBlanks();
      if (at_ < line_.size() && line_[at_] == '&') {
        ++at_;
        continue;
      }
      return out;
    }
  }

  double ParseNumberToken() {
    SkipBlanks();
    size_t start = at_;
    // & starts a hex literal; one with no digits or more than 8 digits fails.
    if (at_ < line_.size() && line_[at_] == '&') {
      const auto hex = ReadHexLiteral(std::string_view(line_).substr(at_));
      if (!hex || hex->digits == 0) Fail(L"bad number");
      if (hex->digits > 8) Fail(L"hex number too long");
      at_ += hex->length;
      return static_cast<double>(hex->value);
    }
    // The decimal token is gathered loosely as sign, digits and dots, and ReadDecimal decides
    // whether it is a number; an unreadable or infinite result fails.
    if (at_ < line_.size() && (line_[at_] == '-' || line_[at_] == '+')) ++at_;
    while (at_ < line_.size() && (std::isdigit(static_cast<unsigned char>(line_[at_])) || line_[at_] == '.')) ++at_;
    // An exponent, as the writer puts large and small numbers.
    if (at_ + 1 < line_.size() && (line_[at_] == 'e' || line_[at_] == 'E')) {
      size_t e = at_ + 1;
      if (line_[e] == '-' || line_[e] == '+') ++e;
      // An e not followed by a digit is left unread, so "1e" stops after 1 and the caller fails on
      // the leftover text.
      if (e < line_.size() && std::isdigit(static_cast<unsigned char>(line_[e]))) {
        at_ = e;
        while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) ++at_;
      }
    }
    const std::optional<double> d = ReadDecimal(std::string_view(line_).substr(start, at_ - start));
    if (!d || !std::isfinite(*d)) Fail(L"bad number");
    return *d;
  }

  bool ParseBoolToken() {
    SkipBlanks();
    if (Keyword("True")) return true;
    if (Keyword("False")) return false;
    // Besides True and False any number is accepted, nonzero meaning true.
    return ParseNumberToken() != 0;
  }

  void Expect(char c) {
    SkipBlanks();
    if (at_ >= line_.size() || line_[at_] != c) Fail(std::wstring(L"expected ") + static_cast<wchar_t>(c));
    ++at_;
  }

  Variant ParseValue() {
    SkipBlanks();
    if (at_ >= line_.size()) Fail(L"missing value");
    const char c = line_[at_];
    // A "vb" start with at least four characters left goes to the text reader, which accepts only
    // the three line-break names.
    const bool vbConstant = line_.size() - at_ >= 4 && (c == 'v' || c == 'V') &&
                            (line_[at_ + 1] == 'b' || line_[at_ + 1] == 'B');
    if (c == '"' || vbConstant) return Variant(ParseTextExpression());
    if (Keyword("True")) return Variant(true);
    if (Keyword("False")) return Variant(false);
    if (Keyword("Nothing")) return Variant(Nothing{});
    if (Keyword("Picture")) {
      Expect('(');
      SkipBlanks();
      if (at_ >= line_.size() || line_[at_] != '"') Fail(L"expected a file name");
      std::wstring file = ParseQuoted();
      Expect(')');
      try {
        // A file that cannot be loaded or read as a picture keeps the value as the text
        // Picture("name"), so the rest of the form still loads.
        return Variant(Picture::Load(load_(file)));
      } catch (...) {
        return Variant(L"Picture(\"" + file + L"\")");  // kept as text: reading it as a picture fails
      }
    }
    if (Keyword("Font")) {
      Expect('(');
      SkipBlanks();
      auto font = std::make_shared<Font>();
      font->name = ParseTextExpression();  // the writer may join parts of an odd name with vbCr
      Expect(',');
      font->size = ParseNumberToken();
      // The size must lie in (0, 2048].
      if (font->size <= 0 || font->size > 2048) Fail(L"bad font size");
      Expect(',');
      // The third field is a weight: 700 reads as bold, 400 as not; the writer puts f.weight()
      // there.
      font->bold = ParseNumberToken() >= 600;
      Expect(',');
      font->italic = ParseBoolToken();
      Expect(',');
      font->underline = ParseBoolToken();
      Expect(',');
      font->strikethrough = ParseBoolToken();
      Expect(')');
      return Variant(font);
    }
    const double d = ParseNumberToken();
    // Whole numbers within the 32-bit range become int32, others double: 12 gives int32, while
    // 12.5 and 3e9 give double.
    if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) return Variant(static_cast<int32_t>(d));
    return Variant(d);
  }

  // References only: the text and the loader must outlive the parser, as they do within
  // ParseFormData.
  const std::string& text_;
  const FileLoader& load_;
  size_t pos_ = 0;
  int lineNo_ = 0;
  std::string line_;
  size_t at_ = 0;
};

// Writes text as a reader's text expression: runs of ordinary characters in quotes, line breaks as
// vbCrLf, vbCr or vbLf, all joined with &. "a\r\nb" gives "a" & vbCrLf & "b", a lone "\r" gives
// vbCr, and quotes inside are doubled.
std::string Quote(const std::wstring& s) {
  std::string out;
  bool open = false;
  auto openQuote = [&] {
    if (!open) {
      if (!out.empty()) out += " & ";
      out += '"';
      open = true;
    }
  };
  auto closeQuote = [&] {
    if (open) {
      out += '"';
      open = false;
    }
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\r' || s[i] == L'\n') {
      closeQuote();
      if (!out.empty()) out += " & ";
      if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') {
        out += "vbCrLf";
        ++i;
      } else {
        out += s[i] == L'\r' ? "vbCr" : "vbLf";
      }
      continue;
    }
    openQuote();
    if (s[i] == L'"') out += "\"\"";
    else out += ToUtf8(std::wstring(1, s[i]));
  }
  // Only empty text leaves nothing written, and it becomes an empty quoted string.
  if (out.empty()) return "\"\"";
  closeQuote();
  return out;
}

// The shortest text that reads back as the same double.
std::string FormatNumber(double d) { return ShortestDecimal(d, std::chars_format::general, 15, 17); }

// A value as the reader reads it back; a picture is stored through `savePicture`, which names its file.
std::string FormatValue(const Variant& value, const std::function<std::wstring(const std::vector<uint8_t>&)>& savePicture) {
  const auto& v = value.value();
  if (std::holds_alternative<std::wstring>(v)) return Quote(std::get<std::wstring>(v));
  if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "True" : "False";
  if (std::holds_alternative<int16_t>(v)) return std::to_string(std::get<int16_t>(v));
  if (std::holds_alternative<int32_t>(v)) return std::to_string(std::get<int32_t>(v));
  if (std::holds_alternative<double>(v)) return FormatNumber(std::get<double>(v));
  // Nothing and an empty variant are both written as Nothing, which reads back as Nothing.
  if (std::holds_alternative<Nothing>(v) || std::holds_alternative<std::monostate>(v)) return "Nothing";
  if (std::holds_alternative<FontRef>(v)) {
    const Font& f = *std::get<FontRef>(v);
    return "Font(" + Quote(f.name) + ", " + FormatNumber(f.size) + ", " + std::to_string(f.weight()) + ", " +
           (f.italic ? "True" : "False") + ", " + (f.underline ? "True" : "False") + ", " +
           (f.strikethrough ? "True" : "False") + ")";
  }
  const PictureRef& p = std::get<PictureRef>(v);
  // A picture is written from its source bytes or, without them, from its pixels encoded as a
  // 24-bit BMP; one with neither raises Invalid picture.
  std::vector<uint8_t> bytes = p->source();
  if (bytes.empty()) {
    const PixelBuffer* px = p->pixels();
    if (!px) Raise(kErrInvalidPicture);
    bytes = EncodeBmp24(*px);
  }
  return "Picture(" + Quote(savePicture(bytes)) + ")";
}

void WriteObject(std::string& out, const FormObject& o, int indent, const FileSaver& save) {
  // Three spaces per level; entries come first in the bag's order, then nested objects one level
  // deeper.
  const std::string pad(static_cast<size_t>(indent) * 3, ' ');
  out += pad + "Begin " + ToUtf8(o.kind) + " " + ToUtf8(o.name) + "\n";
  for (const PropertyBag::Entry& e : o.props.entries()) {
    const std::string value = FormatValue(e.value, [&](const std::vector<uint8_t>& bytes) {
      // Picture files are named object_key plus an extension chosen from the bytes.
      return save(o.name + L"_" + e.key + PictureFileExtension(bytes), bytes);
    });
    out += pad + "   " + ToUtf8(e.key) + " = " + value + "\n";
  }
  for (const FormObject& c : o.children) WriteObject(out, c, indent + 1, save);
  out += pad + "End\n";
}

// A line's first word, lower-cased, and where its text starts; blank and comment lines have none.
struct LineShape {
  std::string word;
  // Column where the first word starts; 0 for blank and comment lines.
  size_t indent = 0;
};

LineShape ShapeOf(const std::string& line) {
  LineShape shape;
  const size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos || line[a] == '\'' || line[a] == '#') return shape;
  // The word ends at a blank, tab or "=", so "Caption=x" and "Caption = x" both give "caption".
  size_t b = a;
  while (b < line.size() && line[b] != ' ' && line[b] != '\t' && line[b] != '=') ++b;
  shape.indent = a;
  for (size_t i = a; i < b; ++i) shape.word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))));
  return shape;
}

std::string LowerUtf8(const std::wstring& s) {
  // Lowers the UTF-8 bytes one at a time with std::tolower, to compare with the lower-cased words
  // ShapeOf gives.
  std::string out = ToUtf8(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

FormObject ParseFormData(const std::string& utf8, const FileLoader& loadFile) {
  Parser p(utf8, loadFile);
  return p.ParseRoot();
}

std::string WriteFormData(const FormObject& root, const FileSaver& saveFile) {
  std::string out;
  WriteObject(out, root, 0, saveFile);
  return out;
}

// Parsing comes first, so text that fails to parse raises before any lines are kept.
FormDocument::FormDocument(const std::string& utf8, const FileLoader& loadFile) : root_(ParseFormData(utf8, loadFile)) {
  size_t pos = 0;
  // One CRLF anywhere makes CRLF the line end for the whole output; whether the text ended in a
  // newline is remembered for Text.
  if (utf8.find("\r\n") != std::string::npos) eol_ = "\r\n";
  finalEol_ = !utf8.empty() && utf8.back() == '\n';
  while (pos < utf8.size()) {
    size_t end = utf8.find('\n', pos);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    pos = end + 1;
  }
}

// Rejoins the lines: with a final newline every line gets eol_, without one the last stays bare.
// Unchanged lines come back as read, except that line ends become uniform.
std::string FormDocument::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || finalEol_) out += eol_;
  }
  return out;
}

// A preorder search from o itself, so the first match in document order wins, the same object
// Locate finds by scanning lines.
FormObject* FormDocument::Find(FormObject& o, const std::wstring& name) {
  if (KeysEqual(o.name, name)) return &o;
  for (FormObject& c : o.children)
    if (FormObject* f = Find(c, name)) return f;
  return nullptr;
}

// Begin and End lines track depth; the first Begin whose last word matches opens the range, and
// the End reached at that Begin's depth closes it. For "Begin Form f", "Begin Box b", "End",
// "End", locating b gives begin 1, depth 2, end 2.
bool FormDocument::Locate(const std::wstring& objectName, Range& range) const {
  const std::string want = LowerUtf8(objectName);
  int depth = 0;
  bool inside = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineShape shape = ShapeOf(lines_[i]);
    if (shape.word == "begin") {
      ++depth;
      if (!inside) {
        // "Begin <kind> <name>": the name is the last word.
        const size_t last = lines_[i].find_last_not_of(" \t");
        const size_t start = lines_[i].find_last_of(" \t", last);
        std::string name = lines_[i].substr(start + 1, last - start);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == want) {
          inside = true;
          range.begin = i;
          range.depth = depth;
        }
      }
    } else if (shape.word == "end") {
      if (inside && depth == range.depth) {
        range.end = i;
        return true;
      }
      --depth;
    }
  }
  return false;
}

bool FormDocument::Update(const std::wstring& objectName, const PropertyBag& bag, const std::vector<std::wstring>& owned,
                          const PictureSaver& savePicture) {
  FormObject* object = Find(root_, objectName);
  Range range;
  // An object missing from either the tree or the lines raises Invalid property value.
  if (!object || !Locate(objectName, range)) Raise(kErrInvalidProperty, L"Form data: no object " + objectName);

  // The object's own entries, not those of objects nested in it.
  auto entryLine = [&](const std::wstring& key) -> std::optional<size_t> {
    const std::string want = LowerUtf8(key);
    int depth = 0;
    for (size_t i = range.begin + 1; i < range.end; ++i) {
      const LineShape shape = ShapeOf(lines_[i]);
      if (shape.word == "begin") ++depth;
      else if (shape.word == "end") --depth;
      else if (depth == 0 && !shape.word.empty() && shape.word == want) return i;
    }
    return std::nullopt;
  };
  auto format = [&](const PropertyBag::Entry& e) {
    return FormatValue(e.value, [&](const std::vector<uint8_t>& bytes) { return savePicture(object->name, e.key, bytes); });
  };

  bool changed = false;
  for (const PropertyBag::Entry& e : bag.entries()) {
    const std::optional<size_t> at = entryLine(e.key);
    // An entry already on a line whose tree value equals the new one is left alone, keeping its
    // spelling; otherwise its line is rewritten or added.
    if (at && object->props.Has(e.key) && SameValue(object->props.ReadProperty(e.key), e.value)) continue;
    if (at) {
      std::string& line = lines_[*at];
      const size_t eq = line.find('=');
      const size_t value = line.find_first_not_of(" \t", eq + 1);
      // Everything left of the old value (key, spacing and "=") is kept and only the value is
      // replaced; "Caption =" with no value gets one space after "=".
      line = line.substr(0, value == std::string::npos ? eq + 1 : value) + (value == std::string::npos ? " " : "") + format(e);
    } else {
      // Lined up with the object's first entry, or indented one step inside its Begin.
      std::string indent(ShapeOf(lines_[range.begin]).indent + 3, ' ');
      size_t column = 0;
      for (size_t i = range.begin + 1; i < range.end; ++i) {
        const LineShape shape = ShapeOf(lines_[i]);
        if (shape.word.empty() || shape.word == "begin" || shape.word == "end") continue;
        indent.assign(shape.indent, ' ');
        column = lines_[i].find('=');
        break;
      }
      std::string line = indent + ToUtf8(e.key);
      line += std::string(column > line.size() ? column - line.size() : 1, ' ') + "= " + format(e);
      // Inserted just before End, and range.end moves on so later lookups still stop at End.
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range.end), line);
      ++range.end;
    }
    object->props.WriteProperty(e.key, e.value);
    changed = true;
  }
  // Owned keys absent from the bag are removed: every line for them, duplicates included, and the
  // tree entry, whose bag is rebuilt without it in the same order.
  for (const std::wstring& key : owned) {
    if (bag.Has(key)) continue;
    while (const std::optional<size_t> at = entryLine(key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
      --range.end;
      changed = true;
    }
    if (object->props.Has(key)) {
      PropertyBag kept;
      for (const PropertyBag::Entry& e : object->props.entries())
        if (!KeysEqual(e.key, key)) kept.WriteProperty(e.key, e.value);
      object->props = kept;
      changed = true;
    }
  }
  // True when any line or tree entry changed.
  return changed;
}

}  // namespace kv
