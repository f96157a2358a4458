// Reading saved form data: the text into a tree of objects with their settings and pictures.
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"
#include "platform/gfx/numbers.h"
#include "platform/base/text.h"
#include "platform/gfx/units.h"

namespace kv {

// Looks only at direct children and returns the first whose name matches by KeysEqual.
const FormObject* FormObject::Child(const std::wstring& childName) const {
  for (const FormObject& c : children)
    if (KeysEqual(c.name, childName)) return &c;
  return nullptr;
}

namespace {

// The root is depth 0, so objects may nest 16 levels below it. This bounds the recursion of
// ParseObject.
constexpr int kMaxDepth = 16;

class Parser {
 public:
  Parser(const std::string& text, const FileLoader& load) : text_(text), load_(load) {}

  // Blank and comment lines are skipped. Any content after the root's End fails, so the text holds
  // exactly one top-level object.
  FormObject ParseRoot() {
    FormObject root;
    bool haveRoot = false;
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
  // lineNo_ counts from 1 and names the line last read. For "missing End" that is the text's last
  // line.
  [[noreturn]] void Fail(const std::wstring& what) {
    Raise(kErrInvalidProperty, L"Form data, line " + std::to_wstring(lineNo_) + L": " + what);
  }

  // Each line is trimmed of blanks and tabs at both ends. Lines starting with ' or # become empty,
  // like blank lines, but still count toward lineNo_.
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

  // The match ignores case, and the word must end the line or be followed by a blank or tab, so
  // "Ending = 1" is not read as End.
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

  // The caller has just matched "Begin", so at_ = 5 skips it. Exactly two words must follow.
  // Children share this line cursor, so each child reads up to its own End before the parent
  // continues.
  FormObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail(L"objects nested too deeply");
    FormObject obj;
    at_ = 5;
    obj.kind = FromUtf8(Word());
    obj.name = FromUtf8(Word());
    SkipBlanks();
    if (obj.kind.empty() || obj.name.empty() || at_ != line_.size()) Fail(L"expected Begin <kind> <name>");
    while (NextLine()) {
      if (line_.empty()) continue;
      if (StartsWithWord("End")) {
        // line_ is trimmed, so End must stand alone: "End x" fails here.
        if (line_.size() != 3) Fail(L"unexpected text after End");
        return obj;
      }
      if (StartsWithWord("Begin")) {
        obj.children.push_back(ParseObject(depth + 1));
        continue;
      }
      std::wstring key = FromUtf8(Word());
      // This is reached for "End=1" or "Begin=1", where '=' follows the word directly.
      // FormDocument's line scan would take such lines for End or Begin.
      if (KeysEqual(key, L"Begin") || KeysEqual(key, L"End")) Fail(L"a key cannot be named Begin or End");
      SkipBlanks();
      if (key.empty() || at_ >= line_.size() || line_[at_] != '=') Fail(L"expected key = value");
      ++at_;
      Variant v = ParseValue();
      SkipBlanks();
      if (at_ != line_.size()) Fail(L"unexpected text after the value");
      obj.props.WriteProperty(key, v);
    }
    Fail(L"missing End");
  }

  // A doubled quote yields one quote: "say ""hi""" gives say "hi". Bytes are collected and
  // converted from UTF-8 once, so multibyte characters stay whole.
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

  // The match ignores case and must not be followed by a letter, digit or '_', so "Truest" is not
  // True and "vbCr" does not match inside "vbCrLf".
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
      // '&' joins another part: "a" & vbCrLf & "b" gives a, CR LF, b.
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
    // A '&' starts a hex number, read by ReadHexLiteral. At most 8 digits are accepted.
    if (at_ < line_.size() && line_[at_] == '&') {
      const auto hex = ReadHexLiteral(std::string_view(line_).substr(at_));
      if (!hex || hex->digits == 0) Fail(L"bad number");
      if (hex->digits > 8) Fail(L"hex number too long");
      at_ += hex->length;
      return static_cast<double>(hex->value);
    }
    if (at_ < line_.size() && (line_[at_] == '-' || line_[at_] == '+')) ++at_;
    while (at_ < line_.size() && (std::isdigit(static_cast<unsigned char>(line_[at_])) || line_[at_] == '.')) ++at_;
    // An exponent, as the writer puts large and small numbers.
    if (at_ + 1 < line_.size() && (line_[at_] == 'e' || line_[at_] == 'E')) {
      size_t e = at_ + 1;
      if (line_[e] == '-' || line_[e] == '+') ++e;
      if (e < line_.size() && std::isdigit(static_cast<unsigned char>(line_[e]))) {
        at_ = e;
        while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) ++at_;
      }
    }
    const std::optional<double> d = ReadDecimal(std::string_view(line_).substr(start, at_ - start));
    // ReadDecimal judges the scanned characters, so stray dots such as "1.2.3" fail here. Infinite
    // and NaN results are refused.
    if (!d || !std::isfinite(*d)) Fail(L"bad number");
    return *d;
  }

  bool ParseBoolToken() {
    SkipBlanks();
    if (Keyword("True")) return true;
    if (Keyword("False")) return false;
    // Any nonzero number counts as true, so -1 gives true.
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
    // Any value starting with "vb" (with at least 4 characters left) is read as text, so an
    // unknown constant fails with "expected text".
    const bool vbConstant =
        line_.size() - at_ >= 4 && (c == 'v' || c == 'V') && (line_[at_ + 1] == 'b' || line_[at_ + 1] == 'B');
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
      if (font->size <= 0 || font->size > 2048) Fail(L"bad font size");
      Expect(',');
      // The weight becomes a bold flag: 700 gives bold, 400 gives not bold.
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
    // Whole numbers within int32 range become int32: 3 stays an integer, while 8.25 and 2147483648
    // stay double.
    if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) return Variant(static_cast<int32_t>(d));
    return Variant(d);
  }

  // text_ and load_ refer to the caller's arguments; ParseFormData keeps the parser local, so they
  // outlive it.
  const std::string& text_;
  const FileLoader& load_;
  size_t pos_ = 0;
  int lineNo_ = 0;
  std::string line_;
  size_t at_ = 0;
};
}  // namespace

FormObject ParseFormData(const std::string& utf8, const FileLoader& loadFile) {
  Parser p(utf8, loadFile);
  return p.ParseRoot();
}
}  // namespace kv
