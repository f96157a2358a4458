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

#include "platform/propertybag.h"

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

}  // namespace kv
