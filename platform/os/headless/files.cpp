// Headless files: the host's, with Windows paths; embedded files from the source tree.
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/errors.h"
#include "platform/os/files.h"
#include "platform/os/headless/drivefiles.h"
#include "platform/os/headless/filecontrols.h"
#include "platform/os/headless/files.h"

#ifndef KV_RESOURCE_DIR
// The default is a relative path, so it resolves against the working folder.
#define KV_RESOURCE_DIR "resources"
#endif

namespace kv {

namespace headless::internal {

FileState& Files() {
  static FileState files;
  return files;
}

}  // namespace headless::internal

using namespace headless::internal;

namespace backend {

// A name found in neither place makes ReadWholeFile raise file not found.
std::vector<uint8_t> LoadResourceFile(const std::wstring& name) {
  // Pictures live in resources/images, everything else in resources.
  const std::filesystem::path root(KV_RESOURCE_DIR);
  const std::filesystem::path direct = root / std::filesystem::path(name);
  if (FileExists(direct.wstring())) return ReadWholeFile(direct.wstring());
  return ReadWholeFile((root / "images" / std::filesystem::path(name)).wstring());
}

namespace {

// A name starting with '.' counts as absent for FileExists and FindFiles.
bool Hidden(const std::filesystem::path& p) {
  const std::wstring name = p.filename().wstring();
  return !name.empty() && name[0] == L'.';
}

// '*' matches any run of characters, including none. Each possible length is tried by recursion.
// '?' matches exactly one character, and other characters match regardless of case.
bool WildcardMatch(const wchar_t* pattern, const wchar_t* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == L'*') {
      for (const wchar_t* rest = name;; ++rest) {
        // For example, with "*.TXT" against "a.txt", the star fails with "" and succeeds when rest
        // is ".txt".
        if (WildcardMatch(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    // A name that ends before the pattern does fails to match.
    if (!*name) return false;
    if (*pattern != L'?' && std::towlower(*pattern) != std::towlower(*name)) return false;
  }
  return !*name;
}

}  // namespace

bool FileExists(const std::wstring& path) {
  std::error_code ec;
  const auto p = HostPath(path);
  return std::filesystem::is_regular_file(p, ec) && !Hidden(p);
}

bool FolderExists(const std::wstring& path) {
  std::error_code ec;
  // An empty path is false rather than meaning the host's working folder.
  return !path.empty() && std::filesystem::is_directory(HostPath(path), ec);
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  const auto p = HostPath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) Raise(kErrFileNotFound);  // a folder opens on the host
  std::ifstream in(p, std::ios::binary);
  if (!in) Raise(kErrFileNotFound);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  // Each read adds to the counter that FileBytesRead reports.
  Files().bytesRead += bytes.size();
  return bytes;
}

std::vector<uint8_t> ReadFileStart(const std::wstring& path, size_t maxBytes) {
  const auto p = HostPath(path);
  std::error_code ec;
  // A link is refused with a path access error instead of being followed.
  if (std::filesystem::is_symlink(p, ec)) Raise(kErrPathAccess);
  if (!std::filesystem::is_regular_file(p, ec)) Raise(kErrFileNotFound);
  std::ifstream in(p, std::ios::binary);
  if (!in) Raise(kErrFileNotFound);
  // At most 16 MiB is read whatever maxBytes asks for. gcount trims the buffer, so a 100-byte file
  // read with a 4096 limit gives 100 bytes.
  std::vector<uint8_t> bytes(std::min<size_t>(maxBytes, 1u << 24));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  Files().bytesRead += bytes.size();
  return bytes;
}

void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  CheckWritable(L"Cannot write", path, true);
  // The file is created if missing and emptied if present.
  std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
  if (!out) Raise(kErrPathAccess);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Raise(kErrPathAccess);
}

void MoveFileReplacing(const std::wstring& from, const std::wstring& to) {
  // The injected failure compares host paths exactly and is checked before writability, so it
  // takes precedence.
  if (!Files().failMovesTo.empty() && HostPath(to) == HostPath(Files().failMovesTo)) Raise(kErrPathAccess);
  CheckWritable(L"Cannot move", to, false);
  std::error_code ec;
  // std::filesystem::rename replaces an existing file at the destination.
  std::filesystem::rename(HostPath(from), HostPath(to), ec);
  if (ec) Raise(kErrPathAccess);
}

std::vector<std::wstring> FindFiles(const std::wstring& pattern, bool includeFolders) {
  std::vector<std::wstring> found;
  const auto p = HostPath(pattern);
  const std::wstring name = p.filename().wstring();
  std::error_code ec;
  auto wanted = [&](const std::filesystem::path& entry) {
    if (Hidden(entry)) return false;
    return std::filesystem::is_regular_file(entry, ec) || (includeFolders && std::filesystem::is_directory(entry, ec));
  };
  // A pattern with no wildcard checks that one entry and returns its bare name only.
  if (name.find_first_of(L"*?") == std::wstring::npos) {
    if (!name.empty() && wanted(p)) found.push_back(name);
    return found;
  }
  // A pattern with no folder part searches the working folder. Results come in the host's listing
  // order and are not sorted.
  const auto folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::wstring n = entry.path().filename().wstring();
    if (WildcardMatch(name.c_str(), n.c_str()) && wanted(entry.path())) found.push_back(n);
  }
  return found;
}

std::wstring ApplicationFolder() { return Files().appFolder; }

}  // namespace backend

namespace headless {

void SetApplicationFolder(const std::wstring& folder) { Files().appFolder = folder; }
void FailMovesTo(const std::wstring& path) { Files().failMovesTo = path; }
uint64_t FileBytesRead() { return Files().bytesRead; }

}  // namespace headless

}  // namespace kv
