#pragma once
// Saved form data: a readable text file of nested objects with their stored settings, plus the
// picture files it names.
//
//   Begin Form frmindex
//      Caption         = "Kelvane"
//      Picture         = Picture("backdrop.jpg")
//      Begin ctlButton cmd_autorun
//         skin_cords   = "3135,795,60,60,60,60,60,60"
//         font         = Font("Tahoma", 8.25, 400, False, False, False)
//      End
//   End
//
// Values: "text" (a quote doubled; parts joined with & vbCrLf & / vbCr / vbLf), whole numbers,
// &H hex numbers (optional trailing &), decimals, True, False, Nothing, Picture("file"), Font(...).
#include <functional>
#include <string>
#include <vector>

#include "platform/formdata/propertybag.h"

namespace kv {

struct FormObject {
  std::wstring kind;
  std::wstring name;
  PropertyBag props;
  std::vector<FormObject> children;
  const FormObject* Child(const std::wstring& childName) const;
};

using FileLoader = std::function<std::vector<uint8_t>(const std::wstring& fileName)>;
// Stores a picture's bytes under a file name of the saver's choice; returns that name.
using FileSaver = std::function<std::wstring(const std::wstring& suggestedName, const std::vector<uint8_t>& bytes)>;

// Bad syntax raises an error whose description names the line. A picture file that is missing or
// does not decode is kept as a text value, so reading it as a picture fails on its own.
FormObject ParseFormData(const std::string& utf8, const FileLoader& loadFile);
std::string WriteFormData(const FormObject& root, const FileSaver& saveFile);
// One value as the reader reads it back; a picture is stored through `savePicture`, which names its file.
std::string FormatValue(const Variant& value,
                        const std::function<std::wstring(const std::vector<uint8_t>&)>& savePicture);

// Saved form data kept as its text, so that settings change without touching anything else:
// comments, blank lines, line ends, the spelling and alignment of keys and the text of every value
// that did not change all stay as they were. Unchanged, it writes back byte for byte.
class FormDocument {
 public:
  // Stores a picture that is new to the data; returns the file name to refer to it by.
  using PictureSaver = std::function<std::wstring(const std::wstring& objectName, const std::wstring& key,
                                                  const std::vector<uint8_t>& bytes)>;

  FormDocument(const std::string& utf8, const FileLoader& loadFile);
  const FormObject& root() const { return root_; }
  std::string Text() const;

  // Makes the stored settings of the object named `objectName` (the form or one of its controls)
  // those of `bag`: a key already stored keeps its line, with a new value only where the value
  // changed; a new key gets a line before the object's End; a key of `owned` that `bag` leaves out
  // (its value is the default) loses its line. Returns whether anything changed.
  bool Update(const std::wstring& objectName, const PropertyBag& bag, const std::vector<std::wstring>& owned,
              const PictureSaver& savePicture);

 private:
  struct Range {
    size_t begin = 0, end = 0;  // the object's Begin and End lines
    int depth = 0;
  };
  bool Locate(const std::wstring& objectName, Range& range) const;
  FormObject* Find(FormObject& o, const std::wstring& name);

  FormObject root_;
  std::vector<std::string> lines_;
  std::string eol_ = "\n";
  bool finalEol_ = true;
};

}  // namespace kv
