#pragma once
// The files other than .lnk that Explorer starts something from on a double click, read from their
// bytes alone: nothing is run and no shell handler sees them (the handlers resolve, connect or
// start what the file names). Pure: no OS call.
//
//   .url        Internet shortcut (INI text): URL=, WorkingDirectory=, IconFile=, IconIndex=
//   .pif        a DOS program information file, or an executable Windows starts as a program
//   .scf        Explorer command file (INI text): only Explorer commands, but its IconFile is
//               loaded as soon as the folder is shown, from a share too
//   .shb        document shortcut (an OLE compound file): a program path found in it, best effort
//   .appref-ms  ClickOnce application reference (UTF-16 text): the deployment's address
//   .glk        workspace link (XML text): the address or path it opens
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/stickfiles.h"

namespace kv::backend {

// What a double click on the file starts.
enum class ShortcutStarts {
  kNothing,       // no target: Explorer commands (.scf), or a link that names nothing
  kPath,          // target is a path (drive, relative or \\server\share); file: addresses decoded
  kWebAddress,    // target is an http, https or ftp address: a page for the browser, no program
  kOtherAddress,  // target is an address for another protocol's handler (search-ms:, ms-...:),
                  // which may itself start a program
  kWebProgram,    // target is a ClickOnce deployment on the web: a program installed from there
  kItself,        // the file itself is a program (a .pif holding an executable); target empty
};

struct ExplorerShortcut {
  ShortcutInfo shortcut;  // icon: a path or share Explorer loads the icon from when it shows the file
  ShortcutStarts starts = ShortcutStarts::kNothing;
};

// The name ends in one of the extensions above, in any case.
bool IsExplorerShortcutName(std::wstring_view name);

// The file's target as Explorer would take it, judged on at most kShortcutMaxBytes of data. Nothing
// when the name is not one of the kinds above or the bytes are not that kind's format.
std::optional<ExplorerShortcut> ReadExplorerShortcut(std::wstring_view name, const uint8_t* data, size_t size);

}  // namespace kv::backend
