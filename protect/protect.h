#pragma once
// Protection against programs that start by themselves from removable storage, shared by the
// window and kelvane-cli: the vaccine value in every registry view, the key it points to, the
// cache of drives seen before, the AutoRun policy, removable drives themselves, and a proof that
// Windows really ignores an autorun.inf. Registry and file failures raise RuntimeError with the
// system's error number and a description naming what could not be done.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/os/backend.h"
#include "protect/vaccine.h"

namespace kv::protect {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;
using kv::kVaccineKey;
using kv::kVaccineValue;

// Where the vaccine sends every autorun.inf read: if this key exists, its AutoRun subkey answers them.
inline constexpr wchar_t kTargetSubKey[] = L"SOFTWARE\\DoesNotExist";
// Per user: what Explorer remembers of drives it has seen, AutoRun entries included.
inline constexpr wchar_t kCacheSubKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2";
inline constexpr wchar_t kPolicySubKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
inline constexpr wchar_t kOwnSubKey[] = L"SOFTWARE\\Kelvane";
inline constexpr wchar_t kSavedPolicySubKey[] = L"SOFTWARE\\Kelvane\\Saved policy";
inline constexpr wchar_t kNoDriveTypeAutoRun[] = L"NoDriveTypeAutoRun";
inline constexpr wchar_t kNoAutorun[] = L"NoAutorun";
inline constexpr uint32_t kAllDriveTypes = 0xFF;
// The policy that stops programs from running off removable disks, whatever starts them.
inline constexpr wchar_t kRemovableDisksSubKey[] =
    L"SOFTWARE\\Policies\\Microsoft\\Windows\\RemovableStorageDevices\\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
inline constexpr wchar_t kDenyExecute[] = L"Deny_Execute";
// cmd.exe runs this value's command line every time it starts, from HKLM and HKCU alike.
inline constexpr wchar_t kCommandProcessorSubKey[] = L"Software\\Microsoft\\Command Processor";
inline constexpr wchar_t kCommandAutoRun[] = L"AutoRun";

std::wstring VaccineSubKey();
// The views the vaccine must be in: the 64-bit one Explorer reads and, on 64-bit Windows, the
// 32-bit one that 32-bit programs read autorun.inf files through.
std::vector<RegistryView> Views();

// ---------------------------------------------------------------- the vaccine, per view

enum class ViewState { kAbsent, kImmunized, kOtherValue, kOtherType };
ViewState Classify(const std::optional<RegistryValue>& value);

struct ViewReading {
  RegistryView view;
  std::optional<RegistryValue> value;
  ViewState state;
};
ViewReading ReadView(RegistryView view);

// Writes the value unless it is there already, then reads it back: after.state says whether it held.
struct ViewChange {
  ViewReading before;
  std::optional<ViewReading> after;  // absent when writing or reading back raised
  bool wrote = false;
};

struct ViewRemoval {
  ViewReading before;
  bool removed = false;  // false: there was no key
};
ViewRemoval RemoveView(RegistryView view);

// ---------------------------------------------------------------- the key the vaccine points to

bool TargetPresent(RegistryView view);
struct TargetRemoval {
  RegistryView view;
  bool wasPresent = false;
  bool gone = false;  // checked after deleting
};
TargetRemoval RemoveTarget(RegistryView view);

// ---------------------------------------------------------------- drives seen before

struct CacheClearing {
  std::wstring profile;  // "" for the current user, else the name under HKEY_USERS
  size_t cleared = 0;    // drive entries removed
  std::wstring error;    // when it could not be cleared (wholly or in part)
};
size_t CacheEntries();  // the current user's; raises when unreadable
CacheClearing ClearCache();
// Every profile loaded under HKEY_USERS (what a deployment running as SYSTEM reaches).
std::vector<CacheClearing> ClearCacheAllUsers();

// ---------------------------------------------------------------- proof

enum class ProofResult {
  kBlocked,       // Windows returns nothing for the file's AutoRun entry
  kFileRead,      // it returns what the file says: not protected
  kRegistryText,  // it returns a text from the registry: something answers in the file's place
  kNotRun,        // the test file could not be written or read
};
struct Proof {
  ProofResult result = ProofResult::kNotRun;
  std::wstring text;   // what Windows returned
  std::wstring error;  // kNotRun: why
};
// Writes an autorun.inf into a fresh folder of the temporary folder and reads it back through the
// profile functions, as Explorer reads one; removes both again.
Proof RunProof();
inline constexpr wchar_t kProofProgram[] = L"kelvane-proof.exe";
// A proof that could not run decides nothing; one that ran must show nothing came back.
inline bool ProofHolds(const Proof& p) { return p.result == ProofResult::kBlocked || p.result == ProofResult::kNotRun; }

// ---------------------------------------------------------------- whether the PC is immunized

enum class Immunization { kImmunized, kNotImmunized, kPartly };
enum class DecidedBy { kViews, kTarget, kProof };
struct Verdict {
  Immunization state = Immunization::kNotImmunized;
  DecidedBy by = DecidedBy::kViews;
};
// Immunized when every view holds the vaccine, the key it points to is absent in every view and
// the proof holds; partly when only some views hold it.
Verdict Decide(const std::vector<ViewState>& views, bool targetPresent, const Proof& proof);

struct TargetReading {
  RegistryView view;
  bool present = false;
};
struct CacheReading {
  std::optional<size_t> entries;  // absent: unreadable
  std::wstring error;
};
// What the PC holds now, step by step, and the verdict on it. Raises when a view cannot be read.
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
// which is then the last one listed, or at one that raised (failure). A cache that cannot be
// cleared does not stop it and decides nothing.
struct ImmunizeReport {
  std::vector<ViewChange> views;
  std::vector<TargetRemoval> targets;
  std::vector<CacheClearing> caches;
  std::optional<Proof> proof;  // present once every step before it held
  std::optional<RuntimeError> failure;
  Verdict verdict;
  bool Immunized() const { return !failure && proof && verdict.state == Immunization::kImmunized; }
};
ImmunizeReport Immunize(CacheScope scope);

// Every view's key deleted, as far as it got.
struct RemovalReport {
  std::vector<ViewRemoval> views;
  std::optional<RuntimeError> failure;
  bool AnyRemoved() const;
};
RemovalReport Remove();

// ---------------------------------------------------------------- the AutoRun policy

struct PolicyState {
  std::optional<RegistryValue> noDriveTypeAutoRun, noAutorun;  // HKLM, 64-bit view
  bool saved = false;                                          // earlier values kept by apply
  std::optional<RegistryValue> denyExecute;                    // HKLM, 64-bit view
};
PolicyState ReadPolicy();
// A DWORD, or four bytes of REG_BINARY as older systems kept it; Explorer reads both.
std::optional<uint32_t> PolicyNumber(const std::optional<RegistryValue>& value);
bool NoDriveTypeApplied(const std::optional<RegistryValue>& value);  // AutoRun off for every drive type
bool NoAutorunApplied(const std::optional<RegistryValue>& value);
bool DenyExecuteApplied(const std::optional<RegistryValue>& value);
enum class DenyExecute { kLeave, kSet };
// Saves the values there now (unless an earlier apply saved them), sets both (and Deny_Execute when
// asked), reads them back. Returns false when every value it sets had an earlier saving, kept.
bool ApplyPolicy(DenyExecute denyExecute = DenyExecute::kLeave);
// Puts back exactly the values saved (absent ones deleted again, other types as they were), then
// forgets them. Returns false when nothing was saved.
bool RestorePolicy();

// A Command Processor AutoRun value that is set: cmd.exe runs it at every start.
struct CommandAutoRun {
  RegistryRoot root;
  RegistryView view;
  RegistryValue value;
};
// Those of HKLM (every view) and HKCU with something in them; unreadable ones are left out.
std::vector<CommandAutoRun> ReadCommandAutoRuns();

// ---------------------------------------------------------------- removable drives

// "E:" (either case) and nothing else.
std::optional<wchar_t> ParseDrive(const std::wstring& text);

enum class DriveState { kAutorunFile, kKelvane, kOtherTool, kNotProtected, kNoMedium };
struct DriveReport {
  wchar_t letter = L'?';
  backend::DriveType type = backend::DriveType::kUnknown;
  std::wstring label, fileSystem;
  DriveState state = DriveState::kNoMedium;
};
DriveReport InspectDrive(wchar_t letter);
std::vector<DriveReport> RemovableDrives();

inline constexpr wchar_t kMarkerName[] = L"KELVANE.TXT";
std::wstring ProtectionFolder(wchar_t letter);  // E:\AUTORUN.INF

struct DriveProtection {
  DriveState before = DriveState::kNotProtected;  // kKelvane / kOtherTool: left as it was
  std::wstring renamedTo;                         // where an autorun.inf file went
};
// Makes E:\AUTORUN.INF a hidden, system, read-only folder with Kelvane's marker; an autorun.inf file
// is renamed aside first. Refuses the system drive and drives that are not removable unless forced.
// Any failure leaves the drive as it was.
DriveProtection ProtectDrive(wchar_t letter, bool force);
// Removes Kelvane's folder, and nothing else; returns the state found.
DriveState UnprotectDrive(wchar_t letter);

}  // namespace kv::protect
