#pragma once
// Errors across the OS boundary. Exceptions never unwind through user32: a handler's error is
// parked and raised again by the call of ours that made Windows run the handler (SetFocus,
// SetWindowPos, DoEvents, ...). From the outer message loop there is no such caller: the run time
// reports it and ends, as it would for an untrapped error.
#include <windows.h>

#include <exception>
#include <string>
#include <type_traits>

namespace kv::win32 {

// Called from a catch block in a window or timer procedure.
void ParkCurrentException();

struct SyncDepth {
  SyncDepth();
  ~SyncDepth();
};
void RaiseParked();
void DropParkedAtTop();

// Runs an OS call that may dispatch our handlers, then raises what they parked.
template <class F>
auto Sync(F&& call) -> decltype(call()) {
  try {
    if constexpr (std::is_void_v<decltype(call())>) {
      {
        SyncDepth depth;
        call();
      }
      RaiseParked();
    } else {
      decltype(call()) result = [&] {
        SyncDepth depth;
        return call();
      }();
      RaiseParked();
      return result;
    }
  } catch (...) {
    DropParkedAtTop();
    throw;
  }
}

// While a modal loop runs, handlers belong to no caller of ours.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  int saved_;
};

// The system's text for an error code, without the trailing line break.
std::wstring SystemMessage(DWORD code);
// The HRESULT a Win32 error code is reported as (0x8007xxxx).
int HresultOf(DWORD win32Error);

}  // namespace kv::win32
