// Every size is compared with what is left, never added to a position first: size_t is 32 bits in
// the i686 build, and a size near 4 GB added to a position wraps round to a small one.
#include "platform/os/shelllink.h"

#include <initializer_list>

namespace kv::backend {
namespace {

constexpr uint32_t kHasLinkTargetIdList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasName = 0x4;
constexpr uint32_t kHasRelativePath = 0x8;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;

constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;

constexpr size_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A run of bytes read front to back; nothing is read or skipped past its end.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_ - at_; }
  bool Has(uint64_t n) const { return n <= left(); }
  bool Skip(uint64_t n) {
    if (!Has(n)) return false;
    at_ += static_cast<size_t>(n);
    return true;
  }
  bool Read16(uint16_t& v) {
    if (!Has(2)) return false;
    v = U16(data_ + at_);
    at_ += 2;
    return true;
  }
  bool Read32(uint32_t& v) {
    if (!Has(4)) return false;
    v = U32(data_ + at_);
    at_ += 4;
    return true;
  }
  // The next n bytes as a run of their own (Has(n) checked first).
  Bytes Take(size_t n) {
    Bytes part(data_ + at_, n);
    at_ += n;
    return part;
  }
  const uint8_t* data() const { return data_; }
  const uint8_t* here() const { return data_ + at_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// An IDList: items of ItemIDSize >= 2 (the size counts itself), then the 2-byte terminal id, which
// must end the list exactly.
bool IdListFits(Bytes& in) {
  uint16_t listSize = 0;
  if (!in.Read16(listSize) || !in.Has(listSize)) return false;
  Bytes list = in.Take(listSize);
  for (;;) {
    uint16_t itemSize = 0;
    if (!list.Read16(itemSize)) return false;
    if (itemSize == 0) return list.left() == 0;
    if (itemSize < 2 || !list.Skip(itemSize - 2u)) return false;
  }
}

// A NUL-terminated string of 1- or 2-byte characters that starts at offset, not before least (the
// fields in front of it), and ends inside the structure.
bool StringInside(const Bytes& within, uint32_t offset, uint32_t least, bool wide) {
  if (offset < least || offset >= within.size()) return false;
  const uint8_t* p = within.data();
  const size_t step = wide ? 2 : 1;
  for (size_t at = offset; within.size() - at >= step; at += step)
    if (p[at] == 0 && (!wide || p[at + 1] == 0)) return true;
  return false;
}

// A structure inside the LinkInfo that starts with its own 32-bit size: at least least bytes, all
// of them inside.
bool PartInside(const Bytes& info, uint32_t offset, uint32_t least, Bytes& part) {
  if (offset >= info.size() || info.size() - offset < least) return false;
  const uint32_t size = U32(info.data() + offset);
  if (size < least || size > info.size() - offset) return false;
  part = Bytes(info.data() + offset, size);
  return true;
}

// The VolumeID: more than 0x10 bytes, its label inside itself (in Unicode when the ANSI label's
// offset is 0x14, where the Unicode one's offset then lies).
bool VolumeIdFits(const Bytes& info, uint32_t offset) {
  Bytes volume(nullptr, 0);
  if (!PartInside(info, offset, 0x11, volume)) return false;
  const uint32_t labelOffset = U32(volume.data() + 0x0C);
  if (labelOffset != 0x14) return StringInside(volume, labelOffset, 0x10, false);
  return volume.size() >= 0x14 && StringInside(volume, U32(volume.data() + 0x10), 0x14, true);
}

// The CommonNetworkRelativeLink: its net name, and the device name its flags announce, inside
// itself; a net name after 0x14 announces their Unicode forms, whose offsets lie there.
bool NetworkLinkFits(const Bytes& info, uint32_t offset) {
  constexpr uint32_t kValidDevice = 0x1;
  Bytes link(nullptr, 0);
  if (!PartInside(info, offset, 0x14, link)) return false;
  const uint8_t* p = link.data();
  const bool device = U32(p + 4) & kValidDevice;
  const uint32_t netNameOffset = U32(p + 8);
  const uint32_t least = netNameOffset > 0x14 ? 0x1C : 0x14;
  if (!StringInside(link, netNameOffset, least, false)) return false;
  if (device && !StringInside(link, U32(p + 12), least, false)) return false;
  if (least == 0x14) return true;
  return StringInside(link, U32(p + 0x14), least, true) && (!device || StringInside(link, U32(p + 0x18), least, true));
}

// LinkInfoSize >= LinkInfoHeaderSize >= 0x1C (0x24 or more when the Unicode offsets are there), and
// every part its flags announce inside LinkInfoSize, after the header.
bool LinkInfoFits(Bytes& in) {
  if (!in.Has(4)) return false;
  const uint32_t infoSize = U32(in.here());
  if (infoSize < 0x1C || !in.Has(infoSize)) return false;
  const Bytes info = in.Take(infoSize);
  const uint8_t* p = info.data();
  const uint32_t headerSize = U32(p + 4);
  if (headerSize < 0x1C || headerSize > infoSize || (headerSize > 0x1C && headerSize < 0x24)) return false;
  const bool unicode = headerSize >= 0x24;
  const uint32_t flags = U32(p + 8);
  if (flags & kVolumeIdAndLocalBasePath) {
    const uint32_t volumeOffset = U32(p + 0x0C);
    if (volumeOffset < headerSize || !VolumeIdFits(info, volumeOffset)) return false;
    if (!StringInside(info, U32(p + 0x10), headerSize, false)) return false;
    if (unicode && !StringInside(info, U32(p + 0x1C), headerSize, true)) return false;
  }
  if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    const uint32_t linkOffset = U32(p + 0x14);
    if (linkOffset < headerSize || !NetworkLinkFits(info, linkOffset)) return false;
  }
  if (!StringInside(info, U32(p + 0x18), headerSize, false)) return false;
  return !unicode || StringInside(info, U32(p + 0x20), headerSize, true);
}

// The StringData the flags announce, each a 16-bit count of characters of 1 or 2 bytes.
bool StringsFit(Bytes& in, uint32_t flags) {
  const uint64_t charSize = (flags & kIsUnicode) ? 2 : 1;
  for (uint32_t flag : {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
    if (!(flags & flag)) continue;
    uint16_t count = 0;
    if (!in.Read16(count) || !in.Skip(count * charSize)) return false;
  }
  return true;
}

// The least BlockSize of the data blocks whose layout is fixed at their start.
uint32_t LeastBlockSize(uint32_t signature) {
  switch (signature) {
    case 0xA0000001: return 0x314;  // environment variable
    case 0xA0000002: return 0xCC;   // console
    case 0xA0000003: return 0x60;   // tracker
    case 0xA0000004: return 0x0C;   // console code page
    case 0xA0000005: return 0x10;   // special folder
    case 0xA0000006: return 0x314;  // darwin
    case 0xA0000007: return 0x314;  // icon environment
    case 0xA0000008: return 0x88;   // shim
    case 0xA0000009: return 0x0C;   // property store
    case 0xA000000B: return 0x1C;   // known folder
    case 0xA000000C: return 0x0A;   // id list
    default: return 8;
  }
}

// Data blocks of BlockSize >= 8, each inside the data, up to a terminal block (< 4) or the end.
bool ExtraDataFits(Bytes& in) {
  while (in.left() > 0) {
    if (!in.Has(4)) return false;
    const uint32_t blockSize = U32(in.here());
    if (blockSize < 4) return true;
    if (blockSize < 8 || !in.Has(blockSize)) return false;
    const uint32_t signature = U32(in.here() + 4);
    if (blockSize < LeastBlockSize(signature)) return false;
    in.Skip(blockSize);
  }
  return true;
}

}  // namespace

bool ShellLinkFits(const uint8_t* data, size_t size) {
  if (!data || size < kHeaderSize || U32(data) != kHeaderSize) return false;
  for (size_t i = 0; i < sizeof kLinkClsid; ++i)
    if (data[4 + i] != kLinkClsid[i]) return false;
  const uint32_t flags = U32(data + 0x14);
  Bytes in(data, size);
  in.Skip(kHeaderSize);
  if ((flags & kHasLinkTargetIdList) && !IdListFits(in)) return false;
  if ((flags & kHasLinkInfo) && !LinkInfoFits(in)) return false;
  return StringsFit(in, flags) && ExtraDataFits(in);
}

}  // namespace kv::backend
