#pragma once
// Native windows: their events, their persistent surfaces, menus and text measuring.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "platform/os/accessible.h"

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
  // Text is drawn in fonts made for `dpi`, the resolution of the window the surface belongs to.
  // One or more lines (CR LF separated) with the top-left corner at (x, y), transparent background.
  virtual void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour, int dpi) = 0;
  // Text laid out in a box: aligned, optionally word-wrapped, clipped to the box.
  virtual void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font,
                             Colour colour, TextAlign align, bool wordWrap, int dpi) = 0;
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
  // Just before the window paints this rectangle (client pixels: the part of it that shows) from
  // its surface.
  virtual void OnPaint(int x, int y, int width, int height) {}
  virtual CursorKind OnCursorQuery(int x, int y) { return CursorKind::kDefault; }
  // The user asks to close a top-level window; false keeps it open.
  virtual bool OnCloseRequest() { return true; }
  virtual void OnMenu(int id) {}
  // What assistive technology is told about the window; nullptr: nothing beyond the system's own.
  virtual AccessibleSource* OnAccessible() { return nullptr; }
  // Top level: the system's colours or high-contrast mode changed.
  virtual void OnSystemSettingsChanged() {}
  // Top level: the window moved to a display of another resolution and already has its new bounds;
  // dpi() gives the new one.
  virtual void OnDpiChanged() {}
  // Top level, before such a move: the client size wanted at the new resolution (false: the system's
  // own scaling of the present size).
  virtual bool OnDpiScaledSize(int dpi, int& width, int& height) { return false; }
  // Top level: a device or drive came or went (WM_DEVICECHANGE).
  virtual void OnDeviceChange() {}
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
  int x = 0, y = 0;           // child: position in the parent's client area (pixels)
  int width = 0, height = 0;  // top level: client size; child: outer size (pixels)
  bool centred = false;       // top level: centred on the screen
  bool fixedBorder = true;    // top level: fixed single border
  bool minimizeBox = true, maximizeBox = false;
  bool tabStop = false;           // child: takes the focus
  bool controlParent = false;     // child: Tab moves into its own children
  bool dialogKeys = false;        // top level: Tab and arrows move among standard controls
  bool visible = true;            // child: shown at once
  NativeWindow* owner = nullptr;  // top level: stays above its owner, which it may disable
  std::wstring iconResource;      // top level: icon group name, empty for none
  std::vector<MenuItem> menu;     // top level: a menu bar above the client area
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
  // The resolution the window is shown at (dots per inch): the one value everything drawn in it
  // follows. A top-level window keeps it as the system reports it; child windows read their top level's.
  virtual int dpi() const { return 96; }
  // Top level: an item of the window's system menu (added, or renamed when the id is there); its
  // choice comes as OnMenu(id). Ids are multiples of 16 below 0xF000, as the system wants them.
  virtual void SetSystemMenuItem(int id, const std::wstring& text) {}
  // From any thread: runs `task` on the window's own thread at an event pass, unless the window is
  // gone by then. The window must outlive the call itself.
  virtual void PostTask(std::function<void()> task) = 0;
};
std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events);
}  // namespace kv
