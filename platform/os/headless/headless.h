#pragma once
// Test controls of the headless backend: a fake clock and pointer, posted input, scripted message
// box answers, recorded program starts, an in-memory registry and drives backed by host folders.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/backend.h"
#include "platform/base/errors.h"

namespace kv::headless {

// Back to a fresh state: no windows' events queued, clock 0, no recorded calls, empty registry.
void Reset();

// The millisecond counter. Each DoEvents pass advances it by the auto-advance step (default 1 ms),
// so waits on a stuck flag end.
void SetClock(uint32_t ms);
void AdvanceClock(uint32_t ms);
void SetAutoAdvance(uint32_t msPerPass);
int DoEventsPasses();
// Reads of the time since Reset: on Windows the first one loads winmm.dll.
int ClockReads();
// Runs inside every DoEvents pass, after the queued events (for re-entrancy tests).
void SetDuringDoEvents(std::function<void()> hook);

// Screen position of the pointer. Windows' screen rectangles follow their bounds; top-level
// windows sit at (0, 0) unless moved.
void SetCursorPos(int x, int y);
// A foreign window covering a screen rectangle, above ours; returns its handle.
uint32_t AddForeignWindow(int x, int y, int width, int height);
Point ScreenOrigin(uint32_t window);

// Input, queued and dispatched by the next DoEvents (dropped for disabled windows). Mouse input goes
// to the window holding the capture (from a press to the last release), in its coordinates.
void PostMouseDown(uint32_t window, int button, int shift, int x, int y);
void PostMouseMove(uint32_t window, int buttons, int shift, int x, int y);
void PostMouseUp(uint32_t window, int button, int shift, int x, int y);
void PostDoubleClick(uint32_t window, int button, int shift, int x, int y);
void PostKeyDown(uint32_t window, int keyCode, int shift = 0);
// The system paints the window now: it hears the part of its client area its parents leave showing.
void Paint(uint32_t window);
uint32_t FocusedWindow();
uint32_t CaptureWindow();  // 0 when no window holds the mouse
CursorKind CursorAt(uint32_t window, int x, int y);
std::wstring WindowText(uint32_t window);
int TimerTicks();  // ticks delivered since Reset
// Every text printed with DrawTextAt since Reset, in order.
std::vector<std::wstring>& TextsPrinted();

struct MessageBoxCall {
  std::wstring prompt;
  int flags;
  std::wstring title;
};
std::vector<MessageBoxCall>& MessageBoxes();
// Answers given in order; when none is queued: OK (1), or No (7) for Yes/No boxes.
void QueueMessageBoxAnswer(int answer);

struct ProgramStartCall {
  std::wstring application;
  std::wstring commandLine;
  int windowStyle;
};
std::vector<ProgramStartCall>& ProgramStarts();
void FailProgramStarts(bool fail);

// Standard controls (text box, list box, scroll bar) as the user works them; posted like input.
void PostTyping(uint32_t textBox, const std::wstring& text, int keyCode);  // the text after the key, then its release
void PostListPick(uint32_t listBox, int index);                            // the user selects an entry
void PostScroll(uint32_t scrollBar, ScrollRequest request, int position = 0);
std::wstring ControlText(uint32_t textBox);
std::vector<std::wstring> ListItems(uint32_t listBox);
int ListSelection(uint32_t listBox);
int ScrollPosition(uint32_t scrollBar);
int ScrollMaximum(uint32_t scrollBar);
// Windows and standard controls alike; visible means it and every parent are shown.
bool IsEnabled(uint32_t window);
bool IsVisible(uint32_t window);
void PostMenuCommand(uint32_t window, int id);
void PostClose(uint32_t window);  // the close box
// List views and push buttons: the rows shown (a list view's selection is ListSelection, a user's
// pick PostListPick), and a click on a button (dropped when it is disabled).
std::vector<std::vector<std::wstring>> ListRows(uint32_t listView);
std::vector<std::wstring> ListColumns(uint32_t listView);
void PostButtonClick(uint32_t button);
// A top-level window's system menu items added by the program, by id.
std::map<int, std::wstring> SystemMenuItems(uint32_t window);
// A drive came or went: every top-level window hears it at the next DoEvents.
void PostDeviceChange();
// The language Windows shows its texts in (a LANGID; English, 0x0409, after Reset).
void SetDisplayLanguage(uint16_t language);
// Tasks other threads posted to windows (NativeWindow::PostTask) wait here until a test takes them:
// this blocks until at least one has come (or raises after a minute, as a hung worker would), then
// queues every one that has for the next DoEvents. Nothing else delivers them, so a test sees
// exactly the state between a worker's start and its end.
void AwaitPostedTasks();
bool PostedTasksWaiting();

// Assistive technology: what a window describes (nullptr: nothing), the announcements made, and a
// screen reader's request for a default action, run by the next DoEvents as the system posts it.
AccessibleSource* Accessible(uint32_t window);
struct AccessibleAnnouncement {
  uint32_t window;
  AccessibleEvent event;
  int child;
};
std::vector<AccessibleAnnouncement>& AccessibleAnnouncements();
void PostAccessibleAction(uint32_t window, int child);
// High-contrast mode (off after Reset); the change is told to the top-level windows by the next
// DoEvents, as the system's colour-change notification.
void SetHighContrast(bool on);
// Displays: the resolution new top-level windows start at (96 after Reset), and a move of a
// top-level window to a display of another resolution, with the bounds the system suggests.
void SetSystemDpi(int dpi);
// How many windows existed when the program turned the input method off (-1: it did not).
int WindowsBeforeNoInputMethod();
void PostDpiChanged(uint32_t window, int dpi, int x, int y, int width, int height);
// The same with the size the window asks for at that resolution (else its size scaled), as the
// system finds it for a window that takes part in the move.
void PostDpiChanged(uint32_t window, int dpi);
// Where a window or standard control is, in pixels of its parent (top level: client size at 0, 0
// unless moved), and the resolution a standard control's font was made for (0: none set).
struct Bounds {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Bounds& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
Bounds BoundsOf(uint32_t handle);
int FontDpiOf(uint32_t control);

void SetApplicationFolder(const std::wstring& folder);
// Moving a file onto this path fails with Path/File access error ("" for none).
void FailMovesTo(const std::wstring& path);
void QueueOpenDialogAnswer(const std::wstring& path);  // "" cancels

// A symbolic link's target, as Windows keeps one: an absolute key, in the 64-bit view.
struct RegistryLinkTarget {
  backend::RegistryRoot root = backend::RegistryRoot::kLocalMachine;
  std::wstring path;  // lower case
};
// Registry: for each root and view, key path (lower case) -> the key's values by lower-case name,
// "" naming the default value; a key is there when it or a subkey is listed. On 32-bit Windows
// (SetWindows64Bit(false); 64-bit after Reset) the two views are one.
struct RegistryKey {
  std::map<std::wstring, backend::RegistryValue> values;
  // A link: a path through this key reaches the target instead, as on Windows.
  std::optional<RegistryLinkTarget> link;
  // Shorthands for a key whose default value is a REG_SZ text.
  RegistryKey& operator=(const std::wstring& defaultText);
  friend bool operator==(const RegistryKey& key, const std::wstring& defaultText);
};
using RegistryStore = std::map<std::wstring, RegistryKey>;
RegistryStore& RegistryKeys(backend::RegistryRoot root = backend::RegistryRoot::kLocalMachine,
                            backend::RegistryView view = backend::RegistryView::k64);
void SetWindows64Bit(bool windows64);
// Makes one kind of registry call fail with an error number (access denied unless given), in the
// view named or in both. kWriteLost reports success and changes nothing, as a write redirected by
// Windows' registry virtualization does.
enum class RegistryFailure { kNone, kCreate, kWrite, kDelete, kRead, kWriteLost };
void FailRegistry(RegistryFailure failure, int error = kErrSystemAccessDenied,
                  std::optional<backend::RegistryView> view = std::nullopt);

// Drives: a letter backed by a host folder. Paths on it ("E:\\x") reach that folder with names
// matched regardless of case, as on Windows; attributes other than "folder" are kept here, as the
// host file system has none. The Windows folder is on C:. Reset removes every drive.
struct Drive {
  backend::DriveType type = backend::DriveType::kRemovable;
  std::wstring folder;  // on the host
  std::wstring label, fileSystem = L"FAT32";
  bool medium = true;
  bool readOnly = false;  // every change fails: write-protected
  bool full = false;      // writing file data fails: no space left
};
void AddDrive(wchar_t letter, const Drive& drive);
// Where TempFolderPath points; the host's temporary folder after Reset.
void SetTempFolder(const std::wstring& folder);
// ProfileString honours IniFileMapping as Windows does; false models a system that reads the file
// whatever the registry says (true after Reset).
void SetIniFileMappingHonoured(bool honoured);
// Bytes the file reads gave back since Reset.
uint64_t FileBytesRead();
// Renaming onto this path fails as on a drive pulled out ("" for none).
void FailRenamesTo(const std::wstring& path);

// Between the backend's own files, not for tests.
namespace detail {
// Host names as UTF-8 bytes whatever the C++ library's locale: a stick's names hold any character.
std::filesystem::path HostName(const std::wstring& name);
std::wstring WideName(const std::filesystem::path& p);
// Where a drive path leads on the host. With "\\?\" every name is taken as it is (and "." or ".."
// raises); without it as Win32 takes names: trailing dots and spaces dropped, a device name as the
// last one reaching the device's file. A link that lists as plain is followed to its target, as
// Win32 calls on the path follow it; linked says the entry is not where the path says: such a link
// lies on the way or is the entry, or a link or junction lies on the way.
struct DriveEntry {
  std::filesystem::path host;
  bool linked = false;
};
std::optional<DriveEntry> FindEntry(const std::wstring& path);
std::optional<std::filesystem::path> DrivePath(const std::wstring& path);  // FindEntry's host
// The attributes a listing gives for a host entry.
std::optional<uint32_t> HostAttributes(const std::filesystem::path& entry);
[[noreturn]] void RefuseLink(const wchar_t* action, const std::wstring& path);
void CheckWritable(const wchar_t* action, const std::wstring& path, bool fileData);
void FailIfRegistry(RegistryFailure failure, const wchar_t* action, backend::RegistryRoot root,
                    const std::wstring& subKey, backend::RegistryView view);
bool WriteLost(backend::RegistryView view);
// Where a path leads once the links on it are followed (the last part's only when asked).
struct ResolvedKey {
  RegistryStore* store;
  std::wstring key;  // lower case
};
ResolvedKey ResolveKey(backend::RegistryRoot root, const std::wstring& subKey, backend::RegistryView view,
                       bool followLast);
void ResetDrives();
}  // namespace detail

}  // namespace kv::headless
