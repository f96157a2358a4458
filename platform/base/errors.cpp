/*
 * Throws the run time's numbered errors and reports failures that callers swallow on purpose.
 * Raise pairs a number with the caller's text or with DefaultErrorText. RuntimeError keeps the
 * wide description and gives std::runtime_error a UTF-8 copy for what(). ReportDropped rethrows
 * the exception being handled to read it and passes the text to the sink stored by
 * SetDroppedErrorSink, or else to standard error.
 */
#include "platform/base/errors.h"

#include <cstdio>

#include "platform/base/text.h"

namespace kv {

RuntimeError::RuntimeError(int number, std::wstring description)
    : std::runtime_error(ToUtf8(description)), number_(number), description_(std::move(description)) {}

std::wstring DefaultErrorText(int number) {
  switch (number) {
    case kErrInvalidCall: return L"Invalid procedure call or argument";
    case kErrOverflow: return L"Overflow";
    case kErrOutOfMemory: return L"Out of memory";
    case kErrSubscript: return L"Subscript out of range";
    case kErrTypeMismatch: return L"Type mismatch";
    case kErrFileNotFound: return L"File not found";
    case kErrPathAccess: return L"Path/File access error";
    case kErrObjectNotSet: return L"Object variable or With block variable not set";
    case kErrInvalidProperty: return L"Invalid property value";
    case kErrObjectRequired: return L"Object required";
    case kErrInvalidPicture: return L"Invalid picture";
    // Numbers without their own text, including the system HRESULT numbers, get this message.
    default: return L"Application-defined or object-defined error";
  }
}

namespace {
DroppedErrorSink& Sink() {
  // A function-local static exists from its first use, whatever the order of global setup.
  static DroppedErrorSink sink;
  return sink;
}
}  // namespace

void SetDroppedErrorSink(DroppedErrorSink sink) { Sink() = std::move(sink); }

void ReportDropped(const char* file, int line) noexcept {
#ifndef KV_TRACE
  // Without KV_TRACE and without a sink it returns before any rethrow or string work.
  if (!Sink()) return;
#endif
  // The outer try swallows a failure while building the text or inside the sink itself.
  try {
    std::wstring what = L"unknown failure";
    try {
      // Rethrowing tells a RuntimeError, another std::exception and anything else apart; anything
      // else stays "unknown failure".
      throw;
    } catch (const RuntimeError& e) {
      what = L"error " + std::to_wstring(e.number()) + L": " + e.description();
    } catch (const std::exception& e) {
      what = FromUtf8(e.what());
    } catch (...) {
    }
    if (Sink()) {
      Sink()(file, line, what);
    } else {
      std::fprintf(stderr, "%s:%d: dropped %s\n", file, line, ToUtf8(what).c_str());
    }
  } catch (...) {
  }
}

void Raise(int number) { throw RuntimeError(number, DefaultErrorText(number)); }
void Raise(int number, std::wstring description) { throw RuntimeError(number, std::move(description)); }

}  // namespace kv
