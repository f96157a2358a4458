#pragma once
// JSON for scripts and inventory tools: objects built with nlohmann/json, printed as one line.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kv::cli {

// Keeps fields in the order they are added, which is the order the help documents.
using Json = nlohmann::ordered_json;

Json JsonText(const std::wstring& text);
template <class T>
Json JsonOrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}
inline Json JsonTextOrNull(const std::optional<std::wstring>& text) { return text ? JsonText(*text) : Json(nullptr); }

// One line of printable ASCII ending in "\n": every other character escaped, so no label or value
// can end the line, steer a terminal or read as something else in a log.
std::wstring JsonLine(const Json& value);

}  // namespace kv::cli
