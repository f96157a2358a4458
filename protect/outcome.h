#pragma once
// What protect reports it could not do, as values the front ends word in their own language: the
// system's error on one item of a report, and a refusal, raised when a call changes nothing because
// of what the drive or the stick is.
#include <cstddef>
#include <string>
#include <vector>
#include <utility>

#include "platform/base/errors.h"
#include "platform/os/files.h"

namespace kv::protect {

// One item of a report failed: the system's error number and its own description.
struct Fault {
  int number = 0;
  std::wstring description;
};

// What a refusal was about to do.
enum class Task { kProtect, kRepair };

enum class RefusalKind {
  kNoDrive,           // no drive has the letter
  kNoMedium,          // the drive holds no medium
  kSystemDrive,       // Windows' own drive: only when forced
  kNotRemovable,      // a drive of another type (type): only when forced
  kOtherToolsFolder,  // path is an AUTORUN.INF folder another tool made
  kMoreThanMarker,    // path, Kelvane's folder, holds files besides its marker
  kQuarantineTaken,   // path, where the quarantine folder goes, is a file or a link
  kNoQuarantineName,  // files or links have every name the quarantine folder may have
  kStickChanged,      // the stick is not as it was when the plan was made
  kNoSuchRepair,      // no repair named path is on the drive
  kJournalDamaged,    // the journal at path is not one Kelvane wrote for this repair (journal, line)
  kCount
};
inline constexpr size_t kRefusalKinds = static_cast<size_t>(RefusalKind::kCount);

// Why a repair's journal was refused.
enum class JournalFault {
  kNotAJournal,  // its first line is not the journal's
  kOtherDrive,   // written for another drive
  kOtherRepair,  // written for another repair
  kAfterEnd,     // lines after its end line
  kBadLine,      // line: no step Kelvane writes
  kCount
};
inline constexpr size_t kJournalFaults = static_cast<size_t>(JournalFault::kCount);

struct Refusal {
  RefusalKind kind = RefusalKind::kNoDrive;
  wchar_t drive = L'?';
  Task task = Task::kProtect;
  backend::DriveType type = backend::DriveType::kUnknown;  // kNotRemovable
  std::wstring path;                                       // as a person reads it
  JournalFault journal = JournalFault::kNotAJournal;       // kJournalDamaged
  size_t line = 0;                                         // JournalFault::kBadLine, from 1
};

// A call refused: nothing was changed. The description is only the run time's text for the number;
// the front ends word the refusal.
class Refused : public RuntimeError {
 public:
  Refused(int number, Refusal refusal) : RuntimeError(number, DefaultErrorText(number)), refusal_(std::move(refusal)) {}
  const Refusal& refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

// An item a change could not give back or put back.
enum class LeftoverKind {
  kGone,           // it is no longer at the root
  kNowhere,        // it is neither in the repair's folder (where) nor at the root
  kStillInFolder,  // it is still in the repair's folder (where)
  kNoFreeName,     // its name is taken again and no free name is left beside it
  kRenamed,        // the autorun.inf file is now where
  kFailed,         // the system refused: fault
  kCount
};
inline constexpr size_t kLeftoverKinds = static_cast<size_t>(LeftoverKind::kCount);

struct Leftover {
  std::wstring name;  // as a person reads it: at the root, or a path
  LeftoverKind kind = LeftoverKind::kFailed;
  std::wstring where;  // kNowhere, kStillInFolder, kRenamed
  Fault fault;         // kFailed
};

// A change that failed half-way and was put back as far as it could be.
struct Stop {
  Task task = Task::kProtect;
  wchar_t drive = L'?';
  Fault cause;                 // what made it stop
  size_t done = 0, total = 0;  // kRepair: changes taken of the plan's
  std::vector<Leftover> left;  // what could not be put back; empty: nothing on the drive was changed
  std::wstring id;             // kRepair: the repair's folder's name
  std::wstring journal;        // kRepair: its journal, as a person reads it; "" when none was written
};

// The description is the cause's; the front ends word the rest.
class Stopped : public RuntimeError {
 public:
  Stopped(int number, Stop stop) : RuntimeError(number, stop.cause.description), stop_(std::move(stop)) {}
  const Stop& stop() const { return stop_; }

 private:
  Stop stop_;
};

}  // namespace kv::protect
