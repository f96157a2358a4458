#pragma once
// Test controls for the stick parts of the headless backend: shortcuts placed with the fields the
// system's reader would give, the local time, and a stick pulled out part-way.
#include <filesystem>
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
// A worker held half-way, on whatever thread it runs: the next listing of this folder (a drive
// path), or the change after this many more on the drive (counted as PullOutAfter counts), waits
// until ReleaseHeld. AwaitHeld blocks until one waits (or raises after a minute). Reset lets it go.
void HoldListing(const std::wstring& folder);
void HoldAfterChanges(wchar_t letter, int changes);
void AwaitHeld();
void ReleaseHeld();

// Paths without "\\?\" are taken as Win32 takes them: each name loses trailing dots and spaces, and
// a name that is a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) reaches that
// device, whose bytes and attributes are this host file (made empty at Reset).
std::filesystem::path DeviceFile(const std::wstring& device);
// A link at path (a drive path) to a host file or folder that lists and reports as a plain entry,
// as a Unix symbolic link does under Wine 8: FileAttributesOf, ListFolder and FolderEntries show no
// reparse point, and the functions of files.h that act on a path act on its target (RenamePath
// moves the target, attributes are the target's, a path inside a linked folder lies in the
// target). EntryAttributes adds kAttrReparsePoint for it and for any path through it;
// RenameNoFollow (from it, or into a folder through it), SetAttributesNoFollow, ReadShortcut and
// DeleteNoFollow raise Path/File access error. Reset forgets which links are unmarked.
void PlaceUnmarkedLink(const std::wstring& path, const std::filesystem::path& target);
// Setting the attributes of this entry fails with Access denied (0x80070005), by any function,
// also after the entry was renamed; until allowed again or Reset.
void DenyAttributeChange(const std::wstring& path);
void AllowAttributeChange(const std::wstring& path);
// How many shortcuts reached the system's reader (the headless one) since Reset: those written by
// PlaceShortcut, and real ones (starting 4C 00 00 00) that ShellLinkFits lets through, for which it
// gives the strings, the icon index and the link info's local path as the target. A shortcut that
// does not fit never reaches it.
int ShortcutReaderCalls();

}  // namespace kv::headless
