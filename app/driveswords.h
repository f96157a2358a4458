#pragma once
// What protect reports, worded in the drives window's language.
#include <string>
#include <vector>

#include "app/texts.h"
#include "platform/base/errors.h"
#include "protect/stick.h"

namespace kv {

// A value's row in the texts' tables, which follow the enum's order.
template <class Enum>
size_t Row(Enum e) {
  return static_cast<size_t>(e);
}

// "%1", "%2" ... in a text, each replaced by its argument.
std::wstring FillPlaceholders(std::wstring text, const std::vector<std::wstring>& args);
// A name, label or file system from a stick, each character that would make it show as another
// (or fake a line of a box) escaped.
std::wstring Visible(const std::wstring& name);
// A count with the language's thousands separator: 12,345 or 12.345.
std::wstring CountWords(const DrivesTexts& t, size_t count);

std::wstring ReasonWords(const DrivesTexts& t, const protect::Reason& reason);
std::wstring LeftoverWords(const DrivesTexts& t, const protect::Leftover& left);
std::wstring RefusalWords(const DrivesTexts& t, const protect::Refusal& r);
std::wstring StopWords(const DrivesTexts& t, const protect::Stop& stop);
// What a job that failed shows: protect's refusals and stops worded, other errors as they come.
std::wstring FailureWords(const DrivesTexts& t, const RuntimeError& e);

}  // namespace kv
