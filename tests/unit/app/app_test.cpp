// The main window's texts and commands, against the headless backend's registry, message boxes
// and program starts.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/mainwindow.h"
#include "app/texts.h"
#include "cli/cli.h"
#include "main_window_fixture.h"
#include "platform/os/headless/headless.h"

namespace kv {
namespace {

// Written out independently of the program, with the accented letters escaped.
const std::wstring kCrLf = L"\r\n";
// The welcome paragraph is the first half of the Spanish info label. kSpanish joins it to the
// warning with a blank line.
const std::wstring kWelcomeEs =
    L"Bienvenido a Kelvane , esta herramienta le ayudara a vacunar su PC contra futuras infecciones de virus, que se "
    L"propagan a trav\u00e9s de dispositivos de almacenamiento port\u00e1tiles como memorias USB (pendrives), mp3, "
    L"mp4, iPod, Memorias M2, CDS, DVDs y mucho mas.";
// The run of spaces inside the string is part of the expected caption, so the English text must
// keep it character for character.
const std::wstring kWelcomeEn =
    L"Welcome Kelvane , this tool will help immunize your PC versus future virus infections,     that spread through "
    L"storage devices such as laptops also pendrives, mp3, mp4, iPod, Memorias M2, CDS, DVDs and more.";
// Both kSpanish and kEnglish use this warning, so a language switch changes only the first
// paragraph of the info label.
const std::wstring kWarningEs =
    L"Esta herramienta detendr\u00e1 la ejecuci\u00f3n de virus o programas no deseados pero tambi\u00e9n puede "
    L"causar que programas portables o instalaciones autom\u00e1ticas desde CD no funcionen, por favor \u00faselo "
    L"bajo su propio riesgo, de todas formas Kelvane puede dejar su sistema como estaba antes.";
// Both applied messages share this paragraph and the question below it. Only their opening line
// differs between the languages.
const std::wstring kSuccessEs =
    L"Ahora su sistema no ejecutara mas los virus que traten de ejecutarse autom\u00e1ticamente desde un dispositivo "
    L"de almacenamiento extra\u00edble, pero es recomendable contar con un buen antivirus residente y la "
    L"protecci\u00f3n de Tavro Antivirus que esta dise\u00f1ado especialmente para los virus USB.";
const std::wstring kQuestionEs = L"\u00bf Desea visitar la pagina Web de Tavro Antivirus ?";
// This is the Spanish failure prompt. The English row expects the bare word "Error" instead, and
// the command cases compare box prompts against it directly.
const std::wstring kFailedEs = L"Un error ocurri\u00f3 y fue imposible ejecutar la tarea se\u00f1alada.";
// The tests seed and look up the vaccine key in the headless registry under this lower-case path.
// The program's own spelling, checked in the CommandsKey test, differs from it only in case.
const std::wstring kVaccineSubKey = L"software\\microsoft\\windows nt\\currentversion\\inifilemapping\\autorun.inf";

using testing::MainWindowTest;

// There is one field per text that a language change sets: four control captions and three entries
// of the global Messages table.
struct Expected {
  std::wstring info, button, remove, language, applied, failed, removed;
};

// For the immunize button this checks the stored caption and also the native window's text. A
// caption that never reached the window would fail here.
void ExpectTexts(MainWindow& f, const Expected& e) {
  EXPECT_EQ(f.lbl_info->Caption(), e.info);
  EXPECT_EQ(f.cmd_autorun->Caption(), e.button);
  EXPECT_EQ(headless::WindowText(f.cmd_autorun->hWnd()), e.button);
  EXPECT_EQ(f.lbl_autorun_no->Caption(), e.remove);
  EXPECT_EQ(f.lbl_idioma->Caption(), e.language);
  EXPECT_EQ(Messages.Applied, e.applied);
  EXPECT_EQ(Messages.Failed, e.failed);
  EXPECT_EQ(Messages.Removed, e.removed);
  // Never touched by a language.
  EXPECT_EQ(f.cmd_antivirus->Caption(), L"Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas...");
  // The two flag buttons have no caption in either language.
  EXPECT_EQ(f.ctlButton1->Caption(), L"");
  EXPECT_EQ(f.ctlButton2->Caption(), L"");
}

// Lines are joined with CR LF pairs, and a blank line is two pairs. The applied message keeps a
// space before its first pair.
const Expected kSpanish = {kWelcomeEs + kCrLf + kCrLf + kWarningEs,
                           L"Vacunar PC",
                           L"Eliminar Vacuna",
                           L"Idioma",
                           L"Vacuna Aplicada Exitosamente " + kCrLf + kCrLf + kSuccessEs + kCrLf + kCrLf + kQuestionEs,
                           kFailedEs,
                           L"Vacuna eliminada" + kCrLf + kCrLf + L"Esto puedo hacer mas vulnerable a su equipo."};
const Expected kEnglish = {kWelcomeEn + kCrLf + kCrLf + kWarningEs,
                           L"Immunize PC",
                           L"Delete Immunization",
                           L"Language",
                           L"Immunization Add " + kCrLf + kCrLf + kSuccessEs + kCrLf + kCrLf + kQuestionEs,
                           L"Error",
                           L"Immunization Deleted" + kCrLf + kCrLf + L"Your PC now is more vulnerable."};

// Choosing English twice must leave the texts unchanged, and switching back must restore every
// Spanish text.
TEST_F(MainWindowTest, StartsInSpanishAndSwitchesBothWays) {
  ExpectTexts(*window, kSpanish);
  SetEnglish();
  ExpectTexts(*window, kEnglish);
  SetEnglish();
  ExpectTexts(*window, kEnglish);
  SetSpanish();
  ExpectTexts(*window, kSpanish);
}

// On Windows the first read of the time loads winmm.dll: about 12 ms before the first window, under Wine.
TEST_F(MainWindowTest, StartsWithoutReadingTheClock) {
  // This runs the queued start-up messages first, so any clock read they make would be counted.
  DoEvents();
  EXPECT_EQ(headless::ClockReads(), 0);
}

// Both ways the program starts; the call does nothing once a window exists.
TEST(ProgramStart, TurnsTheInputMethodOffBeforeTheFirstWindow) {
  // The empty argument string and "--drives" take the program's two start paths. Each must switch
  // the input method off before any window is made.
  for (const wchar_t* args : {L"", L"--drives"}) {
    // Resetting before each run makes the count of windows made before the switch start from zero.
    headless::Reset();
    EXPECT_EQ(KelvaneMain(args), 0) << args;
    EXPECT_EQ(headless::WindowsBeforeNoInputMethod(), 0) << args;
  }
  // This leaves the backend clean for the next test, since this test has no fixture to tear down.
  headless::Reset();
}

// ctlButton1 selects English and ctlButton2 selects Spanish, as the captions after each click
// show.
TEST_F(MainWindowTest, FlagButtonsSwitchLanguage) {
  window->ctlButton1->Click();
  EXPECT_EQ(window->cmd_autorun->Caption(), L"Immunize PC");
  window->ctlButton2->Click();
  EXPECT_EQ(window->cmd_autorun->Caption(), L"Vacunar PC");
}

TEST_F(MainWindowTest, WindowShapeFocusAndPointers) {
  NativeWindow& w = window->form().window();
  EXPECT_EQ(headless::WindowText(w.handle()), L"Kelvane");
  EXPECT_EQ(w.width(), 499);
  EXPECT_EQ(w.height(), 315);
  // Keyboard focus starts on the immunize button.
  EXPECT_EQ(headless::FocusedWindow(), window->cmd_autorun->hWnd());  // the Tab order: accessibility_test
  // The hand over both links (pixels), the arrow elsewhere.
  EXPECT_EQ(headless::CursorAt(w.handle(), 150, 260), CursorKind::kHand);  // remove link
  // A click at this point starts the browser on the site's home page, as the test below shows.
  EXPECT_EQ(headless::CursorAt(w.handle(), 420, 20), CursorKind::kHand);   // logo area
  EXPECT_EQ(headless::CursorAt(w.handle(), 20, 120), CursorKind::kDefault);
}

// A click is a mouse down and up at the same point, dispatched by DoEvents.
TEST_F(MainWindowTest, LinksRunTheirCommands) {
  headless::PostMouseDown(window->form().window().handle(), kButtonLeft, 0, 420, 20);
  headless::PostMouseUp(window->form().window().handle(), kButtonLeft, 0, 420, 20);
  DoEvents();
  ASSERT_EQ(headless::ProgramStarts().size(), 1u);
  EXPECT_EQ(headless::ProgramStarts()[0].commandLine, L"explorer.exe https://www.tavro.example/");

  headless::PostMouseDown(window->form().window().handle(), kButtonLeft, 0, 150, 260);
  headless::PostMouseUp(window->form().window().handle(), kButtonLeft, 0, 150, 260);
  DoEvents();
  // The registry starts without the vaccine key, so the remove link's command has nothing to
  // remove and shows the Spanish failure box.
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);  // nothing to remove
  EXPECT_EQ(headless::MessageBoxes()[0].prompt, kFailedEs);
}

// A failure in a label's click handler stays in it, as it does for the buttons' handlers.
TEST_F(MainWindowTest, AFailingLinkHandlerLeavesTheWindowWorking) {
  Label& link = *window->lbl_autorun_no;
  // The real handler is kept here and restored after the failing click, so the second click runs
  // the actual remove command.
  const auto command = link.Click;
  link.Click = [] { Raise(kErrInvalidCall); };
  const uint32_t form = window->form().window().handle();
  headless::PostMouseDown(form, kButtonLeft, 0, 150, 260);
  headless::PostMouseUp(form, kButtonLeft, 0, 150, 260);
  EXPECT_NO_THROW(DoEvents());
  link.Click = command;
  headless::PostMouseDown(form, kButtonLeft, 0, 150, 260);
  headless::PostMouseUp(form, kButtonLeft, 0, 150, 260);
  DoEvents();
  // Exactly one box shows two things: clicks are still dispatched after the failure, and the
  // failing handler showed none.
  EXPECT_EQ(headless::MessageBoxes().size(), 1u);
}

// Each row sets up one outcome of ImmunizeCommand or RemoveCommand and lists what the user must
// see afterwards.
struct CommandCase {
  const char* name;
  bool english;
  // This names the registry operation the headless backend makes fail, with kNone for no failure.
  headless::RegistryFailure failure;
  bool immunizedBefore;
  bool remove;
  // The rows pair 6 with the Yes case and 7 with the No case. A 0 queues no answer.
  int answer;  // to the success box
  bool browserFails;
  // These are the boxes in the order shown, each as its prompt and flag word. 0x44 is used for
  // success, 0x10 for failure and 0x30 for removal.
  std::vector<std::pair<std::wstring, int>> boxes;  // prompt, flags
  bool immunizedAfter;
  int browserStarts;
};

class Commands : public MainWindowTest, public ::testing::WithParamInterface<CommandCase> {};

// The test prepares language, registry, failures and the queued answer, runs one command, then
// checks every box, the key and every program start.
TEST_P(Commands, ReportEveryOutcome) {
  const CommandCase& c = GetParam();
  if (c.english) SetEnglish();
  // The seed uses the same value the commands write, so ImmunizeTwice starts already immunized.
  if (c.immunizedBefore) headless::RegistryKeys()[kVaccineSubKey] = L"@SYS:DoesNotExist";
  headless::FailRegistry(c.failure);
  headless::FailProgramStarts(c.browserFails);
  // Only a nonzero answer is queued, so rows without a question box leave the queue empty.
  if (c.answer) headless::QueueMessageBoxAnswer(c.answer);

  if (c.remove)
    RemoveCommand();
  else
    ImmunizeCommand();

  const auto& boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), c.boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].prompt, c.boxes[i].first) << i;
    EXPECT_EQ(boxes[i].flags, c.boxes[i].second) << i;
    EXPECT_EQ(boxes[i].title, L"Kelvane");
  }
  auto key = headless::RegistryKeys().find(kVaccineSubKey);
  EXPECT_EQ(key != headless::RegistryKeys().end(), c.immunizedAfter);
  // Whether seeded or written by the command, a key that is present must hold exactly this value.
  if (key != headless::RegistryKeys().end()) {
    EXPECT_EQ(key->second, L"@SYS:DoesNotExist");
  }
  // The count is asserted, so the loop below only looks at starts the row expects.
  ASSERT_EQ(static_cast<int>(headless::ProgramStarts().size()), c.browserStarts);
  for (const auto& start : headless::ProgramStarts()) {
    // A Yes to the success box starts explorer with the antivirus page in window style 1.
    EXPECT_EQ(start.application, L"C:\\windows\\explorer.exe");
    EXPECT_EQ(start.commandLine, L"explorer.exe https://www.tavro.example/antivirus/");
    EXPECT_EQ(start.windowStyle, 1);
  }
}

using F = headless::RegistryFailure;
// This is the same text as kSpanish.removed, written out again for the Remove row.
const std::wstring kRemovedEs = L"Vacuna eliminada" + kCrLf + kCrLf + L"Esto puedo hacer mas vulnerable a su equipo.";
// Each row's name becomes its test name. Trace BrowserFailsAfterYes: answer 6 is queued and
// program starts fail. The command shows the success box and then the failure box. The key stays,
// and no start is recorded.
INSTANTIATE_TEST_SUITE_P(
    MainWindowTest, Commands,
    ::testing::Values(
        CommandCase{"ImmunizeYes", false, F::kNone, false, false, 6, false, {{kSpanish.applied, 0x44}}, true, 1},
        CommandCase{"ImmunizeNo", false, F::kNone, false, false, 7, false, {{kSpanish.applied, 0x44}}, true, 0},
        CommandCase{"ImmunizeTwice", false, F::kNone, true, false, 7, false, {{kSpanish.applied, 0x44}}, true, 0},
        CommandCase{"CreateFails", false, F::kCreate, false, false, 0, false, {{kFailedEs, 0x10}}, false, 0},
        CommandCase{"WriteFails", false, F::kWrite, false, false, 0, false, {{kFailedEs, 0x10}}, false, 0},
        CommandCase{"BrowserFailsAfterYes",
                    false,
                    F::kNone,
                    false,
                    false,
                    6,
                    true,
                    {{kSpanish.applied, 0x44}, {kFailedEs, 0x10}},
                    true,
                    0},
        CommandCase{"EnglishSuccess", true, F::kNone, false, false, 7, false, {{kEnglish.applied, 0x44}}, true, 0},
        CommandCase{"EnglishFailure", true, F::kWrite, false, false, 0, false, {{L"Error", 0x10}}, false, 0},
        CommandCase{"Remove", false, F::kNone, true, true, 0, false, {{kRemovedEs, 0x30}}, false, 0},
        CommandCase{"RemoveMissing", false, F::kNone, false, true, 0, false, {{kFailedEs, 0x10}}, false, 0},
        CommandCase{"DeleteFails", false, F::kDelete, true, true, 0, false, {{kFailedEs, 0x10}}, true, 0}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the same protection as kelvane-cli

struct Discard : cli::Output {
  // Output is discarded, so only the exit status of the command-line run matters.
  void Out(const std::wstring&) override {}
  void Err(const std::wstring&) override {}
};

// This runs the command-line "status" against the same headless registry, so window and command
// line are judged on one store.
int CliStatus() {
  Discard out;
  return cli::Run({L"status"}, out);
}

using backend::RegistryRoot;
using backend::RegistryView;
// This returns the machine root's store for one registry view.
headless::RegistryStore& View(RegistryView view) { return headless::RegistryKeys(RegistryRoot::kLocalMachine, view); }
// This is the lower-case path of the current user's mount-point cache.
const std::wstring kCache = L"software\\microsoft\\windows\\currentversion\\explorer\\mountpoints2";

// The test seeds a 32-bit autorun entry and a cache entry. Immunize must write the key in both
// views and clear both seeds, and status must then report done. Removal must make status report
// not immunized.
TEST_F(MainWindowTest, ImmunizeProtectsBothViewsTheTargetAndTheCacheAndStatusAgrees) {
  View(RegistryView::k32)[L"software\\doesnotexist\\autorun"].values[L"open"] = backend::RegistryString(L"evil.exe");
  headless::RegistryKeys(RegistryRoot::kCurrentUser)[kCache + L"\\e\\shell"] = L"x";
  ImmunizeCommand();
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].flags, 0x44);
  EXPECT_TRUE(View(RegistryView::k64)[kVaccineSubKey] == L"@SYS:DoesNotExist");
  EXPECT_TRUE(View(RegistryView::k32)[kVaccineSubKey] == L"@SYS:DoesNotExist");
  EXPECT_EQ(View(RegistryView::k32).count(L"software\\doesnotexist\\autorun"), 0u);
  EXPECT_EQ(headless::RegistryKeys(RegistryRoot::kCurrentUser).count(kCache + L"\\e\\shell"), 0u);
  EXPECT_EQ(CliStatus(), cli::kExitDone);

  RemoveCommand();
  ASSERT_EQ(headless::MessageBoxes().size(), 2u);
  EXPECT_EQ(headless::MessageBoxes()[1].flags, 0x30);
  EXPECT_EQ(CliStatus(), cli::kExitNotImmunized);
}

// Deletes fail, so the cache entry cannot be cleared. The success box still shows and status still
// reports done, so the cache does not decide the outcome.
TEST_F(MainWindowTest, ACacheThatCannotBeClearedStillShowsTheSuccess) {
  headless::RegistryKeys(RegistryRoot::kCurrentUser)[kCache + L"\\e"] = L"x";
  headless::FailRegistry(headless::RegistryFailure::kDelete);
  ImmunizeCommand();
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].prompt, kSpanish.applied);
  EXPECT_EQ(CliStatus(), cli::kExitDone);
}

// All registry writes succeed here, yet immunize must report failure when the backend ignores the
// ini file mapping.
TEST_F(MainWindowTest, ImmunizeFailsWhenWindowsStillReadsAutorunInf) {
  headless::SetIniFileMappingHonoured(false);
  ImmunizeCommand();
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].prompt, kFailedEs);
  EXPECT_EQ(headless::MessageBoxes()[0].flags, 0x10);
}

struct WindowCase {
  const char* name;
  bool in64, in32;
  headless::RegistryFailure failure;
  // This is passed to FailRegistry as the view to fail. Rows with kNone leave it empty.
  std::optional<RegistryView> failing;
  // 0x30 marks a removal row, and the test runs RemoveCommand for it.
  int flags;  // of the one box shown
};

class BothViews : public MainWindowTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(BothViews, ImmunizeChecksEachViewAndRemoveTakesBoth) {
  const WindowCase& c = GetParam();
  if (c.in64) View(RegistryView::k64)[kVaccineSubKey] = L"@SYS:DoesNotExist";
  if (c.in32) View(RegistryView::k32)[kVaccineSubKey] = L"@SYS:DoesNotExist";
  headless::FailRegistry(c.failure, kErrSystemAccessDenied, c.failing);
  if (c.flags == 0x30)
    RemoveCommand();
  else
    ImmunizeCommand();
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].flags, c.flags);
  if (c.flags == 0x30) {
    // After a removal, neither view may still hold the key.
    EXPECT_EQ(View(RegistryView::k64).count(kVaccineSubKey) + View(RegistryView::k32).count(kVaccineSubKey), 0u);
  }
}

using F = headless::RegistryFailure;
// The rows cover five cases. A key held only in the 64-bit view still needs the 32-bit one
// written. A 32-bit write that is denied or does not hold fails. Removal clears whichever views
// hold the key.
INSTANTIATE_TEST_SUITE_P(
    MainWindowTest, BothViews,
    ::testing::Values(WindowCase{"ImmunizeFinishesThe32BitView", true, false, F::kNone, {}, 0x44},
                      WindowCase{"A32BitWriteThatDoesNotHoldFails", false, false, F::kWriteLost, RegistryView::k32,
                                 0x10},
                      WindowCase{"A32BitWriteDeniedFails", false, false, F::kWrite, RegistryView::k32, 0x10},
                      WindowCase{"RemoveBoth", true, true, F::kNone, {}, 0x30},
                      WindowCase{"RemoveWhatThe32BitViewAloneHolds", false, true, F::kNone, {}, 0x30}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST(CommandsKey, WritesTheKeysDefaultValueBelowTheMachineRoot) {
  // MachineSubKey gives kVaccineKey's path below the machine root, with the program's own
  // capitalisation.
  EXPECT_EQ(MachineSubKey(kVaccineKey),
            L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\Autorun.inf");
  // kVaccineKey ends in a backslash, which names the key's default value rather than a named
  // value.
  EXPECT_EQ(std::wstring(kVaccineKey).back(), L'\\');
}

}  // namespace
}  // namespace kv
