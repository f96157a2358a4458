#pragma once
// The immunization's building blocks: one view, the key the vaccine points to, the cache, the proof
// and the verdict on what they hold.
#include <optional>
#include <vector>

#include "protect/immunization.h"

namespace kv::protect::detail {

// Per user: what Explorer remembers of drives it has seen, AutoRun entries included.
inline constexpr wchar_t kCacheSubKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2";
inline constexpr wchar_t kProofProgram[] = L"kelvane-proof.exe";

// The views the vaccine must be in: the 64-bit one Explorer reads and, on 64-bit Windows, the
// 32-bit one that 32-bit programs read autorun.inf files through.
std::vector<RegistryView> Views();

ViewState Classify(const std::optional<RegistryValue>& value);
ViewReading ReadView(RegistryView view);  // raises when unreadable

bool TargetPresent(RegistryView view);  // raises when unreadable

size_t CacheEntries();  // the current user's; raises when unreadable
CacheClearing ClearCache();
// Every profile loaded under HKEY_USERS (what a deployment running as SYSTEM reaches).
std::vector<CacheClearing> ClearCacheAllUsers();

// Writes an autorun.inf into a fresh folder of the temporary folder and reads it back through the
// profile functions, as Explorer reads one; removes both again.
Proof RunProof();
// A proof that could not run decides nothing; one that ran must show nothing came back.
inline bool ProofHolds(const Proof& p) { return p.result == ProofResult::kBlocked || p.result == ProofResult::kNotRun; }

// Immunized when every view holds the vaccine, the key it points to is absent in every view and
// the proof holds; partly when only some views hold it.
Verdict Decide(const std::vector<ViewState>& views, bool targetPresent, const Proof& proof);

}  // namespace kv::protect::detail
