/*
 * Reads build the number from the highest-addressed byte down, so the first byte ends up lowest;
 * writes and appends store the low byte first and drop any bits above the byte count asked for.
 */
#pragma once
// Little-endian numbers in byte buffers: BMP headers, theme records and registry values.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// A number of `bytes` bytes, up to eight.
inline uint64_t ReadLe(const uint8_t* p, size_t bytes) {
  uint64_t v = 0;
  // The loop counts i down from bytes-1 to 0, shifting the value left by a byte each step. For
  // example, the bytes 34 12 read with a count of 2 give 0x1234; a count of 0 gives 0.
  for (size_t i = bytes; i-- > 0;) v = (v << 8) | p[i];
  return v;
}
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(ReadLe(p, 2)); }
inline uint32_t ReadLe32(const uint8_t* p) { return static_cast<uint32_t>(ReadLe(p, 4)); }
inline uint64_t ReadLe64(const uint8_t* p) { return ReadLe(p, 8); }

inline void WriteLe(uint8_t* p, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void WriteLe16(uint8_t* p, uint16_t v) { WriteLe(p, v, 2); }
inline void WriteLe32(uint8_t* p, uint32_t v) { WriteLe(p, v, 4); }

inline void AppendLe(std::vector<uint8_t>& out, uint64_t v, size_t bytes) {
  out.resize(out.size() + bytes);
  WriteLe(out.data() + out.size() - bytes, v, bytes);
}
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) { AppendLe(out, v, 2); }
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) { AppendLe(out, v, 4); }

}  // namespace kv
