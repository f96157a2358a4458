// A stick prepared to make the repair reach what is not on it, hide the user's data or report what
// did not happen: links that list as plain entries, device names, names the system trims, items
// that cannot be changed, shortcuts that lie about their size, journals and folders made by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "cli/stick.h"
#include "cli/wording.h"
#include "stick_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using backend::ShortcutInfo;
using protect::Action;
using protect::FindingKind;
using protect::RepairStep;
using testing::kHiddenSystem;
using testing::ReadHost;
using testing::Result;
using testing::RunCli;

const ShortcutInfo kWormShortcut{L"C:\\Windows\\System32\\wscript.exe", L"/e:VBScript helper.vbs", L"", L"", 0};

class StickAttack : public testing::StickFixture {
 protected:
  // A file and a folder on C: that nothing on the stick may reach, with attributes of their own.
  void SetUp() override {
    StickFixture::SetUp();
    outside_ = temp_ / "elsewhere" / "secret.txt";
    std::ofstream(outside_, std::ios::binary) << "the user's tax return";
    fs::create_directories(temp_ / "elsewhere" / "Documents");
    std::ofstream(temp_ / "elsewhere" / "Documents" / "a.txt") << "a";
    backend::SetFileAttributesOf(Outside(outside_), backend::kAttrReadOnly);
  }
  static std::wstring Outside(const fs::path& p) { return p.wstring(); }
  // Names, bytes and attributes of everything outside the stick.
  std::map<std::wstring, std::string> OutsideSnapshot() const {
    std::map<std::wstring, std::string> all;
    const fs::path root = temp_ / "elsewhere";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const auto attributes = backend::FileAttributesOf(Outside(it->path()));
      all[it->path().wstring()] = (it->is_directory() ? std::string("<folder>") : ReadHost(it->path())) +
                                  " attributes " + std::to_string(attributes.value_or(0xFFFFFFFF));
    }
    return all;
  }
  fs::path outside_;
};

// ---------------------------------------------------------------- links that list as plain entries

// Every command, in turn, on a stick whose entries are links to C: that list as plain files and
// folders (a Unix symbolic link under Wine): nothing outside the stick changes, and the links are
// reported as links.
TEST_F(StickAttack, LinksThatListAsPlainEntriesAreNeverFollowed) {
  Infect();
  headless::PlaceUnmarkedLink(L"E:\\Report.lnk", outside_);
  backend::SetFileAttributesOf(L"E:\\Report.lnk", kHiddenSystem);
  headless::PlaceUnmarkedLink(L"E:\\Documents", temp_ / "elsewhere" / "Documents");
  backend::SetFileAttributesOf(L"E:\\Documents", kHiddenSystem);  // the link's target, as Wine lists it
  const auto before = OutsideSnapshot();

  const auto scan = protect::ScanStick(L'E');
  for (const wchar_t* name : {L"Report.lnk", L"Documents"}) {
    const protect::Finding* f = Find(scan, name);
    ASSERT_NE(f, nullptr) << ToUtf8(name);
    EXPECT_EQ(f->kind, FindingKind::kLink) << ToUtf8(name);
    EXPECT_EQ(f->action, Action::kNone) << ToUtf8(name);
  }
  for (const auto& args : std::vector<std::vector<std::wstring>>{{L"scan-drive", L"E:"},
                                                                 {L"repair-drive", L"E:"},
                                                                 {L"scan-drive", L"E:", L"--all-shortcuts"},
                                                                 {L"undo-repair", L"E:"},
                                                                 {L"repair-drive", L"E:", L"--all-shortcuts"},
                                                                 {L"undo-repair", L"E:"}}) {
    RunCli(args);
    EXPECT_EQ(OutsideSnapshot(), before) << "after " << ToUtf8(args[0]);
  }
  EXPECT_TRUE(fs::is_symlink(Host(L"Report.lnk")));
}

TEST_F(StickAttack, AnAutorunInfThatIsALinkIsNeitherMovedNorProtectedOver) {
  headless::PlaceUnmarkedLink(L"E:\\autorun.inf", outside_);
  Folder(L"Photos", kHiddenSystem);
  const auto before = OutsideSnapshot();
  EXPECT_EQ(protect::InspectDrive(L'E').state, protect::DriveState::kOtherTool);
  RunCli({L"protect-drive", L"E:"});
  EXPECT_EQ(OutsideSnapshot(), before);

  // The repair cannot protect the drive while the link is there, and says nothing of it.
  const protect::RepairPlan plan = protect::PlanRepair(protect::ScanStick(L'E'));
  EXPECT_FALSE(plan.Protects());
  const Result r = RunCli({L"repair-drive", L"E:"});
  EXPECT_EQ(r.code, 0) << ToUtf8(r.err);
  EXPECT_FALSE(r.Says(L"protect the drive"));
  EXPECT_EQ(OutsideSnapshot(), before);
  EXPECT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(OutsideSnapshot(), before);
}

// A quarantine folder that is a link elsewhere is not used: the repair sets aside on the stick.
TEST_F(StickAttack, AQuarantineFolderThatIsALinkIsNeverWrittenInto) {
  Infect();
  headless::PlaceUnmarkedLink(L"E:\\KELVANE-QUARANTINE", temp_ / "elsewhere" / "Documents");
  const auto before = OutsideSnapshot();
  const auto stick = Snapshot();
  const Result r = RunCli({L"repair-drive", L"E:"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.err);
  EXPECT_TRUE(r.Says(L"KELVANE-QUARANTINE-2")) << ToUtf8(r.out);
  EXPECT_EQ(OutsideSnapshot(), before);
  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(Snapshot(), stick);
  EXPECT_EQ(OutsideSnapshot(), before);
}

// ---------------------------------------------------------------- device names and trimmed names

struct NameCase {
  const char* test;
  const wchar_t* name;
  const wchar_t* device;  // what Win32 would reach by the name, "" for none
};

class StickNamesAsTheyAre : public StickAttack, public ::testing::WithParamInterface<NameCase> {};

// A worm's shortcut under a device's name is read from the stick and set aside; the device is
// never read, moved or changed; undo puts the shortcut back under its own name.
TEST_P(StickNamesAsTheyAre, AreTheSticksOwnEntries) {
  const NameCase& c = GetParam();
  const fs::path device = *c.device ? headless::DeviceFile(c.device) : fs::path();
  if (*c.device) std::ofstream(device, std::ios::binary) << "device bytes";
  Folder(L"helper", kHiddenSystem);
  Shortcut(c.name, {L"C:\\Windows\\System32\\wscript.exe", L"helper\\run.vbs", L"", L"", 0});
  const auto before = Snapshot();

  const auto scan = protect::ScanStick(L'E');
  const protect::Finding* f = Find(scan, c.name);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, FindingKind::kShortcut);
  ASSERT_TRUE(f->shortcut) << ToUtf8(cli::ReasonText(f->reason));
  EXPECT_EQ(f->action, Action::kSetAside);

  const Result r = RunCli({L"repair-drive", L"E:"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.err);
  EXPECT_FALSE(fs::exists(Host(c.name)));
  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(Snapshot(), before);
  if (*c.device) {
    EXPECT_EQ(ReadHost(device), "device bytes");
    EXPECT_FALSE(backend::FileAttributesOf(device.wstring()).value_or(0) & backend::kAttrHidden);
  }
}

INSTANTIATE_TEST_SUITE_P(Stick, StickNamesAsTheyAre,
                         ::testing::Values(NameCase{"Com1", L"com1.lnk", L"COM1"}, NameCase{"Con", L"con.lnk", L"CON"},
                                           NameCase{"Nul", L"NUL.lnk", L"NUL"},
                                           NameCase{"Lpt1", L"lpt1.report.lnk", L"LPT1"},
                                           NameCase{"AuxWithSpaces", L"aux  .lnk", L"AUX"}),
                         [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.test); });

// A hidden decoy whose name the system would trim to the user's visible item: only the decoy is
// unhidden, and undo hides only the decoy again.
TEST_F(StickAttack, ADecoyWithATrailingDotOrSpaceLeavesTheUsersItemAlone) {
  Put(L"Report.docx", "the user's report");
  Folder(L"Photos");
  Put(L"Report.docx.", "decoy", kHiddenSystem);
  Folder(L"Photos ", kHiddenSystem);
  const auto before = Snapshot();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  EXPECT_EQ(*backend::FileAttributesOf(L"\\\\?\\E:\\Report.docx.") & kHiddenSystem, 0u);
  EXPECT_EQ(*backend::FileAttributesOf(L"\\\\?\\E:\\Photos ") & kHiddenSystem, 0u);
  EXPECT_EQ(*backend::FileAttributesOf(L"\\\\?\\E:\\Report.docx") & kHiddenSystem, 0u);
  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(*backend::FileAttributesOf(L"\\\\?\\E:\\Photos") & kHiddenSystem, 0u);
}

// A forged journal names a device or the root: the device is never touched, the journal refused.
TEST_F(StickAttack, AJournalCannotNameADeviceOrTheRoot) {
  const fs::path device = headless::DeviceFile(L"COM1");
  std::ofstream(device, std::ios::binary) << "device bytes";
  Infect();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const fs::path journal = temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "repair-journal.txt";
  std::string text = ReadHost(journal);
  text.insert(text.find("end\r\n"), "unhide COM1 0x00000006 0x00000080\r\n");
  std::ofstream(journal, std::ios::binary) << text;
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 4) << ToUtf8(u.out + u.err);
  EXPECT_TRUE(u.Says(L"COM1")) << ToUtf8(u.err);
  EXPECT_FALSE(backend::FileAttributesOf(device.wstring()).value_or(0) & backend::kAttrHidden);
  EXPECT_EQ(ReadHost(device), "device bytes");

  text = ReadHost(journal);
  text.insert(text.find("end\r\n"), "unhide ... 0x00000006 0x00000080\r\n");
  std::ofstream(journal, std::ios::binary) << text;
  EXPECT_TRUE(RunCli({L"undo-repair", L"E:"}).Says(L"is damaged or was changed"));
}

// ---------------------------------------------------------------- an item that cannot be changed

TEST_F(StickAttack, AnItemThatCannotBeChangedStopsTheRepairWhichPutsBackEverythingElse) {
  Infect();
  Folder(L"Locked", kHiddenSystem);
  headless::DenyAttributeChange(L"E:\\Locked");
  const auto before = Snapshot();
  const Result r = RunCli({L"repair-drive", L"E:"});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(r.Says(L"Nothing on E: was changed.")) << ToUtf8(r.err);
  EXPECT_EQ(Snapshot(), before);
}

// Undo goes on past an item it cannot change, names it, keeps the journal; once the item can be
// changed again, a second undo finishes.
TEST_F(StickAttack, UndoGoesOnPastAnItemItCannotChangeAndFinishesLater) {
  Infect();
  Folder(L"Music", kHiddenSystem);
  const auto before = Snapshot();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  headless::DenyAttributeChange(L"E:\\Music");
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 4) << ToUtf8(u.out + u.err);
  EXPECT_TRUE(u.Says(L"\"Music\": ")) << ToUtf8(u.err);
  EXPECT_TRUE(u.Says(L"undo-repair E: 20240501-120000 again")) << ToUtf8(u.err);
  EXPECT_TRUE(fs::exists(Host(L"Photos.lnk"))) << "the rest is given back";
  EXPECT_TRUE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "repair-journal.txt"));

  headless::AllowAttributeChange(L"E:\\Music");
  const Result again = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(again.code, 0) << ToUtf8(again.out + again.err);
  EXPECT_EQ(Snapshot(), before);
}

// Whichever step fails, the ones before it are put back and the one that failed is not touched.
TEST_F(StickAttack, AFailureAtTheFirstAMiddleOrTheLastStepPutsBackWhatWasDone) {
  for (const char* which : {"first", "middle", "last"}) {
    SCOPED_TRACE(which);
    fs::remove_all(temp_ / "E");
    fs::create_directories(temp_ / "E");
    headless::Reset();
    Mount();
    Infect();
    fs::remove(Host(L"autorun.inf"));  // else the drive's AUTORUN.INF would be this file, set aside first
    Folder(L"Music", kHiddenSystem);
    const protect::RepairPlan plan = protect::PlanRepair(protect::ScanStick(L'E'));
    ASSERT_GE(plan.steps.size(), 3u);
    const size_t at = which[0] == 'f' ? 0 : which[0] == 'm' ? plan.steps.size() / 2 : plan.steps.size() - 1;
    const RepairStep& s = plan.steps[at];
    if (s.kind == RepairStep::Kind::kSetAside)
      headless::FailRenamesTo(L"E:\\KELVANE-QUARANTINE\\20240501-120000\\" + s.aside);
    else
      headless::DenyAttributeChange(s.kind == RepairStep::Kind::kUnhide ? L"E:\\" + s.name : L"E:\\AUTORUN.INF");
    const auto before = Snapshot();
    const Result r = RunCli({L"repair-drive", L"E:"});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.Says(L"Nothing on E: was changed.")) << ToUtf8(r.err);
    EXPECT_EQ(Snapshot(), before);
  }
}

// ---------------------------------------------------------------- shortcuts that lie about their size

std::string MalformedShortcut() {
  std::string b(124, '\0');
  const uint8_t header[] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  std::copy(std::begin(header), std::end(header), b.begin());
  b[0x14] = 0x02;  // HasLinkInfo
  const uint32_t size = 0xFFFFFFF0u;
  for (int i = 0; i < 4; ++i) b[0x4C + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return b;
}

TEST_F(StickAttack, AShortcutWhoseSectionsDoNotFitNeverReachesTheSystemsReader) {
  Put(L"Photos.lnk", MalformedShortcut());
  const auto scan = protect::ScanStick(L'E');
  const protect::Finding* f = Find(scan, L"Photos.lnk");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->shortcut);
  EXPECT_EQ(cli::ReasonText(f->reason), L"could not be read as a shortcut");
  EXPECT_EQ(f->action, Action::kNone);
  EXPECT_EQ(headless::ShortcutReaderCalls(), 0);

  const Result r = RunCli({L"repair-drive", L"E:", L"--all-shortcuts"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.err);
  EXPECT_TRUE(r.Says(L"set aside \"Photos.lnk\"")) << ToUtf8(r.out);
  EXPECT_EQ(headless::ShortcutReaderCalls(), 0);
}

// ---------------------------------------------------------------- the quarantine as others left it

TEST_F(StickAttack, AFolderMadeByHandIsNeverTakenForTheLastRepair) {
  Infect();
  const auto before = Snapshot();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const fs::path planted = temp_ / "E" / "KELVANE-QUARANTINE" / "zzzz";
  fs::create_directories(planted);
  std::ofstream(planted / "repair-journal.txt", std::ios::binary)
      << "Kelvane repair journal 1\r\ndrive E:\r\nid zzzz\r\nend\r\n";
  const auto scan = protect::ScanStick(L'E');
  const protect::Finding* f = Find(scan, L"KELVANE-QUARANTINE\\zzzz");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, FindingKind::kPlanted);
  EXPECT_EQ(f->action, Action::kNone);

  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  auto now = Snapshot();
  EXPECT_EQ(now.erase(L"KELVANE-QUARANTINE/zzzz/repair-journal.txt"), 1u);
  EXPECT_EQ(now.erase(L"KELVANE-QUARANTINE/zzzz"), 1u);
  EXPECT_EQ(now.erase(L"KELVANE-QUARANTINE"), 1u);
  EXPECT_EQ(now, before);
}

TEST_F(StickAttack, RepairsAreOrderedByTheTimeInTheirIds) {
  Infect();
  const fs::path q = temp_ / "E" / "KELVANE-QUARANTINE";
  for (const char* id : {"20240501-120000-10", "20240501-120000-9", "20240501-120000", "20231231-235959"})
    fs::create_directories(q / id);
  for (const char* bad : {"20240501-120000-1", "20240501-120000-0", "20240501-1200", "9999", "20240501-120000-x"})
    fs::create_directories(q / bad);
  std::vector<std::wstring> ids;
  for (const auto& repair : protect::RepairsOnStick(L'E')) ids.push_back(repair.id);
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"20231231-235959", L"20240501-120000", L"20240501-120000-9",
                                            L"20240501-120000-10"}));
}

// A worm that takes the quarantine folder's name, or gives a shortcut a name too long to be set
// aside with the suffix, does not make the repair impossible.
TEST_F(StickAttack, AWormCannotMakeTheRepairImpossible) {
  Infect();
  Put(L"KELVANE-QUARANTINE", "a file in the way");
  const std::wstring longName = std::wstring(250, L'x') + L".lnk";
  Shortcut(longName, kWormShortcut);
  Put(L"helper.vbs", "worm", kHiddenSystem);
  const auto before = Snapshot();
  EXPECT_TRUE(protect::ScanStick(L'E').NeedsRepair());
  const Result r = RunCli({L"repair-drive", L"E:"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.err);
  EXPECT_FALSE(fs::exists(Host(longName)));
  EXPECT_TRUE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE-2" / "20240501-120000"));
  EXPECT_FALSE(protect::ScanStick(L'E').NeedsRepair());
  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(Snapshot(), before);
}

// Two worm shortcuts whose names differ only in case (a case-sensitive file system) are both set
// aside, and both come back.
TEST_F(StickAttack, ShortcutsDifferingOnlyInCaseAreBothSetAsideAndGivenBack) {
  Folder(L"helper", kHiddenSystem);
  Shortcut(L"Photos.lnk", {L"C:\\Windows\\System32\\wscript.exe", L"helper\\a.vbs", L"", L"", 0});
  Shortcut(L"other.lnk", {L"C:\\Windows\\System32\\wscript.exe", L"helper\\b.vbs", L"", L"", 0});
  fs::rename(Host(L"other.lnk"), Host(L"PHOTOS.lnk"));  // the backend would find Photos.lnk by that name
  const Result r = RunCli({L"repair-drive", L"E:"});
  ASSERT_EQ(r.code, 0) << ToUtf8(r.err);
  EXPECT_TRUE(r.Says(L"item-2.quarantined")) << ToUtf8(r.out);
  EXPECT_FALSE(fs::exists(Host(L"Photos.lnk")));
  EXPECT_FALSE(fs::exists(Host(L"PHOTOS.lnk")));
  const Result u = RunCli({L"undo-repair", L"E:"});
  ASSERT_EQ(u.code, 0) << ToUtf8(u.err);
  size_t shortcuts = 0;
  for (const auto& e : fs::directory_iterator(temp_ / "E")) shortcuts += e.path().extension() == ".lnk";
  EXPECT_EQ(shortcuts, 2u);
}

// ---------------------------------------------------------------- saying what is true

TEST_F(StickAttack, AJournalCutShortIsUndoneAndSaidSo) {
  Infect();
  const auto before = Snapshot();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const fs::path journal = temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "repair-journal.txt";
  std::string text = ReadHost(journal);
  text.erase(text.find("end\r\n"));
  text += "unhide Pho";  // a line the write did not finish
  std::ofstream(journal, std::ios::binary) << text;
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 0) << ToUtf8(u.out + u.err);
  EXPECT_TRUE(u.Says(L"cut short")) << ToUtf8(u.out);
  EXPECT_EQ(Snapshot(), before);
}

TEST(StickScanExitCode, AScanThatStoppedAtItsLimitNeverSaysTheStickIsClean) {
  protect::StickScan scan;
  EXPECT_EQ(cli::ScanExitCode(scan), 0);
  scan.complete = false;
  EXPECT_EQ(cli::ScanExitCode(scan), 4);
  protect::Finding shortcut;
  shortcut.action = Action::kSetAside;
  scan.findings.push_back(shortcut);
  EXPECT_EQ(cli::ScanExitCode(scan), 1);
}

// Refused before anything is looked at or changed: a fixed drive, and the system drive even when
// it reports itself removable.
TEST_F(StickAttack, RepairRefusesFixedAndSystemDrives) {
  for (const auto& [letter, type] :
       {std::pair{L'F', backend::DriveType::kFixed}, std::pair{L'C', backend::DriveType::kRemovable}}) {
    const fs::path folder = temp_ / std::string(1, static_cast<char>(letter));
    fs::create_directories(folder);
    std::ofstream(folder / "pagefile.sys") << "system";
    headless::Drive drive;
    drive.type = type;
    drive.folder = folder.wstring();
    headless::AddDrive(letter, drive);
    const std::wstring path = std::wstring(1, letter) + L":\\pagefile.sys";
    backend::SetFileAttributesOf(path, kHiddenSystem);
    const Result r = RunCli({L"repair-drive", std::wstring(1, letter) + L":"});
    EXPECT_EQ(r.code, 4) << ToUtf8(r.out);
    // Refused by the repair itself, before a step: not rolled back after the protection refused.
    EXPECT_TRUE(r.Says(letter == L'C' ? L"is the system drive; Kelvane repairs" : L"is a fixed disk; Kelvane repairs"))
        << ToUtf8(r.err);
    EXPECT_FALSE(r.Says(L"was changed")) << ToUtf8(r.err);
    EXPECT_EQ(*backend::FileAttributesOf(path) & kHiddenSystem, kHiddenSystem);
    EXPECT_FALSE(fs::exists(folder / "KELVANE-QUARANTINE"));
  }
}

TEST_F(StickAttack, UndoOnAReadOnlyStickChangesNothingAndWorksOnceWritable) {
  Infect();
  const auto before = Snapshot();
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  const auto repaired = Snapshot();
  headless::Drive readOnly;
  readOnly.readOnly = true;
  Mount(readOnly);
  const Result u = RunCli({L"undo-repair", L"E:"});
  EXPECT_EQ(u.code, 4);
  EXPECT_TRUE(u.Says(L"The media is write protected.")) << ToUtf8(u.err);
  EXPECT_EQ(Snapshot(), repaired);
  Mount();
  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(Snapshot(), before);
}

// A worm's hidden folder named like a program is the user's folder hidden, not a program.
TEST_F(StickAttack, AHiddenFolderWithAProgramsNameIsUnhiddenNotSetAside) {
  Folder(L"Setup.exe", kHiddenSystem);
  Put(L"Setup.exe\\photo.jpg", "jpeg");
  Folder(L"My Photos", kHiddenSystem);
  const auto before = Snapshot();
  const auto scan = protect::ScanStick(L'E');
  EXPECT_EQ(Find(scan, L"Setup.exe")->action, Action::kUnhide);
  ASSERT_EQ(RunCli({L"repair-drive", L"E:"}).code, 0);
  EXPECT_EQ(ReadHost(Host(L"Setup.exe/photo.jpg")), "jpeg");
  // A name with a space goes through the journal and back.
  ASSERT_EQ(RunCli({L"undo-repair", L"E:"}).code, 0);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace kv
