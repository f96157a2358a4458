// Saved form data edited in place: only the lines of changed settings change.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"

namespace kv {
namespace {

// Thing b holds an Inner object with its own Width, so an update of b must tell b's lines from
// b_inner's; the comment and blank line must survive every edit.
const char kForm[] =
    "' a comment stays\n"
    "Begin Form frm\n"
    "   Caption     = \"Main\"\n"
    "   Begin Thing a\n"
    "      Width    = 10\n"
    "      ForeColor = &H00404040&\n"
    "   End\n"
    "\n"
    "   Begin Thing b\n"
    "      Width    = 10\n"
    "      Begin Inner b_inner\n"
    "         Width = 10\n"
    "      End\n"
    "   End\n"
    "End\n";

// Returns no bytes for any picture name; kForm refers to no pictures.
std::vector<uint8_t> NoFile(const std::wstring&) { return {}; }

// The returned saver fails the test if it is ever called, since none of these updates writes a
// picture.
FormDocument::PictureSaver Refuse() {
  return [](const std::wstring&, const std::wstring&, const std::vector<uint8_t>&) -> std::wstring {
    ADD_FAILURE() << "no picture was expected";
    return L"";
  };
}

TEST(FormDocument, ChangesOnlyTheLinesOfChangedSettings) {
  struct Case {
    const char* name;
    const wchar_t* object;
    std::vector<std::pair<std::wstring, Variant>> bag;
    // Keys the object owns: an owned key missing from the bag has its line removed, while keys
    // that are not owned stay as they are.
    std::vector<std::wstring> owned;
    bool changed;
    std::string expected;  // empty: the text stays as it was
  } cases[] = {
      {"same values, other spelling and type",
       L"a",
       {{L"WIDTH", Variant(int16_t{10})}, {L"forecolor", Variant(int32_t{0x404040})}},
       {},
       false,
       ""},
      {"a changed value keeps its key and column",
       L"a",
       {{L"width", Variant(int32_t{25})}},
       {},
       true,
       "' a comment stays\nBegin Form frm\n   Caption     = \"Main\"\n   Begin Thing a\n      Width    = 25\n"
       "      ForeColor = &H00404040&\n   End\n\n   Begin Thing b\n      Width    = 10\n      Begin Inner b_inner\n"
       "         Width = 10\n      End\n   End\nEnd\n"},
      {"a new key is lined up before End",
       L"b",
       {{L"Caption", Variant(L"x")}},
       {},
       true,
       "' a comment stays\nBegin Form frm\n   Caption     = \"Main\"\n   Begin Thing a\n      Width    = 10\n"
       "      ForeColor = &H00404040&\n   End\n\n   Begin Thing b\n      Width    = 10\n      Begin Inner b_inner\n"
       "         Width = 10\n      End\n      Caption  = \"x\"\n   End\nEnd\n"},
      {"an owned key left out goes; the inner object's own stays",
       L"b",
       {},
       {L"Width"},
       true,
       "' a comment stays\nBegin Form frm\n   Caption     = \"Main\"\n   Begin Thing a\n      Width    = 10\n"
       "      ForeColor = &H00404040&\n   End\n\n   Begin Thing b\n      Begin Inner b_inner\n"
       "         Width = 10\n      End\n   End\nEnd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormDocument doc(kForm, NoFile);
    PropertyBag bag;
    for (const auto& [key, value] : c.bag) bag.WriteProperty(key, value);
    // Update returns whether the text changed; in the first case WIDTH as int16 10 matches "Width
    // = 10", so keys match without regard to case and values match across types.
    EXPECT_EQ(doc.Update(c.object, bag, c.owned, Refuse()), c.changed);
    EXPECT_EQ(doc.Text(), c.expected.empty() ? std::string(kForm) : c.expected);
    // The changed text reads back with the new settings.
    const FormObject again = ParseFormData(doc.Text(), NoFile);
    for (const auto& [key, value] : c.bag)
      EXPECT_TRUE(SameValue(again.Child(c.object)->props.ReadProperty(key), value));
  }
}

TEST(FormDocument, AnUnknownObjectIsAnError) {
  FormDocument doc(kForm, NoFile);
  // The throw leaves the document's text exactly as it was.
  EXPECT_THROW(doc.Update(L"nobody", PropertyBag(), {}, Refuse()), RuntimeError);
  EXPECT_EQ(doc.Text(), kForm);
}

}  // namespace
}  // namespace kv
