/*
 * Gives each kind of Windows handle the backend makes an owner type built on Unique, whose traits
 * name the empty value and the close call. NullIsNone covers handles whose empty value is null,
 * with the close function as a template argument. FileTraits and FindTraits use
 * INVALID_HANDLE_VALUE as the empty value, because that is how CreateFile and FindFirstFile report
 * failure. WindowDC and UniqueSelect are written by hand because giving back their handle needs a
 * second value: the window, or the object that was replaced.
 */
#pragma once
// Owners for the Windows handles the backend makes: each gives its handle back in its destructor
// or reset(), on every path. Movable, never copied.
#include <windows.h>

#include <utility>

#include "platform/gfx/unique.h"

namespace kv::win32 {

// The close function is a non-type template argument, so each alias is its own type and stores no
// function pointer.
template <class H, class Fn, Fn close>
struct NullIsNone {
  using Handle = H;
  static Handle None() { return nullptr; }
  static void Close(Handle h) { close(h); }
};

// These wrappers give each close call one exact signature that matches the alias's Fn type, and
// they drop the return value.
inline void DeleteGdiObject(HGDIOBJ h) { DeleteObject(h); }
inline void DeleteMemoryDC(HDC h) { DeleteDC(h); }
inline void DestroyIconHandle(HICON h) { DestroyIcon(h); }
inline void CloseRegistryKey(HKEY h) { RegCloseKey(h); }
inline void CloseKernelHandle(HANDLE h) { CloseHandle(h); }
inline void DestroyMenuHandle(HMENU h) { DestroyMenu(h); }

using UniqueHdc = Unique<NullIsNone<HDC, void (*)(HDC), DeleteMemoryDC>>;
using UniqueHbitmap = Unique<NullIsNone<HBITMAP, void (*)(HGDIOBJ), DeleteGdiObject>>;
using UniqueHfont = Unique<NullIsNone<HFONT, void (*)(HGDIOBJ), DeleteGdiObject>>;
using UniqueHicon = Unique<NullIsNone<HICON, void (*)(HICON), DestroyIconHandle>>;
using UniqueHkey = Unique<NullIsNone<HKEY, void (*)(HKEY), CloseRegistryKey>>;
using UniqueHandle = Unique<NullIsNone<HANDLE, void (*)(HANDLE), CloseKernelHandle>>;
using UniqueMenu = Unique<NullIsNone<HMENU, void (*)(HMENU), DestroyMenuHandle>>;

struct FileTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
};
using UniqueFile = Unique<FileTraits>;

struct FindTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { FindClose(h); }
};
using UniqueFind = Unique<FindTraits>;

// A window's (or, for nullptr, the screen's) DC from GetDC, given back with ReleaseDC.
class WindowDC {
 public:
  // A null window gets the screen's DC.
  explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    // GetDC can return null, and then there is nothing to release.
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Puts back what SelectObject replaced, when destroyed or reset.
class UniqueSelect {
 public:
  UniqueSelect() = default;
  // If either the DC or the object is null, nothing is selected, old_ stays null and reset does
  // nothing.
  UniqueSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~UniqueSelect() { reset(); }
  // The duty to restore moves with the object; the moved-from owner restores nothing.
  UniqueSelect(UniqueSelect&& o) noexcept : dc_(std::exchange(o.dc_, nullptr)), old_(std::exchange(o.old_, nullptr)) {}
  UniqueSelect& operator=(UniqueSelect&& o) noexcept {
    if (this != &o) {
      reset();
      dc_ = std::exchange(o.dc_, nullptr);
      old_ = std::exchange(o.old_, nullptr);
    }
    return *this;
  }
  UniqueSelect(const UniqueSelect&) = delete;
  UniqueSelect& operator=(const UniqueSelect&) = delete;
  void reset() {
    // This only takes the constructor's object out of the DC; that object is not deleted.
    if (dc_ && old_) SelectObject(dc_, old_);
    dc_ = nullptr;
    old_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace kv::win32
