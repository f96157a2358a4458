#pragma once
// The run time's error mechanism: one exception type with a number and a description.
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

// "Trap and go on with the next step": runs one step, swallowing any failure.
template <class F>
bool TryStep(F&& step) noexcept {
  try {
    step();
    return true;
  } catch (...) {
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
