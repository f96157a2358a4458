#pragma once
// The drives window: the removable drives in a list, and buttons that protect, unprotect, check and
// repair a stick and undo its last repair through protect/, as kelvane-cli does. Whatever touches a
// drive runs on a worker thread, one job at a time; its result comes back to the window's thread,
// and so does how far a scan or repair has come, shown in its drive's state until Cancel stops it.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/texts.h"
#include "platform/runtime/commandbutton.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/listview.h"
#include "platform/runtime/statictext.h"
#include "protect/stick.h"

namespace kv {

class DrivesWindow {
  // First: the controls are made on the form's window.
  const DrivesTexts& texts_;
  Form form_;

 public:
  // The window, hidden until Show. endsProgram: closing it ends the program (Kelvane.exe --drives).
  DrivesWindow(Language language, bool endsProgram);
  // Asks the running job to stop and waits for it.
  ~DrivesWindow();
  DrivesWindow(const DrivesWindow&) = delete;
  DrivesWindow& operator=(const DrivesWindow&) = delete;

  Form& form() { return form_; }
  void Show();
  // Lists the drives again, each one scanned (after the job running now, if any).
  void Refresh();
  bool Busy() const { return busy_; }

  StaticText ListCaption;  // before the list: its name and its & key
  ListView List;
  CommandButton ProtectButton, UnprotectButton, RepairButton, UndoButton, CancelButton, CloseButton;

  static constexpr double kWidth = 9960, kHeight = 3300;  // client area, twips

 private:
  // Runs on the worker; what it returns runs on the window's thread afterwards.
  using Job = std::function<std::function<void()>(const std::atomic<bool>& cancel)>;
  void Launch(Job job);
  Job RepairJob(const protect::RepairPlan& plan);
  // For the job: hands how far it has come to the window's thread, one task on its way at a time.
  protect::ProgressSink ProgressOf(wchar_t letter, bool repair);
  void ShowProgress();
  void CancelCommand();
  void ShowState(wchar_t letter, const std::wstring& state);
  void Finish(const std::function<void()>& then);
  void ShowBusy(bool busy);
  void UpdateButtons();
  std::optional<wchar_t> SelectedDrive() const;
  void ShowRows(const std::vector<protect::DriveReport>& drives, const std::vector<std::optional<bool>>& repair,
                bool cancelled);
  void ProtectCommand();
  void UnprotectCommand();
  void RepairCommand();
  void ConfirmRepair(const protect::StickScan& scan);
  std::wstring PlanText(const protect::StickScan& scan, const protect::RepairPlan& plan) const;
  void UndoCommand();
  void Failed(wchar_t letter, const std::wstring& error);
  void PlaceTexts();

  std::thread worker_;
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  bool cancellable_ = false;  // set before Launch: Cancel may stop the job (a scan, or a repair, which puts back)
  std::vector<std::vector<std::wstring>> idleRows_;  // as the list was before the job: a cancel restores them
  struct Reported {
    wchar_t letter = 0;  // 0: nothing to show
    bool repair = false;
    protect::Progress at;
  };
  std::mutex progressLock_;  // the worker writes, the window's thread reads:
  Reported progress_;        // the last a job reported
  bool progressPosted_ = false;
  bool refreshPending_ = false;
  Job chained_;                           // started when the job now finishing hands on
  CommandButton* returnFocus_ = nullptr;  // the button a job took the focus from
};

// Kelvane.exe --drives: the drives window alone, in Windows' display language.
int DrivesMain();
// From the main window: opens the drives window in `open` (or brings the one open there to the front).
void OpenDrivesWindow(std::unique_ptr<DrivesWindow>& open, Language language);

}  // namespace kv
