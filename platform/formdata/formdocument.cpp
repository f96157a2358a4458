// Saved form data edited in place: settings change line by line, everything else stays as it was.
#include <cctype>
#include <optional>

#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"
#include "platform/base/text.h"

namespace kv {

namespace {

// A line's first word, lower-cased, and where its text starts; blank and comment lines have none.
struct LineShape {
  std::string word;
  size_t indent = 0;
};

// The word stops at a blank, a tab or '=', so "Caption= 1" and "Caption = 1" both give "caption".
// The indent counts leading blanks and tabs, one column each.
LineShape ShapeOf(const std::string& line) {
  LineShape shape;
  const size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos || line[a] == '\'' || line[a] == '#') return shape;
  size_t b = a;
  while (b < line.size() && line[b] != ' ' && line[b] != '\t' && line[b] != '=') ++b;
  shape.indent = a;
  for (size_t i = a; i < b; ++i)
    shape.word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))));
  return shape;
}

// Only ASCII letters fold, because the text is lower-cased byte by byte after conversion to UTF-8;
// ShapeOf and Locate fold the same way, so the compared words agree.
std::string LowerUtf8(const std::wstring& s) {
  std::string out = ToUtf8(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The text is parsed first, so bad syntax raises before any line is kept. A single "\r\n" anywhere
// makes every line end with CRLF when written back. Each stored line drops its '\r'.
FormDocument::FormDocument(const std::string& utf8, const FileLoader& loadFile) : root_(ParseFormData(utf8, loadFile)) {
  size_t pos = 0;
  if (utf8.find("\r\n") != std::string::npos) eol_ = "\r\n";
  // The split loop never makes an empty last line for a final newline, so this flag is how Text
  // restores it: "a\n" gives lines {"a"} and "a\n\n" gives {"a", ""}.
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

// Puts eol_ between lines, and after the last line only when the read text had one: lines {"Begin
// Form f", "End"} with finalEol_ false give "Begin Form f\nEnd".
std::string FormDocument::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || finalEol_) out += eol_;
  }
  return out;
}

// Searches depth first, checking the object itself before its children, so the first match in
// document order wins.
FormObject* FormDocument::Find(FormObject& o, const std::wstring& name) {
  if (KeysEqual(o.name, name)) return &o;
  for (FormObject& c : o.children)
    if (FormObject* f = Find(c, name)) return f;
  return nullptr;
}

// Works on the text, not the tree, counting Begin/End depth. Only the first Begin whose last word
// matches is taken, and its End is the first End back at that Begin's depth. For "Begin Form f",
// "Begin ctlButton b", "End", "End", locating f gives begin 0 and end 3.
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
      // The Ends of nested objects come at a greater depth, so they only lower depth.
      if (inside && depth == range.depth) {
        range.end = i;
        return true;
      }
      --depth;
    }
  }
  return false;
}

bool FormDocument::Update(const std::wstring& objectName, const PropertyBag& bag,
                          const std::vector<std::wstring>& owned, const PictureSaver& savePicture) {
  FormObject* object = Find(root_, objectName);
  Range range;
  // Raises unless the object is found both in the parsed tree and in the text.
  if (!object || !Locate(objectName, range)) Raise(kErrInvalidProperty, L"Form data: no object " + objectName);

  // The object's own entries, not those of objects nested in it.
  auto entryLine = [&](const std::wstring& key) -> std::optional<size_t> {
    const std::string want = LowerUtf8(key);
    int depth = 0;
    // The depth is relative to the object, so only keys at depth 0 are its own. range is captured
    // by reference, so later searches see the End after it moves.
    for (size_t i = range.begin + 1; i < range.end; ++i) {
      const LineShape shape = ShapeOf(lines_[i]);
      if (shape.word == "begin")
        ++depth;
      else if (shape.word == "end")
        --depth;
      else if (depth == 0 && !shape.word.empty() && shape.word == want)
        return i;
    }
    return std::nullopt;
  };
  // Each new picture is named through savePicture with this object's name and the entry's key.
  auto format = [&](const PropertyBag::Entry& e) {
    return FormatValue(e.value,
                       [&](const std::vector<uint8_t>& bytes) { return savePicture(object->name, e.key, bytes); });
  };

  bool changed = false;
  for (const PropertyBag::Entry& e : bag.entries()) {
    const std::optional<size_t> at = entryLine(e.key);
    // A key that has a line and an equal stored value is skipped, so its text stays byte for byte.
    // A key that is stored but has no line still gets one.
    if (at && object->props.Has(e.key) && SameValue(object->props.ReadProperty(e.key), e.value)) continue;
    if (at) {
      std::string& line = lines_[*at];
      // Keeps everything up to the first non-blank after '=', so the key, its padding and spacing
      // stay, and only the value text is replaced. When nothing follows '=', one blank is added
      // before the new value.
      const size_t eq = line.find('=');
      const size_t value = line.find_first_not_of(" \t", eq + 1);
      line = line.substr(0, value == std::string::npos ? eq + 1 : value) + (value == std::string::npos ? " " : "") +
             format(e);
    } else {
      // Lined up with the object's first entry, or indented one step inside its Begin.
      std::string indent(ShapeOf(lines_[range.begin]).indent + 3, ' ');
      // column stays 0 when the object has no entry, which gives one blank before '='. Otherwise
      // the key is padded to the first entry's '=' column: indent 6 and key "font" (10 characters)
      // with '=' at 19 gives 9 blanks.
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
      // The new line goes just above End. Moving range.end down keeps later inserts and searches
      // inside the object.
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range.end), line);
      ++range.end;
    }
    // Updating the tree as well makes a later Update compare against this new value.
    object->props.WriteProperty(e.key, e.value);
    changed = true;
  }
  for (const std::wstring& key : owned) {
    if (bag.Has(key)) continue;
    // Repeats until no line of the key is left, so duplicate lines all go.
    while (const std::optional<size_t> at = entryLine(key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
      --range.end;
      changed = true;
    }
    if (object->props.Has(key)) {
      // The tree copy is rebuilt from every other entry, leaving this key out.
      PropertyBag kept;
      for (const PropertyBag::Entry& e : object->props.entries())
        if (!KeysEqual(e.key, key)) kept.WriteProperty(e.key, e.value);
      object->props = kept;
      changed = true;
    }
  }
  return changed;
}
}  // namespace kv
