#pragma once
// The repair journal: one ASCII line a step, written whole before the first step is taken, so a
// stick pulled out half-way can still be given back. Its bytes come from the stick and are read as
// untrusted: only paths under the stick's root (ValidPath), names of one entry in the repair's
// folder, and ids of Kelvane's own form; each character in the one form the writer gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protect/stick.h"

namespace kv::protect::detail {

struct Journal {
  wchar_t letter = 0;
  std::wstring id;
  std::vector<RepairStep> steps;
  bool complete = false;  // ends with its end line
};

std::vector<uint8_t> JournalBytes(const Journal& journal);
// The journal of repair id on drive letter. Refuses (kJournalDamaged, without the file's path) bytes
// that are not such a journal or were changed; one cut short before its end line is read as far as
// its whole lines go, complete false.
Journal ParseJournal(const std::vector<uint8_t>& bytes, wchar_t letter, const std::wstring& id);

// A name one entry can have: not empty, not only dots, none of \ / : * ? " < > | or controls.
bool ValidName(const std::wstring& name);
// A path from the stick's root a repair may name: valid names joined by backslashes, so no drive,
// stream, "\\?\" or leading backslash, no empty, "." or ".." name; at most kMaxStickDepth + 1
// names deep; never inside a quarantine folder, which holds repairs, not what a repair takes.
// Device names (con.lnk) stay: a worm names its files so, and every stick path has "\\?\" before
// it, which makes such a name the stick's own entry.
bool ValidPath(const std::wstring& path);

// A repair's id: 20240501-120000, or 20240501-120000-N (N from 2 to 99) for a second repair in the
// same second. Ordered by the time in it, then N.
bool ValidId(const std::wstring& id);
bool IdBefore(const std::wstring& a, const std::wstring& b);

// The name a set-aside item (a path) has in the repair's folder when nothing else decides: its last
// name, suffixed.
std::wstring AsideName(const std::wstring& name);

}  // namespace kv::protect::detail
