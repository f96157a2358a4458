#pragma once
// What the drive and stick code of the Windows backend shares.
#include <windows.h>

#include <string>

#include "platform/gfx/errors.h"
#include "platform/os/win32/errors.h"

namespace kv::win32 {

// Raises the system's error for something done to a path: Cannot open "E:\x": Access is denied.
[[noreturn]] inline void FailOnPath(DWORD code, const wchar_t* action, const std::wstring& path) {
  Raise(HresultOf(code), std::wstring(action) + L" \"" + path + L"\": " + SystemMessage(code));
}

// An empty card reader or floppy drive would otherwise ask the user to insert a disk.
class QuietDriveErrors {
 public:
  QuietDriveErrors() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {
    SetErrorMode(saved_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }
  ~QuietDriveErrors() { SetErrorMode(saved_); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  UINT saved_;
};

}  // namespace kv::win32
