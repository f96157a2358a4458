// The repair of a whole stick and its undo, from the plan on: which steps a scan gives and in what
// order, the journal's paths as a forger could write them, and the plan taken on a headless stick,
// failed at each step, pulled out after each change, and given back exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/text.h"
#include "protect/detail/journal.h"
#include "protect/detail/stickrepair.h"
#include "stick_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using protect::Action;
using protect::Finding;
using protect::FindingKind;
using protect::RepairPlan;
using protect::RepairStep;
using protect::StickScan;
using testing::kHiddenSystem;
using testing::ReadHost;
using Kind = RepairStep::Kind;

constexpr uint32_t kReadOnly = backend::kAttrReadOnly;
const wchar_t kFolder[] = L"E:\\KELVANE-QUARANTINE\\20240501-120000\\";

Finding Found(FindingKind kind, const std::wstring& name, Action action, uint32_t attributes = 0,
              const std::wstring& moveTo = L"") {
  Finding f;
  f.kind = kind;
  f.name = name;
  f.action = action;
  f.attributes = attributes;
  f.moveTo = moveTo;
  return f;
}

StickScan ScanOf(std::vector<Finding> findings) {
  StickScan scan;
  scan.letter = L'E';
  scan.protection = protect::DriveState::kNotProtected;
  scan.quarantine = L"KELVANE-QUARANTINE";
  scan.findings = std::move(findings);
  return scan;
}

// Kind, name, and the aside name or where it goes.
using Step = std::tuple<Kind, std::wstring, std::wstring>;
std::vector<Step> Steps(const RepairPlan& plan) {
  std::vector<Step> steps;
  for (const RepairStep& s : plan.steps) steps.emplace_back(s.kind, s.name, s.kind == Kind::kMoveBack ? s.to : s.aside);
  return steps;
}

// ---------------------------------------------------------------- the plan

// What in a folder set aside whole would run goes first, on its own, so that the folder holds
// nothing that runs; nothing else in it gets a step.
TEST(StickPlan, TakesStepsInOrderAndOnlyWhatRunsFromAFolderSetAsideWhole) {
  const StickScan scan = ScanOf({
      Found(FindingKind::kHiddenItem, L"Music\\h.txt", Action::kUnhide, kHiddenSystem),
      Found(FindingKind::kUserItem, L"_\\b.txt", Action::kMoveBack, 0, L"b.txt"),
      Found(FindingKind::kShortcut, L"STICK.lnk", Action::kSetAside),
      Found(FindingKind::kPayload, L"WindowsServices\\movemenoreg.vbs", Action::kSetAside),
      Found(FindingKind::kHiddenItem, L"WindowsServices\\helper.vbs", Action::kUnhide, kHiddenSystem),
      Found(FindingKind::kPayloadFolder, L"WindowsServices", Action::kSetAside, kHiddenSystem),
      Found(FindingKind::kWormFile, L"WindowsServices\\x\\y.jse", Action::kSetAside),
      Found(FindingKind::kShortcut, L"WindowsServicesX\\a.lnk", Action::kSetAside),  // only alike
      Found(FindingKind::kHiddenItem, L"KELVANE-QUARANTINE\\20230101-000000\\z", Action::kUnhide, kHiddenSystem),
      Found(FindingKind::kFilesFolder, L"_", Action::kUnhide, kHiddenSystem),
  });
  EXPECT_EQ(Steps(protect::PlanRepair(scan)),
            (std::vector<Step>{
                {Kind::kSetAside, L"WindowsServices\\movemenoreg.vbs", L"movemenoreg.vbs.quarantined"},
                {Kind::kSetAside, L"WindowsServices\\x\\y.jse", L"y.jse.quarantined"},
                {Kind::kSetAside, L"STICK.lnk", L"STICK.lnk.quarantined"},
                {Kind::kSetAside, L"WindowsServices", L"WindowsServices.quarantined"},
                {Kind::kSetAside, L"WindowsServicesX\\a.lnk", L"a.lnk.quarantined"},
                {Kind::kMoveBack, L"_\\b.txt", L"b.txt"},
                {Kind::kUnhide, L"Music\\h.txt", L""},
                {Kind::kUnhide, L"_", L""},
                {Kind::kProtect, L"", L""},
            }));
}

// Items from all over the stick meet in the repair's folder under names of their own.
TEST(StickPlan, NamesInTheRepairsFolderStayUnique) {
  const std::wstring longName(250, L'n');
  const StickScan scan = ScanOf({
      Found(FindingKind::kShortcut, L"a\\x.lnk", Action::kSetAside),
      Found(FindingKind::kShortcut, L"b\\x.lnk", Action::kSetAside),
      Found(FindingKind::kShortcut, L"c\\X.LNK", Action::kSetAside),
      Found(FindingKind::kWormFile, L"item-5", Action::kSetAside),  // the name the next would get
      Found(FindingKind::kShortcut, L"d\\x.lnk", Action::kSetAside),
      Found(FindingKind::kShortcut, L"e\\" + longName, Action::kSetAside),
  });
  std::vector<std::wstring> asides;
  for (const RepairStep& s : protect::PlanRepair(scan).steps)
    if (s.kind == Kind::kSetAside) asides.push_back(s.aside);
  EXPECT_EQ(asides, (std::vector<std::wstring>{L"x.lnk.quarantined", L"item-2.quarantined", L"item-3.quarantined",
                                               L"item-5.quarantined", L"item-6.quarantined", L"item-7.quarantined"}));
}

// The scan may name a hidden item a move back takes along where it saw it, where it goes, or both:
// it is unhidden once, where it then is.
TEST(StickPlan, AnItemMovedBackIsUnhiddenWhereItGoes) {
  struct Case {
    const char* name;
    std::vector<std::wstring> hidden;
    std::vector<std::wstring> unhidden;
  };
  for (const Case& c :
       {Case{"where it was", {L"_\\Docs"}, {L"Docs"}}, Case{"where it goes", {L"Docs"}, {L"Docs"}},
        Case{"both", {L"_\\Docs", L"Docs"}, {L"Docs"}}, Case{"inside it", {L"_\\Docs\\a.txt"}, {L"Docs\\a.txt"}},
        Case{"only alike", {L"_\\Docs2"}, {L"_\\Docs2"}}}) {
    SCOPED_TRACE(c.name);
    std::vector<Finding> findings{Found(FindingKind::kUserItem, L"_\\Docs", Action::kMoveBack, 0, L"Docs")};
    for (const std::wstring& name : c.hidden)
      findings.push_back(Found(FindingKind::kHiddenItem, name, Action::kUnhide, kHiddenSystem | kReadOnly));
    std::vector<std::wstring> unhidden;
    for (const RepairStep& s : protect::PlanRepair(ScanOf(findings)).steps) {
      if (s.kind != Kind::kUnhide) continue;
      unhidden.push_back(s.name);
      EXPECT_EQ(s.newAttributes, kReadOnly);
    }
    EXPECT_EQ(unhidden, c.unhidden);
  }
}

// ---------------------------------------------------------------- the journal's paths

std::vector<uint8_t> JournalWith(const std::string& line) {
  const std::string text = "Kelvane repair journal 1\r\ndrive E:\r\nid 20240501-120000\r\n" + line + "\r\nend\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(StickJournal, PathsFromTheRootAndMovesBackWriteAndReadTheSame) {
  protect::detail::Journal j{L'E', L"20240501-120000", {}, true};
  j.steps = {{Kind::kSetAside, L"Photos\\2024\\x.lnk", L"x.lnk.quarantined", 0x20, 0x20, L""},
             {Kind::kSetAside, L"a\\x.lnk", L"item-2.quarantined", 0x20, 0x20, L""},
             {Kind::kSetAside, L"con.lnk", L"con.lnk.quarantined", 0x20, 0x20, L""},
             {Kind::kMoveBack, L"\u00A0\\My Docs", L"", 0, 0, L"My Docs"},
             {Kind::kUnhide, L"My Docs", L"", 0x07, 0x01, L""},
             {Kind::kProtect, L"", L"", 0, 0, L""}};
  const std::vector<uint8_t> bytes = protect::detail::JournalBytes(j);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("\r\nset-aside Photos\\\\2024\\\\x.lnk 0x00000020\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nmove-back \\u00A0\\\\My\\u0020Docs My\\u0020Docs\r\n"), std::string::npos) << text;
  const auto again = protect::detail::ParseJournal(bytes, L'E', L"20240501-120000");
  EXPECT_EQ(again.steps, j.steps);
  EXPECT_TRUE(again.complete);
}

// A forger's path is refused whole, in any step that names one; nothing of the journal is read.
TEST(StickJournal, RefusesEveryPathThatIsNotAnEntryUnderTheRoot) {
  std::string deep;
  for (int i = 0; i < 66; ++i) deep += (i ? "\\\\" : "") + std::string("d");
  for (const std::string& path : std::vector<std::string>{"..",
                                                          "..\\\\x",
                                                          "a\\\\..\\\\b",
                                                          ".\\\\a",
                                                          "a\\\\.",
                                                          "a\\\\\\\\b",
                                                          "\\\\a",
                                                          "a\\\\",
                                                          "E:\\\\a",
                                                          "E:",
                                                          "\\\\\\\\?\\\\E:\\\\a",
                                                          "\\\\\\\\.\\\\COM1",
                                                          "a:stream",
                                                          "a\\\\b:$DATA",
                                                          "a/b",
                                                          "a\\u005Cb",
                                                          "\\u0041",
                                                          "a\\u0009b",
                                                          "\\U00000041",
                                                          "KELVANE-QUARANTINE\\\\20240501-120000\\\\x",
                                                          "kelvane-quarantine-3\\\\a",
                                                          deep}) {
    for (const std::string& line : {"set-aside " + path + " 0x00000020", "unhide " + path + " 0x00000006 0x00000080",
                                    "move-back " + path + " ok", "move-back ok " + path}) {
      SCOPED_TRACE(line);
      try {
        protect::detail::ParseJournal(JournalWith(line), L'E', L"20240501-120000");
        ADD_FAILURE() << "read";
      } catch (const protect::Refused& e) {
        EXPECT_EQ(e.refusal().kind, protect::RefusalKind::kJournalDamaged);
        EXPECT_EQ(e.refusal().journal, protect::JournalFault::kBadLine);
        EXPECT_EQ(e.refusal().line, 4u);
      }
    }
  }
  // The name in the repair's folder is one name; the folder's own name at the root is a path.
  EXPECT_THROW(
      protect::detail::ParseJournal(JournalWith("set-aside a\\\\x 0x00000020 b\\\\x"), L'E', L"20240501-120000"),
      protect::Refused);
  EXPECT_EQ(protect::detail::ParseJournal(JournalWith("unhide KELVANE-QUARANTINE 0x00000006 0x00000080"), L'E',
                                          L"20240501-120000")
                .steps.size(),
            1u);
}

// ---------------------------------------------------------------- the plan taken on a stick

// The variants of a worm on one stick, with the scan the whole-stick walk gives for it: a shortcut
// at the root starting scripts in a hidden folder, one two folders down, the user's items in a
// hidden folder named "_" (one of them a hidden read-only folder), and a hidden file below the root.
class StickRepair : public testing::StickFixture {
 protected:
  StickScan Worm() {
    Shortcut(L"STICK.lnk", {L"C:\\Windows\\System32\\wscript.exe", L"WindowsServices\\movemenoreg.vbs", L"", L"", 0});
    Folder(L"WindowsServices", kHiddenSystem);
    Put(L"WindowsServices\\movemenoreg.vbs", "worm", kHiddenSystem);
    Put(L"WindowsServices\\helper.vbs", "helper");
    Folder(L"Photos\\2024");
    Shortcut(L"Photos\\2024\\x.lnk", {L"C:\\Windows\\System32\\cmd.exe", L"/c start ..\\..\\_", L"", L"", 0});
    Put(L"Photos\\2024\\beach.jpg", "JPEG bytes");
    Folder(L"_", kHiddenSystem);
    Folder(L"_\\Docs", kHiddenSystem | kReadOnly);
    Put(L"_\\Docs\\a.txt", "the user's a");
    Put(L"_\\b.txt", "the user's b", kReadOnly);
    Folder(L"Music");
    Put(L"Music\\h.txt", "song", kHiddenSystem);
    return ScanOf({On(FindingKind::kShortcut, L"STICK.lnk", Action::kSetAside),
                   On(FindingKind::kPayloadFolder, L"WindowsServices", Action::kSetAside),
                   On(FindingKind::kPayload, L"WindowsServices\\movemenoreg.vbs", Action::kSetAside),
                   On(FindingKind::kShortcut, L"Photos\\2024\\x.lnk", Action::kSetAside),
                   On(FindingKind::kFilesFolder, L"_", Action::kUnhide),
                   On(FindingKind::kUserItem, L"_\\Docs", Action::kMoveBack, L"Docs"),
                   On(FindingKind::kHiddenItem, L"_\\Docs", Action::kUnhide),
                   On(FindingKind::kUserItem, L"_\\b.txt", Action::kMoveBack, L"b.txt"),
                   On(FindingKind::kHiddenItem, L"Music\\h.txt", Action::kUnhide)});
  }
  Finding On(FindingKind kind, const std::wstring& name, Action action, const std::wstring& moveTo = L"") {
    return Found(kind, name, action, backend::EntryAttributes(kRoot + name).value_or(0), moveTo);
  }
  // E: empty again, and the headless controls as after start.
  void Fresh() {
    fs::remove_all(temp_ / "E");
    fs::create_directories(temp_ / "E");
    headless::Reset();
    Mount();
  }
  std::string Journal() const {
    return ReadHost(temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "repair-journal.txt");
  }
  // Names, bytes and attributes of everything outside the stick.
  std::map<std::wstring, std::string> Outside() const {
    std::map<std::wstring, std::string> all;
    for (auto it = fs::recursive_directory_iterator(temp_ / "elsewhere"); it != fs::recursive_directory_iterator();
         ++it)
      all[it->path().wstring()] = (it->is_directory() ? std::string("<folder>") : ReadHost(it->path())) + " " +
                                  std::to_string(backend::FileAttributesOf(it->path().wstring()).value_or(0));
    return all;
  }
};

TEST_F(StickRepair, EveryKindOfStepIsTakenJournaledAndGivenBackExactly) {
  const RepairPlan plan = protect::PlanRepair(Worm());
  ASSERT_EQ(Steps(plan), (std::vector<Step>{
                             {Kind::kSetAside, L"WindowsServices\\movemenoreg.vbs", L"movemenoreg.vbs.quarantined"},
                             {Kind::kSetAside, L"STICK.lnk", L"STICK.lnk.quarantined"},
                             {Kind::kSetAside, L"WindowsServices", L"WindowsServices.quarantined"},
                             {Kind::kSetAside, L"Photos\\2024\\x.lnk", L"x.lnk.quarantined"},
                             {Kind::kMoveBack, L"_\\Docs", L"Docs"},
                             {Kind::kMoveBack, L"_\\b.txt", L"b.txt"},
                             {Kind::kUnhide, L"_", L""},
                             {Kind::kUnhide, L"Docs", L""},
                             {Kind::kUnhide, L"Music\\h.txt", L""},
                             {Kind::kProtect, L"", L""},
                         }));
  const auto before = Snapshot();
  const protect::RepairReport report = protect::detail::TakePlan(plan, {});
  EXPECT_EQ(report.steps, plan.steps);

  const fs::path q = temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000";
  // The worm's script on its own, so that nothing in the folder set aside whole runs.
  EXPECT_EQ(ReadHost(q / "movemenoreg.vbs.quarantined"), "worm");
  EXPECT_FALSE(fs::exists(q / "WindowsServices.quarantined" / "movemenoreg.vbs"));
  EXPECT_TRUE(fs::exists(q / "x.lnk.quarantined"));
  EXPECT_FALSE(fs::exists(Host(L"WindowsServices")));
  EXPECT_FALSE(fs::exists(Host(L"Photos\\2024\\x.lnk")));
  EXPECT_EQ(ReadHost(Host(L"Photos\\2024\\beach.jpg")), "JPEG bytes");
  EXPECT_EQ(ReadHost(Host(L"Docs\\a.txt")), "the user's a");
  EXPECT_EQ(*backend::FileAttributesOf(kRoot + L"Docs"), backend::kAttrDirectory | kReadOnly);
  EXPECT_EQ(ReadHost(Host(L"b.txt")), "the user's b");
  EXPECT_EQ(*backend::FileAttributesOf(kRoot + L"b.txt"), kReadOnly);
  EXPECT_TRUE(fs::is_empty(Host(L"_")));
  EXPECT_EQ(*backend::FileAttributesOf(kRoot + L"_") & kHiddenSystem, 0u);
  EXPECT_EQ(*backend::FileAttributesOf(kRoot + L"Music\\h.txt") & kHiddenSystem, 0u);
  EXPECT_EQ(protect::InspectDrive(L'E').state, protect::DriveState::kKelvane);
  const std::string journal = Journal();
  EXPECT_NE(journal.find("\r\nset-aside Photos\\\\2024\\\\x.lnk 0x00000020\r\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("\r\nmove-back _\\\\Docs Docs\r\nmove-back _\\\\b.txt b.txt\r\n"), std::string::npos);

  const protect::UndoReport undo = protect::UndoRepair(L'E');
  EXPECT_TRUE(undo.left.empty());
  EXPECT_TRUE(undo.unprotected);
  EXPECT_EQ(Snapshot(), before);
}

// A step refused by the stick: the steps before it are put back while the stick is there, and the
// one refused never happened.
TEST_F(StickRepair, AFailureAtAnyStepPutsBackEverythingBeforeIt) {
  const size_t total = protect::PlanRepair(Worm()).steps.size();
  // Where each item is before the repair: a refusal follows an item as it is renamed.
  const std::map<std::wstring, std::wstring> wasAt{{L"Docs", L"_\\Docs"}};
  for (size_t k = 0; k < total; ++k) {
    Fresh();
    const RepairPlan plan = protect::PlanRepair(Worm());
    const RepairStep& s = plan.steps[k];
    SCOPED_TRACE("step " + std::to_string(k) + " " + ToUtf8(s.name));
    switch (s.kind) {
      case Kind::kSetAside: headless::FailRenamesTo(kFolder + s.aside); break;
      case Kind::kMoveBack: headless::FailRenamesTo(L"E:\\" + s.to); break;
      case Kind::kUnhide:
        headless::DenyAttributeChange(L"E:\\" + (wasAt.count(s.name) ? wasAt.at(s.name) : s.name));
        break;
      case Kind::kProtect: headless::DenyAttributeChange(L"E:\\AUTORUN.INF"); break;
    }
    const auto before = Snapshot();
    try {
      protect::detail::TakePlan(plan, {});
      ADD_FAILURE() << "not stopped";
    } catch (const protect::Stopped& e) {
      EXPECT_EQ(e.stop().done, k);
      EXPECT_TRUE(e.stop().left.empty());
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

// The stick pulled out after each change the repair makes (folders, journal, each step), put back
// in, and the repair undone: the stick is as it was, whatever the repair could put back itself.
TEST_F(StickRepair, PulledOutAfterAnyChangeAndUndoneTheStickIsAsItWas) {
  size_t interrupted = 0;
  bool finished = false;
  for (int changes = 1; !finished && changes < 60; ++changes) {
    SCOPED_TRACE("pulled out after " + std::to_string(changes) + " changes");
    Fresh();
    const RepairPlan plan = protect::PlanRepair(Worm());
    const auto before = Snapshot();
    headless::PullOutAfter(L'E', changes);
    try {
      protect::detail::TakePlan(plan, {});
      finished = true;
    } catch (const protect::Stopped& e) {
      ++interrupted;
      EXPECT_EQ(e.number(), kErrNotReady) << ToUtf8(e.description());
    }
    headless::PullOutAfter(L'E', 0);
    Mount();
    const protect::UndoReport undo = protect::UndoRepair(L'E');
    EXPECT_TRUE(undo.left.empty());
    EXPECT_FALSE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE"));
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(interrupted, protect::PlanRepair(Worm()).steps.size());
}

// A journal cut short (by hand, or by a stick pulled out while it was written) gives back what its
// whole lines name and says so; the rest stays as the repair left it.
TEST_F(StickRepair, AJournalCutShortGivesBackWhatItsWholeLinesName) {
  const RepairPlan plan = protect::PlanRepair(Worm());
  protect::detail::TakePlan(plan, {});
  std::string text = Journal();
  const size_t cut = text.find("unhide Docs");
  ASSERT_NE(cut, std::string::npos) << text;
  std::ofstream(temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "repair-journal.txt", std::ios::binary)
      << text.substr(0, cut + 8);
  const protect::UndoReport undo = protect::UndoRepair(L'E');
  EXPECT_TRUE(undo.journalCutShort);
  EXPECT_TRUE(undo.left.empty());
  EXPECT_EQ(undo.undone.size(), 7u);  // four set aside, two moved back, "_" hidden again
  EXPECT_EQ(ReadHost(Host(L"_\\Docs\\a.txt")), "the user's a");
  EXPECT_EQ(ReadHost(Host(L"WindowsServices\\movemenoreg.vbs")), "worm");
  EXPECT_TRUE(fs::exists(Host(L"Photos\\2024\\x.lnk")));
  EXPECT_EQ(*backend::FileAttributesOf(kRoot + L"_") & kHiddenSystem, kHiddenSystem);
  EXPECT_EQ(*backend::FileAttributesOf(kRoot + L"Music\\h.txt") & kHiddenSystem, 0u);
}

// A folder on a step's way swapped for a link to C: after the plan was made: the backend refuses
// to go through it, the repair stops and puts back what it did, and nothing outside the stick moves.
TEST_F(StickRepair, AFolderSwappedForALinkIsNeverGoneThrough) {
  struct Case {
    const char* name;
    const wchar_t* folder;  // swapped for a link to a copy of it elsewhere
    std::vector<Step> extra;
  };
  for (const Case& c : {Case{"set aside from it", L"Photos\\2024", {}}, Case{"moved back from it", L"_", {}},
                        Case{"unhidden in it", L"Music", {}},
                        Case{"moved back into it", L"Photos", {{Kind::kMoveBack, L"_\\b.txt", L"Photos\\b.txt"}}}}) {
    SCOPED_TRACE(c.name);
    Fresh();
    fs::remove_all(temp_ / "elsewhere");
    fs::create_directories(temp_ / "elsewhere");
    RepairPlan plan = protect::PlanRepair(Worm());
    for (const Step& e : c.extra)
      plan.steps.insert(plan.steps.begin() + 3, {std::get<0>(e), std::get<1>(e), L"", 0, 0, std::get<2>(e)});
    const fs::path away = temp_ / "elsewhere" / "swapped";
    fs::rename(Host(c.folder), away);
    headless::PlaceUnmarkedLink(std::wstring(L"E:\\") + c.folder, away);
    const auto before = Snapshot();
    const auto outside = Outside();
    EXPECT_THROW(protect::detail::TakePlan(plan, {}), protect::Stopped);
    EXPECT_EQ(Outside(), outside);
    EXPECT_EQ(Snapshot(), before);
  }
}

// Undo puts an item back only into the folder it came from, never through a link put there since.
TEST_F(StickRepair, UndoNeverGoesThroughAFolderSwappedForALink) {
  protect::detail::TakePlan(protect::PlanRepair(Worm()), {});
  const fs::path away = temp_ / "elsewhere" / "2024";
  fs::rename(Host(L"Photos\\2024"), away);
  headless::PlaceUnmarkedLink(L"E:\\Photos\\2024", away);
  const auto outside = Outside();
  const protect::UndoReport undo = protect::UndoRepair(L'E');
  ASSERT_EQ(undo.left.size(), 1u);
  EXPECT_EQ(undo.left[0].name, L"Photos\\2024\\x.lnk");
  EXPECT_EQ(undo.left[0].kind, protect::LeftoverKind::kFailed);
  EXPECT_EQ(Outside(), outside);
  EXPECT_TRUE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE" / "20240501-120000" / "x.lnk.quarantined"));
  EXPECT_EQ(ReadHost(Host(L"_\\b.txt")), "the user's b") << "the rest is given back";

  fs::remove(Host(L"Photos\\2024"));
  fs::rename(away, Host(L"Photos\\2024"));
  headless::Reset();
  Mount();
  EXPECT_TRUE(protect::UndoRepair(L'E').left.empty());
  EXPECT_TRUE(fs::exists(Host(L"Photos\\2024\\x.lnk")));
  EXPECT_FALSE(fs::exists(temp_ / "E" / "KELVANE-QUARANTINE"));
}

// An item set aside from a folder whose name is taken again there comes back beside it.
TEST_F(StickRepair, UndoKeepsBothInTheItemsOwnFolderWhenItsNameIsTakenAgain) {
  protect::detail::TakePlan(protect::PlanRepair(Worm()), {});
  Put(L"Photos\\2024\\x.lnk", "a new one");
  const protect::UndoReport undo = protect::UndoRepair(L'E');
  EXPECT_TRUE(undo.left.empty());
  EXPECT_EQ(undo.renamed, (std::vector<std::pair<std::wstring, std::wstring>>{
                              {L"Photos\\2024\\x.lnk", L"Photos\\2024\\x (restored).lnk"}}));
  EXPECT_EQ(ReadHost(Host(L"Photos\\2024\\x.lnk")), "a new one");
  EXPECT_TRUE(fs::exists(Host(L"Photos\\2024\\x (restored).lnk")));
}

}  // namespace
}  // namespace kv
