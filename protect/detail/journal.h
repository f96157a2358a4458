#pragma once
// The repair journal: one ASCII line a step, written whole before the first step is taken, so a
// stick pulled out half-way can still be given back. Its bytes come from the stick and are read as
// untrusted: only names of one entry under the stick's root, and ids of Kelvane's own form.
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

// A repair's id: 20240501-120000, or 20240501-120000-N (N from 2 to 99) for a second repair in the
// same second. Ordered by the time in it, then N.
bool ValidId(const std::wstring& id);
bool IdBefore(const std::wstring& a, const std::wstring& b);

// The name a set-aside item has in the repair's folder when nothing else decides.
std::wstring AsideName(const std::wstring& name);

}  // namespace kv::protect::detail
