#pragma once
// Test controls of headless files: the host's, reached with Windows paths.
#include <cstdint>
#include <string>

namespace kv::headless {

void SetApplicationFolder(const std::wstring& folder);
// Moving a file onto this path fails with Path/File access error ("" for none).
void FailMovesTo(const std::wstring& path);
// Bytes the file reads gave back since Reset.
uint64_t FileBytesRead();

}  // namespace kv::headless
