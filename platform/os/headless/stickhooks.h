#pragma once
// Test controls for the stick parts of the headless backend: shortcuts placed with the fields the
// system's reader would give, the local time, and a stick pulled out part-way.
#include <string>

#include "platform/os/stickfiles.h"

namespace kv::headless {

// Writes a file that ReadShortcut reads back as these fields (a drive path, as "E:\\Photos.lnk").
void PlaceShortcut(const std::wstring& path, const backend::ShortcutInfo& info);
// The local time LocalTimeNow gives (2024-05-01 12:00:00 after Reset).
void SetLocalTime(const backend::LocalTime& time);
// After this many more changes to the drive (creations, writes, renames, attribute changes,
// deletions) the next one finds the medium gone, as if the stick were pulled out; 0 or less: never.
void PullOutAfter(wchar_t letter, int changes);

namespace detail {
void ResetStick();
}  // namespace detail

}  // namespace kv::headless
