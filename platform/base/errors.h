#pragma once
// The run time's error mechanism: one exception type with a number and a description.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kv {

enum ErrorNumber : int {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscript = 9,
  kErrTypeMismatch = 13,
  kErrFileNotFound = 53,
  kErrPathAccess = 75,
  kErrObjectNotSet = 91,
  kErrInvalidProperty = 380,
  kErrObjectRequired = 424,
  kErrInvalidPicture = 481,
  // System errors reach the run time as the HRESULTs of their Win32 codes (0x8007xxxx).
  kErrSystemFileNotFound = static_cast<int>(0x80070002u),
  kErrSystemAccessDenied = static_cast<int>(0x80070005u),
  kErrNotReady = static_cast<int>(0x80070015u),  // "The device is not ready."
  kErrSystemKeyHasSubkeys = static_cast<int>(0x800703FCu),
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, std::wstring description);
  int number() const { return number_; }
  const std::wstring& description() const { return description_; }

 private:
  int number_;
  std::wstring description_;
};

// The run time's own text for an error number ("Overflow", "Invalid picture", ...).
std::wstring DefaultErrorText(int number);

[[noreturn]] void Raise(int number);
[[noreturn]] void Raise(int number, std::wstring description);

// Failures that "trap and go on" drops are dropped on purpose, but a developer can still see them:
// the sink hears where each was dropped and what it was. Without a sink nothing is reported, unless
// the build was configured with -DKV_TRACE=ON, which reports them on standard error.
using DroppedErrorSink = std::function<void(const char* file, int line, const std::wstring& what)>;
void SetDroppedErrorSink(DroppedErrorSink sink);
// Reports the exception being handled; call it inside a catch block.
void ReportDropped(const char* file, int line) noexcept;

// "Trap and go on with the next step": runs one step, swallowing (and reporting) any failure.
template <class F>
bool TryStep(F&& step, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept {
  try {
    step();
    return true;
  } catch (...) {
    ReportDropped(file, line);
    return false;
  }
}

// Runs at the end of the scope, whatever happened in it; its own failure is dropped.
template <class F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { TryStep(f_); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F f_;
};

}  // namespace kv
