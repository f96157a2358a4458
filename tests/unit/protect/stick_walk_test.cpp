// The whole stick through the headless backend: every folder walked within its bounds, and the
// variants of the shortcut worm people meet, each a small stick and what the scan must make of it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "stick_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using backend::ShortcutInfo;
using protect::Action;
using protect::FindingKind;
using protect::ReasonKind;
using testing::kHiddenSystem;
using testing::Result;
using testing::RunCli;

// Re-exports the fixture's helpers as public, so that the case lambdas below, which hold only a
// StickWalk&, can build a stick from outside the class.
class StickWalk : public testing::StickFixture {
 public:
  using StickFixture::Folder;
  using StickFixture::Put;
  using StickFixture::Shortcut;
  using StickFixture::temp_;
  // The root shortcut of the worm: a host told to start its script and open the user's folder.
  void WormShortcut(const std::wstring& name, const std::wstring& arguments) {
    // Every worm shortcut built here has cmd.exe as its host and the same remaining fields; only
    // the name and the arguments differ from case to case.
    Shortcut(name, {L"C:\\Windows\\system32\\cmd.exe", arguments, L"", L"shell32.dll", 8});
  }
};

// What one finding must be; reason checked when not kCount.
struct Expect {
  // Matched against a finding's name exactly, so it is the path relative to the stick's root, with
  // backslashes.
  const wchar_t* path;
  FindingKind kind;
  Action action;
  // Always compared with the finding's moveTo, so the empty default asserts that the finding names
  // no place to move to.
  const wchar_t* moveTo = L"";
  // kCount is the "don't check" marker: the test compares reason.kind only when a case sets
  // something else.
  ReasonKind reason = ReasonKind::kCount;
};

// One stick and its verdict: a finding the stick has but the case does not list is not checked,
// unless its path is in none.
struct WormCase {
  // Becomes the test's name suffix through the name generator that closes the instantiation, so it
  // must be unique within the suite and hold only letters, digits and underscores.
  const char* name;
  void (*make)(StickWalk&);
  std::vector<Expect> findings;
  // Checked by name alone against every finding, so a path listed here must carry no finding of
  // any kind.
  std::vector<const wchar_t*> none;  // paths with no finding at all
};

class StickWormVariants : public StickWalk, public ::testing::WithParamInterface<WormCase> {};

// Builds the case's stick, scans it once, and checks each expectation against that single scan.
TEST_P(StickWormVariants, AreJudgedOnTheWholeStick) {
  GetParam().make(*this);
  // Taken before the scan and compared after it, so any change the scan makes on the stick fails
  // the test.
  const auto before = Snapshot();
  // The stick is reached as drive E, which is why the cases name absolute paths as E:\\...
  const protect::StickScan scan = protect::ScanStick(L'E');
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(scan.complete);
  // A finding is picked by name and kind together, so one path can carry several findings of
  // different kinds, each checked on its own.
  for (const Expect& e : GetParam().findings) {
    std::vector<const protect::Finding*> same;
    for (const auto& f : scan.findings)
      if (f.name == e.path && f.kind == e.kind) same.push_back(&f);
    // Zero or two matches both fail here; ASSERT ends the test so same[0] is never read from an
    // empty vector.
    ASSERT_EQ(same.size(), 1u) << ToUtf8(e.path) << " as kind " << static_cast<int>(e.kind);
    EXPECT_EQ(same[0]->action, e.action) << ToUtf8(e.path);
    EXPECT_EQ(same[0]->moveTo, e.moveTo) << ToUtf8(e.path);
    if (e.reason != ReasonKind::kCount) {
      EXPECT_EQ(same[0]->reason.kind, e.reason) << ToUtf8(e.path);
    }
  }
  for (const wchar_t* path : GetParam().none)
    for (const auto& f : scan.findings) EXPECT_NE(f.name, path) << "no finding for " << ToUtf8(path);
}

// Builds a buffer of 0x171 zero bytes and writes the three strings over it at fixed offsets.
// Because replace is given each string's own size as its count, the buffer keeps its length and
// the zeros after each string end it. Example: "WSCRIPT.EXE" takes 11 bytes from 0x24, and the
// longest program used here takes 27 bytes, ending well before 0x65.
std::string Pif(const std::string& program, const std::string& folder, const std::string& parameters) {
  std::string bytes(0x171, '\0');
  bytes.replace(0x24, program.size(), program);
  bytes.replace(0x65, folder.size(), folder);
  bytes.replace(0xA5, parameters.size(), parameters);
  return bytes;
}

// One test per WormCase, each named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Stick, StickWormVariants,
    ::testing::Values(
        WormCase{"ScriptsInAHiddenFolder",
                 [](StickWalk& s) {
                   s.Folder(L"WindowsServices", kHiddenSystem);
                   s.Put(L"WindowsServices\\movemenoreg.vbs", "worm", kHiddenSystem);
                   // Neither hidden nor named by the shortcut, yet the expectations give it
                   // kStartedByShortcut, the same reason as the script the shortcut names.
                   s.Put(L"WindowsServices\\helper.vbs", "worm");
                   s.Shortcut(L"STICK.lnk", {L"wscript.exe", L"WindowsServices\\movemenoreg.vbs", L"", L"", 0});
                 },
                 // What in the folder runs is set aside on its own: the folder then holds nothing that runs.
                 {{L"STICK.lnk", FindingKind::kShortcut, Action::kSetAside},
                  {L"WindowsServices", FindingKind::kPayloadFolder, Action::kSetAside, L"", ReasonKind::kPayloadFolder},
                  {L"WindowsServices\\movemenoreg.vbs", FindingKind::kPayload, Action::kSetAside, L"",
                   ReasonKind::kStartedByShortcut},
                  {L"WindowsServices\\helper.vbs", FindingKind::kPayload, Action::kSetAside, L"",
                   ReasonKind::kStartedByShortcut}},
                 {}},
        WormCase{"AFolderAboveTheShortcut",
                 [](StickWalk& s) {
                   // Only the deepest folder is listed, so Photos must be created along with it;
                   // neither folder may draw a finding, as the none list requires.
                   s.Folder(L"Photos\\2024");
                   s.Folder(L"Photos\\x", backend::kAttrHidden);
                   s.Put(L"Photos\\x\\y.exe", "MZ", kHiddenSystem);
                   // The ".." is taken from the shortcut's own folder, Photos\\2024, so the
                   // program it names is Photos\\x\\y.exe.
                   s.WormShortcut(L"Photos\\2024\\trip.lnk", L"/c start ..\\x\\y.exe");
                 },
                 {{L"Photos\\2024\\trip.lnk", FindingKind::kShortcut, Action::kSetAside},
                  {L"Photos\\x", FindingKind::kPayloadFolder, Action::kSetAside},
                  {L"Photos\\x\\y.exe", FindingKind::kPayload, Action::kSetAside}},
                 {L"Photos", L"Photos\\2024"}},
        WormCase{"AWorkingFolder",
                 [](StickWalk& s) {
                   s.Folder(L"sys", kHiddenSystem);
                   // run.bat is never created; the hidden folder is reached only through the
                   // absolute E:\\sys in the third field. The shortcut itself carries no
                   // expectation, so its verdict is not checked.
                   s.Shortcut(L"Music.lnk", {L"run.bat", L"", L"E:\\sys", L"", 0});
                 },
                 {{L"sys", FindingKind::kPayloadFolder, Action::kSetAside}},
                 {}},
        WormCase{"ProgramsWhereverTheyAre",
                 [](StickWalk& s) {
                   s.Folder(L"Tools");
                   s.Put(L"Tools\\evil.exe", "MZ");
                   // Lies at the root and is reached from Photos\\a.lnk through "..", so the
                   // program a shortcut names is found wherever it sits, not only beside it.
                   s.Put(L"run.vbs", "worm");
                   // Named by no shortcut, so it must draw no finding even though it sits beside
                   // ones that do.
                   s.Put(L"setup.exe", "the user's own");
                   s.WormShortcut(L"Docs.lnk", L"/c start Tools\\evil.exe");
                   s.Folder(L"Photos");
                   s.Shortcut(L"Photos\\a.lnk", {L"wscript.exe", L"..\\run.vbs", L"", L"", 0});
                 },
                 {{L"Tools\\evil.exe", FindingKind::kPayload, Action::kSetAside, L"", ReasonKind::kStartedByShortcut},
                  {L"run.vbs", FindingKind::kPayload, Action::kSetAside, L"", ReasonKind::kStartedByShortcut},
                  {L"Photos\\a.lnk", FindingKind::kShortcut, Action::kSetAside}},
                 {L"Tools", L"setup.exe"}},
        WormCase{"FilesInAnUnderscoreFolder",
                 [](StickWalk& s) {
                   s.Folder(L"_", kHiddenSystem);
                   s.Put(L"_\\Report.docx", "the user's report");
                   s.Folder(L"_\\Photos");
                   s.Put(L"_\\Photos\\beach.jpg", "jpeg", kHiddenSystem);
                   s.Put(L"_\\notes.txt", "an older one");
                   // Carries only the hidden attribute, unlike the folder around it, yet it is
                   // still moved back and then unhidden at the root under its new path.
                   s.Put(L"_\\secret.txt", "hidden by the user", backend::kAttrHidden);
                   s.Put(L"_\\DeviceConfigManager.vbs", "worm");
                   // Takes the name _\\notes.txt would move to, so that file is left in place with
                   // kNameTakenAtRoot and this one draws no finding.
                   s.Put(L"notes.txt", "the user's newer one");
                   // Starts the script and opens the folder in the same command line; the
                   // blank-folder case below has no shortcut and its folder is only unhidden.
                   s.WormShortcut(L"STICK.lnk", L"/c start _\\DeviceConfigManager.vbs & start explorer _");
                 },
                 {{L"_", FindingKind::kFilesFolder, Action::kUnhide},
                  {L"_\\Report.docx", FindingKind::kUserItem, Action::kMoveBack, L"Report.docx", ReasonKind::kMovedBack},
                  {L"_\\Photos", FindingKind::kUserItem, Action::kMoveBack, L"Photos"},
                  {L"Photos\\beach.jpg", FindingKind::kHiddenItem, Action::kUnhide},  // unhidden where it lands
                  {L"_\\notes.txt", FindingKind::kUserItem, Action::kNone, L"", ReasonKind::kNameTakenAtRoot},
                  {L"_\\secret.txt", FindingKind::kUserItem, Action::kMoveBack, L"secret.txt"},
                  {L"secret.txt", FindingKind::kHiddenItem, Action::kUnhide},
                  {L"_\\DeviceConfigManager.vbs", FindingKind::kPayload, Action::kSetAside}},
                 {L"_\\Photos\\beach.jpg", L"notes.txt"}},
        WormCase{"FilesInANoBreakSpaceFolder",
                 [](StickWalk& s) {
                   // The folder's name is the single character U+00A0.
                   s.Folder(L"\u00A0", kHiddenSystem);
                   s.Put(L"\u00A0\\thesis.pdf", "pdf");
                   // Must stay where it is: it draws no finding and no moveTo, unlike thesis.pdf
                   // beside it.
                   s.Put(L"\u00A0\\desktop.ini", "[.ShellClassInfo]", kHiddenSystem);
                   s.WormShortcut(L"USB.lnk", L"/c start explorer \u00A0");
                 },
                 {{L"\u00A0", FindingKind::kFilesFolder, Action::kUnhide},
                  {L"\u00A0\\thesis.pdf", FindingKind::kUserItem, Action::kMoveBack, L"thesis.pdf"}},
                 {L"\u00A0\\desktop.ini"}},
        WormCase{"ABlankFolderWithoutAWormIsOnlyHidden",
                 [](StickWalk& s) {
                   // With no shortcut on the stick, the folder is only unhidden and the file
                   // inside it is left where it is, with no finding.
                   s.Folder(L" ", kHiddenSystem);
                   s.Put(L" \\thesis.pdf", "pdf");
                 },
                 {{L" ", FindingKind::kHiddenItem, Action::kUnhide}},
                 {L" \\thesis.pdf"}},
        WormCase{"ShortcutsInEveryFolder",
                 [](StickWalk& s) {
                   s.Folder(L"Photos\\2024\\May");
                   s.Folder(L"Photos\\Secret", kHiddenSystem);
                   // x.js never exists; the cmd.exe host given arguments is enough for
                   // kRunsHostWithArguments.
                   s.WormShortcut(L"Photos\\2024\\May\\May.lnk", L"/c start x.js");
                   s.Shortcut(L"Photos\\2024\\beach.lnk", {L"E:\\Photos\\2024\\beach.jpg", L"", L"", L"", 0});
                   // Its target is an ordinary program; it is set aside only because its name
                   // matches the hidden folder Photos\\Secret beside it.
                   s.Shortcut(L"Photos\\Secret.lnk", {L"C:\\Tools\\viewer.exe", L"", L"", L"", 0});
                   // Set aside through its arguments, which name a file inside the hidden folder
                   // beside it.
                   s.Shortcut(L"Photos\\view.lnk", {L"C:\\Tools\\viewer.exe", L"Secret\\a.jpg", L"", L"", 0});
                   // A program outside the stick and no arguments: reported with kRunsProgramLeft,
                   // but no action.
                   s.Shortcut(L"Photos\\game.lnk", {L"C:\\Games\\game.exe", L"", L"", L"", 0});
                 },
                 {{L"Photos\\2024\\May\\May.lnk", FindingKind::kShortcut, Action::kSetAside, L"",
                   ReasonKind::kRunsHostWithArguments},
                  {L"Photos\\2024\\beach.lnk", FindingKind::kShortcut, Action::kNone, L"", ReasonKind::kOpensDocument},
                  {L"Photos\\Secret.lnk", FindingKind::kShortcut, Action::kSetAside, L"",
                   ReasonKind::kNamesHiddenItemBeside},
                  {L"Photos\\view.lnk", FindingKind::kShortcut, Action::kSetAside, L"",
                   ReasonKind::kNamesHiddenItemBeside},
                  {L"Photos\\game.lnk", FindingKind::kShortcut, Action::kNone, L"", ReasonKind::kRunsProgramLeft},
                  {L"Photos\\Secret", FindingKind::kHiddenItem, Action::kUnhide}},
                 {}},
        WormCase{"HiddenBelowTheRoot",
                 [](StickWalk& s) {
                   s.Folder(L"Photos\\Old", kHiddenSystem);
                   // Hidden and system together draw a finding below the root, while b.jpg, only
                   // hidden, draws none.
                   s.Put(L"Photos\\a.jpg", "jpeg", kHiddenSystem);
                   s.Put(L"Photos\\b.jpg", "jpeg", backend::kAttrHidden);
                   // desktop.ini and Thumbs.db stay quiet here even with both attributes set, as
                   // the none list requires.
                   s.Put(L"Photos\\desktop.ini", "x", kHiddenSystem);
                   s.Put(L"Photos\\Thumbs.db", "x", kHiddenSystem);
                   s.Folder(L"System Volume Information", kHiddenSystem);
                   s.Put(L"System Volume Information\\IndexerVolumeGuid", "x", kHiddenSystem);
                   // The folder of .quarantined files is walked without any finding for what it
                   // holds, even a hidden system file.
                   s.Folder(L"KELVANE-QUARANTINE\\20240101-000000");
                   s.Put(L"KELVANE-QUARANTINE\\20240101-000000\\x.exe.quarantined", "MZ", kHiddenSystem);
                   s.Folder(L"AUTORUN.INF\\sub", kHiddenSystem);
                 },
                 {{L"Photos\\Old", FindingKind::kHiddenItem, Action::kUnhide},
                  {L"Photos\\a.jpg", FindingKind::kHiddenItem, Action::kUnhide}},
                 {L"Photos\\b.jpg", L"Photos\\desktop.ini", L"Photos\\Thumbs.db",
                  L"System Volume Information\\IndexerVolumeGuid",
                  L"KELVANE-QUARANTINE\\20240101-000000\\x.exe.quarantined", L"AUTORUN.INF\\sub"}},
        WormCase{"OtherShortcutKinds",
                 [](StickWalk& s) {
                   s.Folder(L"Photos", kHiddenSystem);
                   // Points at a path inside the hidden Photos folder, which gives it
                   // kNamedAsHiddenItem.
                   s.Put(L"Photos.url", "[InternetShortcut]\r\nURL=file:///E:/Photos/run.exe\r\n");
                   s.Put(L"site.url", "[InternetShortcut]\r\nURL=https://example.org/\r\n");
                   // A built shortcut with the cmd.exe host and arguments, judged like the .lnk
                   // files of the same kind.
                   s.Put(L"Music.pif", Pif("C:\\WINDOWS\\SYSTEM32\\CMD.EXE", "", "/c start x.vbs"));
                   // Not built by Pif and starts with "MZ", so it is judged a program named like
                   // the hidden folder beside it, a kMimic, rather than a shortcut.
                   s.Put(L"Photos.pif", "MZ a program");
                   s.Folder(L"Docs");
                   s.Put(L"Docs\\Docs.pif", Pif("WSCRIPT.EXE", "", "..\\Docs\\y.vbs"));
                 },
                 {{L"Photos.url", FindingKind::kShortcut, Action::kSetAside, L"", ReasonKind::kNamedAsHiddenItem},
                  {L"site.url", FindingKind::kShortcut, Action::kNone, L"", ReasonKind::kOpensDocument},
                  {L"Music.pif", FindingKind::kShortcut, Action::kSetAside, L"", ReasonKind::kRunsHostWithArguments},
                  {L"Photos.pif", FindingKind::kMimic, Action::kSetAside, L"", ReasonKind::kProgramAsHiddenFolder},
                  {L"Docs\\Docs.pif", FindingKind::kShortcut, Action::kSetAside}},
                 {}},
        WormCase{"WhatAWormWritesBesideItself",
                 [](StickWalk& s) {
                   // This shortcut makes the files below count as the worm's; the next case holds
                   // the same leftovers with no shortcut, and they are judged differently.
                   s.WormShortcut(L"STICK.lnk", L"/c start wscript x.vbs");
                   s.Put(L"~$WDF1.FAT32", "state", kHiddenSystem);
                   s.Folder(L"Photos\\cache", backend::kAttrHidden);
                   s.Put(L"Photos\\cache\\run.vbe", "encoded");
                   s.Put(L"Photos\\cache\\a.jse", "encoded");
                   // The same .vbe ending as run.vbe, but in a visible folder, so it draws no
                   // finding.
                   s.Put(L"Photos\\plain.vbe", "the user's, in a visible folder");
                   s.Folder(L"RECYCLER\\S-1-5-21-1004", kHiddenSystem);
                   // Of the three files in this folder only this one is expected as kWormFile;
                   // Dc1.exe, INFO2 and the folders above them must draw none.
                   s.Put(L"RECYCLER\\S-1-5-21-1004\\svchost.exe", "MZ worm");
                   s.Put(L"RECYCLER\\S-1-5-21-1004\\Dc1.exe", "MZ deleted by the user");
                   s.Put(L"RECYCLER\\S-1-5-21-1004\\INFO2", "x", kHiddenSystem);
                 },
                 {{L"~$WDF1.FAT32", FindingKind::kWormFile, Action::kSetAside, L"", ReasonKind::kWormLeftover},
                  {L"Photos\\cache\\run.vbe", FindingKind::kWormFile, Action::kSetAside},
                  {L"Photos\\cache\\a.jse", FindingKind::kWormFile, Action::kSetAside},
                  {L"RECYCLER\\S-1-5-21-1004\\svchost.exe", FindingKind::kWormFile, Action::kSetAside}},
                 {L"Photos\\plain.vbe", L"RECYCLER\\S-1-5-21-1004\\Dc1.exe", L"RECYCLER\\S-1-5-21-1004\\INFO2",
                  L"RECYCLER", L"Photos\\cache"}},
        WormCase{"LeftoversWithoutAWormAreOnlyHidden",
                 [](StickWalk& s) {
                   // Without a worm shortcut, the state file is only unhidden rather than set
                   // aside as a worm file.
                   s.Put(L"~$WDF1.FAT32", "state", kHiddenSystem);
                   s.Folder(L"RECYCLER\\S-1-5-21-1004", kHiddenSystem);
                   s.Put(L"RECYCLER\\S-1-5-21-1004\\svchost.exe", "MZ");
                 },
                 {{L"~$WDF1.FAT32", FindingKind::kHiddenItem, Action::kUnhide}},
                 {L"RECYCLER\\S-1-5-21-1004\\svchost.exe"}}),
    [](const ::testing::TestParamInfo<WormCase>& i) { return std::string(i.param.name); });

// reason.name carries the shortcut that ties a finding to the worm: here STICK.lnk for both the
// folder and the state file.
TEST_F(StickWalk, ReasonsNameWhatStartsTheWorm) {
  Folder(L"WindowsServices", kHiddenSystem);
  Shortcut(L"STICK.lnk", {L"wscript.exe", L"WindowsServices\\movemenoreg.vbs", L"", L"", 0});
  Put(L"~$WDF1.FAT32", "state", kHiddenSystem);
  const auto scan = protect::ScanStick(L'E');
  EXPECT_EQ(Find(scan, L"WindowsServices")->reason.name, L"STICK.lnk");
  EXPECT_EQ(Find(scan, L"~$WDF1.FAT32")->reason.name, L"STICK.lnk");
}

// The repair of what the scan found: the worm's folder set aside whole, the user's items back at
// the root with their attributes cleared, the stick then scanned clean, and the undo exact.
TEST_F(StickWalk, ARepairOfTheWormsFolderAndTheFilesFolderIsCleanAndUndoneExactly) {
  // A hidden worm folder and a hidden files folder on one stick, so one repair both sets aside and
  // moves back.
  Folder(L"WindowsServices", kHiddenSystem);
  Put(L"WindowsServices\\movemenoreg.vbs", "worm", kHiddenSystem);
  Folder(L"_", kHiddenSystem);
  Put(L"_\\Report.docx", "the user's report", kHiddenSystem);
  Folder(L"_\\Photos");
  Put(L"_\\Photos\\beach.jpg", "jpeg", kHiddenSystem);
  Shortcut(L"STICK.lnk", {L"wscript.exe", L"WindowsServices\\movemenoreg.vbs", L"", L"", 0});
  // Snapshot before the repair; the undo must bring the stick back to exactly this.
  const auto before = Snapshot();
  const Result r = RunCli({L"repair-drive", L"E:"});
  // On failure the message carries the command's output and error text.
  ASSERT_EQ(r.code, 0) << ToUtf8(r.out + r.err);
  EXPECT_FALSE(fs::exists(Host(L"WindowsServices")));
  EXPECT_EQ(testing::ReadHost(Host(L"Report.docx")), "the user's report");
  // Each mask must come out zero: both attributes are cleared, not just one, on files that were
  // moved back and on the "_" folder itself, which stays.
  EXPECT_EQ(*backend::FileAttributesOf(L"E:\\Report.docx") & kHiddenSystem, 0u);
  EXPECT_EQ(*backend::FileAttributesOf(L"E:\\Photos\\beach.jpg") & kHiddenSystem, 0u);
  EXPECT_EQ(*backend::FileAttributesOf(L"E:\\_") & kHiddenSystem, 0u);
  // A repaired stick must need no further repair when scanned again.
  EXPECT_FALSE(protect::ScanStick(L'E').NeedsRepair());
  const Result u = RunCli({L"undo-repair", L"E:"});
  ASSERT_EQ(u.code, 0) << ToUtf8(u.out + u.err);
  EXPECT_EQ(Snapshot(), before);
}

// ---------------------------------------------------------------- the walk's bounds

TEST_F(StickWalk, LinksBelowTheRootAreReportedNeverFollowed) {
  // A folder outside the stick that holds a program; if a link were followed, x.exe would be read.
  fs::create_directories(temp_ / "elsewhere" / "inside");
  std::ofstream(temp_ / "elsewhere" / "inside" / "x.exe") << "MZ";
  Folder(L"Photos");
  // One link is a plain directory symlink; the next is placed by the headless backend without a
  // mark.
  fs::create_directory_symlink(temp_ / "elsewhere", Host(L"Photos\\Elsewhere"));
  headless::PlaceUnmarkedLink(L"E:\\Photos\\Unmarked", temp_ / "elsewhere" / "inside");
  const auto scan = protect::ScanStick(L'E');
  ASSERT_EQ(scan.findings.size(), 2u);
  for (const auto& f : scan.findings) EXPECT_EQ(f.kind, FindingKind::kLink) << ToUtf8(f.name);
  // Three entries: Photos and the two links in it. Nothing behind the links is counted.
  EXPECT_EQ(scan.entries, 3u);
}

TEST_F(StickWalk, AFolderThatCannotBeListedIsReportedAndTheWalkGoesOn) {
  // 300 entries at the root carry the walk past 256 entries, so the progress callback fires while
  // the root is read and before Gone is listed.
  for (int i = 0; i < 300; ++i) Put(L"f" + std::to_wstring(i) + L".txt", "x");
  Folder(L"Gone");
  Folder(L"Kept");
  Put(L"Kept\\a.txt", "x", kHiddenSystem);
  protect::ScanOptions options;
  // Taken away after the root was listed and before its folders are.
  options.progress = [&](const protect::Progress&) { fs::remove_all(Host(L"Gone")); };
  const auto scan = protect::ScanStick(L'E', options);
  const protect::Finding* gone = Find(scan, L"Gone");
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->kind, FindingKind::kUnreadable);
  EXPECT_EQ(gone->reason.kind, ReasonKind::kFolderUnreadable);
  // The walk goes past the unreadable folder and still judges the folder after it.
  ASSERT_NE(Find(scan, L"Kept\\a.txt"), nullptr);
}

// Pulled out part-way: a clear error, not every folder left reported as unreadable.
TEST_F(StickWalk, AStickPulledOutMidWalkEndsTheScanWithItsError) {
  // Enough root entries that progress fires before Photos is listed.
  for (int i = 0; i < 300; ++i) Put(L"f" + std::to_wstring(i) + L".txt", "x");
  Folder(L"Photos");
  protect::ScanOptions options;
  options.progress = [&](const protect::Progress&) {
    // A drive whose medium field is false, mounted in the place of the stick, so that the next
    // listing meets a drive that is not ready.
    headless::Drive gone;
    gone.medium = false;
    Mount(gone);
    fs::remove_all(Host(L"Photos"));
  };
  try {
    protect::ScanStick(L'E', options);
    FAIL() << "the scan went on";
  } catch (const RuntimeError& e) {
    // The scan ends with a not-ready error rather than reporting Photos and what follows as
    // kUnreadable findings.
    EXPECT_EQ(e.number(), kErrNotReady);
  }
}

TEST_F(StickWalk, StopsAtItsDepthAndSaysSo) {
  std::wstring path = L"d1";
  // Builds d1\\d2\\...\\d6, six levels of folders.
  for (int i = 2; i <= 6; ++i) path += L"\\d" + std::to_wstring(i);
  Folder(path);
  Put(path + L"\\deep.exe", "MZ", kHiddenSystem);
  protect::ScanOptions options;
  // With a limit of 3, d4 is the first folder left unlisted; with 6, deep.exe inside d6 is
  // reached, so a folder at level n is listed when n is at most maxDepth.
  options.maxDepth = 3;
  const auto scan = protect::ScanStick(L'E', options);
  EXPECT_FALSE(scan.complete);
  // Only the folder that was not entered is reported; deep.exe below it draws nothing.
  ASSERT_EQ(scan.findings.size(), 1u);
  EXPECT_EQ(scan.findings[0].name, L"d1\\d2\\d3\\d4");
  EXPECT_EQ(scan.findings[0].kind, FindingKind::kUnreadable);
  EXPECT_EQ(scan.findings[0].reason.kind, ReasonKind::kTooDeep);
  options.maxDepth = 6;
  const auto whole = protect::ScanStick(L'E', options);
  EXPECT_TRUE(whole.complete);
  ASSERT_EQ(whole.findings.size(), 1u);
  EXPECT_EQ(whole.findings[0].name, path + L"\\deep.exe");
}

// A deep tree is walked with a queue: no stack to overflow.
TEST_F(StickWalk, WalksATreeFarDeeperThanAnyRecursionWouldGo) {
  std::wstring path = L"a";
  // One "a" plus 150 more makes 151 levels, deeper than the default limit allows.
  for (int i = 0; i < 150; ++i) path += L"\\a";
  Folder(path);
  Put(path + L"\\x.txt", "x", kHiddenSystem);
  protect::ScanOptions options;
  options.maxDepth = 1000;
  const auto scan = protect::ScanStick(L'E', options);
  EXPECT_TRUE(scan.complete);
  ASSERT_EQ(scan.findings.size(), 1u);
  EXPECT_EQ(scan.findings[0].name, path + L"\\x.txt");
  // The same tree with default options stops early, so the raised limit is what lets the walk
  // finish.
  EXPECT_EQ(protect::ScanStick(L'E').complete, false) << "past 64 levels by default";
}

TEST_F(StickWalk, ReadsAtMostTheEntriesAskedForAcrossFolders) {
  // Four folders of five files each: 4 + 20 = 24 entries in all.
  for (int f = 0; f < 4; ++f) {
    Folder(L"Folder" + std::to_wstring(f));
    for (int i = 0; i < 5; ++i) Put(L"Folder" + std::to_wstring(f) + L"\\" + std::to_wstring(i) + L".txt", "x");
  }
  protect::ScanOptions options;
  options.maxEntries = 12;
  const auto scan = protect::ScanStick(L'E', options);
  EXPECT_FALSE(scan.complete);
  // Reading stops at the limit: at most 12 entries, and complete is false.
  EXPECT_LE(scan.entries, 12u);
  options.maxEntries = 24;
  // With the limit at exactly 24, every entry fits and the scan is complete.
  EXPECT_TRUE(protect::ScanStick(L'E', options).complete);
}

TEST_F(StickWalk, TellsTheFolderItReadsAndStopsWhenCancelled) {
  Folder(L"Photos\\2024");
  // 300 files plus Photos and 2024 make 302 entries.
  for (int i = 0; i < 300; ++i) Put(L"Photos\\2024\\p" + std::to_wstring(i) + L".jpg", "x");
  std::vector<protect::Progress> seen;
  protect::ScanOptions options;
  options.progress = [&](const protect::Progress& p) { seen.push_back(p); };
  const auto scan = protect::ScanStick(L'E', options);
  // Two reports: one when the count reaches 256, while Photos\\2024 is being read, and one at the
  // end with the final count.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].done, 256u);
  EXPECT_EQ(seen[0].folder, L"Photos\\2024");
  EXPECT_EQ(seen[1].done, scan.entries);
  EXPECT_EQ(scan.entries, 302u);

  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  // Raises the flag from inside the progress callback, so the scan sees the cancel while it is
  // running.
  options.progress = [&](const protect::Progress&) { cancel = true; };
  try {
    protect::ScanStick(L'E', options);
    FAIL() << "not cancelled";
  } catch (const RuntimeError& e) {
    // A cancelled scan ends by throwing kErrCancelled, not by returning what it found so far.
    EXPECT_EQ(e.number(), protect::kErrCancelled);
  }
}

// Handled, not timed: the judging of one folder holds no work per pair of entries.
TEST_F(StickWalk, AFolderOfAHundredThousandEntries) {
  fs::create_directories(Host(L"Big"));
  // Empty files, written straight to the host folder.
  for (int i = 0; i < 100000; ++i) std::ofstream(Host(L"Big") / ("f" + std::to_string(i) + ".jpg")) << "";
  // Its name is f7.jpg, already a file in that folder, with .exe added, which makes it the one
  // kMimic finding.
  Put(L"Big\\f7.jpg.exe", "MZ");
  const auto scan = protect::ScanStick(L'E');
  EXPECT_TRUE(scan.complete);
  // The folder Big, its 100000 files and the .exe: 100002 entries.
  EXPECT_EQ(scan.entries, 100002u);
  ASSERT_EQ(scan.findings.size(), 1u);
  EXPECT_EQ(scan.findings[0].kind, FindingKind::kMimic);
}

}  // namespace
}  // namespace kv
