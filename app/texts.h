#pragma once
// The user-interface texts of the main window in Spanish (the start-up language) and English.
#include <string>

#include "protect/stick.h"

namespace kv {

struct MessagesRecord {
  std::wstring Applied;  // a successful immunization; ends with a yes/no question
  std::wstring Failed;   // a failed command
  std::wstring Removed;  // the immunization was removed
};
extern MessagesRecord Messages;

void SetSpanish();
void SetEnglish();

enum class Language { kSpanish, kEnglish };
// The main window's language now.
Language CurrentLanguage();
// Windows' display language: Spanish for Spanish, English for any other.
Language DisplayLanguage();

// The drives window's texts.
struct DrivesTexts {
  const wchar_t* menuItem;  // in the main window's system menu
  const wchar_t* title;
  const wchar_t* drives;  // names the list
  const wchar_t *drive, *label, *fileSystem, *state;
  const wchar_t *isProtected, *notProtected, *autorunFile, *otherTool, *needsRepair, *noMedium, *checking;
  const wchar_t *protect, *unprotect, *repair, *undo, *close;
  const wchar_t *found, *willDo, *setAside, *moveBack, *unhide, *protectAfter, *undoLater, *question;
  const wchar_t *nothingToRepair, *repaired, *undone, *nothingToUndo, *notKelvane, *failed, *moreFindings;
  // Each finding kind, in FindingKind's order.
  const wchar_t* kinds[protect::kFindingKinds];
  // An undo that could not give everything back, and one whose journal was cut short.
  const wchar_t *undoneInPart, *journalCutShort;
  // Why the scan judged a finding as it did, in ReasonKind's order; %1: the name it speaks of.
  const wchar_t* reasons[protect::kReasonKinds];
  // What a command refused, in RefusalKind's order; %1: the drive, %2: the path, %3: why a journal
  // was refused (journalFaults, in JournalFault's order; %1: the line).
  const wchar_t* refusals[protect::kRefusalKinds];
  const wchar_t* journalFaults[protect::kJournalFaults];
  // Why an item was not given back, in LeftoverKind's order; %1: where it is, or the system's error.
  const wchar_t* leftovers[protect::kLeftoverKinds];
  // A change that stopped half-way: nothing changed on %1; stopped after %1 of %2 changes; how to
  // give back what was done; an autorun.inf file %1 that is now %2.
  const wchar_t *nothingChanged, *stoppedAfter, *undoToGiveBack, *notPutBack;
  // While a scan or repair runs, the state of its drive: %1 entries seen; %1 of %2 changes made.
  // A scan stopped leaves its drive not checked; Cancel stops the job.
  const wchar_t *checkingCount, *repairingCount, *cancelling, *notChecked, *cancel;
  // A repair stopped by Cancel, everything put back: %1 the drive, %2 the changes undone.
  const wchar_t* repairCancelled;
  const wchar_t* thousands;  // between each three digits of a count
};
const DrivesTexts& DrivesTextsIn(Language language);

}  // namespace kv
