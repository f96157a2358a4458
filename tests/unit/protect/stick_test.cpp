// A stick a shortcut worm has been at, through the headless backend: what the scan finds, what the
// repair sets aside, and that the undo gives back names, bytes and attributes exactly, also after a
// stick was pulled out half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "cli/wording.h"
#include "stick_fixture.h"
#include "platform/base/text.h"
#include "platform/os/headless/drivecontrols.h"
#include "platform/os/headless/filecontrols.h"
#include "platform/os/headless/registrycontrols.h"
#include "platform/os/headless/reset.h"
#include "platform/os/headless/stickcontrols.h"
#include "protect/detail/autoruninf.h"
#include "protect/stick.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using backend::ShortcutInfo;
using protect::Action;
using protect::FindingKind;
using testing::kHiddenSystem;
using testing::ReadHost;
using testing::Result;
using testing::RunCli;
using Stick = testing::StickFixture;

// ---------------------------------------------------------------- the scan

struct KindCase {
  // One expected row: the name as it lies on the stick, the kind the scan must give it, and the
  // action a repair would take on it.
  const wchar_t* name;
  FindingKind kind;
  Action action;
};

// Infect() supplies the worm's own items. The extra entries cover the cases the scan must tell
// apart: a double extension, a right-to-left override, a zero-width space, shortcuts to a document
// and to a program, the volume's own hidden folders, desktop.ini and a directory symlink. The
// Snapshot comparison proves the scan writes nothing.
TEST_F(Stick, ScanFindsEachKindAndLeavesTheUsersOwnAlone) {
  Infect();
  Put(L"holiday.jpg.exe", "MZ");
  Put(L"\u202Egpj.exe", "MZ");                          // shows as "exe.jpg"
  Put(L"report\u200B.txt", "a document, oddly named");  // lies, starts nothing
  // A shortcut to a document on the stick itself is reported as a shortcut but must be left in
  // place (kNone in the table).
  Shortcut(L"Notes.lnk", {L"E:\\notes.txt", L"", L"", L"", 0});
  Shortcut(L"Game.lnk", {L"C:\\Games\\game.exe", L"", L"", L"", 0});
  Folder(L"System Volume Information", kHiddenSystem);
  Folder(L"$RECYCLE.BIN", kHiddenSystem);
  Put(L"desktop.ini", "[.ShellClassInfo]", kHiddenSystem);
  // Created on the host side, so the scan sees a real directory link; it must report it as kLink
  // and not descend into the folder it points at.
  fs::create_directory_symlink(temp_ / "elsewhere", Host(L"Shortcut to C"));
  const auto before = Snapshot();

  const protect::StickScan scan = protect::ScanStick(L'E');
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(scan.NeedsRepair());
  EXPECT_TRUE(scan.complete);
  // Both lying names are reported, but only the runnable one is set aside; the .txt with a
  // zero-width space starts nothing, so it gets kNone. The hidden Photos folder and desktop.ini
  // are only unhidden, never moved.
  const KindCase expected[] = {
      {L"Photos", FindingKind::kHiddenItem, Action::kUnhide},
      {L"desktop.ini", FindingKind::kHiddenItem, Action::kUnhide},
      {L"~$WDF1.vbs", FindingKind::kPayload, Action::kSetAside},
      {L"Photos.lnk", FindingKind::kShortcut, Action::kSetAside},
      {L"Photos.exe", FindingKind::kMimic, Action::kSetAside},
      {L"holiday.jpg.exe", FindingKind::kMimic, Action::kSetAside},
      {L"\u202Egpj.exe", FindingKind::kLyingName, Action::kSetAside},
      {L"report\u200B.txt", FindingKind::kLyingName, Action::kNone},
      {L"autorun.inf", FindingKind::kAutorunInf, Action::kSetAside},
      {L"Notes.lnk", FindingKind::kShortcut, Action::kNone},
      {L"Game.lnk", FindingKind::kShortcut, Action::kNone},
      {L"Shortcut to C", FindingKind::kLink, Action::kNone},
  };
  // Find returns null for a name the scan did not report; the ASSERT then ends the test, and every
  // message carries the row's name in UTF-8.
  for (const KindCase& c : expected) {
    const protect::Finding* f = Find(scan, c.name);
    ASSERT_NE(f, nullptr) << ToUtf8(c.name);
    EXPECT_EQ(f->kind, c.kind) << ToUtf8(c.name);
    EXPECT_EQ(f->action, c.action) << ToUtf8(c.name);
  }
  // Counting the findings against the table rules out any extra entry that the name checks above
  // could not catch.
  EXPECT_EQ(scan.findings.size(), std::size(expected));  // nothing else: not notes.txt, not the volume's folders

  // The worm's shortcut is parsed, so its icon fields can be compared with the values the Infect()
  // fixture wrote.
  const protect::Finding* shortcut = Find(scan, L"Photos.lnk");
  ASSERT_TRUE(shortcut->shortcut);
  EXPECT_EQ(shortcut->shortcut->icon, L"%SystemRoot%\\system32\\shell32.dll");
  EXPECT_EQ(shortcut->shortcut->iconIndex, 4);
  // runs holds what the autorun.inf would start, here the mimic that sits next to the hidden
  // folder.
  EXPECT_EQ(Find(scan, L"autorun.inf")->runs, L"Photos.exe");
  // lyingName is a separate flag from kind, so a name can be flagged while the finding is given
  // another kind.
  EXPECT_TRUE(Find(scan, L"\u202Egpj.exe")->lyingName);
}

// One shortcut rule. name becomes the gtest case name, shortcut is written as the .lnk's target,
// arguments, working folder, icon and icon index, allShortcuts is passed to the scan, and action
// is what the scan must decide.
struct ShortcutCase {
  const char* name;
  ShortcutInfo shortcut;
  bool allShortcuts;
  Action action;
};

// Joins the stick fixture with gtest's parameter interface so each ShortcutCase runs on a fresh
// stick.
class StickShortcutRules : public Stick, public ::testing::WithParamInterface<ShortcutCase> {};

// Every case gets a hidden folder Photos and a hidden file secret.txt, so targets, arguments or
// working folders that point into them can be recognised. On a mismatch, the reason text the CLI
// would print is shown.
TEST_P(StickShortcutRules, DecideWhatIsSetAside) {
  Folder(L"Photos", backend::kAttrHidden);
  Put(L"secret.txt", "x", backend::kAttrHidden);
  Shortcut(L"Holiday.lnk", GetParam().shortcut);
  protect::ScanOptions options;
  options.allShortcuts = GetParam().allShortcuts;
  const protect::StickScan scan = protect::ScanStick(L'E', options);
  const protect::Finding* f = Find(scan, L"Holiday.lnk");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, FindingKind::kShortcut);
  EXPECT_EQ(f->action, GetParam().action) << ToUtf8(cli::ReasonText(f->reason));
}

INSTANTIATE_TEST_SUITE_P(
    Stick, StickShortcutRules,
    ::testing::Values(
        ShortcutCase{"DocumentStays", {L"E:\\Photos\\beach.jpg", L"", L"", L"", 0}, false, Action::kNone},
        ShortcutCase{"DocumentStaysEvenWithAllShortcuts", {L"E:\\report.docx", L"", L"", L"", 0}, true, Action::kNone},
        ShortcutCase{"FolderStays", {L"D:\\Music", L"", L"", L"", 0}, false, Action::kNone},
        ShortcutCase{"ProgramIntoAHiddenFolder", {L"E:\\Photos\\x.exe", L"", L"", L"", 0}, false, Action::kSetAside},
        ShortcutCase{
            "ScriptRelativeIntoAHiddenFolder", {L".\\Photos\\run.vbs", L"", L"", L"", 0}, false, Action::kSetAside},
        ShortcutCase{"ProgramOnAnotherDrivesPhotos", {L"D:\\Photos\\x.exe", L"", L"", L"", 0}, false, Action::kNone},
        ShortcutCase{
            "RundllNamingAHiddenFile", {L"rundll32", L"secret.txt,Start", L"", L"", 0}, false, Action::kSetAside},
        ShortcutCase{"InterpreterWithArguments",
                     {L"C:\\Windows\\System32\\cmd.exe", L"/c echo", L"", L"", 0},
                     false,
                     Action::kSetAside},
        ShortcutCase{"ComspecWithArguments", {L"%COMSPEC%", L"/c x", L"", L"", 0}, false, Action::kSetAside},
        ShortcutCase{
            "PowershellWithoutExtension", {L"powershell", L"-enc AAAA", L"", L"", 0}, false, Action::kSetAside},
        ShortcutCase{"ScriptHostWithArguments", {L"wscript.exe", L"x.js", L"", L"", 0}, false, Action::kSetAside},
        ShortcutCase{
            "InterpreterAloneIsAProgram", {L"C:\\Windows\\System32\\cmd.exe", L"", L"", L"", 0}, false, Action::kNone},
        ShortcutCase{"OtherProgramStays", {L"C:\\Games\\game.exe", L"-fullscreen", L"", L"", 0}, false, Action::kNone},
        ShortcutCase{
            "OtherProgramWithAllShortcuts", {L"C:\\Games\\game.exe", L"", L"", L"", 0}, true, Action::kSetAside},
        ShortcutCase{
            "WorkingFolderInTheHiddenFolder", {L"run.bat", L"", L"E:\\Photos", L"", 0}, false, Action::kSetAside}),
    [](const ::testing::TestParamInfo<ShortcutCase>& i) { return std::string(i.param.name); });

// A shortcut named after a hidden item is set aside even when its target looks harmless, while
// Music.lnk, with the same target but no hidden Music, stays. A file that is not a real shortcut
// is still reported, with no shortcut info and kNone.
TEST_F(Stick, AShortcutWithTheNameOfAHiddenItemIsSetAside) {
  Folder(L"Photos", backend::kAttrHidden);
  Shortcut(L"Photos.lnk", {L"C:\\Tools\\viewer.exe", L"", L"", L"", 0});
  Shortcut(L"Music.lnk", {L"C:\\Tools\\viewer.exe", L"", L"", L"", 0});
  Put(L"Broken.lnk", "not a shortcut at all");
  const auto scan = protect::ScanStick(L'E');
  EXPECT_EQ(Find(scan, L"Photos.lnk")->action, Action::kSetAside);
  EXPECT_EQ(Find(scan, L"Music.lnk")->action, Action::kNone);
  EXPECT_EQ(Find(scan, L"Broken.lnk")->action, Action::kNone);
  EXPECT_FALSE(Find(scan, L"Broken.lnk")->shortcut);
}

// Links named like the worm's items must each be reported as kLink with kNone, must not be opened
// or followed, and must survive a repair unchanged.
TEST_F(Stick, LinksAreReportedNeverFollowedOrChanged) {
  fs::create_directories(temp_ / "elsewhere" / "inside");
  std::ofstream(temp_ / "elsewhere" / "target.lnk") << "x";
  fs::create_directory_symlink(temp_ / "elsewhere", Host(L"Photos"));
  fs::create_symlink(temp_ / "elsewhere" / "target.lnk", Host(L"Photos.lnk"));
  fs::create_symlink(temp_ / "elsewhere" / "target.lnk", Host(L"autorun.inf"));
  const auto scan = protect::ScanStick(L'E');
  ASSERT_EQ(scan.findings.size(), 3u);
  for (const auto& f : scan.findings) {
    EXPECT_EQ(f.kind, FindingKind::kLink) << ToUtf8(f.name);
    EXPECT_EQ(f.action, Action::kNone);
  }
  // The headless counter of bytes read from files stays at zero, so no link target was opened
  // during the scan.
  EXPECT_EQ(headless::FileBytesRead(), 0u);
  // The backend's no-follow calls throw on a link instead of acting on whatever it points at.
  EXPECT_THROW(backend::ReadShortcut(L"E:\\Photos.lnk"), RuntimeError);
  EXPECT_THROW(backend::RenameNoFollow(L"E:\\Photos.lnk", L"E:\\x"), RuntimeError);
  EXPECT_THROW(backend::SetAttributesNoFollow(L"E:\\Photos", 0), RuntimeError);
  // With only kNone findings the repair has nothing to do, and like NothingToRepair it exits 0.
  EXPECT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  EXPECT_TRUE(fs::is_symlink(Host(L"Photos.lnk")));
}

// The cancel flag is already set before the call, so the scan must throw kErrCancelled instead of
// returning a partial result.
TEST_F(Stick, ScanStopsWhenCancelled) {
  Infect();
  std::atomic<bool> cancel{true};
  protect::ScanOptions options;
  options.cancel = &cancel;
  try {
    protect::ScanStick(L'E', options);
    // Reached only if ScanStick returned normally.
    FAIL() << "not cancelled";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), protect::kErrCancelled);
  }
}

// Twenty hidden .exe files against a cap of five: the walk stops at exactly five entries and
// reports itself as incomplete.
TEST_F(Stick, ScanReadsAtMostTheEntriesAskedFor) {
  for (int i = 0; i < 20; ++i) Put(L"f" + std::to_wstring(i) + L".exe", "MZ", backend::kAttrHidden);
  protect::ScanOptions options;
  options.maxEntries = 5;
  const auto scan = protect::ScanStick(L'E', options);
  EXPECT_FALSE(scan.complete);
  EXPECT_EQ(scan.entries, 5u);
}

// ---------------------------------------------------------------- autorun.inf

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// Writes the UTF-16 byte order mark, then each code unit in the chosen order. For example, U+202E
// becomes 0x20 0x2E big-endian and 0x2E 0x20 little-endian.
std::vector<uint8_t> Utf16(const std::u16string& s, bool bigEndian) {
  std::vector<uint8_t> b = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
  for (char16_t c : s) {
    const uint8_t hi = static_cast<uint8_t>(c >> 8), lo = static_cast<uint8_t>(c & 0xFF);
    b.push_back(bigEndian ? hi : lo);
    b.push_back(bigEndian ? lo : hi);
  }
  return b;
}

// One autorun.inf input. runs is what Runs() must return, entries is how many entries must be
// kept, and lastValue is the value of the last kept entry.
struct AutorunCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::wstring runs;
  size_t entries;
  std::wstring lastValue;
};

class StickAutorun : public ::testing::TestWithParam<AutorunCase> {};

// Parses raw bytes directly, with no stick or fixture, so the parser's text decoding is tested on
// its own.
TEST_P(StickAutorun, IsReadFromItsBytes) {
  const auto& c = GetParam();
  const protect::AutorunInf inf = protect::detail::ParseAutorunInf(c.bytes.data(), c.bytes.size());
  EXPECT_EQ(inf.Runs(), c.runs);
  ASSERT_EQ(inf.entries.size(), c.entries);
  // lastValue is compared only when an entry is expected, because back() on an empty vector is
  // undefined.
  if (c.entries) {
    EXPECT_EQ(inf.entries.back().value, c.lastValue);
  }
}

// The decoding is chosen from the bytes: ANSI (0xE9 read as U+00E9), UTF-8 with a mark, and UTF-16
// in both byte orders. Section names match without case and [autorun.amd64] counts, but comments,
// other sections and the action key are dropped. Quotes and surrounding spaces are stripped,
// shell=install picks its verb's command, and a file holding only a label starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Stick, StickAutorun,
    ::testing::Values(
        AutorunCase{"Ansi", Bytes("[AutoRun]\r\nopen=x.exe\r\nlabel=Caf\xE9\r\n"), L"x.exe", 2, L"Caf\u00e9"},
        AutorunCase{"Utf8WithMark", Bytes("\xEF\xBB\xBF[autorun]\nshellexecute=\"a b.exe\"\nicon=\xC3\xA9.ico\n"),
                    L"a b.exe", 2, L"\u00e9.ico"},
        AutorunCase{"Utf16Le", Utf16(u"[autorun]\r\nopen=\u202Egpj.exe\r\n", false), L"\u202Egpj.exe", 1,
                    L"\u202Egpj.exe"},
        AutorunCase{"Utf16Be", Utf16(u"[autorun]\r\nicon=a.ico\r\nopen=b.exe\r\n", true), L"b.exe", 2, L"b.exe"},
        AutorunCase{"ShellVerb", Bytes("[autorun]\nshell\\install\\command=setup.exe /q\nshell=install\n"),
                    L"setup.exe /q", 2, L"install"},
        AutorunCase{"OtherSectionsAndKeysIgnored",
                    Bytes("[other]\nopen=no.exe\n; open=comment.exe\n[autorun.amd64]\naction=Open\nopen = yes.exe \n"),
                    L"yes.exe", 1, L"yes.exe"},
        AutorunCase{"NoAutorunSection", Bytes("open=x.exe\n[Autorunx]\nopen=y.exe\n"), L"", 0, L""},
        AutorunCase{"Empty", {}, L"", 0, L""},
        AutorunCase{"OnlyALabel", Bytes("[autorun]\nlabel=FOTOS"), L"", 1, L"FOTOS"}),
    [](const ::testing::TestParamInfo<AutorunCase>& i) { return std::string(i.param.name); });

// Label lines of 2000 characters fill the text up to kAutorunMaxBytes, so the open line begins at
// or past that limit and must not be seen. Each kept value is capped at kMaxAutorunValue.
TEST(StickAutorunLimits, ReadsOnlyTheFirst64KbAndABoundedNumberOfEntries) {
  std::string text = "[autorun]\n";
  while (text.size() < protect::detail::kAutorunMaxBytes) text += "label=" + std::string(2000, 'x') + "\n";
  text += "open=beyond.exe\n";
  const auto inf = protect::detail::ParseAutorunInf(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(inf.Runs(), L"");
  for (const auto& e : inf.entries) EXPECT_LE(e.value.size(), protect::detail::kMaxAutorunValue);
  // Five hundred icon entries must come back as exactly kMaxAutorunEntries; anything past the cap
  // is dropped.
  std::string many = "[autorun]\n";
  for (int i = 0; i < 500; ++i) many += "icon=" + std::to_string(i) + "\n";
  EXPECT_EQ(protect::detail::ParseAutorunInf(reinterpret_cast<const uint8_t*>(many.data()), many.size()).entries.size(),
            protect::detail::kMaxAutorunEntries);
}

// The registry maps autorun.inf to a source that does not exist, so any profile-function read
// would come back empty. Finding evil.exe therefore proves the scan read the file's bytes itself,
// and the upper-case name is still matched.
TEST_F(Stick, AutorunInfIsReadFromTheFileNeverThroughTheProfileFunctions) {
  // An immunized PC answers every autorun.inf from the registry with nothing.
  headless::RegistryKeys()[L"software\\microsoft\\windows nt\\currentversion\\inifilemapping\\autorun.inf"] =
      L"@SYS:DoesNotExist";
  Put(L"AUTORUN.INF", "[autorun]\nopen=evil.exe\n");
  EXPECT_EQ(Find(protect::ScanStick(L'E'), L"AUTORUN.INF")->runs, L"evil.exe");
}

// ---------------------------------------------------------------- kelvane-cli scan-drive

TEST_F(Stick, NamesWithControlCharactersArePrintedEscaped) {
  // Each name holds a right-to-left override, an escape sequence or a zero-width space, all of
  // which could change what a terminal shows.
  Put(L"\u202Egpj.exe", "MZ");
  Put(L"a\x1b[31mred.exe", "MZ");
  Put(L"report\u200B.txt", "x");
  for (const auto& args : {std::vector<std::wstring>{L"scan-drive", L"E:"},
                           {L"scan-drive", L"E:", L"--json"},
                           {L"repair-drive", L"E:", L"--dry-run"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.out.find(L'\u202E'), std::wstring::npos) << ToUtf8(r.out);
    EXPECT_EQ(r.out.find(L'\x1b'), std::wstring::npos);
    EXPECT_TRUE(r.Says(L"\\u202E")) << ToUtf8(r.out);
    EXPECT_TRUE(r.Says(L"\\u001B")) << ToUtf8(r.out);
    EXPECT_EQ(r.out.find(L'\u200B'), std::wstring::npos);
  }
}

// Scripts read these fields: every one of them, in this order, with the values that decide.
TEST_F(Stick, ScanJsonKeepsEveryFieldAndValue) {
  // The same infected stick the first scan test uses.
  Infect();
  const Result r = RunCli({L"scan-drive", L"E:", L"--json"});
  // Exit code 1 means the scan found something to repair; a clean stick exits 0 (see
  // StickExitCodes).
  EXPECT_EQ(r.code, 1);
  // ordered_json keeps keys in document order, so keys() below compares order as well as names.
  const auto json = nlohmann::ordered_json::parse(ToUtf8(r.out));
  const auto keys = [](const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
  };
  EXPECT_EQ(keys(json), (std::vector<std::string>{"drive", "protection", "entries", "complete", "needsRepair",
                                                  "exitCode", "findings"}));
  EXPECT_EQ(json["drive"], "E:");
  EXPECT_EQ(json["protection"], "autorun-file");
  EXPECT_EQ(json["entries"], 7);  // the whole stick: Photos\beach.jpg too
  EXPECT_EQ(json["complete"], true);
  EXPECT_EQ(json["needsRepair"], true);
  EXPECT_EQ(json["exitCode"], 1);
  // Every finding carries these keys in this order; shortcut and autorun are appended only when
  // the finding has them.
  const std::vector<std::string> common = {"kind", "name",   "attributes", "lyingName",
                                           "runs", "action", "reason",     "path"};
  std::map<std::string, std::tuple<std::string, std::string, std::string>> found;  // name -> kind, action, attributes
  for (const auto& f : json["findings"]) {
    std::vector<std::string> expected = common;
    if (f.contains("shortcut")) expected.push_back("shortcut");
    if (f.contains("autorun")) expected.push_back("autorun");
    EXPECT_EQ(keys(f), expected);
    EXPECT_FALSE(f["reason"].get<std::string>().empty());
    found[f["name"]] = {f["kind"], f["action"], f["attributes"]};
  }
  using Row = std::tuple<std::string, std::string, std::string>;
  // Attributes are printed as eight hex digits with the Windows bits: 0x16 is hidden, system and
  // directory; 0x06 is hidden and system; 0x20 is archive.
  EXPECT_EQ(found, (std::map<std::string, Row>{{"Photos", Row{"hidden-item", "unhide", "0x00000016"}},
                                               {"~$WDF1.vbs", Row{"payload", "set-aside", "0x00000006"}},
                                               {"Photos.exe", Row{"mimic", "set-aside", "0x00000020"}},
                                               {"Photos.lnk", Row{"shortcut", "set-aside", "0x00000020"}},
                                               {"autorun.inf", Row{"autorun-inf", "set-aside", "0x00000006"}}}));
  // The findings come in a fixed order, which these index lookups pin down; the ASSERT guards that
  // index 3 really is the shortcut.
  const auto& shortcut = json["findings"][3];
  ASSERT_EQ(shortcut["name"], "Photos.lnk");
  EXPECT_EQ(keys(shortcut["shortcut"]),
            (std::vector<std::string>{"target", "arguments", "workingFolder", "icon", "iconIndex"}));
  EXPECT_EQ(shortcut["shortcut"]["target"], "C:\\Windows\\system32\\cmd.exe");
  EXPECT_EQ(shortcut["shortcut"]["iconIndex"], 4);
  EXPECT_EQ(shortcut["runs"],
            "C:\\Windows\\system32\\cmd.exe /c start wscript /e:VBScript.Encode ~$WDF1.vbs & start explorer Photos & "
            "exit");
  const auto& autorun = json["findings"][4]["autorun"];
  EXPECT_EQ(autorun["encoding"], "ansi");
  EXPECT_EQ(autorun["entries"][0]["key"], "open");
  EXPECT_EQ(autorun["entries"][0]["value"], "Photos.exe");
  // A hidden folder starts nothing, so its runs is JSON null rather than an empty string.
  EXPECT_TRUE(json["findings"][0]["runs"].is_null());
}

// What a JSON parser makes of the line: the names exactly as on the stick, whatever they hold.
TEST_F(Stick, ScanJsonParsesBackToTheNamesOnTheStick) {
  // Names with an override, an escape sequence, a zero-width space, non-ASCII letters, an emoji
  // outside the BMP, and quotes and braces that JSON must escape.
  const std::vector<std::wstring> names = {L"\u202Egpj.exe", L"a\x1b[31mred.exe", L"report\u200B.txt.exe",
                                           L"Fotos \u00FC\u4E2D\U0001F600.exe", L"it's {\"x\"}.exe"};
  for (const auto& name : names) Put(name, "MZ", kHiddenSystem);
  const Result r = RunCli({L"scan-drive", L"E:", L"--json"});
  // Every non-ASCII or control character must be escaped, so the output holds only printable ASCII
  // and newlines.
  for (wchar_t c : r.out) EXPECT_TRUE(c == L'\n' || (c >= 0x20 && c < 0x7F)) << "one line of printable ASCII";
  // Decoding the escapes must give back each name exactly, compared as UTF-8.
  const auto json = nlohmann::json::parse(ToUtf8(r.out));
  std::vector<std::string> found;
  for (const auto& f : json.at("findings")) found.push_back(f.at("name").get<std::string>());
  for (const auto& name : names)
    EXPECT_NE(std::find(found.begin(), found.end(), ToUtf8(name)), found.end()) << ToUtf8(name);
}

// One CLI call. args goes to the CLI, infected decides whether Infect() runs first, code is the
// exit code, and says is text that must appear in the output.
struct ExitCase {
  const char* name;
  std::vector<std::wstring> args;
  bool infected;
  int code;
  const wchar_t* says;
};

class StickExitCodes : public Stick, public ::testing::WithParamInterface<ExitCase> {};

// notes.txt is always present, so even the clean case scans a stick that is not empty.
TEST_P(StickExitCodes, SayWhatWasFound) {
  if (GetParam().infected) Infect();
  Put(L"notes.txt", "x");
  const Result r = RunCli(GetParam().args);
  EXPECT_EQ(r.code, GetParam().code) << ToUtf8(r.out + r.err);
  EXPECT_TRUE(r.Says(GetParam().says)) << ToUtf8(r.out + r.err);
}

// Exit codes: 0 for clean or nothing to do, 1 for findings, 4 when the drive, medium or named
// repair is not there, 64 for a bad command line. A lower-case drive letter is accepted and
// printed in upper case.
INSTANTIATE_TEST_SUITE_P(
    Stick, StickExitCodes,
    ::testing::Values(
        ExitCase{"Clean", {L"scan-drive", L"E:"}, false, 0, L"Nothing a worm leaves was found."},
        ExitCase{"Infected", {L"scan-drive", L"e:"}, true, 1, L"To repair: kelvane-cli repair-drive E:"},
        ExitCase{"InfectedJson",
                 {L"scan-drive", L"E:", L"--json"},
                 true,
                 1,
                 L"{\"kind\":\"shortcut\",\"name\":\"Photos.lnk\",\"attributes\":\"0x00000020\",\"lyingName\":false,"
                 L"\"runs\":\"C:\\\\Windows\\\\system32\\\\cmd.exe /c start wscript"},
        ExitCase{"NoSuchDrive", {L"scan-drive", L"Q:"}, false, 4, L"There is no drive Q:"},
        ExitCase{"NotADrive", {L"scan-drive", L"E"}, false, 64, L"not a drive"},
        ExitCase{"NoOptionForScan", {L"scan-drive", L"E:", L"--dry-run"}, false, 64, L"unknown option"},
        ExitCase{"RepairNameWithAPath", {L"undo-repair", L"E:", L"..\\x"}, false, 64, L"not a repair"},
        ExitCase{"NothingToRepair", {L"repair-drive", L"E:"}, false, 0, L"Nothing to repair on E:."},
        ExitCase{"NothingToUndo", {L"undo-repair", L"E:"}, false, 0, L"No repair to undo on E:."},
        ExitCase{"NoSuchRepair", {L"undo-repair", L"E:", L"20240101-000000"}, false, 4, L"There is no repair"}),
    [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

// A reader with no medium is a drive-level failure, so the scan exits 4 with its own message.
TEST_F(Stick, ScanOfAnEmptyReaderFails) {
  headless::Drive empty;
  empty.medium = false;
  Mount(empty);
  const Result r = RunCli({L"scan-drive", L"E:"});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(r.Says(L"E: holds no medium"));
}

// ---------------------------------------------------------------- repair and undo

TEST_F(Stick, RepairSetsAsideUnhidesProtectsAndUndoGivesBackExactly) {
  // The full cycle: the repair moves the worm's items into a quarantine folder named after the
  // repair id, unhides the user's folder, adds the protection and leaves a journal. The undo must
  // then give back the exact snapshot.
  Infect();
  const auto before = Snapshot();
  const Result r = RunCli({L"repair-drive", L"E:"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.out + r.err);
  EXPECT_TRUE(r.Says(L"Repaired E:\n")) << ToUtf8(r.out);
  EXPECT_TRUE(r.Says(L"Undo: kelvane-cli undo-repair E: 20240501-120000"));

  // The repair id comes from the headless clock, and each set-aside item gets the .quarantined
  // suffix.
  const fs::path q = temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000";
  EXPECT_EQ(ReadHost(q / "Photos.exe.quarantined"), "MZ copy");
  EXPECT_EQ(ReadHost(q / "~$WDF1.vbs.quarantined"), "worm script");
  EXPECT_TRUE(fs::exists(q / "Photos.lnk.quarantined"));
  EXPECT_TRUE(fs::exists(q / "autorun.inf.quarantined"));
  EXPECT_TRUE(fs::exists(q / "repair-journal.txt"));
  EXPECT_FALSE(fs::exists(Host(L"Photos.lnk")));
  EXPECT_EQ(ReadHost(Host(L"notes.txt")), "the user's own");
  EXPECT_EQ(ReadHost(Host(L"Photos/beach.jpg")), "JPEG bytes");
  // FileAttributesOf returns an optional-like value, dereferenced here; the folder must have lost
  // both the hidden and the system bit.
  EXPECT_EQ(*backend::FileAttributesOf(L"E:\\Photos") & kHiddenSystem, 0u);
  // After the repair the drive counts as protected, by the AUTORUN.INF folder that the undo later
  // reports removing.
  EXPECT_EQ(protect::InspectDrive(L'E').state, protect::DriveState::kKelvane);
  EXPECT_EQ(*backend::FileAttributesOf(L"E:\\KELVANE-QUARANTINE") & kHiddenSystem, 0u);  // the user sees it
  EXPECT_FALSE(protect::ScanStick(L'E').NeedsRepair());

  const Result u = RunCli({L"undo-repair", L"E:"});
  ASSERT_EQ(u.code, 0) << ToUtf8(u.out + u.err);
  EXPECT_TRUE(u.Says(L"Kelvane's AUTORUN.INF folder, made by the repair, is removed."));
  // Names, bytes and attributes are all back, and the protection and quarantine the repair made
  // are gone.
  EXPECT_EQ(Snapshot(), before);
}

// --dry-run prints each step, with the destination path escaped and the old and new attributes
// (0x80 is normal), and exits 0 without changing anything.
TEST_F(Stick, DryRunChangesNothing) {
  Infect();
  const auto before = Snapshot();
  const Result r = RunCli({L"repair-drive", L"E:", L"--dry-run"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(
      r.Says(L"  set aside \"Photos.lnk\" -> \"E:\\\\KELVANE-QUARANTINE\\\\20240501-120000\\\\Photos.lnk"
             L".quarantined\""))
      << ToUtf8(r.out);
  EXPECT_TRUE(r.Says(L"  unhide \"Photos\" (attributes 0x00000016 -> 0x00000080)"));
  EXPECT_EQ(Snapshot(), before);
}

// The infected autorun.inf file is removed first so that protect-drive can add its own protection.
// Because the repair did not make that protection, the undo must keep it and not mention it.
TEST_F(Stick, AStickAlreadyProtectedKeepsItsProtectionThroughRepairAndUndo) {
  Infect();
  fs::remove(Host(L"autorun.inf"));
  ASSERT_EQ(RunCli({L"protect-drive", L"E:"}).code, 0);
  const auto before = Snapshot();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 0);
  EXPECT_FALSE(u.Says(L"AUTORUN.INF"));
  EXPECT_EQ(Snapshot(), before);
}

// If a new file now holds a restored item's name, the undo keeps both. The old one comes back with
// " (restored)" before its extension, and the emptied quarantine folder is removed.
TEST_F(Stick, UndoKeepsBothWhenTheNameIsTakenAgain) {
  Infect();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  Put(L"Photos.exe", "a new one");
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 0) << ToUtf8(u.err);
  EXPECT_TRUE(u.Says(L"\"Photos.exe\" is taken again: the one set aside is back as \"Photos (restored).exe\""));
  EXPECT_EQ(ReadHost(Host(L"Photos.exe")), "a new one");
  EXPECT_EQ(ReadHost(Host(L"Photos (restored).exe")), "MZ copy");
  EXPECT_FALSE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE"));
}

// Two repairs with different clock times give two ids, listed oldest first. Undoing the newer one
// by name must restore the state between the repairs and leave the older repair's folder in place.
TEST_F(Stick, UndoTakesTheLastOrTheNamedRepairAndKeepsTheOthers) {
  Infect();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const auto between = Snapshot();
  Put(L"Second.exe", "MZ", backend::kAttrHidden);
  Folder(L"Second", backend::kAttrHidden);
  // A later clock gives the second repair a later id, which sorts after the first.
  headless::SetLocalTime({2024, 5, 2, 9, 5, 7});
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  std::vector<std::wstring> ids;
  for (const auto& repair : protect::RepairsOnStick(L'E')) ids.push_back(repair.id);
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"20240501-120000", L"20240502-090507"}));
  const Result u = RunCli({L"undo-repair", L"E:", L"20240502-090507"});
  EXPECT_EQ(u.code, 0) << ToUtf8(u.err);
  auto now = Snapshot();
  // The second repair's items did not exist in the between snapshot, so they are dropped before
  // comparing.
  now.erase(L"Second.exe");
  now.erase(L"Second");
  EXPECT_EQ(now, between);
  EXPECT_TRUE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000"));
}

// A drive state that makes the repair refuse to start. says is the system's message for it.
struct RefusedStick {
  const char* name;
  bool readOnly, full;
  const wchar_t* says;
};

class StickRefused : public Stick, public ::testing::WithParamInterface<RefusedStick> {};

// The drive is mounted again with the flag set, after infection, so the worm's items are already
// in place; the repair must exit 4 and leave the snapshot untouched.
TEST_P(StickRefused, ChangesNothing) {
  Infect();
  const auto before = Snapshot();
  headless::Drive d;
  d.readOnly = GetParam().readOnly;
  d.full = GetParam().full;
  Mount(d);
  const Result r = RunCli({L"repair-drive", L"E:"});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(r.Says(GetParam().says)) << ToUtf8(r.err);
  EXPECT_TRUE(r.Says(L"Nothing on E: was changed."));
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Stick, StickRefused,
                         ::testing::Values(RefusedStick{"ReadOnly", true, false, L"The media is write protected."},
                                           RefusedStick{"Full", false, true,
                                                        L"There is not enough space on the disk."}),
                         [](const ::testing::TestParamInfo<RefusedStick>& i) { return std::string(i.param.name); });

// The move of Photos.exe into quarantine is made to fail. Steps already done must be undone before
// exit 4, so the claim that nothing changed holds.
TEST_F(Stick, AFailureHalfWayPutsBackWhatWasDone) {
  Infect();
  const auto before = Snapshot();
  headless::FailRenamesTo(L"E:\\KELVANE-QUARANTINE\\20240501-120000\\Photos.exe.quarantined");
  const Result r = RunCli({L"repair-drive", L"E:"});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(r.Says(L"Nothing on E: was changed."));
  EXPECT_EQ(Snapshot(), before);
}

// The stick pulled out after each change the repair makes, then put back in and the repair undone.
// A repair that says nothing was changed must have changed nothing.
TEST_F(Stick, ARepairInterruptedAfterEachStepIsUndoneExactly) {
  // Each pass starts from a fresh stick and pulls it out after one more change than the last pass.
  // The loop ends when a repair runs to completion, or at 60 passes.
  bool finished = false;
  int interrupted = 0;
  for (int changes = 1; !finished && changes < 60; ++changes) {
    SCOPED_TRACE("pulled out after " + std::to_string(changes) + " changes");
    fs::remove_all(temp_ / "E");
    fs::create_directories(temp_ / "E");
    headless::Reset();
    Mount();
    Infect();
    // A hidden, read-only folder adds a change whose attributes must also come back exactly.
    Folder(L"Music", backend::kAttrHidden | backend::kAttrReadOnly);
    const auto before = Snapshot();
    headless::PullOutAfter(L'E', changes);
    const Result r = RunCli({L"repair-drive", L"E:"});
    // The pull-out is disarmed before remounting, so neither the remount nor the undo is
    // interrupted.
    headless::PullOutAfter(L'E', 0);
    finished = r.code == 0;
    Mount();  // back in
    if (!finished) {
      ++interrupted;
      EXPECT_EQ(r.code, 4);
      EXPECT_TRUE(r.Says(L"The device is not ready.")) << ToUtf8(r.err);
      // The snapshot is checked here only when the repair claims a rollback; otherwise a partial
      // repair may be left, and the undo below must restore it.
      if (r.Says(L"Nothing on E: was changed.")) {
        EXPECT_EQ(Snapshot(), before) << ToUtf8(r.err);
      }
    }
    // The undo runs after every pass and must exit 0 and restore the snapshot, whether the repair
    // finished, rolled back or stopped half-way.
    const Result u = RunCli({L"undo-repair", L"E:"});
    EXPECT_EQ(u.code, 0) << ToUtf8(u.out + u.err);
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_TRUE(finished);
  // At least eight passes must have been interrupted before one completed.
  EXPECT_GE(interrupted, 8) << "every step was interrupted once";
}

// A long scan and repair say how far they have come, on a line of their own that goes at the end.
TEST_F(Stick, ALongScanAndRepairShowTheirProgress) {
  // Six hundred hidden files; the repair below counts 601 changes. The first progress line appears
  // at 256 entries, and the empty last line clears it.
  for (int i = 0; i < 600; ++i) Put(L"f" + std::to_wstring(i) + L".txt", "x", backend::kAttrHidden);
  const Result scan = RunCli({L"scan-drive", L"E:"});
  ASSERT_GE(scan.progress.size(), 3u);
  EXPECT_EQ(scan.progress[0], L"Scanning E: 256 entries");
  EXPECT_EQ(scan.progress.back(), L"");
  // The second argument sets the console width to 12, so the progress line is cut down to the part
  // that fits.
  EXPECT_EQ(RunCli({L"scan-drive", L"E:"}, 12).progress[0], L"Scanning E:") << "cut to the console's width";
  const Result r = RunCli({L"repair-drive", L"E:"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.err);
  ASSERT_GE(r.progress.size(), 4u);
  EXPECT_EQ(r.progress[0], L"Repairing E: 256 of 601 changes");
  EXPECT_EQ(r.progress[r.progress.size() - 2], L"Repairing E: 601 of 601 changes");
  EXPECT_EQ(r.progress.back(), L"");
  // Progress lines are kept apart from r.out, the standard output that scripts parse.
  EXPECT_EQ(r.out.find(L"Repairing"), std::wstring::npos) << "never in what a script reads";
}

// ---------------------------------------------------------------- the journal as an attacker left it

struct JournalCase {
  // One journal edit: the first occurrence of replace is swapped for with.
  const char* name;
  std::string replace, with;
};

class StickTamperedJournal : public Stick, public ::testing::WithParamInterface<JournalCase> {};

// After a real repair, one edit is made to its journal. The undo must then refuse with exit 4 and
// touch nothing, including other.txt, which some edits name.
TEST_P(StickTamperedJournal, IsRefusedAndNothingIsTouched) {
  Infect();
  Put(L"other.txt", "keep me");
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const fs::path journal = temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "repair-journal.txt";
  std::string text = ReadHost(journal);
  // Only the first occurrence is edited; the ASSERT makes sure the expected text exists in the
  // journal.
  const size_t at = text.find(GetParam().replace);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, GetParam().replace.size(), GetParam().with);
  // Written in binary mode so that the journal's \r\n line ends are kept byte for byte.
  std::ofstream(journal, std::ios::binary) << text;
  const auto before = Snapshot();
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 4);
  EXPECT_TRUE(u.Says(L"is damaged or was changed")) << ToUtf8(u.err);
  EXPECT_EQ(Snapshot(), before);
}

// Each edit must be refused: names with parent or path parts (also as an escaped backslash), names
// made only of dots, another drive or a drive letter in a name, attributes not in eight-digit
// form, an unknown step, lines after end, and an id that is not a repair id.
INSTANTIATE_TEST_SUITE_P(
    Stick, StickTamperedJournal,
    ::testing::Values(JournalCase{"ParentFolder", "set-aside Photos.exe", "set-aside .."},
                      JournalCase{"PathInAName", "set-aside Photos.exe", "set-aside ..\\\\other.txt"},
                      JournalCase{"EscapedSeparator", "set-aside Photos.exe", "set-aside a\\u005Cb"},
                      JournalCase{"AnotherDrive", "drive E:", "drive C:"},
                      JournalCase{"DriveInAName", "unhide Photos", "unhide C:x"},
                      JournalCase{"BadAttributes", "0x00000016", "0x16"},
                      JournalCase{"UnknownStep", "protect", "delete other.txt"},
                      JournalCase{"OnlyDots", "set-aside Photos.exe", "set-aside ..."},
                      JournalCase{"LinesAfterTheEnd", "end\r\n", "end\r\nunhide other.txt 0x00000006 0x00000020\r\n"},
                      JournalCase{"NotAnId", "id 20240501-120000", "id zzzz"}),
    [](const ::testing::TestParamInfo<JournalCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kv
