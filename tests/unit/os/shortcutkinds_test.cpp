// The other files Explorer starts something from on a double click, read from their bytes: what
// each names, in every form its target may be written, and a refusal for bytes of no such format.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os/shortcutkinds.h"

namespace kv {
namespace {

using backend::ShortcutStarts;

// Encodes each UTF-16 unit as two bytes, low byte first, after an FF FE byte-order mark unless
// mark is false; u"A" becomes FF FE 41 00.
std::string Utf16Le(std::u16string_view text, bool mark = true) {
  std::string out = mark ? std::string("\xFF\xFE") : std::string();
  for (char16_t c : text) {
    // Units above U+00FF need the high byte too; a surrogate pair is written as its two units, one
    // after the other.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// A basic-section PIF: program, folder and parameters in their fixed fields.
std::string Pif(const std::string& program, const std::string& folder, const std::string& parameters) {
  // 0x171 zero bytes is the smallest PIF the reader takes: PifTruncated, one byte shorter, is
  // refused.
  std::string pif(0x171, '\0');
  pif.replace(0x02, 7, "Program");
  // A replace count equal to the text's length overwrites in place, so the file keeps its 0x171
  // bytes and an empty field stays zeros; the program field runs from 0x24 to 0x63, which is 63
  // bytes, and PifProgramFillsItsField fills it with 59 letters and .EXE.
  pif.replace(0x24, program.size(), program);
  pif.replace(0x65, folder.size(), folder);
  pif.replace(0xA5, parameters.size(), parameters);
  pif[0x63] = 0x10;  // close on exit: the byte right after the program's 63
  return pif;
}

// A version 3 compound file header, then the sectors as given.
std::string Compound(const std::string& sectors) {
  // The header alone is 512 bytes; ShbHeaderCut shows that a file cut to 100 of them is refused,
  // and ShbPathInHeaderOnly that a path written inside the header is not found.
  std::string file(512, '\0');
  file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  file[0x1A] = 3;
  file[0x1C] = '\xFE';
  file[0x1D] = '\xFF';
  file[0x1E] = 9;
  // The sectors follow the header directly, so a case's first byte sits at file offset 512;
  // ShbWideAtOddOffset puts one byte before its UTF-16 text so the text starts at an odd offset.
  return file + sectors;
}

// The trailing fields default to empty and 0, so a case writes only starts, target and whatever
// else it checks, in declaration order.
struct Expected {
  ShortcutStarts starts;
  std::wstring target, arguments = L"", workingFolder = L"", icon = L"";
  int iconIndex = 0;
};

struct KindCase {
  const char* name;
  // Only the file name's extension picks the format, in any letter case: a .lnk name is refused
  // even with .url content.
  const wchar_t* file;
  std::string bytes;
  std::optional<Expected> expected;  // nothing: refused
};

// Makes a failing case print its name instead of its bytes, one of which runs past a megabyte.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ExplorerShortcuts : public ::testing::TestWithParam<KindCase> {};

TEST_P(ExplorerShortcuts, NameWhatADoubleClickStarts) {
  const KindCase& c = GetParam();
  // A copy of exactly this size, so that a read past the end is one under the sanitizers.
  const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
  // The file name is passed with the bytes because the format is chosen by its extension.
  const auto link = backend::ReadExplorerShortcut(c.file, bytes.data(), bytes.size());
  // This is asserted, so the checks below dereference link only when both sides agree that a
  // result exists; when both refuse, the case ends here.
  ASSERT_EQ(link.has_value(), c.expected.has_value());
  if (!link) return;
  // starts says what a double click launches: a path, a web address, another address, a web
  // program, the file itself or nothing.
  EXPECT_EQ(link->starts, c.expected->starts);
  EXPECT_EQ(link->shortcut.target, c.expected->target);
  EXPECT_EQ(link->shortcut.arguments, c.expected->arguments);
  EXPECT_EQ(link->shortcut.workingFolder, c.expected->workingFolder);
  EXPECT_EQ(link->shortcut.icon, c.expected->icon);
  EXPECT_EQ(link->shortcut.iconIndex, c.expected->iconIndex);
}

const std::string kUrlHead = "[InternetShortcut]\r\n";
// The minimal .url: the section line and one URL line, each ended by CR LF.
std::string Url(const std::string& target) { return kUrlHead + "URL=" + target + "\r\n"; }
// Appended straight after the address: everything from # on is the identity, and the cases that
// have none, or only a blank after #, are refused.
const std::u16string kAppIdentity =
    u"#App.application, Culture=neutral, PublicKeyToken=0123456789abcdef, processorArchitecture=msil";

// Rules the table holds: %-escapes decode as UTF-8 where valid and otherwise as single ANSI bytes,
// a lone % stays, and an escaped NUL refuses the file; in a .url only the first matching section
// and key count, matched without regard to case or surrounding spaces, but an [InternetShortcut.W]
// section overrides them; a file without a section or an address, or with its address past the
// read limit, is refused; in a .glk a path wins over an earlier address, and commented or unclosed
// text yields nothing.
const KindCase kCases[] = {
    // .url: file: addresses in each of their forms, decoded to the path they name.
    {"UrlFileWithEverything", L"Photos.url",
     kUrlHead + "URL=file:///E:/x.exe\r\nWorkingDirectory=E:\\\r\nIconFile=\\\\srv\\s\\i.ico\r\nIconIndex=3\r\n",
     Expected{ShortcutStarts::kPath, L"E:\\x.exe", L"", L"E:\\", L"\\\\srv\\s\\i.ico", 3}},
    {"UrlEscapesUtf8AndAnsi", L"a.url", Url("file:///E:/My%20Photos/%E2%82%AC-%80.exe"),
     Expected{ShortcutStarts::kPath, L"E:\\My Photos\\\u20AC-\u20AC.exe"}},
    {"UrlHalfEscapeStays", L"a.url", Url("file:///E:/100%.exe"), Expected{ShortcutStarts::kPath, L"E:\\100%.exe"}},
    {"UrlFileHostIsShare", L"a.url", Url("file://server/share/x.exe"),
     Expected{ShortcutStarts::kPath, L"\\\\server\\share\\x.exe"}},
    {"UrlFourSlashesShare", L"a.url", Url("file:////server/share/x.exe"),
     Expected{ShortcutStarts::kPath, L"\\\\server\\share\\x.exe"}},
    {"UrlLocalhost", L"a.url", Url("file://localhost/E:/x.exe"), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlDriveAsHost", L"a.url", Url("file://E:/x.exe"), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlFileNoSlashes", L"a.url", Url("FILE:E:\\x.exe"), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlPipeDrive", L"a.url", Url("file:///E|/x.exe"), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlRootOfDrive", L"a.url", Url("file:///x.exe"), Expected{ShortcutStarts::kPath, L"\\x.exe"}},
    {"UrlPlainPath", L"a.url", Url("E:\\x.exe"), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlQuoted", L"a.url", Url("\"file:///E:/x.exe\""), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlEscapedNul", L"a.url", Url("file:///E:/x%00.txt.exe"), std::nullopt},
    // .url: what is no path.
    {"UrlHttps", L"a.url", Url("https://example.com/a?b=1"),
     Expected{ShortcutStarts::kWebAddress, L"https://example.com/a?b=1"}},
    {"UrlOtherProtocol", L"a.url", Url("search-ms:query=x&crumb=location:\\\\srv\\s"),
     Expected{ShortcutStarts::kOtherAddress, L"search-ms:query=x&crumb=location:\\\\srv\\s"}},
    // .url: the INI file as the system reads it.
    {"UrlUtf16", L"a.url", Utf16Le(u"[InternetShortcut]\r\nURL=file:///E:/\u00E9.exe\r\n"),
     Expected{ShortcutStarts::kPath, L"E:\\\u00E9.exe"}},
    {"UrlUtf16OddLastByte", L"a.url", Utf16Le(u"[InternetShortcut]\r\nURL=file:///E:/x.exe") + "\x41",
     Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"UrlUnicodeCopyWins", L"a.url",
     Url("https://example.com/") + "[InternetShortcut.W]\r\nURL=file:///E:/+AOk-t+AOk-+-1.exe\r\n",
     Expected{ShortcutStarts::kPath, L"E:\\\u00E9t\u00E9+1.exe"}},
    {"UrlFirstSectionAndKeyOnly", L"a.url",
     "; saved\r\n[internetshortcut]\r\n  url = https://a/\r\nURL=file:///E:/y.exe\r\n[InternetShortcut]\r\n"
     "URL=file:///E:/x.exe\r\n",
     Expected{ShortcutStarts::kWebAddress, L"https://a/"}},
    {"UrlNoSection", L"a.url", "URL=file:///E:/x.exe\r\n", std::nullopt},
    {"UrlNoAddress", L"a.url", kUrlHead + "IconFile=E:\\x.exe\r\n", std::nullopt},
    {"UrlEmptyAddress", L"a.url", Url("  "), std::nullopt},
    {"UrlAddressPastTheReadLimit", L"a.url", kUrlHead + std::string(1 << 20, ';') + "\r\nURL=file:///E:/x.exe\r\n",
     std::nullopt},
    {"UrlEmpty", L"a.url", "", std::nullopt},

    // .pif: a program under that name, or a program information file.
    {"PifHoldingAnExecutable", L"Photos.pif", "MZ\x90\x00\x03", Expected{ShortcutStarts::kItself, L""}},
    {"PifFields", L"RUN.PIF", Pif("E:\\RUN.EXE", "E:\\WORK", "/S  "),
     Expected{ShortcutStarts::kPath, L"E:\\RUN.EXE", L"/S", L"E:\\WORK"}},
    {"PifWithLaterSections", L"a.pif", Pif("E:\\RUN.EXE", "", "") + "MICROSOFT PIFEX" + std::string(7, '\0'),
     Expected{ShortcutStarts::kPath, L"E:\\RUN.EXE"}},
    {"PifProgramFillsItsField", L"a.pif", Pif(std::string(59, 'A') + ".EXE", "", ""),
     Expected{ShortcutStarts::kPath, std::wstring(59, L'A') + L".EXE"}},
    {"PifTruncated", L"a.pif", Pif("E:\\RUN.EXE", "", "").substr(0, 0x170), std::nullopt},
    {"PifNoProgram", L"a.pif", Pif("", "E:\\", ""), std::nullopt},
    {"PifControlCharacters", L"a.pif", Pif("E:\\\x01\x02.EXE", "", ""), std::nullopt},

    // .scf: Explorer commands only; the icon is what reaches out.
    {"ScfShareIcon", L"Desktop.scf",
     "[Shell]\r\nCommand=2\r\nIconFile=\\\\10.0.0.1\\share\\x.ico\r\n[Taskbar]\r\nCommand=ToggleDesktop\r\n",
     Expected{ShortcutStarts::kNothing, L"", L"", L"", L"\\\\10.0.0.1\\share\\x.ico"}},
    {"ScfIconIndex", L"a.scf", "[Shell]\r\nCommand=2\r\nIconFile=explorer.exe, -3\r\n",
     Expected{ShortcutStarts::kNothing, L"", L"", L"", L"explorer.exe", -3}},
    {"ScfCommaInIconName", L"a.scf", "[Shell]\r\nIconFile=E:\\a,b.ico\r\n",
     Expected{ShortcutStarts::kNothing, L"", L"", L"", L"E:\\a,b.ico"}},
    {"ScfNoShellSection", L"a.scf", "[Taskbar]\r\nCommand=ToggleDesktop\r\n", std::nullopt},

    // .shb: the first program path among the compound file's strings.
    {"ShbWidePath", L"Photos.shb",
     Compound(std::string(40, '\0') + Utf16Le(u"E:\\Photos\\run.exe", false) + std::string(30, '\0')),
     Expected{ShortcutStarts::kPath, L"E:\\Photos\\run.exe"}},
    {"ShbWideAtOddOffset", L"a.shb", Compound("\x01" + Utf16Le(u"open \\\\srv\\s\\My Files\\w.vbs now", false)),
     Expected{ShortcutStarts::kPath, L"\\\\srv\\s\\My Files\\w.vbs"}},
    {"ShbAnsiPath", L"a.shb", Compound(std::string("\x05\x00readme.txt\x00", 13) + "cmd /c run.cmd /q"),
     Expected{ShortcutStarts::kPath, L"run.cmd"}},
    {"ShbNoProgram", L"a.shb", Compound(Utf16Le(u"E:\\Photos\\readme.txt", false) + "E:\\notes.exe2"), std::nullopt},
    {"ShbNotCompound", L"a.shb", std::string(512, '\0') + "E:\\run.exe", std::nullopt},
    {"ShbHeaderCut", L"a.shb", Compound("").substr(0, 100), std::nullopt},
    {"ShbPathInHeaderOnly", L"a.shb", Compound("").replace(0x100, 10, "E:\\run.exe"), std::nullopt},

    // .appref-ms: the deployment's address; a program either way.
    {"AppRefWeb", L"App.appref-ms", Utf16Le(u"https://host/App.application" + kAppIdentity),
     Expected{ShortcutStarts::kWebProgram, L"https://host/App.application"}},
    {"AppRefFileWithoutMark", L"App.appref-ms", Utf16Le(u"file:///E:/deploy/App.application" + kAppIdentity, false),
     Expected{ShortcutStarts::kPath, L"E:\\deploy\\App.application"}},
    {"AppRefShare", L"App.appref-ms", Utf16Le(u"\\\\srv\\d\\App.application" + kAppIdentity + u"\r\nmore"),
     Expected{ShortcutStarts::kPath, L"\\\\srv\\d\\App.application"}},
    {"AppRefNoIdentity", L"App.appref-ms", Utf16Le(u"https://host/App.application"), std::nullopt},
    {"AppRefEmptyIdentity", L"App.appref-ms", Utf16Le(u"https://host/App.application# "), std::nullopt},

    // .glk: the path it opens, else its address.
    {"GlkPathInAttribute", L"Space.glk",
     "<?xml version=\"1.0\"?>\n<link xmlns=\"urn:example:link\"><open href='file:///E:/x.exe'/></link>",
     Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"GlkAddressInText", L"a.glk", "<link><url>\n  https://host/space  </url></link>",
     Expected{ShortcutStarts::kWebAddress, L"https://host/space"}},
    {"GlkPathOverEarlierAddress", L"a.glk", "<link a=\"https://host/\"><p>E:\\Photos &amp; more\\x.exe</p></link>",
     Expected{ShortcutStarts::kPath, L"E:\\Photos & more\\x.exe"}},
    {"GlkNumericReferences", L"a.glk", "<l h=\"file:///E:/&#120;&#x2E;exe\"/>",
     Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
    {"GlkProseIsNoAddress", L"a.glk", "<l><note>Note: see the other one</note></l>",
     Expected{ShortcutStarts::kNothing, L""}},
    {"GlkCommentLeftOut", L"a.glk", "<!-- file:///E:/x.exe --><link/>", Expected{ShortcutStarts::kNothing, L""}},
    {"GlkUnclosedAttribute", L"a.glk", "<link href=\"file:///E:/x.exe", Expected{ShortcutStarts::kNothing, L""}},
    {"GlkNotXml", L"a.glk", "file:///E:/x.exe", std::nullopt},

    {"OtherExtension", L"a.lnk", Url("file:///E:/x.exe"), std::nullopt},
    {"ExtensionCase", L"A.UrL", Url("file:///E:/x.exe"), Expected{ShortcutStarts::kPath, L"E:\\x.exe"}},
};

// The case name becomes the test name, so names must be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(ExplorerShortcut, ExplorerShortcuts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

TEST(ExplorerShortcut, NoBytesAtAll) {
  EXPECT_FALSE(backend::ReadExplorerShortcut(L"a.url", nullptr, 0));
  // Null bytes with zero length are refused, whatever the extension.
  EXPECT_FALSE(backend::ReadExplorerShortcut(L"a.pif", nullptr, 0));
}

}  // namespace
}  // namespace kv
