// Shell link files judged against their format before the system's reader sees them: one real-
// looking shortcut, and each way a part of it can claim more than the file holds.
#include <gtest/gtest.h>

#include <functional>

#include "platform/os/shelllink.h"
#include "shelllink_builder.h"

namespace kv {
namespace {

using namespace kv::testing;

// Judges one joined shortcut; each case's fits column is compared with this answer, so true means
// every size the bytes announce stays inside them.
bool Fits(const LinkBytes& bytes) {
  // A copy of exactly this size, so that a read past the end is one under the sanitizers.
  const LinkBytes exact(bytes);
  return backend::ShellLinkFits(exact.data(), exact.size());
}

// One row of the table: name becomes the test's name, change edits a fresh realistic link, and
// fits is the answer expected for the edited bytes.
struct LinkCase {
  const char* name;
  std::function<void(LinkParts&)> change;
  bool fits;
};

class ShellLinkParts : public ::testing::TestWithParam<LinkCase> {};

// Each case starts from the same untouched link, so its change is the only thing that can make the
// answer differ from AsWritten.
TEST_P(ShellLinkParts, FitOnlyWhenEverySizeStaysInside) {
  LinkParts parts = RealLookingLink();
  GetParam().change(parts);
  EXPECT_EQ(Fits(parts.Join()), GetParam().fits);
}

// Writes a 32-bit value at a field offset inside the LinkInfo part alone; the header and the other
// parts keep their bytes.
void LinkInfoSet(LinkParts& p, size_t field, uint32_t v) { Put32(p.linkInfo, field, v); }
LinkText Ansi() {
  LinkText t;
  t.unicode = false;
  return t;
}
// Where the VolumeID starts inside the LinkInfo.
size_t VolumeAt(const LinkParts& p) { return Get32(p.linkInfo, kInfoVolumeIdOffset); }

// Cases that fit come first, then the network part, then one refusal for each way a part can
// overrun: header, ID list, LinkInfo, strings and extra data.
const LinkCase kLinkCases[] = {
    {"AsWritten", [](LinkParts&) {}, true},
    {"AnsiThroughout", [](LinkParts& p) { p = RealLookingLink(Ansi()); }, true},
    {"HeaderAlone",
     [](LinkParts& p) {
       // With no flags the header announces no part, so emptying all four leaves a bare header,
       // and that still fits.
       p.setFlags(0);
       p.idList = p.linkInfo = p.strings = p.extra = {};
     },
     true},
    {"EndsWithoutTerminalBlock", [](LinkParts& p) { p.extra.resize(p.extra.size() - 4); }, true},
    {"EndsBeforeExtraData", [](LinkParts& p) { p.extra.clear(); }, true},
    {"BytesAfterTerminalBlock", [](LinkParts& p) { p.extra.insert(p.extra.end(), 40, 0xEE); }, true},
    {"UnknownExtraBlockOfEightBytes",
     [](LinkParts& p) {
       // A block of size 8 holds only its own size and signature fields; it goes in front of the
       // existing blocks, and unlike the 7-byte case it fits although its signature is not one the
       // checker needs to know.
       LinkBytes block;
       Add32(block, 8);
       Add32(block, 0xA00000FF);
       p.extra.insert(p.extra.begin(), block.begin(), block.end());
     },
     true},
    {"NetworkOffsetWithoutItsFlagIsNotLookedAt",
     [](LinkParts& p) { LinkInfoSet(p, kInfoNetworkLinkOffset, 0xFFFFFFFF); }, true},

    {"OnAShare", [](LinkParts& p) { p.linkInfo = NetworkLinkInfo("\\\\server\\share", "Z:", "docs"); }, true},
    {"ShareNameRunningOut",
     [](LinkParts& p) {
       p.linkInfo = NetworkLinkInfo("\\\\server\\share", "Z:", "docs");
       Put32(p.linkInfo, 0x1C, 0x14 + 3);  // the network part ends inside its share name
     },
     false},
    {"DeviceNameOutsideTheNetworkPart",
     [](LinkParts& p) {
       p.linkInfo = NetworkLinkInfo("\\\\server\\share", "Z:", "docs");
       // Twelve bytes into the network part, which starts at 0x1C, a field now points at 0x80; the
       // case name says this is the device name's offset and that it lands outside the network
       // part.
       Put32(p.linkInfo, 0x1C + 12, 0x80);
     },
     false},

    {"ShorterThanTheHeader",
     [](LinkParts& p) {
       p.setFlags(0);
       // One byte short of the fixed header, with nothing after it; HeaderAlone shows that the
       // same file one byte longer fits.
       p.header.pop_back();
       p.idList = p.linkInfo = p.strings = p.extra = {};
     },
     false},
    {"HeaderSizeOtherThan4C", [](LinkParts& p) { Put32(p.header, 0, 0x4D); }, false},
    {"OtherClassId", [](LinkParts& p) { p.header[4 + 15] = 0x47; }, false},

    {"IdListSizePastTheEnd", [](LinkParts& p) { Put16(p.idList, 0, 0xFFFF); }, false},
    {"EmptyIdList",
     [](LinkParts& p) {
       // Only a zero size field: the list stays inside the file but does not even have its
       // two-byte terminal ID.
       p.idList = {0, 0};
     },
     false},
    {"ItemIdOfOneByte", [](LinkParts& p) { Put16(p.idList, 2, 1); }, false},
    {"ItemIdPastTheList", [](LinkParts& p) { Put16(p.idList, 2, static_cast<uint16_t>(p.idList.size())); }, false},
    {"TerminalIdMissing",
     [](LinkParts& p) {
       p.idList.resize(p.idList.size() - 2);
       // The list size is restated as the shortened length minus its own two-byte field, so the
       // sizes agree and only the missing terminal ID is wrong; a 20-byte list becomes 18 bytes
       // that claim 16.
       Put16(p.idList, 0, static_cast<uint16_t>(p.idList.size() - 2));
     },
     false},
    {"BytesAfterTheTerminalId",
     [](LinkParts& p) {
       p.idList.insert(p.idList.end(), {0x41, 0x41});
       // The size is restated the same way after two bytes are appended, so the stated size covers
       // bytes that follow the terminal ID.
       Put16(p.idList, 0, static_cast<uint16_t>(p.idList.size() - 2));
     },
     false},

    {"LinkInfoSizePastTheEnd", [](LinkParts& p) { LinkInfoSet(p, kInfoSize, 0xFFFFFFF0); }, false},
    {"LinkInfoSizeBelowItsHeader", [](LinkParts& p) { LinkInfoSet(p, kInfoSize, 0x20); }, false},
    {"LinkInfoHeaderBelow1C", [](LinkParts& p) { LinkInfoSet(p, kInfoHeaderSize, 0x18); }, false},
    {"LinkInfoHeaderBetween1CAnd24", [](LinkParts& p) { LinkInfoSet(p, kInfoHeaderSize, 0x20); }, false},
    {"LinkInfoHeaderPastLinkInfo",
     [](LinkParts& p) { LinkInfoSet(p, kInfoHeaderSize, static_cast<uint32_t>(p.linkInfo.size() + 4)); }, false},
    {"VolumeIdAtTheEnd",
     [](LinkParts& p) { LinkInfoSet(p, kInfoVolumeIdOffset, static_cast<uint32_t>(p.linkInfo.size())); }, false},
    {"VolumeIdInsideTheHeader", [](LinkParts& p) { LinkInfoSet(p, kInfoVolumeIdOffset, 0x08); }, false},
    {"VolumeIdSizePastLinkInfo", [](LinkParts& p) { Put32(p.linkInfo, VolumeAt(p), 0x1000); }, false},
    {"VolumeIdSizeWrappingRound", [](LinkParts& p) { Put32(p.linkInfo, VolumeAt(p), 0xFFFFFFF0); }, false},
    {"VolumeIdOf16Bytes", [](LinkParts& p) { Put32(p.linkInfo, VolumeAt(p), 0x10); }, false},
    {"VolumeLabelOutsideTheVolumeId", [](LinkParts& p) { Put32(p.linkInfo, VolumeAt(p) + 0x0C, 0x40); }, false},
    {"LocalBasePathOutside", [](LinkParts& p) { LinkInfoSet(p, kInfoLocalBasePathOffset, 0xFFFFFFFF); }, false},
    {"LocalBasePathInsideTheHeader", [](LinkParts& p) { LinkInfoSet(p, kInfoLocalBasePathOffset, 0x10); }, false},
    {"UnicodeLocalBasePathOutside",
     [](LinkParts& p) { LinkInfoSet(p, kInfoLocalBasePathOffsetUnicode, static_cast<uint32_t>(p.linkInfo.size())); },
     false},
    {"UnicodeSuffixWithoutItsNul", [](LinkParts& p) { Put16(p.linkInfo, p.linkInfo.size() - 2, 'x'); }, false},
    {"NetworkFlagWithoutTheNetworkPart", [](LinkParts& p) { LinkInfoSet(p, kInfoFlags, 0x3); }, false},

    {"StringCountPastTheEnd", [](LinkParts& p) { Put16(p.strings, 0, 0xFFFF); }, false},
    {"LastStringCutShort",
     [](LinkParts& p) {
       p.strings.resize(p.strings.size() - 3);
       // The extra data is dropped so the strings are the last thing in the file, and the three
       // cut bytes cannot be made up from the blocks that would follow.
       p.extra.clear();
     },
     false},
    {"FlaggedStringMissingAtTheEnd",
     [](LinkParts& p) {
       p.setFlags(p.flags() | kLinkHasName);
       p.extra.clear();
       const auto workingDir = static_cast<std::ptrdiff_t>(2 + 2 * LinkText().workingDir.size());
       // The name flag is added while one default working-directory string's worth of bytes (a
       // 2-byte count plus 2 bytes per character) is deleted from the front, so the announced
       // strings need more bytes than are left and nothing follows them.
       p.strings.erase(p.strings.begin(), p.strings.begin() + workingDir);
     },
     false},

    {"ExtraBlockSizePastTheEnd", [](LinkParts& p) { Put32(p.extra, 0, 0x1000); }, false},
    {"ExtraBlockSizeWrappingRound", [](LinkParts& p) { Put32(p.extra, 0, 0xFFFFFFF8); }, false},
    {"ExtraBlockOfSevenBytes", [](LinkParts& p) { Put32(p.extra, 0, 7); }, false},
    {"TrackerBlockShorterThanATracker",
     [](LinkParts& p) {
       p.extra.resize(0x10);
       Put32(p.extra, 0, 0x10);
       // The first block claims 0x10 bytes, less than a tracker per the case name, and four zero
       // bytes after it end the extra data, so only that size is at fault.
       Add32(p.extra, 0);
     },
     false},
    {"TwoBytesWhereTheTerminalBlockGoes", [](LinkParts& p) { p.extra.resize(p.extra.size() - 2); }, false},
};

INSTANTIATE_TEST_SUITE_P(ShellLink, ShellLinkParts, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

// The file that made the system's reader allocate 4 GB: a header announcing LinkInfo only, whose
// size field claims 0xFFFFFFF0 bytes of a 124-byte file.
TEST(ShellLink, TheLinkInfoClaimingFourGigabytesInA124ByteFileDoesNotFit) {
  LinkBytes bytes = LinkHeader(kLinkHasLinkInfo, 0);
  LinkBytes info(48, 0);
  Put32(info, kInfoSize, 0xFFFFFFF0);
  Put32(info, kInfoHeaderSize, 0x1C);
  bytes.insert(bytes.end(), info.begin(), info.end());
  // 0x4C bytes of header plus 48 of LinkInfo make the 124 the test is named for.
  ASSERT_EQ(bytes.size(), 124u);
  EXPECT_FALSE(Fits(bytes));
}

// Cut anywhere, the shortcut fits only where a part ends and nothing announced is missing: after
// the strings, after the tracker block and after the terminal block.
TEST(ShellLink, ACutShortcutFitsOnlyWhereItsPartsEnd) {
  const LinkParts parts = RealLookingLink();
  const LinkBytes whole = parts.Join();
  const size_t extraAt = whole.size() - parts.extra.size();
  for (size_t n = 0; n <= whole.size(); ++n) {
    // Three lengths fit: the end of the strings, four bytes before the end where the terminal
    // block would start, and the whole file; with 300 bytes and 100 of extra data these are 200,
    // 296 and 300.
    const bool expected = n == extraAt || n == whole.size() - 4 || n == whole.size();
    EXPECT_EQ(Fits(LinkBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))), expected) << n;
  }
}

TEST(ShellLink, NoBytesAtAllDoNotFit) {
  EXPECT_FALSE(backend::ShellLinkFits(nullptr, 0));
  // A null pointer is expected to be refused even when the size claims a full 0x4C-byte header.
  EXPECT_FALSE(backend::ShellLinkFits(nullptr, 0x4C));
}

}  // namespace
}  // namespace kv
