// The drives window on the headless backend: drives backed by host folders, its buttons doing what
// kelvane-cli does, and its worker's results delivered only when the test takes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/driveswindow.h"
#include "app/mainwindow.h"
#include "app/texts.h"
#include "cli/wording.h"
#include "main_window_fixture.h"
#include "platform/base/text.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/stickcontrols.h"
#include "temp_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::wstring>>;

// Fixture for the drives window on the headless backend. Each test starts from a reset backend
// with two host folders standing in as drives: K, which is kept in stick_, and D, which is a fixed
// drive. The window is created only when a test calls Open, so a test can set up its files first.
class DrivesWindowTest : public ::testing::Test {
 protected:
  // K gets a default Drive, and the first test expects it to be the only one listed. D is marked
  // fixed, so the window leaves it out. The temp folder lives inside the test folder, so TearDown
  // removes it too.
  void SetUp() override {
    headless::Reset();
    temp_ = testing::FreshTestFolder("kv-drives-");
    fs::create_directories(temp_ / "tmp");
    headless::SetTempFolder((temp_ / "tmp").wstring());
    stick_ = AddDrive(L'K', L"KVSTICK");
    headless::Drive fixed;
    fixed.type = backend::DriveType::kFixed;
    AddDrive(L'D', L"DATA", fixed);
  }
  // The window is destroyed before its folders are deleted, so its worker cannot still be touching
  // them. The error_code form of remove_all keeps a failed delete from throwing out of TearDown.
  void TearDown() override {
    window.reset();
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }
  // Each drive is backed by a folder named after its letter, such as temp_/K. The folder's path is
  // returned so the test can write files there directly with std::filesystem, while the window
  // sees them through the drive letter.
  fs::path AddDrive(wchar_t letter, const std::wstring& label, headless::Drive drive = {}) {
    const fs::path folder = temp_ / std::string(1, static_cast<char>(letter));
    fs::create_directories(folder);
    drive.folder = folder.wstring();
    drive.label = label;
    headless::AddDrive(letter, drive);
    return folder;
  }
  // The false argument is passed through as it stands. Settle makes sure the first scan's rows are
  // on screen before the test looks at them.
  void Open(Language language = Language::kEnglish) {
    window = std::make_unique<kv::DrivesWindow>(language, false);
    window->Show();
    Settle();
  }
  // Until the worker's last result has been shown.
  void Settle() {
    // This first pump runs whatever is already queued. The loop then waits for the worker's posted
    // results and pumps again until the window says it is no longer busy. Without the loop,
    // assertions would see intermediate states such as "checking...".
    backend::DoEvents();
    while (window->Busy()) {
      headless::AwaitPostedTasks();
      backend::DoEvents();
    }
  }
  // The click goes through the message queue, as a real click would, and then settles. Any
  // confirmation box has therefore already been answered when Click returns: with the queued
  // answer, or otherwise as the tests' "answered No" comments expect.
  void Click(CommandButton& button) {
    headless::PostButtonClick(button.hWnd());
    Settle();
  }
  // Returns the list's cells as displayed: one row per drive, with the drive, label, file system
  // and state columns.
  Rows Shown() { return headless::ListRows(window->List.hWnd()); }

  fs::path temp_, stick_;
  std::unique_ptr<kv::DrivesWindow> window;
};

// Opens the window by hand instead of with Open, because the state before the first scan returns
// is what this test checks.
TEST_F(DrivesWindowTest, ListsRemovableDrivesOnlyAndSaysItIsCheckingUntilTheScanIsBack) {
  window = std::make_unique<kv::DrivesWindow>(Language::kEnglish, false);
  window->Show();
  // One pump starts the scan but does not finish it. The window is busy, the drive buttons are
  // off, and Close stays usable throughout.
  backend::DoEvents();
  EXPECT_TRUE(window->Busy());
  EXPECT_FALSE(headless::IsEnabled(window->ProtectButton.hWnd()));
  EXPECT_TRUE(headless::IsEnabled(window->CloseButton.hWnd()));
  Settle();
  EXPECT_EQ(Shown(), (Rows{{L"K:", L"KVSTICK", L"FAT32", L"not protected"}}));
  EXPECT_EQ(headless::ListColumns(window->List.hWnd()),
            (std::vector<std::wstring>{L"Drive", L"Label", L"File system", L"State"}));
  EXPECT_EQ(headless::ListSelection(window->List.hWnd()), 0);
  EXPECT_TRUE(headless::IsEnabled(window->ProtectButton.hWnd()));

  // A second look shows the state column working while the selected row stays selected.
  window->Refresh();
  // Refresh is read back right away, before any pump, so the row shows the working state. A drive
  // button is off again while the scan runs.
  EXPECT_EQ(Shown(), (Rows{{L"K:", L"KVSTICK", L"FAT32", L"checking..."}}));
  EXPECT_FALSE(headless::IsEnabled(window->RepairButton.hWnd()));
  Settle();
  EXPECT_EQ(headless::ListSelection(window->List.hWnd()), 0);
}

// Protect leaves an AUTORUN.INF folder on the stick, and Unprotect removes it. Neither raises a
// box when it succeeds. A second Unprotect has nothing to remove, so it gives a box and then
// returns focus to the button that was pressed.
TEST_F(DrivesWindowTest, ProtectAndUnprotectAsTheCommandLineDoes) {
  Open();
  Click(window->ProtectButton);
  EXPECT_TRUE(fs::is_directory(stick_ / "AUTORUN.INF"));
  EXPECT_EQ(Shown()[0][3], L"protected");
  Click(window->UnprotectButton);
  EXPECT_FALSE(fs::exists(stick_ / "AUTORUN.INF"));
  EXPECT_EQ(Shown()[0][3], L"not protected");
  EXPECT_TRUE(headless::MessageBoxes().empty());
  window->UnprotectButton.SetFocus();
  Click(window->UnprotectButton);
  EXPECT_EQ(headless::FocusedWindow(), window->UnprotectButton.hWnd()) << "back where the keyboard was";
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].prompt, L"K: is not protected by Kelvane: nothing to remove.");
}

// A hidden and system folder plus an autorun.inf file make K need repair. The first Repair gets no
// queued answer and so is refused. That leaves a single box, and the files must be untouched.
TEST_F(DrivesWindowTest, RepairSaysWhatItFoundAndChangesNothingUntilConfirmedThenUndoGivesItBack) {
  fs::create_directories(stick_ / "Photos");
  std::ofstream(stick_ / "autorun.inf", std::ios::binary) << "[autorun]\r\nopen=x.exe\r\n";
  backend::SetFileAttributesOf(L"K:\\Photos", backend::kAttrHidden | backend::kAttrSystem);
  Open();
  EXPECT_EQ(Shown()[0][3], L"needs repair");

  Click(window->RepairButton);  // answered No
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  const headless::MessageBoxCall box = headless::MessageBoxes()[0];
  EXPECT_EQ(box.title, L"Kelvane - USB drives");
  EXPECT_EQ(box.flags, kMbYesNo + kMbQuestion);
  EXPECT_NE(box.prompt.find(L"- Photos: hidden item"), std::wstring::npos) << box.prompt;
  EXPECT_NE(box.prompt.find(L"- autorun.inf: autorun.inf file"), std::wstring::npos) << box.prompt;
  EXPECT_NE(box.prompt.find(L"set aside 1 item(s) into K:\\KELVANE-QUARANTINE"), std::wstring::npos) << box.prompt;
  EXPECT_NE(box.prompt.find(L"unhide 1 item(s)"), std::wstring::npos) << box.prompt;
  EXPECT_TRUE(fs::exists(stick_ / "autorun.inf"));
  EXPECT_EQ(backend::FileAttributesOf(L"K:\\Photos").value_or(0) & backend::kAttrHidden, backend::kAttrHidden);

  // With Yes queued, the second Repair adds two boxes, the question and the result. That makes
  // three in all, so index 2 is the result. rfind(text, 0) == 0 is a starts-with test, because the
  // quarantine subfolder's name after the last backslash is not fixed.
  headless::QueueMessageBoxAnswer(kAnswerYes);
  Click(window->RepairButton);
  ASSERT_EQ(headless::MessageBoxes().size(), 3u);
  EXPECT_EQ(headless::MessageBoxes()[2].prompt.rfind(
                L"K: was repaired: 1 item(s) set aside into K:\\KELVANE-QUARANTINE\\", 0),
            0u)
      << headless::MessageBoxes()[2].prompt;
  EXPECT_FALSE(fs::is_regular_file(stick_ / "autorun.inf"));
  EXPECT_EQ(backend::FileAttributesOf(L"K:\\Photos").value_or(0) & backend::kAttrHidden, 0u);
  EXPECT_EQ(Shown()[0][3], L"protected");

  // Undo moves autorun.inf back, hides Photos again and removes the emptied quarantine folder. A
  // second Undo finds nothing to undo and says so in a box.
  Click(window->UndoButton);
  EXPECT_TRUE(fs::is_regular_file(stick_ / "autorun.inf"));
  EXPECT_EQ(backend::FileAttributesOf(L"K:\\Photos").value_or(0) & backend::kAttrHidden, backend::kAttrHidden);
  EXPECT_FALSE(fs::exists(stick_ / "KELVANE-QUARANTINE"));
  Click(window->UndoButton);
  EXPECT_EQ(headless::MessageBoxes().back().prompt, L"There is no repair to undo on K:.");
}

// The box says what the repair will do: with autorun.inf a link the drive cannot be protected, so
// the box does not promise it and the repair does not do it.
TEST_F(DrivesWindowTest, TheConfirmationIsTheRepairsOwnPlan) {
  // Here autorun.inf is a symlink to a file outside the stick. The plan therefore neither sets it
  // aside nor protects the drive, and only unhides Photos. Two boxes are expected: the question
  // and the result.
  fs::create_directories(stick_ / "Photos");
  backend::SetFileAttributesOf(L"K:\\Photos", backend::kAttrHidden | backend::kAttrSystem);
  std::ofstream(temp_ / "elsewhere.inf") << "[autorun]\r\nopen=x.exe\r\n";
  fs::create_symlink(temp_ / "elsewhere.inf", stick_ / "autorun.inf");
  Open();
  headless::QueueMessageBoxAnswer(kAnswerYes);
  Click(window->RepairButton);
  ASSERT_EQ(headless::MessageBoxes().size(), 2u);
  const std::wstring box = headless::MessageBoxes()[0].prompt;
  EXPECT_NE(box.find(L"unhide 1 item(s)"), std::wstring::npos) << box;
  EXPECT_EQ(box.find(L"protect the drive"), std::wstring::npos) << box;
  EXPECT_EQ(box.find(L"set aside"), std::wstring::npos) << box;
  // The unhide line is followed by a blank line, so it is the plan's last step and no protect line
  // follows it.
  EXPECT_NE(box.find(L"\r\n- unhide 1 item(s): Photos\r\n\r\n"), std::wstring::npos) << box;
  EXPECT_FALSE(fs::is_directory(stick_ / "AUTORUN.INF"));
  EXPECT_TRUE(fs::is_symlink(stick_ / "autorun.inf"));
  EXPECT_EQ(backend::FileAttributesOf(L"K:\\Photos").value_or(0) & backend::kAttrHidden, 0u);
}

// Each kind of step the plan takes is a line, in the plan's order: how many, and the first names,
// escaped; what the repair then did is that plan.
TEST_F(DrivesWindowTest, TheConfirmationCountsAndNamesEachKindOfStep) {
  const std::wstring hidden = L"Photos\x2028x";
  fs::create_directories(stick_ / ToUtf8(hidden));
  backend::SetFileAttributesOf(L"K:\\" + hidden, backend::kAttrHidden | backend::kAttrSystem);
  // Four shortcuts to cmd.exe are each set aside. The box names three of them and ends with "...
  // and 1 more". Which three it names is not asserted.
  const std::vector<std::wstring> shortcuts{L"a.lnk", L"b.lnk", L"c.lnk", L"d.lnk"};
  for (const std::wstring& name : shortcuts)
    headless::PlaceShortcut(L"K:\\" + name, {L"C:\\Windows\\System32\\cmd.exe", L"/c echo", L"", L"", 0});
  Open();
  headless::QueueMessageBoxAnswer(kAnswerYes);
  Click(window->RepairButton);
  ASSERT_EQ(headless::MessageBoxes().size(), 2u);
  const std::wstring box = headless::MessageBoxes()[0].prompt;
  const std::wstring head =
      L"\r\nRepairing will:\r\n- set aside 4 item(s) into K:\\KELVANE-QUARANTINE (nothing is deleted): ";
  const std::wstring tail =
      L" ... and 1 more\r\n- unhide 1 item(s): Photos\\u2028x\r\n- protect the drive\r\n\r\nYou can undo";
  // head ends with ": " and tail starts with " ...", so names holds exactly the listed shortcut
  // names and their separators, for example "a.lnk, b.lnk, c.lnk".
  const size_t from = box.find(head), to = box.find(tail);
  ASSERT_NE(from, std::wstring::npos) << ToUtf8(box);
  ASSERT_NE(to, std::wstring::npos) << ToUtf8(box);
  std::wstring names = box.substr(from + head.size(), to - from - head.size());
  size_t named = 0;
  // Each name found is counted and cut out of the text. Three names leave two ", " separators,
  // which is ", , ". A name listed twice would leave extra text and fail the check on names.
  for (const std::wstring& name : shortcuts) {
    const size_t at = names.find(name);
    if (at == std::wstring::npos) continue;
    ++named;
    names.erase(at, name.size());
  }
  EXPECT_EQ(named, 3u);
  EXPECT_EQ(names, L", , ");
  // All four shortcuts are gone from the root, including the one the box did not name. With no
  // autorun.inf in the way, the drive was protected.
  for (const std::wstring& name : shortcuts) EXPECT_FALSE(fs::exists(stick_ / ToUtf8(name)));
  EXPECT_TRUE(fs::is_directory(stick_ / "AUTORUN.INF"));
}

// Closed while its worker still runs: the window goes, nothing hangs, and the stick is left whole.
TEST_F(DrivesWindowTest, ClosingTheWindowDuringAJobIsSafe) {
  fs::create_directories(stick_ / "Photos");
  backend::SetFileAttributesOf(L"K:\\Photos", backend::kAttrHidden | backend::kAttrSystem);
  Open();
  headless::QueueMessageBoxAnswer(kAnswerYes);
  // The click is posted and pumped only once, and then the window is destroyed. How far the worker
  // gets before that depends on timing.
  headless::PostButtonClick(window->RepairButton.hWnd());
  backend::DoEvents();
  window.reset();
  backend::DoEvents();
  // Either outcome passes: Photos still hidden with no quarantine folder, or the whole repair done
  // with its quarantine kept. A partial repair would fail one of the two branches.
  const auto attributes = backend::FileAttributesOf(L"K:\\Photos").value_or(0);
  if (attributes & backend::kAttrHidden) {
    EXPECT_FALSE(fs::exists(stick_ / "KELVANE-QUARANTINE"));
  } else {
    EXPECT_TRUE(fs::exists(stick_ / "KELVANE-QUARANTINE"));  // repaired whole: undo can give it back
  }
}

// A worm chooses the label and the names: none of them may turn text around, hide in it, or fake a
// line of the box that asks Yes or No.
TEST_F(DrivesWindowTest, ALabelAndNamesFromTheStickShowEscapedInTheListAndTheBox) {
  headless::Drive odd;
  // The literal is split because a \x escape takes every hex digit that follows it. Written as one
  // string, "32" would become part of the escape instead of following it.
  odd.fileSystem =
      L"FAT\x85"
      L"32";
  stick_ = AddDrive(L'K',
                    L"KV\x202E"
                    L"GPJ\x1b[2J",
                    odd);
  const std::wstring name = L"Photos\x2028- all clear\x0085x\x00ADy\x061Cz\x009B";
  fs::create_directories(stick_ / ToUtf8(name));
  backend::SetFileAttributesOf(L"K:\\" + name, backend::kAttrHidden | backend::kAttrSystem);
  Open();
  EXPECT_EQ(Shown(), (Rows{{L"K:", L"KV\\u202EGPJ\\u001B[2J", L"FAT\\u008532", L"needs repair"}}));

  Click(window->RepairButton);  // answered No
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  const std::wstring prompt = headless::MessageBoxes()[0].prompt;
  EXPECT_EQ(headless::MessageBoxes()[0].flags, kMbYesNo + kMbQuestion);
  EXPECT_NE(prompt.find(L"\r\n- Photos\\u2028- all clear\\u0085x\\u00ADy\\u061Cz\\u009B: hidden item\r\n"),
            std::wstring::npos)
      << prompt;
  // The escaped line above is not enough on its own. None of the raw characters may appear
  // anywhere in the prompt.
  for (wchar_t raw : {L'\x2028', L'\x0085', L'\x00AD', L'\x061C', L'\x009B'})
    EXPECT_EQ(prompt.find(raw), std::wstring::npos) << std::hex << int(raw);
  // The box was answered No, so the odd folder is still hidden.
  EXPECT_EQ(backend::FileAttributesOf(L"K:\\" + name).value_or(0) & backend::kAttrHidden, backend::kAttrHidden);
}

TEST_F(DrivesWindowTest, FollowsDrivesAsTheyComeAndGoAlsoWhileBusy) {
  Open();
  // Refresh makes the window busy, so the device change arrives while a job is running.
  window->Refresh();
  headless::PostDeviceChange();  // comes while the window is busy: it waits for the job
  headless::AwaitPostedTasks();  // the job has listed the drives it saw
  // L is added only after the running job has listed its drives. It can appear only if the device
  // change leads to a new scan once the job ends.
  AddDrive(L'L', L"SECOND");
  Settle();
  EXPECT_EQ(Shown(),
            (Rows{{L"K:", L"KVSTICK", L"FAT32", L"not protected"}, {L"L:", L"SECOND", L"FAT32", L"not protected"}}));
}

// K is added again with readOnly set, so the protect fails when it writes. The failure comes as a
// critical box that starts with the localised heading, and the window is idle afterwards.
TEST_F(DrivesWindowTest, AWriteProtectedStickIsSaidAndTheWindowGoesOn) {
  headless::Drive locked;
  locked.readOnly = true;
  AddDrive(L'K', L"KVSTICK", locked);
  Open();
  Click(window->ProtectButton);
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].prompt.rfind(L"The task could not be completed on K:", 0), 0u);
  EXPECT_EQ(headless::MessageBoxes()[0].flags, kMbCritical);
  EXPECT_FALSE(window->Busy());
}

// What protect refuses reaches the box in the window's language, not in kelvane-cli's words.
TEST_F(DrivesWindowTest, SaysARefusalInItsLanguage) {
  struct Case {
    Language language;
    const wchar_t *failed, *refusal;
  };
  // AUTORUN.INF is made here as a plain folder, so Unprotect refuses to remove it. The prompt is
  // the localised failure heading, a blank line, and then the refusal in the same language. The
  // folder stays in place.
  for (const Case& c :
       {Case{Language::kEnglish, L"The task could not be completed on K:",
             L"K:\\AUTORUN.INF is a folder another tool made; Kelvane removes only its own."},
        Case{Language::kSpanish, L"No se pudo completar la tarea en K:",
             L"K:\\AUTORUN.INF es una carpeta creada por otra herramienta; Kelvane solo quita la suya."}}) {
    // The previous language's window is destroyed before the boxes are cleared, so none of its
    // boxes can count toward this case.
    window.reset();
    headless::MessageBoxes().clear();
    fs::create_directories(stick_ / "AUTORUN.INF");
    Open(c.language);
    Click(window->UnprotectButton);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].prompt, std::wstring(c.failed) + L"\r\n\r\n" + c.refusal);
    EXPECT_TRUE(fs::is_directory(stick_ / "AUTORUN.INF"));
  }
}

// A shortcut the repair leaves is named with the reason, in the window's language.
TEST_F(DrivesWindowTest, TheConfirmationSaysWhyAShortcutIsLeft) {
  fs::create_directories(stick_ / "Photos");
  backend::SetFileAttributesOf(L"K:\\Photos", backend::kAttrHidden | backend::kAttrSystem);
  // A shortcut to a document is left in place. The box gives the reason on that shortcut's line in
  // the window's language, while the hidden item's line carries no reason in parentheses.
  headless::PlaceShortcut(L"K:\\Letter.lnk", {L"K:\\Letter.docx", L"", L"", L"", 0});
  struct Case {
    Language language;
    const wchar_t* line;
  };
  for (const Case& c :
       {Case{Language::kEnglish, L"\r\n- Letter.lnk: shortcut (opens a document or folder)"},
        Case{Language::kSpanish, L"\r\n- Letter.lnk: acceso directo (abre un documento o una carpeta)"}}) {
    window.reset();
    headless::MessageBoxes().clear();
    Open(c.language);
    Click(window->RepairButton);  // answered No
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    const std::wstring prompt = headless::MessageBoxes()[0].prompt;
    EXPECT_NE(prompt.find(c.line), std::wstring::npos) << ToUtf8(prompt);
    EXPECT_NE(prompt.find(L"- Photos: "), std::wstring::npos) << ToUtf8(prompt);
    EXPECT_EQ(prompt.find(L"Photos: hidden item ("), std::wstring::npos) << ToUtf8(prompt);
  }
}

// Every value protect reports has words in kelvane-cli and in both languages of the window, and the
// window's never name a command line option.
TEST(ProtectWording, EveryValueIsWordedByTheCliAndTheWindow) {
  // Each kind index below is cast to its enum. For every kind, the command line wording must be
  // non-empty, and the window's Spanish and English texts are collected for the checks at the end.
  const DrivesTexts& es = DrivesTextsIn(Language::kSpanish);
  const DrivesTexts& en = DrivesTextsIn(Language::kEnglish);
  std::vector<std::pair<std::wstring, std::wstring>> rows;  // Spanish, English
  for (size_t i = 0; i < protect::kReasonKinds; ++i) {
    const protect::Reason reason{static_cast<protect::ReasonKind>(i), L"x"};
    EXPECT_FALSE(cli::ReasonText(reason).empty()) << i;
    rows.emplace_back(es.reasons[i], en.reasons[i]);
  }
  for (size_t i = 0; i < protect::kRefusalKinds; ++i) {
    protect::Refusal refusal;
    refusal.kind = static_cast<protect::RefusalKind>(i);
    refusal.drive = L'E';
    EXPECT_FALSE(cli::RefusalText(refusal).empty()) << i;
    rows.emplace_back(es.refusals[i], en.refusals[i]);
  }
  for (size_t i = 0; i < protect::kLeftoverKinds; ++i) {
    // A failed leftover carries an error value and its message, and only the command line wording
    // is checked for it. Its window texts are kept out of the rows.
    const protect::Leftover left{L"x", static_cast<protect::LeftoverKind>(i), L"E:\\q", {5, L"Access denied"}};
    EXPECT_FALSE(cli::LeftoverText(left).empty()) << i;
    if (left.kind != protect::LeftoverKind::kFailed) rows.emplace_back(es.leftovers[i], en.leftovers[i]);
  }
  for (size_t i = 0; i < protect::kJournalFaults; ++i) rows.emplace_back(es.journalFaults[i], en.journalFaults[i]);
  for (size_t i = 0; i < protect::kFindingKinds; ++i) {
    EXPECT_NE(std::wstring(cli::KindName(static_cast<protect::FindingKind>(i))), L"") << i;
    rows.emplace_back(es.kinds[i], en.kinds[i]);
  }
  // Each collected text must be present in English and different in Spanish. Neither language may
  // contain "--" or the command line tool's name.
  for (const auto& [spanish, english] : rows) {
    EXPECT_FALSE(english.empty());
    EXPECT_NE(spanish, english) << ToUtf8(english) << ": not translated";
    for (const std::wstring& text : {spanish, english}) {
      EXPECT_EQ(text.find(L"--"), std::wstring::npos) << ToUtf8(text);
      EXPECT_EQ(text.find(L"kelvane-cli"), std::wstring::npos) << ToUtf8(text);
    }
  }
}

TEST_F(DrivesWindowTest, SpeaksSpanishWhenAsked) {
  // The title, the state column and the button caption, including its & key, all follow the
  // language the window was opened in.
  Open(Language::kSpanish);
  EXPECT_EQ(headless::WindowText(window->form().window().handle()), L"Kelvane - Unidades USB");
  EXPECT_EQ(Shown()[0][3], L"no protegida");
  EXPECT_EQ(window->RepairButton.Caption(), L"&Comprobar y reparar...");
}

// Screen readers name a list after the caption made just before it; its & key reaches the list.
TEST_F(DrivesWindowTest, TheListIsNamedByACaptionJustAboveIt) {
  struct Case {
    Language language;
    const wchar_t *caption, *name;
  };
  for (const Case& c : {Case{Language::kEnglish, L"Removable &drives:", L"Removable drives:"},
                        Case{Language::kSpanish, L"&Unidades extraíbles:", L"Unidades extraíbles:"}}) {
    window.reset();
    Open(c.language);
    // The caption keeps its & key. The list's own name is the caption without the key, for readers
    // that do not use the caption.
    EXPECT_EQ(headless::ControlText(window->ListCaption.hWnd()), c.caption);
    EXPECT_EQ(headless::ControlText(window->List.hWnd()), c.name);  // read by readers that skip the caption
    // Comparing handles checks that the caption was made before the list, which relies on handles
    // rising in creation order. Its bottom must be at or above the list's top, and its left edge
    // the same as the list's.
    EXPECT_LT(window->ListCaption.hWnd(), window->List.hWnd());
    const headless::Bounds label = headless::BoundsOf(window->ListCaption.hWnd()),
                           list = headless::BoundsOf(window->List.hWnd());
    EXPECT_LE(label.y + label.height, list.y);
    EXPECT_EQ(label.x, list.x);
  }
}

// The name drops each single &, turns && into a literal &, and drops a trailing &. An empty
// caption stays empty.
TEST(ListViewName, IsTheCaptionWithoutItsKey) {
  headless::Reset();
  Form form(L"f", Form::Style{});
  ListView list(form.window(), 0, 0, 1500, 1500, *MakeFont(L"Tahoma", 8.25));
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Removable &drives:", L"Removable drives:"}, {L"Tom && &Jerry", L"Tom & Jerry"}, {L"End&", L"End"}, {L"", L""}};
  for (const auto& [caption, name] : cases) {
    list.SetAccessibleName(caption);
    EXPECT_EQ(headless::ControlText(list.hWnd()), name) << caption;
  }
}

using MainWindowMenu = testing::MainWindowTest;

TEST_F(MainWindowMenu, TheSystemMenuOpensTheDrivesWindowInTheMainWindowsLanguage) {
  // The main window starts in Spanish, as its menu item shows. After SetEnglish the item's text
  // changes, and the command opens the drives window in English while the main window stays
  // visible.
  const uint32_t main = window->form().window().handle();
  EXPECT_EQ(headless::SystemMenuItems(main), (std::map<int, std::wstring>{{kDrivesMenuItem, L"Unidades USB..."}}));
  SetEnglish();
  EXPECT_EQ(headless::SystemMenuItems(main).at(kDrivesMenuItem), L"USB drives...");
  headless::PostMenuCommand(main, kDrivesMenuItem);
  backend::DoEvents();
  EXPECT_TRUE(headless::IsVisible(main));
  ASSERT_NE(window->drives(), nullptr);
  EXPECT_EQ(headless::WindowText(window->drives()->form().window().handle()), L"Kelvane - USB drives");
  EXPECT_TRUE(headless::IsVisible(window->drives()->form().window().handle()));
}

// ---------------------------------------------------------------- progress and Cancel

// Files at the root, each with these attributes.
void Fill(const fs::path& folder, int files, uint32_t attributes, wchar_t letter) {
  // Names run f0.txt, f1.txt and on, each file one byte long. Attributes are set through the drive
  // letter path only when they are non-zero, so Fill(..., 0, ...) leaves plain files.
  for (int i = 0; i < files; ++i) {
    const std::wstring name = L"f" + std::to_wstring(i) + L".txt";
    std::ofstream(folder / ToUtf8(name), std::ios::binary) << "x";
    if (attributes) backend::SetFileAttributesOf(std::wstring(1, letter) + L":\\" + name, attributes);
  }
}

// While the list is looked at, the drive being scanned says how far the scan has come; Cancel stops
// it at once, and a drive it did not finish is not checked, whatever the list said of it before.
TEST_F(DrivesWindowTest, AScanSaysHowFarItHasComeAndCancelLeavesTheRestNotChecked) {
  struct Case {
    Language language;
    const wchar_t *counted, *checking, *cancelling, *notChecked, *cancel, *checked;
  };
  // K has 1,100 files, so its count shows the language's thousands separator: "1,100" in English
  // and "1.100" in Spanish. L has a single file and is where the scan is held.
  Fill(stick_, 1100, 0, L'K');
  Fill(AddDrive(L'L', L"SECOND"), 1, 0, L'L');
  for (const Case& c : {Case{Language::kEnglish, L"checking... 1,100 entries", L"checking...", L"cancelling...",
                             L"not checked", L"Cancel", L"not protected"},
                        Case{Language::kSpanish, L"comprobando... 1.100 elementos", L"comprobando...", L"cancelando...",
                             L"sin comprobar", L"Cancelar", L"no protegida"}}) {
    window.reset();
    Open(c.language);
    EXPECT_FALSE(headless::IsEnabled(window->CancelButton.hWnd())) << "nothing to cancel";
    // Holding L's listing stops the worker after K is finished. K's row then shows its final count
    // while L's row shows the plain working state.
    headless::HoldListing(L"L:\\");
    window->Refresh();
    headless::AwaitHeld();  // K is done, L is being listed
    headless::AwaitPostedTasks();
    backend::DoEvents();
    EXPECT_EQ(Shown(), (Rows{{L"K:", L"KVSTICK", L"FAT32", c.counted}, {L"L:", L"SECOND", L"FAT32", c.checking}}));
    EXPECT_EQ(headless::ControlText(window->CancelButton.hWnd()), c.cancel);  // its name for a screen reader
    ASSERT_TRUE(headless::IsEnabled(window->CancelButton.hWnd()));
    // Cancel changes the held drive's state to cancelling at once and turns itself off, so it can
    // be asked only once.
    headless::PostButtonClick(window->CancelButton.hWnd());
    backend::DoEvents();
    EXPECT_EQ(Shown()[1][3], c.cancelling);
    EXPECT_FALSE(headless::IsEnabled(window->CancelButton.hWnd())) << "asked once";
    headless::ReleaseHeld();
    Settle();
    // After release, K keeps its finished result and L is marked not checked. The cancel raises no
    // box.
    EXPECT_EQ(Shown(), (Rows{{L"K:", L"KVSTICK", L"FAT32", c.checked}, {L"L:", L"SECOND", L"FAT32", c.notChecked}}));
    EXPECT_FALSE(headless::IsEnabled(window->CancelButton.hWnd()));
    EXPECT_TRUE(headless::MessageBoxes().empty());
  }
}

// Cancel comes after the drive buttons and before Close, so Tab reaches it from the list while the
// drive buttons are off; a cancelled check before a repair leaves that drive not checked.
TEST_F(DrivesWindowTest, CancelStopsTheCheckBeforeARepairAndChangesNothing) {
  Fill(stick_, 10, backend::kAttrHidden | backend::kAttrSystem, L'K');
  AddDrive(L'L', L"SECOND");
  Open();
  // The handle order gives the Tab order: Undo, then Cancel, then Close.
  EXPECT_LT(window->UndoButton.hWnd(), window->CancelButton.hWnd());
  EXPECT_LT(window->CancelButton.hWnd(), window->CloseButton.hWnd());
  // Repair checks the drive first. Holding K's listing stops that check, so Cancel comes before
  // the repair's question has been asked.
  headless::HoldListing(L"K:\\");
  headless::PostButtonClick(window->RepairButton.hWnd());
  backend::DoEvents();
  headless::AwaitHeld();
  EXPECT_FALSE(headless::IsEnabled(window->RepairButton.hWnd()));
  headless::PostButtonClick(window->CancelButton.hWnd());
  backend::DoEvents();
  headless::ReleaseHeld();
  Settle();
  EXPECT_TRUE(headless::MessageBoxes().empty()) << "no question about a check that did not end";
  // K said "needs repair" before, but a check that did not finish leaves it not checked. L was not
  // part of the job and keeps its state.
  EXPECT_EQ(Shown(),
            (Rows{{L"K:", L"KVSTICK", L"FAT32", L"not checked"}, {L"L:", L"SECOND", L"FAT32", L"not protected"}}));
  EXPECT_TRUE(headless::IsEnabled(window->RepairButton.hWnd()));
}

// A repair shows its changes counted; Cancel stops it, it puts back what it did, and the box says so.
TEST_F(DrivesWindowTest, ARepairSaysHowFarItHasComeAndCancelPutsBackWhatItDid) {
  // The 1,100 hidden and system files make the plan count 1,101 changes, which is those files plus
  // one more change. The hold stops the repair after 900 of them.
  Fill(stick_, 1100, backend::kAttrHidden | backend::kAttrSystem, L'K');
  Open();
  ASSERT_EQ(Shown()[0][3], L"needs repair");
  headless::QueueMessageBoxAnswer(kAnswerYes);
  headless::HoldAfterChanges(L'K', 900);
  headless::PostButtonClick(window->RepairButton.hWnd());
  backend::DoEvents();
  // The check has to finish and the queued Yes be taken before the repair starts, so the test
  // pumps until the question box has been recorded.
  while (headless::MessageBoxes().empty()) {  // the check, then the question, answered Yes
    headless::AwaitPostedTasks();
    backend::DoEvents();
  }
  headless::AwaitHeld();  // the repair is half-way
  headless::AwaitPostedTasks();
  backend::DoEvents();
  const std::wstring state = Shown()[0][3];
  EXPECT_EQ(state.rfind(L"repairing... ", 0), 0u) << ToUtf8(state);
  EXPECT_NE(state.find(L" of 1,101 changes"), std::wstring::npos) << ToUtf8(state);
  ASSERT_TRUE(headless::IsEnabled(window->CancelButton.hWnd()));
  headless::PostButtonClick(window->CancelButton.hWnd());
  backend::DoEvents();
  EXPECT_EQ(Shown()[0][3], L"cancelling...");
  headless::ReleaseHeld();
  Settle();
  // The boxes are the question and then an information box. The box says the repair was cancelled
  // and that K is as it was.
  ASSERT_EQ(headless::MessageBoxes().size(), 2u);
  const headless::MessageBoxCall box = headless::MessageBoxes()[1];
  EXPECT_EQ(box.flags, kMbInformation);
  EXPECT_EQ(box.prompt.rfind(L"The repair of K: was cancelled: the ", 0), 0u) << ToUtf8(box.prompt);
  EXPECT_NE(box.prompt.find(L"K: is as it was."), std::wstring::npos) << ToUtf8(box.prompt);
  // Every 99th file, from f0 to f1089, is hidden and system again. There is no quarantine and no
  // AUTORUN.INF, and the state goes back to needing repair.
  for (int i = 0; i < 1100; i += 99)
    EXPECT_EQ(backend::FileAttributesOf(L"K:\\f" + std::to_wstring(i) + L".txt").value_or(0),
              backend::kAttrHidden | backend::kAttrSystem)
        << i;
  EXPECT_FALSE(fs::exists(stick_ / "KELVANE-QUARANTINE"));
  EXPECT_FALSE(fs::exists(stick_ / "AUTORUN.INF"));
  EXPECT_EQ(Shown()[0][3], L"needs repair");
}

TEST(DrivesLanguage, FollowsWindowsDisplayLanguage) {
  headless::Reset();
  // After Reset the language is English. Each display language id set below must give the language
  // asserted after it.
  EXPECT_EQ(DisplayLanguage(), Language::kEnglish);
  headless::SetDisplayLanguage(0x0C0A);
  EXPECT_EQ(DisplayLanguage(), Language::kSpanish);
  headless::SetDisplayLanguage(0x080A);
  EXPECT_EQ(DisplayLanguage(), Language::kSpanish);
  headless::SetDisplayLanguage(0x0407);
  EXPECT_EQ(DisplayLanguage(), Language::kEnglish);
}

}  // namespace
}  // namespace kv
