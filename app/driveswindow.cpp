/*
 * Lists the removable drives and runs every drive action as a Job on one worker thread, one job at
 * a time. A job returns a continuation, which the worker posts to the window's thread; Finish
 * joins the worker there and runs it. busy_ holds back new commands and defers Refresh through
 * refreshPending_, and cancel_ is the stop flag the worker reads. A continuation may put a second
 * job in chained_, which is how a scan's confirmed repair follows it. Progress crosses threads
 * through progress_ under progressLock_, and most continuations set refreshPending_ so the list is
 * scanned again once the chain ends.
 */
#include "app/driveswindow.h"

#include <algorithm>

#include "app/driveswords.h"

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/base/text.h"
#include "platform/base/textsafety.h"
#include "platform/os/backend.h"

namespace kv {

namespace {

using protect::DriveReport;
using protect::DriveState;
using protect::StickScan;

// The findings a confirmation names one by one; the rest are counted.
constexpr size_t kListedFindings = 12;
// Twips: the button column starts at 2 × 120 + 7200 = 7440 and ends at 7440 + 2400 = 9840, and one
// more margin gives 9960, the window's kWidth.
constexpr double kMargin = 120, kListWidth = 7200, kButtonWidth = 2400, kButtonHeight = 375, kButtonGap = 105;
// kListTop = 120 + 195 + 45 = 360, so the list is 3300 − 360 − 120 = 2820 high.
constexpr double kCaptionHeight = 195, kListTop = kMargin + kCaptionHeight + 45;

FontRef WindowFont() { return MakeFont(L"Tahoma", 8.25); }

Form::Style WindowStyle(const DrivesTexts& t) {
  Form::Style style;
  style.caption = t.title;
  style.clientWidth = DrivesWindow::kWidth;
  style.clientHeight = DrivesWindow::kHeight;
  style.maximizeBox = false;
  style.iconResource = L"KELVANE";
  style.dialogKeys = true;
  return style;
}

// Each button sits 375 + 105 = 480 below the one before. ButtonTop(4) = 360 + 1920 = 2280, so
// Cancel ends at 2655, above Close at 3300 − 120 − 375 = 2805.
double ButtonTop(int index) { return kListTop + index * (kButtonHeight + kButtonGap); }

// Something to repair besides an autorun.inf file, which the state column names by itself.
bool NeedsRepairBeyondAutorun(const StickScan& scan) {
  // A finding whose action is kNone, such as a shortcut the repair leaves, does not count.
  return std::any_of(scan.findings.begin(), scan.findings.end(), [](const protect::Finding& f) {
    return f.action != protect::Action::kNone && f.kind != protect::FindingKind::kAutorunInf;
  });
}

}  // namespace

DrivesWindow::DrivesWindow(Language language, bool endsProgram)
    : texts_(DrivesTextsIn(language)),
      form_(L"frmdrives", WindowStyle(texts_)),
      ListCaption(form_.window(), kMargin, kMargin, kListWidth, kCaptionHeight, *WindowFont()),
      List(form_.window(), kMargin, kListTop, kListWidth, kHeight - kListTop - kMargin, *WindowFont()),
      ProtectButton(form_.window(), 2 * kMargin + kListWidth, ButtonTop(0), kButtonWidth, kButtonHeight, *WindowFont()),
      UnprotectButton(form_.window(), 2 * kMargin + kListWidth, ButtonTop(1), kButtonWidth, kButtonHeight,
                      *WindowFont()),
      RepairButton(form_.window(), 2 * kMargin + kListWidth, ButtonTop(2), kButtonWidth, kButtonHeight, *WindowFont()),
      UndoButton(form_.window(), 2 * kMargin + kListWidth, ButtonTop(3), kButtonWidth, kButtonHeight, *WindowFont()),
      CancelButton(form_.window(), 2 * kMargin + kListWidth, ButtonTop(4), kButtonWidth, kButtonHeight, *WindowFont()),
      CloseButton(form_.window(), 2 * kMargin + kListWidth, kHeight - kMargin - kButtonHeight, kButtonWidth,
                  kButtonHeight, *WindowFont()) {
  form_.closeEndsProgram = endsProgram;
  form_.SetFont(WindowFont());
  PlaceTexts();
  List.Click = [this] { UpdateButtons(); };
  ProtectButton.Click = [this] { ProtectCommand(); };
  UnprotectButton.Click = [this] { UnprotectCommand(); };
  RepairButton.Click = [this] { RepairCommand(); };
  UndoButton.Click = [this] { UndoCommand(); };
  CancelButton.Click = [this] { CancelCommand(); };
  CloseButton.Click = [this] { form_.window().RequestClose(); };
  // A drive arriving or leaving rescans the list; during a job Refresh only marks it pending.
  form_.DeviceChange = [this] { Refresh(); };
  form_.DisplayChanged = [this] {
    ListCaption.DisplayChanged();
    List.DisplayChanged();
    for (CommandButton* b : {&ProtectButton, &UnprotectButton, &RepairButton, &UndoButton, &CancelButton, &CloseButton})
      b->DisplayChanged();
  };
  // Closing while a job runs: it is asked to stop; the window's end waits for it.
  form_.QueryUnload = [this] {
    // The flag lets a running scan or repair stop early; the join happens in the destructor.
    cancel_ = true;
    return true;
  };
  UpdateButtons();
}

DrivesWindow::~DrivesWindow() {
  // cancel_ is set before the join, so a cancellable scan or repair ends early rather than running
  // to its end while the destructor waits.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void DrivesWindow::PlaceTexts() {
  ListCaption.SetCaption(texts_.drives);
  List.SetAccessibleName(texts_.drives);
  // 7200 − 900 − 1500 − 1500 − 100 = 3200 for the state column.
  const double stateWidth = kListWidth - 900 - 1500 - 1500 - 100;
  List.SetColumns({{texts_.drive, 900}, {texts_.label, 1500}, {texts_.fileSystem, 1500}, {texts_.state, stateWidth}});
  ProtectButton.SetCaption(texts_.protect);
  UnprotectButton.SetCaption(texts_.unprotect);
  RepairButton.SetCaption(texts_.repair);
  UndoButton.SetCaption(texts_.undo);
  CancelButton.SetCaption(texts_.cancel);
  CloseButton.SetCaption(texts_.close);
}

// The first Refresh here starts the first scan, which fills the list.
void DrivesWindow::Show() {
  form_.window().SetVisible(true);
  List.SetFocus();
  Refresh();
}

// ---------------------------------------------------------------- the worker

void DrivesWindow::Launch(Job job) {
  if (worker_.joinable()) worker_.join();  // it has posted its result: it is ending
  // The rows are saved only when the first job of a chain starts; a repair chained after its scan
  // keeps the rows from before that scan, which the scan's cancel path puts back.
  if (!busy_) {
    idleRows_.clear();
    for (int i = 0; i < List.ListCount(); ++i) idleRows_.push_back(List.Row(i));
  }
  busy_ = true;
  // Each job starts with a cleared flag, so a cancelled job does not stop the next one.
  cancel_ = false;
  {
    const std::lock_guard<std::mutex> hold(progressLock_);
    // letter becomes 0 here, so ShowProgress shows nothing left over from an earlier job.
    progress_ = {};
  }
  ShowBusy(true);
  NativeWindow& window = form_.window();
  // A job's exception becomes a continuation that reports it with '?' as the drive. Any other
  // std::exception is worded as running out of memory.
  worker_ = std::thread([this, &window, job = std::move(job)] {
    std::function<void()> then;
    try {
      then = job(cancel_);
    } catch (const RuntimeError& e) {
      then = [this, text = FailureWords(texts_, e)] { Failed(L'?', text); };
    } catch (const std::exception&) {
      then = [this] { Failed(L'?', DefaultErrorText(kErrOutOfMemory)); };
    }
    // The continuation reaches Finish through the window's thread, never the worker's.
    window.PostTask([this, then] { Finish(then); });
  });
}

void DrivesWindow::Finish(const std::function<void()>& then) {
  // The worker has posted its task and only has to return, so this join is short.
  if (worker_.joinable()) worker_.join();
  // Cleared first: only a continuation run now, such as ConfirmRepair accepting a plan, can chain
  // a job.
  chained_ = nullptr;
  if (then) TryStep(then);  // still busy: a drive coming meanwhile waits
  if (chained_) {
    Job next = std::move(chained_);
    chained_ = nullptr;
    cancellable_ = true;  // a repair
    // busy_ stays true across the chain, so no command or refresh can start between the scan and
    // its repair.
    Launch(std::move(next));
    return;
  }
  busy_ = false;
  cancellable_ = false;
  ShowBusy(false);
  // Refresh launches a scan, so a command's continuation that set refreshPending_ leaves the
  // window busy again.
  if (refreshPending_) Refresh();
}

protect::ProgressSink DrivesWindow::ProgressOf(wchar_t letter, bool repair) {
  NativeWindow& window = form_.window();
  // Runs on the worker. Each report overwrites progress_, so only the latest survives, and a task
  // is posted only when none is on its way.
  return [this, &window, letter, repair](const protect::Progress& at) {
    const std::lock_guard<std::mutex> hold(progressLock_);
    progress_ = {letter, repair, at};
    if (progressPosted_) return;  // the task on its way shows this one
    progressPosted_ = true;
    window.PostTask([this] { ShowProgress(); });
  };
}

void DrivesWindow::ShowProgress() {
  Reported now;
  {
    const std::lock_guard<std::mutex> hold(progressLock_);
    now = progress_;
    // Cleared under the lock, so the next report posts a new task.
    progressPosted_ = false;
  }
  // Nothing is shown once idle, before any report, or after Cancel, so the cancelling state
  // CancelCommand shows is not written over.
  if (!busy_ || !now.letter || cancel_) return;
  // A repair shows steps done of total; a scan shows only how many it has checked.
  ShowState(now.letter, now.repair ? FillPlaceholders(texts_.repairingCount, {CountWords(texts_, now.at.done),
                                                                              CountWords(texts_, now.at.total)})
                                   : FillPlaceholders(texts_.checkingCount, {CountWords(texts_, now.at.done)}));
}

void DrivesWindow::ShowState(wchar_t letter, const std::wstring& state) {
  std::vector<std::vector<std::wstring>> rows;
  for (int i = 0; i < List.ListCount(); ++i) {
    rows.push_back(List.Row(i));
    // Only four-column rows whose first column is this drive's name get the new state; the others
    // are copied as they are.
    if (rows.back().size() == 4 && rows.back()[0] == DriveName(letter)) rows.back()[3] = state;
  }
  List.SetRows(std::move(rows));
}

// The job stops at its next entry or step; the drives say so meanwhile.
void DrivesWindow::CancelCommand() {
  // Only a cancellable job that is running, and only once.
  if (!busy_ || !cancellable_ || cancel_) return;
  cancel_ = true;
  for (int i = 0; i < List.ListCount(); ++i) {
    const std::vector<std::wstring>& row = List.Row(i);
    // Rows without a medium keep their state; the first character of the name column is taken as
    // the letter.
    if (row.size() == 4 && !row[0].empty() && row[3] != texts_.noMedium) ShowState(row[0][0], texts_.cancelling);
  }
  UpdateButtons();
}

void DrivesWindow::ShowBusy(bool busy) {
  if (busy) {
    std::vector<std::vector<std::wstring>> rows;
    for (int i = 0; i < List.ListCount(); ++i) {
      std::vector<std::wstring> row = List.Row(i);
      // Each drive with a medium shows checking; ShowBusy(false) leaves the rows for the
      // continuation or the next scan to rewrite.
      if (row.size() == 4 && row[3] != texts_.noMedium) row[3] = texts_.checking;
      rows.push_back(std::move(row));
    }
    List.SetRows(std::move(rows));
  }
  UpdateButtons();
}

// A disabled button would leave the keyboard nowhere: the list holds the focus while the buttons are
// off, and gives it back to the button it came from.
void DrivesWindow::UpdateButtons() {
  // The drive buttons work only while idle with a drive row selected.
  const bool drive = !busy_ && SelectedDrive().has_value();
  for (CommandButton* b : {&ProtectButton, &UnprotectButton, &RepairButton, &UndoButton}) {
    if (!drive && b->HasFocus()) {
      returnFocus_ = b;
      List.SetFocus();
    }
    b->SetEnabled(drive);
  }
  // Cancel works only for a cancellable job that has not been cancelled yet.
  const bool cancel = busy_ && cancellable_ && !cancel_;
  if (!cancel && CancelButton.HasFocus()) List.SetFocus();
  CancelButton.SetEnabled(cancel);
  // The focus goes back only when the buttons come on again and the list still has it, so a focus
  // the user moved elsewhere stays put.
  if (drive && returnFocus_) {
    if (List.HasFocus()) returnFocus_->SetFocus();
    returnFocus_ = nullptr;
  }
}

std::optional<wchar_t> DrivesWindow::SelectedDrive() const {
  const std::vector<std::wstring>& row = List.Row(List.ListIndex());
  // A drive row's name column is two characters long, the first being the letter; any other row,
  // or none selected, gives no drive.
  if (row.empty() || row[0].size() != 2) return std::nullopt;
  return row[0][0];
}

// ---------------------------------------------------------------- the list

void DrivesWindow::Refresh() {
  // Device changes during a job collapse into one rescan, which Finish starts once the chain has
  // ended.
  if (busy_) {
    refreshPending_ = true;
    return;
  }
  refreshPending_ = false;
  cancellable_ = true;
  Launch([this](const std::atomic<bool>& cancel) -> std::function<void()> {
    std::vector<DriveReport> drives = protect::RemovableDrives();
    // An entry stays empty for a drive with no medium, one skipped after Cancel, or one whose scan
    // threw, since TryStep drops the error.
    std::vector<std::optional<bool>> repair(drives.size());
    // Cancel stops the loop before the next drive; the scan running now gets the same flag through
    // options.cancel.
    for (size_t i = 0; i < drives.size() && !cancel; ++i) {
      if (drives[i].state == DriveState::kNoMedium) continue;
      protect::ScanOptions options;
      options.cancel = &cancel;
      options.progress = ProgressOf(drives[i].letter, false);
      TryStep([&] { repair[i] = NeedsRepairBeyondAutorun(protect::ScanStick(drives[i].letter, options)); });
    }
    // Whether the job was cancelled is read once, at its end.
    return [this, drives, repair, cancelled = cancel.load()] { ShowRows(drives, repair, cancelled); };
  });
}

// A drive whose scan was cancelled is not checked: what the list said of it before may be old.
void DrivesWindow::ShowRows(const std::vector<DriveReport>& drives, const std::vector<std::optional<bool>>& repair,
                            bool cancelled) {
  std::vector<std::vector<std::wstring>> rows;
  for (size_t i = 0; i < drives.size(); ++i) {
    const DriveReport& d = drives[i];
    const wchar_t* state = texts_.noMedium;
    switch (d.state) {
      case DriveState::kAutorunFile: state = texts_.autorunFile; break;
      case DriveState::kKelvane: state = texts_.isProtected; break;
      case DriveState::kOtherTool: state = texts_.otherTool; break;
      case DriveState::kNotProtected: state = texts_.notProtected; break;
      case DriveState::kNoMedium: break;
    }
    // A drive needing repair says so whatever its protection state.
    if (repair[i].value_or(false)) state = texts_.needsRepair;
    // After Cancel, drives scanned before it keep their result; only drives with a medium and no
    // result show not checked.
    if (cancelled && !repair[i] && d.state != DriveState::kNoMedium) state = texts_.notChecked;
    rows.push_back({DriveName(d.letter), Visible(d.label), Visible(d.fileSystem), state});
  }
  const bool none = List.ListIndex() < 0;
  List.SetRows(std::move(rows));
  // The first row is selected when nothing was selected before, or when the new rows lost the
  // selection.
  if ((none || List.ListIndex() < 0) && List.ListCount() > 0) List.SetListIndex(0);
  UpdateButtons();
}

// ---------------------------------------------------------------- the commands

void DrivesWindow::Failed(wchar_t letter, const std::wstring& error) {
  // The error may quote a name from the stick: each of its lines is shown escaped, as the names are.
  std::wstring shown;
  // The lines are joined with CRLF, each escaped on its own.
  for (const std::wstring& line : SplitLines(error)) shown += (shown.empty() ? L"" : L"\r\n") + Visible(line);
  MsgBox(
      FillPlaceholders(texts_.failed, {letter == L'?' ? std::wstring(L"?") : DriveName(letter)}) + L"\r\n\r\n" + shown,
      kMbCritical, texts_.title);
  // The list is rescanned after a failure, once Finish ends the chain.
  refreshPending_ = true;
}

void DrivesWindow::ProtectCommand() {
  const std::optional<wchar_t> letter = SelectedDrive();
  // cancellable_ stays false from the last Finish, so Cancel stays off for protecting.
  if (!letter || busy_) return;
  Launch([this, l = *letter](const std::atomic<bool>&) -> std::function<void()> {
    try {
      protect::ProtectDrive(l, false);
    } catch (const RuntimeError& e) {
      return [this, l, text = FailureWords(texts_, e)] { Failed(l, text); };
    }
    return [this] { refreshPending_ = true; };
  });
}

void DrivesWindow::UnprotectCommand() {
  const std::optional<wchar_t> letter = SelectedDrive();
  if (!letter || busy_) return;
  Launch([this, l = *letter](const std::atomic<bool>&) -> std::function<void()> {
    DriveState found = DriveState::kNoMedium;
    try {
      found = protect::UnprotectDrive(l);
    } catch (const RuntimeError& e) {
      return [this, l, text = FailureWords(texts_, e)] { Failed(l, text); };
    }
    return [this, l, found] {
      refreshPending_ = true;
      // The drive is named in a message when the state found there was not kKelvane.
      if (found != DriveState::kKelvane)
        MsgBox(FillPlaceholders(texts_.notKelvane, {DriveName(l)}), kMbInformation, texts_.title);
    };
  });
}

void DrivesWindow::RepairCommand() {
  const std::optional<wchar_t> letter = SelectedDrive();
  if (!letter || busy_) return;
  // The scan can be cancelled; if the plan is accepted, Finish sets cancellable_ again for the
  // chained repair.
  cancellable_ = true;
  Launch([this, l = *letter](const std::atomic<bool>& cancel) -> std::function<void()> {
    protect::ScanOptions options;
    options.cancel = &cancel;
    options.progress = ProgressOf(l, false);
    StickScan scan;
    try {
      scan = protect::ScanStick(l, options);
    } catch (const RuntimeError& e) {
      // Cancelled: the list as it was, this drive not checked.
      if (e.number() == protect::kErrCancelled)
        return [this, l] {
          // The list as it was before the scan, then this drive marked not checked.
          List.SetRows(idleRows_);
          ShowState(l, texts_.notChecked);
        };
      return [this, l, text = FailureWords(texts_, e)] { Failed(l, text); };
    }
    return [this, scan] { ConfirmRepair(scan); };
  });
}

// The box says what the plan will do, and the repair then runs that plan or nothing.
void DrivesWindow::ConfirmRepair(const StickScan& scan) {
  const std::wstring drive = DriveName(scan.letter);
  // Set before any return, so the list is rescanned whether the plan is empty, refused or run.
  refreshPending_ = true;
  const protect::RepairPlan plan = protect::PlanRepair(scan);
  if (plan.steps.empty()) {
    MsgBox(FillPlaceholders(texts_.nothingToRepair, {drive}), kMbInformation, texts_.title);
    return;
  }
  if (MsgBox(PlanText(scan, plan), kMbYesNo + kMbQuestion, texts_.title) != kAnswerYes) return;
  // This runs inside Finish, which launches the chained repair right after.
  chained_ = RepairJob(plan);
}

namespace {

// The steps a confirmation names one by one for each kind; the rest are counted.
constexpr size_t kListedSteps = 3;

// One line for each kind of step the plan takes, in its order: how many, and the first names.
std::wstring StepLines(const DrivesTexts& t, const protect::RepairPlan& plan) {
  using Kind = protect::RepairStep::Kind;
  const std::wstring drive = DriveName(plan.letter);
  std::wstring text;
  // The kinds are listed in this fixed order whatever order the plan's steps come in.
  for (const Kind kind : {Kind::kSetAside, Kind::kMoveBack, Kind::kUnhide}) {
    const size_t count = plan.Count(kind);
    if (!count) continue;
    const std::wstring n = std::to_wstring(count);
    text += L"\r\n- " + (kind == Kind::kSetAside   ? FillPlaceholders(t.setAside, {n, drive + L"\\" + plan.quarantine})
                         : kind == Kind::kMoveBack ? FillPlaceholders(t.moveBack, {n})
                                                   : FillPlaceholders(t.unhide, {n}));
    std::wstring names;
    size_t listed = 0;
    for (const protect::RepairStep& s : plan.steps)
      if (s.kind == kind && listed++ < kListedSteps) names += (names.empty() ? L": " : L", ") + Visible(s.name);
    text += names;
    if (count > kListedSteps) text += L" " + FillPlaceholders(t.moreFindings, {std::to_wstring(count - kListedSteps)});
  }
  if (plan.Protects()) text += std::wstring(L"\r\n- ") + t.protectAfter;
  return text;
}

}  // namespace

std::wstring DrivesWindow::PlanText(const StickScan& scan, const protect::RepairPlan& plan) const {
  const std::wstring drive = DriveName(scan.letter);
  std::wstring found = FillPlaceholders(texts_.found, {drive}) + L"\r\n";
  size_t listed = 0;
  // A shortcut the repair leaves says why: the kind alone would not.
  for (const protect::Finding& f : scan.findings) {
    // listed keeps counting past the limit: 15 findings give 12 lines, then 3 more.
    if (listed++ >= kListedFindings) continue;
    const bool leftShortcut = f.kind == protect::FindingKind::kShortcut && f.action == protect::Action::kNone;
    found += L"\r\n- " + Visible(f.name) + L": " + texts_.kinds[Row(f.kind)] +
             (leftShortcut ? L" (" + Visible(ReasonWords(texts_, f.reason)) + L")" : L"");
  }
  if (listed > kListedFindings)
    found += L"\r\n" + FillPlaceholders(texts_.moreFindings, {std::to_wstring(listed - kListedFindings)});
  const std::wstring text = found + L"\r\n\r\n" + texts_.willDo + StepLines(texts_, plan);
  return text + L"\r\n\r\n" + texts_.undoLater + L"\r\n" + FillPlaceholders(texts_.question, {drive});
}

// A repair Cancel stops puts back what it did: the box says so, or names what it could not.
DrivesWindow::Job DrivesWindow::RepairJob(const protect::RepairPlan& plan) {
  return [this, plan](const std::atomic<bool>& cancel) -> std::function<void()> {
    protect::RepairOptions options;
    options.cancel = &cancel;
    options.progress = ProgressOf(plan.letter, true);
    protect::RepairReport report;
    try {
      report = protect::RepairStick(plan, options);
    } catch (const RuntimeError& e) {
      const auto* stopped = dynamic_cast<const protect::Stopped*>(&e);
      // A cancelled repair that put back everything it did, or one cancelled without a Stopped,
      // reports how many steps were undone (0 without a Stopped); any other stop goes to Failed
      // with each leftover worded.
      if (e.number() == protect::kErrCancelled && (!stopped || stopped->stop().left.empty()))
        return [this, l = plan.letter, undone = stopped ? stopped->stop().done : 0] {
          refreshPending_ = true;
          MsgBox(FillPlaceholders(texts_.repairCancelled, {DriveName(l), CountWords(texts_, undone)}), kMbInformation,
                 texts_.title);
        };
      return [this, l = plan.letter, text = FailureWords(texts_, e)] { Failed(l, text); };
    }
    return [this, l = plan.letter, report] {
      refreshPending_ = true;
      // Each count is the number of steps of that kind in the report, passed as text to the
      // placeholders.
      const auto count = [&](protect::RepairStep::Kind kind) {
        return std::to_wstring(std::count_if(report.steps.begin(), report.steps.end(),
                                             [kind](const protect::RepairStep& s) { return s.kind == kind; }));
      };
      MsgBox(FillPlaceholders(texts_.repaired,
                              {DriveName(l), count(protect::RepairStep::Kind::kSetAside), report.folder,
                               count(protect::RepairStep::Kind::kUnhide), count(protect::RepairStep::Kind::kMoveBack)}),
             kMbInformation, texts_.title);
    };
  };
}

void DrivesWindow::UndoCommand() {
  const std::optional<wchar_t> letter = SelectedDrive();
  if (!letter || busy_) return;
  Launch([this, l = *letter](const std::atomic<bool>&) -> std::function<void()> {
    protect::UndoReport undo;
    try {
      undo = protect::UndoRepair(l);
    } catch (const RuntimeError& e) {
      return [this, l, text = FailureWords(texts_, e)] { Failed(l, text); };
    }
    return [this, l, undo] {
      refreshPending_ = true;
      // Nothing to undo, all undone, or undone in part, with each leftover listed below; the
      // exclamation icon shows that something was left.
      std::wstring text = FillPlaceholders(undo.nothingToUndo  ? texts_.nothingToUndo
                                           : undo.left.empty() ? texts_.undone
                                                               : texts_.undoneInPart,
                                           {DriveName(l), undo.id});
      for (const protect::Leftover& left : undo.left)
        text += L"\r\n- " + Visible(left.name) + L": " + Visible(LeftoverWords(texts_, left));
      if (undo.journalCutShort) text += std::wstring(L"\r\n\r\n") + texts_.journalCutShort;
      MsgBox(text, undo.left.empty() ? kMbInformation : kMbExclamation, texts_.title);
    };
  });
}

// ---------------------------------------------------------------- opening

int DrivesMain() {
  app::SetTitle(DrivesTextsIn(DisplayLanguage()).title);
  std::unique_ptr<DrivesWindow> window;
  try {
    window = std::make_unique<DrivesWindow>(DisplayLanguage(), true);
  } catch (const RuntimeError& e) {
    MsgBox(L"Kelvane cannot start: " + e.description(), kMbCritical);
    // The window could not be built; the message loop never starts.
    return 1;
  }
  window->Show();
  return backend::RunMessageLoop();
}

void OpenDrivesWindow(std::unique_ptr<DrivesWindow>& open, Language language) {
  if (open && open->form().window().alive()) {
    open->form().window().SetVisible(true);
    return;
  }
  // The closed window's destructor waits for its job before the new window is made.
  open.reset();  // a closed one: its job is waited for
  open = std::make_unique<DrivesWindow>(language, false);
  open->Show();
}

}  // namespace kv
