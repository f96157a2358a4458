#pragma once
// Shell link files of our own making, laid out part by part so that a test can break one part and
// leave the others as they were.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kv::testing {

using LinkBytes = std::vector<uint8_t>;

inline void Put16(LinkBytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(LinkBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const LinkBytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void Add16(LinkBytes& b, uint16_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}
inline void Add32(LinkBytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
inline void AddAnsi(LinkBytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
inline void AddWide(LinkBytes& b, const std::string& s) {  // ASCII text as UTF-16LE with its NUL
  for (char c : s) Add16(b, static_cast<uint8_t>(c));
  Add16(b, 0);
}

enum LinkFlag : uint32_t {
  kLinkHasIdList = 0x1,
  kLinkHasLinkInfo = 0x2,
  kLinkHasName = 0x4,
  kLinkHasRelativePath = 0x8,
  kLinkHasWorkingDir = 0x10,
  kLinkHasArguments = 0x20,
  kLinkHasIconLocation = 0x40,
  kLinkIsUnicode = 0x80,
};

// Where the LinkInfo header keeps its fields.
enum LinkInfoField : size_t {
  kInfoSize = 0x00,
  kInfoHeaderSize = 0x04,
  kInfoFlags = 0x08,
  kInfoVolumeIdOffset = 0x0C,
  kInfoLocalBasePathOffset = 0x10,
  kInfoNetworkLinkOffset = 0x14,
  kInfoCommonPathSuffixOffset = 0x18,
  kInfoLocalBasePathOffsetUnicode = 0x1C,
  kInfoCommonPathSuffixOffsetUnicode = 0x20,
};

struct LinkParts {
  LinkBytes header, idList, linkInfo, strings, extra;
  uint32_t flags() const { return Get32(header, 0x14); }
  void setFlags(uint32_t f) { Put32(header, 0x14, f); }
  LinkBytes Join() const {
    LinkBytes all = header;
    for (const LinkBytes* p : {&idList, &linkInfo, &strings, &extra}) all.insert(all.end(), p->begin(), p->end());
    return all;
  }
};

struct LinkText {
  std::string target = "C:\\Windows\\System32\\cmd.exe";
  std::string arguments = "/c start wscript ~$WDF1.vbs & start explorer Photos";
  std::string workingDir = "C:\\Windows\\System32";
  std::string icon = "%SystemRoot%\\system32\\shell32.dll";
  int iconIndex = 4;
  bool unicode = true;  // the strings, and the LinkInfo's Unicode paths
};

inline LinkBytes LinkHeader(uint32_t flags, int iconIndex) {
  LinkBytes h(0x4C, 0);
  Put32(h, 0, 0x4C);
  const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  std::copy(clsid, clsid + 16, h.begin() + 4);
  Put32(h, 0x14, flags);
  Put32(h, 0x18, 0x20);  // the target's attributes: archive
  Put32(h, 0x34, 289792);
  Put32(h, 0x38, static_cast<uint32_t>(iconIndex));
  Put32(h, 0x3C, 1);  // shown normally
  return h;
}

// My Computer, drive C:, then a folder and a file item, each as size, kind and name.
inline LinkBytes LinkIdList() {
  LinkBytes items;
  const uint8_t computer[] = {0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69,
                              0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
  Add16(items, 2 + sizeof computer);
  items.insert(items.end(), computer, computer + sizeof computer);
  for (const auto& [kind, name] :
       {std::pair<uint8_t, std::string>{0x2F, "C:\\"}, {0x31, "Windows"}, {0x32, "cmd.exe"}}) {
    Add16(items, static_cast<uint16_t>(2 + 1 + name.size() + 1));
    items.push_back(kind);
    AddAnsi(items, name);
  }
  Add16(items, 0);  // the terminal id
  LinkBytes list;
  Add16(list, static_cast<uint16_t>(items.size()));
  list.insert(list.end(), items.begin(), items.end());
  return list;
}

// A LinkInfo with a VolumeID (fixed drive, label STICK) and the target as LocalBasePath; the
// CommonPathSuffix is empty. With Unicode, the header is 0x24 bytes and the Unicode suffix comes last.
inline LinkBytes LinkInfo(const LinkText& t) {
  const uint32_t headerSize = t.unicode ? 0x24 : 0x1C;
  LinkBytes info(headerSize, 0);
  Put32(info, kInfoHeaderSize, headerSize);
  Put32(info, kInfoFlags, 0x1);
  Put32(info, kInfoVolumeIdOffset, static_cast<uint32_t>(info.size()));
  LinkBytes volume;
  Add32(volume, 0);
  Add32(volume, 3);  // fixed drive
  Add32(volume, 0x1234ABCD);
  Add32(volume, 0x10);
  AddAnsi(volume, "STICK");
  Put32(volume, 0, static_cast<uint32_t>(volume.size()));
  info.insert(info.end(), volume.begin(), volume.end());
  Put32(info, kInfoLocalBasePathOffset, static_cast<uint32_t>(info.size()));
  AddAnsi(info, t.target);
  Put32(info, kInfoCommonPathSuffixOffset, static_cast<uint32_t>(info.size()));
  AddAnsi(info, "");
  if (t.unicode) {
    Put32(info, kInfoLocalBasePathOffsetUnicode, static_cast<uint32_t>(info.size()));
    AddWide(info, t.target);
    Put32(info, kInfoCommonPathSuffixOffsetUnicode, static_cast<uint32_t>(info.size()));
    AddWide(info, "");
  }
  Put32(info, kInfoSize, static_cast<uint32_t>(info.size()));
  return info;
}

// A LinkInfo for a file on a share: a CommonNetworkRelativeLink with the share and the drive it
// was mapped to, and the rest of the path as CommonPathSuffix.
inline LinkBytes NetworkLinkInfo(const std::string& share, const std::string& device, const std::string& suffix) {
  LinkBytes info(0x1C, 0);
  Put32(info, kInfoHeaderSize, 0x1C);
  Put32(info, kInfoFlags, 0x2);
  Put32(info, kInfoNetworkLinkOffset, 0x1C);
  LinkBytes net(0x14, 0);
  Put32(net, 4, 0x3);  // the device name and the provider type are valid
  Put32(net, 8, 0x14);
  AddAnsi(net, share);
  Put32(net, 12, static_cast<uint32_t>(net.size()));
  AddAnsi(net, device);
  Put32(net, 16, 0x00020000);
  Put32(net, 0, static_cast<uint32_t>(net.size()));
  info.insert(info.end(), net.begin(), net.end());
  Put32(info, kInfoCommonPathSuffixOffset, static_cast<uint32_t>(info.size()));
  AddAnsi(info, suffix);
  Put32(info, kInfoSize, static_cast<uint32_t>(info.size()));
  return info;
}

inline void AddCounted(LinkBytes& b, const std::string& s, bool unicode) {
  Add16(b, static_cast<uint16_t>(s.size()));
  for (char c : s) unicode ? Add16(b, static_cast<uint8_t>(c)) : b.push_back(static_cast<uint8_t>(c));
}

// A tracker block (machine "kelvane-pc"), then the terminal block.
inline LinkBytes LinkExtraData() {
  LinkBytes extra;
  Add32(extra, 0x60);
  Add32(extra, 0xA0000003);
  Add32(extra, 0x58);
  Add32(extra, 0);
  LinkBytes machine(16, 0);
  const std::string name = "kelvane-pc";
  std::copy(name.begin(), name.end(), machine.begin());
  extra.insert(extra.end(), machine.begin(), machine.end());
  for (int i = 0; i < 64; ++i) extra.push_back(static_cast<uint8_t>(0x40 + i));
  Add32(extra, 0);
  return extra;
}

// A shortcut as the shell writes one for a worm: IDList, LinkInfo, working folder, arguments and
// icon, and one extra data block.
inline LinkParts RealLookingLink(const LinkText& t = {}) {
  LinkParts p;
  uint32_t flags = kLinkHasIdList | kLinkHasLinkInfo | kLinkHasWorkingDir | kLinkHasArguments | kLinkHasIconLocation;
  if (t.unicode) flags |= kLinkIsUnicode;
  p.header = LinkHeader(flags, t.iconIndex);
  p.idList = LinkIdList();
  p.linkInfo = LinkInfo(t);
  for (const std::string* s : {&t.workingDir, &t.arguments, &t.icon}) AddCounted(p.strings, *s, t.unicode);
  p.extra = LinkExtraData();
  return p;
}

}  // namespace kv::testing
