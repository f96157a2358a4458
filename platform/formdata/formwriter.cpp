// Writing saved form data: a tree of objects as text, and one value as the reader reads it back.
#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"
#include "platform/gfx/numbers.h"
#include "platform/base/text.h"

namespace kv {

namespace {

// Builds a literal that reads back as the text: runs of ordinary characters go inside double
// quotes, and each line break becomes vbCr, vbLf or vbCrLf, with the pieces joined by " & ". For
// example, a, CR, LF, b gives "a" & vbCrLf & "b", and a lone LF gives just vbLf.
std::string Quote(const std::wstring& s) {
  std::string out;
  bool open = false;
  // The " & " joiner is added only when something already precedes, so the output never starts
  // with a joiner.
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
      // A CR directly followed by LF is taken as one vbCrLf and the LF is skipped. Any other CR or
      // LF gets a constant of its own.
      if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') {
        out += "vbCrLf";
        ++i;
      } else {
        out += s[i] == L'\r' ? "vbCr" : "vbLf";
      }
      continue;
    }
    openQuote();
    // A double quote inside the text is doubled, as the reader expects within a quoted literal.
    if (s[i] == L'"')
      out += "\"\"";
    else
      out += ToUtf8(std::wstring(1, s[i]));
  }
  // Empty input would otherwise produce nothing, so it is written as a pair of quotes to stay an
  // empty text when read.
  if (out.empty()) return "\"\"";
  closeQuote();
  return out;
}

// The shortest text that reads back as the same double.
std::string FormatNumber(double d) { return ShortestDecimal(d, std::chars_format::general, 15, 17); }

}  // namespace

// Writes one value in the form the reader parses, chosen by which alternative the variant holds.
// Doubles use the shortest text that reads back as the same number. A font is written as a call
// with its name, size, weight and three flags. Every other alternative is tested first, so a value
// that reaches the end is a picture.
std::string FormatValue(const Variant& value,
                        const std::function<std::wstring(const std::vector<uint8_t>&)>& savePicture) {
  const auto& v = value.value();
  if (std::holds_alternative<std::wstring>(v)) return Quote(std::get<std::wstring>(v));
  if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "True" : "False";
  if (std::holds_alternative<int16_t>(v)) return std::to_string(std::get<int16_t>(v));
  if (std::holds_alternative<int32_t>(v)) return std::to_string(std::get<int32_t>(v));
  if (std::holds_alternative<double>(v)) return FormatNumber(std::get<double>(v));
  // An empty value is written as Nothing too, so it reads back as an object reference that holds
  // no object.
  if (std::holds_alternative<Nothing>(v) || std::holds_alternative<std::monostate>(v)) return "Nothing";
  if (std::holds_alternative<FontRef>(v)) {
    const Font& f = *std::get<FontRef>(v);
    return "Font(" + Quote(f.name) + ", " + FormatNumber(f.size) + ", " + std::to_string(f.weight()) + ", " +
           (f.italic ? "True" : "False") + ", " + (f.underline ? "True" : "False") + ", " +
           (f.strikethrough ? "True" : "False") + ")";
  }
  const PictureRef& p = std::get<PictureRef>(v);
  // The picture's own source bytes are preferred. Failing those, its pixels are encoded as a
  // 24-bit BMP. A picture with neither raises kErrInvalidPicture.
  std::vector<uint8_t> bytes = p->source();
  if (bytes.empty()) {
    const PixelBuffer* px = p->pixels();
    if (!px) Raise(kErrInvalidPicture);
    bytes = EncodeBmp24(*px);
  }
  // savePicture stores the bytes elsewhere and returns a name, which is written as a quoted text.
  return "Picture(" + Quote(savePicture(bytes)) + ")";
}

namespace {

// Writes one object and then, recursively, its children. Each level indents by three spaces: at
// indent 2 the Begin and End lines get 6 spaces and the properties get 9. Properties are written
// in the bag's entry order.
void WriteObject(std::string& out, const FormObject& o, int indent, const FileSaver& save) {
  const std::string pad(static_cast<size_t>(indent) * 3, ' ');
  out += pad + "Begin " + ToUtf8(o.kind) + " " + ToUtf8(o.name) + "\n";
  for (const PropertyBag::Entry& e : o.props.entries()) {
    // A picture property is saved to a file named from the object's name, an underscore, the
    // property key and an extension chosen from the bytes.
    const std::string value = FormatValue(e.value, [&](const std::vector<uint8_t>& bytes) {
      return save(o.name + L"_" + e.key + PictureFileExtension(bytes), bytes);
    });
    out += pad + "   " + ToUtf8(e.key) + " = " + value + "\n";
  }
  for (const FormObject& c : o.children) WriteObject(out, c, indent + 1, save);
  out += pad + "End\n";
}
}  // namespace

// The root is written at indent 0, and all nested objects are appended to the same string.
std::string WriteFormData(const FormObject& root, const FileSaver& saveFile) {
  std::string out;
  WriteObject(out, root, 0, saveFile);
  return out;
}
}  // namespace kv
