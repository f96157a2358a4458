/*
 * Builds run-time errors: an error number with its default text, and Raise to throw them as
 * RuntimeError.
 */
#include "platform/errors.h"
#include "platform/text.h"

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
    // Any number not listed, including Path not found and the system HRESULT codes, gets this
    // generic text.
    default: return L"Application-defined or object-defined error";
  }
}

void Raise(int number) { throw RuntimeError(number, DefaultErrorText(number)); }
void Raise(int number, std::wstring description) { throw RuntimeError(number, std::move(description)); }

}  // namespace kv
