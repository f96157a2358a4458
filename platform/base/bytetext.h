#pragma once
// A text file's bytes as text: files on a stick come in every encoding Windows reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// Windows-1252, the ANSI code page of western systems; its unused bytes pass as C1 controls.
std::wstring FromAnsi(const uint8_t* p, size_t n);
// A UTF-16 pair becomes one character where wchar_t holds 32 bits; an odd last byte is dropped.
std::wstring FromUtf16(const uint8_t* p, size_t n, bool bigEndian);
// Nothing unless every byte belongs to a well-formed, shortest UTF-8 sequence.
std::optional<std::wstring> FromStrictUtf8(const uint8_t* p, size_t n);

// UTF-16 (either order) or UTF-8 after its byte-order mark; without a mark UTF-8 when the bytes are
// well-formed UTF-8, else Windows-1252.
std::wstring TextFromBytes(const uint8_t* p, size_t n);

}  // namespace kv
