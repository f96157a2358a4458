#pragma once
// The immunization: the vaccine value in every registry view, the key it points to, the cache of
// drives seen before, and a proof that Windows really ignores an autorun.inf. Read, made and
// removed step by step; each step's outcome is in the report (see docs/architecture.md, "Errors").
#include <optional>
#include <string>
#include <vector>

#include "platform/os/registry.h"
#include "protect/outcome.h"
#include "protect/vaccine.h"

namespace kv::protect {

using backend::RegistryValue;
using backend::RegistryView;
using kv::kVaccineKey;
using kv::kVaccineValue;

// Where the vaccine sends every autorun.inf read: if this key exists, its AutoRun subkey answers them.
inline constexpr wchar_t kTargetSubKey[] = L"SOFTWARE\\DoesNotExist";

// The vaccine's key below HKEY_LOCAL_MACHINE.
std::wstring VaccineSubKey();

// ---------------------------------------------------------------- the vaccine, per view

enum class ViewState { kAbsent, kImmunized, kOtherValue, kOtherType };

struct ViewReading {
  RegistryView view;
  std::optional<RegistryValue> value;
  ViewState state;
};

enum class ViewOutcome {
  kAlreadyThere,    // before held the vaccine: nothing written
  kWritten,         // written, and after reads it back
  kReadsBackOther,  // written, but after reads back otherwise
  kFailed,          // reading or writing raised: fault
};
// One view of an immunization: what it held, and what it holds after writing.
struct ViewChange {
  RegistryView view;
  std::optional<ViewReading> before;  // absent when reading it failed
  std::optional<ViewReading> after;   // kWritten, kReadsBackOther
  ViewOutcome outcome = ViewOutcome::kFailed;
  Fault fault;  // kFailed
};

enum class RemovalOutcome {
  kNothing,  // there was no key
  kRemoved,  // its key is deleted
  kFailed,   // reading or deleting raised: fault
};
struct ViewRemoval {
  RegistryView view;
  std::optional<ViewReading> before;  // absent when reading it failed
  RemovalOutcome outcome = RemovalOutcome::kFailed;
  Fault fault;  // kFailed
};

// ---------------------------------------------------------------- the key the vaccine points to

struct TargetReading {
  RegistryView view;
  bool present = false;
};

enum class TargetOutcome {
  kAbsent,      // there was none
  kRemoved,     // it was there and is gone
  kStillThere,  // deleted, but still there
  kFailed,      // reading or deleting raised: fault
};
struct TargetRemoval {
  RegistryView view;
  TargetOutcome outcome = TargetOutcome::kFailed;
  Fault fault;  // kFailed
};

// ---------------------------------------------------------------- drives seen before

struct CacheClearing {
  std::wstring profile;        // "" for the current user, else the name under HKEY_USERS
  size_t cleared = 0;          // drive entries removed
  std::optional<Fault> fault;  // the first error when it could not all be cleared
};
struct CacheReading {
  std::optional<size_t> entries;  // absent: unreadable, fault says why
  Fault fault;
};

// ---------------------------------------------------------------- proof

enum class ProofResult {
  kBlocked,       // Windows returns nothing for the file's AutoRun entry
  kFileRead,      // it returns what the file says: not protected
  kRegistryText,  // it returns a text from the registry: something answers in the file's place
  kNotRun,        // the test file could not be written or read: fault
};
struct Proof {
  ProofResult result = ProofResult::kNotRun;
  std::wstring text;  // what Windows returned
  Fault fault;        // kNotRun
};

// ---------------------------------------------------------------- whether the PC is immunized

enum class Immunization { kImmunized, kNotImmunized, kPartly };
enum class DecidedBy { kViews, kTarget, kProof };
struct Verdict {
  Immunization state = Immunization::kNotImmunized;
  DecidedBy by = DecidedBy::kViews;
};

// What the PC holds now, step by step, and the verdict on it. Raises when a view or the key it
// points to cannot be read: there would be no verdict.
struct ImmunizationReport {
  std::vector<ViewReading> views;
  std::vector<TargetReading> targets;
  CacheReading cache;
  Proof proof;
  Verdict verdict;
};
ImmunizationReport ReadImmunization();

// ---------------------------------------------------------------- immunize and remove

enum class CacheScope { kThisUser, kAllUsers };

// One immunization, step by step: every view written and read back, the target key removed in
// every view, the cache cleared, the proof run. It stops at the first step that does not hold,
// which is then the last one listed. A cache that cannot be cleared does not stop it and decides
// nothing.
struct ImmunizeReport {
  std::vector<ViewChange> views;
  std::vector<TargetRemoval> targets;
  std::vector<CacheClearing> caches;
  std::optional<Proof> proof;  // present once every step before it held
  Verdict verdict;
  bool Immunized() const { return proof && verdict.state == Immunization::kImmunized; }
};
ImmunizeReport Immunize(CacheScope scope);

// Every view's key deleted, as far as it got: a view that failed is the last one listed.
struct RemovalReport {
  std::vector<ViewRemoval> views;
  bool AnyRemoved() const;
  bool AllDone() const;  // no view failed
};
RemovalReport Remove();

}  // namespace kv::protect
