/*
 * Reads and writes 16- and 32-bit values lowest byte first at a pointer the caller keeps in range;
 * AppendLe32 grows a vector to fit.
 */
#pragma once
// Little-endian numbers in byte buffers: BMP headers and theme file records.
#include <cstdint>
#include <vector>

namespace kv {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLe32(const uint8_t* p) {
  // Widening each byte first keeps the shift by 24 out of signed int: bytes 01 02 03 04 read as
  // 0x04030201.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  WriteLe32(out.data() + out.size() - 4, v);
}

}  // namespace kv
