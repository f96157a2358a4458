#pragma once
// The readers behind ReadExplorerShortcut, one per kind, and what they share. Each gets at most
// kShortcutMaxBytes and never reads outside them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/shortcutkinds.h"

namespace kv::backend::shortcuts {

std::optional<ExplorerShortcut> ReadUrl(const uint8_t* data, size_t size);
std::optional<ExplorerShortcut> ReadScf(const uint8_t* data, size_t size);
std::optional<ExplorerShortcut> ReadAppRef(const uint8_t* data, size_t size);
std::optional<ExplorerShortcut> ReadGlk(const uint8_t* data, size_t size);
std::optional<ExplorerShortcut> ReadPif(const uint8_t* data, size_t size);
std::optional<ExplorerShortcut> ReadShb(const uint8_t* data, size_t size);

// A target as written in a link: an address with its scheme, or a path. file: addresses become the
// path they name (%-escapes decoded, file://server/share as \\server\share). Nothing when it is
// empty or decodes to a NUL.
std::optional<ExplorerShortcut> FromTarget(std::wstring_view target);

// "name,3" as a path and an icon index; a tail that is no number stays in the path.
void SplitIconLocation(std::wstring_view location, ShortcutInfo& into);

std::wstring Trim(std::wstring_view s);

}  // namespace kv::backend::shortcuts
