#pragma once
// What a backend provides: native windows, the event loop, timers, text, message boxes, program
// start, the registry, files and embedded resources. Exactly one backend is linked into a binary:
// platform/win32 (Windows and Wine) or platform/headless (deterministic, for tests).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessible.h"
#include "platform/gdi.h"
#include "platform/picture.h"

namespace kv {

struct Point {
  int x = 0;
  int y = 0;
};

struct TextExtent {
  int width = 0;   // pixels
  int height = 0;  // pixels
};

enum MouseButton : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

// Message box buttons and icons, added together, and the answers; numbered as Windows numbers them.
enum MsgBoxStyle : int {
  kMbOkOnly = 0x0,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbButtons = 0xF,  // the buttons' part of a style
  kMbCritical = 0x10,
  kMbQuestion = 0x20,
  kMbExclamation = 0x30,
  kMbInformation = 0x40,
};
enum MsgBoxAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };
enum ShiftMask : int { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4 };
enum class CursorKind { kDefault, kHand };

enum TextAlign : int { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

// A window's persistent image: everything drawn stays, and the window paints from it.
class SurfaceStore {
 public:
  virtual ~SurfaceStore() = default;
  // The current pixels. Resize replaces the buffer; holders of the old one keep it alive.
  virtual std::shared_ptr<PixelBuffer> pixels() = 0;
  // New size; what fits is kept at the top-left, the rest is black.
  virtual void Resize(int width, int height) = 0;
  // One or more lines (CR LF separated) with the top-left corner at (x, y), transparent background.
  virtual void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour) = 0;
  // Text laid out in a box: aligned, optionally word-wrapped, clipped to the box.
  virtual void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font,
                           Colour colour, TextAlign align, bool wordWrap) = 0;
  // Text is drawn with fonts made for this resolution (its owner's display).
  int dpi = 96;
};

// The size of a text in a font made for `dpi`: the widest line by the number of lines.
TextExtent MeasureText(const Font& font, const std::wstring& text, int dpi = 96);

// Notifications from a native window; positions in pixels relative to the window's client area.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnMouseDown(int button, int shift, int x, int y) {}
  virtual void OnMouseMove(int buttons, int shift, int x, int y) {}
  virtual void OnMouseUp(int button, int shift, int x, int y) {}
  virtual void OnDoubleClick(int button, int shift, int x, int y) {}
  virtual void OnKeyDown(int keyCode, int shift) {}
  virtual void OnFocusChanged(bool gained) {}
  virtual void OnResized() {}
  virtual void OnShown() {}
  // Just before the window is painted from its surface.
  virtual void OnPaint() {}
  virtual CursorKind OnCursorQuery(int x, int y) { return CursorKind::kDefault; }
  // The user asks to close a top-level window; false keeps it open.
  virtual bool OnCloseRequest() { return true; }
  virtual void OnMenu(int id) {}
  // What assistive technology is told about the window; nullptr: nothing beyond the system's own.
  virtual AccessibleSource* OnAccessible() { return nullptr; }
  // Top level: the system's colours or high-contrast mode changed.
  virtual void OnSystemSettingsChanged() {}
  // Top level: the window moved to a display of another resolution and already has its new bounds.
  virtual void OnDpiChanged(int dpi) {}
  // Top level, before such a move: the client size wanted at the new resolution (false: the system's
  // own scaling of the present size).
  virtual bool OnDpiScaledSize(int dpi, int& width, int& height) { return false; }
};

// A menu bar: items with an id are commands; items with sub-items are drop-down menus.
struct MenuItem {
  std::wstring text;  // "&File", "&Save\tCtrl+S"
  int id = 0;
  std::vector<MenuItem> items;
};

struct WindowSpec {
  bool topLevel = false;
  class NativeWindow* parent = nullptr;  // child windows
  std::wstring text;
  int x = 0, y = 0;                   // child: position in the parent's client area (pixels)
  int width = 0, height = 0;          // top level: client size; child: outer size (pixels)
  bool centred = false;               // top level: centred on the screen
  bool fixedBorder = true;            // top level: fixed single border
  bool minimizeBox = true, maximizeBox = false;
  bool tabStop = false;               // child: takes the focus
  bool controlParent = false;         // child: Tab moves into its own children
  bool dialogKeys = false;            // top level: Tab and arrows move among standard controls
  bool visible = true;                // child: shown at once
  NativeWindow* owner = nullptr;      // top level: stays above its owner, which it may disable
  std::wstring iconResource;          // top level: icon group name, empty for none
  std::vector<MenuItem> menu;         // top level: a menu bar above the client area
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual uint32_t handle() const = 0;  // the window handle (HWND value on Windows)
  virtual SurfaceStore& surface() = 0;
  // Moves or resizes (pixels). A size change resizes the surface and reports OnResized before returning.
  virtual void SetBounds(int x, int y, int width, int height) = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void SetText(const std::wstring& text) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void SetVisible(bool visible) = 0;  // showing reports OnShown
  // Repaint from the surface at the next event pass (no erase, no flicker).
  virtual void Invalidate() = 0;
  virtual void SetFocus() = 0;
  virtual bool HasFocus() const = 0;
  // Child windows: above or below all siblings.
  virtual void BringToTop() = 0;
  // Top level: asks to close, as the close box does (OnCloseRequest decides).
  virtual void RequestClose() = 0;
  // The window still exists (the user may have closed a top-level one).
  virtual bool alive() const = 0;
  // Tells assistive technology that the focus, state or name of the window (child 0) or of one of
  // the parts its AccessibleSource lists changed.
  virtual void NotifyAccessible(AccessibleEvent event, int child) {}
  // The resolution the window is shown at (dots per inch); child windows share their top level's.
  virtual int dpi() const { return 96; }
};
std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events);

// Standard Windows controls: the real ones on Windows, so the keyboard, screen readers and
// automation tools see them. Positions in pixels within the parent's client area.
class StandardControlPeer {
 public:
  virtual ~StandardControlPeer() = default;
  virtual uint32_t handle() const = 0;
  virtual void SetBounds(int x, int y, int width, int height) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetFont(const Font& font, int dpi) = 0;
  virtual void SetFocus() = 0;
};

class TextBoxPeer : public StandardControlPeer {
 public:
  virtual std::wstring Text() const = 0;
  virtual void SetText(const std::wstring& text) = 0;
};
std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int keyCode, int shift)> onKeyUp);

class ListBoxPeer : public StandardControlPeer {
 public:
  virtual void SetItems(const std::vector<std::wstring>& items) = 0;  // selection cleared
  virtual int Selected() const = 0;                                     // -1: none
  virtual void SetSelected(int index) = 0;                              // no notification
};
// onSelect: the user selected an entry (mouse or keys).
std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect);

enum class ScrollRequest { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kThumbTrack, kThumbPosition };
class ScrollBarPeer : public StandardControlPeer {
 public:
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetPosition(int value) = 0;
};
// onScroll: what the user did; `position` is the thumb's for the thumb requests.
std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest request, int position)> onScroll);

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual void SetEnabled(bool enabled) = 0;
};
std::unique_ptr<TimerPeer> CreateTimerPeer(int milliseconds, std::function<void()> onTick);

namespace backend {

// Dispatches every event already due, once; handlers may re-enter.
void DoEvents();
// Runs until the last top-level window is gone; returns the exit code.
int RunMessageLoop();
void QuitMessageLoop();
// Dispatches events, waiting for them, until `done` says so (a modal window closed).
void RunMessageLoopUntil(const std::function<bool()>& done);

uint32_t TimeGetTime();
Point GetCursorPos();
uint32_t WindowFromPoint(int x, int y);

// A modal message box (flags: MsgBoxStyle); returns the button pressed (MsgBoxAnswer).
int ShowMessageBox(const std::wstring& prompt, int flags, const std::wstring& title);

// Starts a program, not waited for. applicationPath is the full path of the executable; the command
// line is passed as it is. Failure raises File not found (53).
void StartProgram(const std::wstring& applicationPath, const std::wstring& commandLine, int windowStyle);
std::wstring WindowsFolder();

// 64-bit Windows shows 32-bit programs a view of their own of HKEY_LOCAL_MACHINE\SOFTWARE
// (Wow6432Node). k64 is the view 64-bit programs see, Explorer among them; on 32-bit Windows both
// name the one registry.
enum class RegistryView { k64, k32 };
enum class RegistryRoot { kLocalMachine, kCurrentUser, kUsers };  // kUsers: HKEY_USERS

// Value types, numbered as Windows numbers them.
enum RegistryType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

// A value as the registry keeps it: strings are UTF-16LE bytes, usually with their terminating NUL.
struct RegistryValue {
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};
RegistryValue RegistryString(const std::wstring& text);  // a REG_SZ
RegistryValue RegistryDword(uint32_t value);
// The text of a string value, up to its trailing NULs.
std::wstring RegistryText(const RegistryValue& value);
// How a failure is described, the same on both backends:
// Cannot write "HKEY_LOCAL_MACHINE\A\B" (32-bit view): Access is denied.
std::wstring RegistryError(const std::wstring& action, RegistryRoot root, const std::wstring& subKey, RegistryView view,
                           const std::wstring& reason);

// The machine-wide registry (HKEY_LOCAL_MACHINE); subKey is below the root. Each raises an error
// on any failure: access denied as kErrSystemAccessDenied, a key that still has subkeys (which is
// never deleted with them) as kErrSystemKeyHasSubkeys.
void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value,
                                RegistryView view = RegistryView::k64);
// Deleting a key that does not exist is an error here (kErrSystemFileNotFound) ...
void RegistryDeleteKey(const std::wstring& subKey);
// ... and no change there: false when there was no key.
bool RegistryDeleteKeyIfPresent(const std::wstring& subKey, RegistryView view);
// A value of a key ("" names the default value); nothing when the key or the value is absent.
std::optional<RegistryValue> RegistryRead(RegistryRoot root, const std::wstring& subKey, const std::wstring& name,
                                          RegistryView view);
// Whether Windows is 64-bit, so that the 32-bit view is one of its own (true for a 32-bit program on it).
bool IsWindows64Bit();

// Files embedded in the program (resources/).
std::vector<uint8_t> LoadResourceFile(const std::wstring& name);

// Whole files, byte for byte. Reading raises File not found / Path access errors.
bool FileExists(const std::wstring& path);  // normal files only
bool FolderExists(const std::wstring& path);
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);
void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Puts a file in the place of another, which it replaces; raises Path/File access error.
void MoveFileReplacing(const std::wstring& from, const std::wstring& to);
// Names (without folder) of the entries a pattern matches ("C:\\themes\\*.qsk", or a plain path):
// normal files (not hidden or system), and folders too when asked, in the order the system gives.
std::vector<std::wstring> FindFiles(const std::wstring& pattern, bool includeFolders);
// The folder of the running program, without a trailing backslash.
std::wstring ApplicationFolder();

// The per-user settings store: texts by application name, section and key, kept as REG_SZ values
// of HKEY_CURRENT_USER\Software\<application>\<section> (the key below is that subkey). Reading
// it is the same on every backend, on top of RegistryRead; a missing or unreadable one gives
// `fallback`.
std::wstring SettingsKey(const std::wstring& application, const std::wstring& section);
std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& fallback);
void SaveSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value);

// The standard Open dialog; filter pairs are "Form data (*.frm)", "*.frm". Empty when cancelled.
std::wstring ShowOpenDialog(const std::wstring& title, const std::vector<std::wstring>& filter);

Colour SystemColour(int index);
int ScreenTwipsPerPixelX();
// The user asked the system for high contrast: controls draw in the system's colours.
bool HighContrast();

// ---------------------------------------------------------------- the complete protection
// Whole registry keys, typed values, removable drives, folders and attributes, and the profile
// functions as Explorer reads an autorun.inf. Failures raise the system's error (0x8007xxxx) with a
// description naming what could not be done.

// Names of a key's subkeys / values; nothing when the key is absent.
std::optional<std::vector<std::wstring>> RegistrySubkeys(RegistryRoot root, const std::wstring& subKey,
                                                         RegistryView view);
std::vector<std::wstring> RegistryValueNames(RegistryRoot root, const std::wstring& subKey, RegistryView view);
// A key with everything below it; false when there was no key. A symbolic link below it is deleted
// as a link, never followed: a user's own hive must not steer a SYSTEM deletion elsewhere.
bool RegistryDeleteTree(RegistryRoot root, const std::wstring& subKey, RegistryView view);
// Writes a value of any type, creating the key ("" names the default value).
void RegistryWrite(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, const RegistryValue& value,
                   RegistryView view);
// false when the key or the value was absent.
bool RegistryDeleteValue(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, RegistryView view);

// Drive types, numbered as GetDriveType numbers them.
enum class DriveType { kUnknown = 0, kNoRootDir = 1, kRemovable = 2, kFixed = 3, kRemote = 4, kCdRom = 5, kRamDisk = 6 };
std::vector<wchar_t> DriveLetters();  // upper case, in order
DriveType DriveKind(wchar_t letter);
struct VolumeInfo {
  std::wstring label, fileSystem;
};
std::optional<VolumeInfo> VolumeOf(wchar_t letter);  // nothing when the drive holds no medium

// File attributes, numbered as Windows numbers them.
enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kAttrReparsePoint = 0x400,
};
// Nothing when there is no such file or folder (hidden and system ones included).
std::optional<uint32_t> FileAttributesOf(const std::wstring& path);
void SetFileAttributesOf(const std::wstring& path, uint32_t attributes);
void MakeFolder(const std::wstring& path);    // raises when it exists
void RemoveFolder(const std::wstring& path);  // an empty one
void DeleteFileAt(const std::wstring& path);
void RenamePath(const std::wstring& from, const std::wstring& to);  // never replaces
// Every entry of a folder, hidden and system ones too, without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
// GetPrivateProfileString with an empty default: what a program reading an .ini file is given.
std::wstring ProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key);
std::wstring TempFolderPath();  // without a trailing backslash
// The resolution new top-level windows start at (the system's, or the primary display's).
int SystemDpi();

}  // namespace backend
}  // namespace kv
