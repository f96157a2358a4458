// Registry values as bytes (both backends share the encoding), and the headless registry behaving
// as Windows does where the window and kelvane-cli rely on it.
#include <gtest/gtest.h>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/headless/registrycontrols.h"
#include "platform/os/headless/reset.h"

namespace kv {
namespace {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;

struct TextCase {
  const char* name;
  std::wstring text;
  std::vector<uint8_t> bytes;  // UTF-16LE with the terminating NUL
};

class RegistryStrings : public ::testing::TestWithParam<TextCase> {};

// RegistryString stores UTF-16LE with a two-byte NUL under kRegSz, so the empty text is just {0,
// 0}; RegistryText must turn the bytes back into the same text.
TEST_P(RegistryStrings, AreUtf16WithTheirNulAndReadBack) {
  const TextCase& c = GetParam();
  const RegistryValue v = backend::RegistryString(c.text);
  EXPECT_EQ(v.type, backend::kRegSz);
  EXPECT_EQ(v.data, c.bytes);
  EXPECT_EQ(backend::RegistryText(v), c.text);
}

std::wstring Smiley() {
  // The same character on either wchar_t width: 0x1F600 as the pair D83D DE00, which the expected
  // bytes hold low byte first, 3D D8 00 DE.
  return sizeof(wchar_t) == 2 ? std::wstring(L"\xD83D\xDE00") : std::wstring(1, wchar_t(0x1F600));
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryStrings,
                         ::testing::Values(TextCase{"Empty", L"", {0, 0}},
                                           TextCase{"Ascii", L"@S", {'@', 0, 'S', 0, 0, 0}},
                                           TextCase{"Accent", L"\u00f1", {0xF1, 0, 0, 0}},
                                           TextCase{"OutsideTheBasicPlane", Smiley(), {0x3D, 0xD8, 0x00, 0xDE, 0, 0}}),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST(RegistryValues, DwordIsLittleEndian) {
  // 0x12345678 is stored low byte first: 78 56 34 12.
  EXPECT_EQ(backend::RegistryDword(0x12345678).data, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(backend::RegistryDword(0).type, backend::kRegDword);
}

class HeadlessRegistry : public ::testing::Test {
 protected:
  // Each test starts from a fresh headless registry, where the 32-bit and 64-bit views are kept
  // apart until SetWindows64Bit(false).
  void SetUp() override { headless::Reset(); }
  const std::wstring key = L"Software\\Kelvane\\Test";
};

TEST_F(HeadlessRegistry, ViewsAreApartOn64BitWindowsAndOneOn32Bit) {
  backend::RegistryWriteDefaultString(key, L"a", RegistryView::k32);
  // A default value written to the 32-bit view is missing from the 64-bit one. It lands under the
  // local machine root, and key names match without regard to case.
  EXPECT_FALSE(backend::RegistryRead(RegistryRoot::kLocalMachine, key, L"", RegistryView::k64));
  EXPECT_EQ(backend::RegistryText(*backend::RegistryRead(RegistryRoot::kLocalMachine, L"SOFTWARE\\kelvane\\TEST", L"",
                                                         RegistryView::k32)),
            L"a");
  headless::Reset();
  // With 32-bit Windows both views are one key. The first delete finds it, and the second, through
  // the other view, returns false for a key no longer there.
  headless::SetWindows64Bit(false);
  backend::RegistryWriteDefaultString(key, L"b", RegistryView::k32);
  EXPECT_EQ(backend::RegistryText(*backend::RegistryRead(RegistryRoot::kLocalMachine, key, L"", RegistryView::k64)),
            L"b");
  EXPECT_TRUE(backend::RegistryDeleteKeyIfPresent(key, RegistryView::k64));
  EXPECT_FALSE(backend::RegistryDeleteKeyIfPresent(key, RegistryView::k32));
}

TEST_F(HeadlessRegistry, TheWindowsDeleteStillFailsForAMissingKey) {
  try {
    // RegistryDeleteKey fails on a missing key with kErrSystemFileNotFound, where
    // RegistryDeleteKeyIfPresent returns false.
    backend::RegistryDeleteKey(key);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrSystemFileNotFound);
  }
}

TEST_F(HeadlessRegistry, AKeyWithSubkeysIsNeverDeleted) {
  // Without a view argument the write lands where the 64-bit view reads it.
  backend::RegistryWriteDefaultString(key, L"a");
  backend::RegistryWriteDefaultString(key + L"\\Child", L"b");
  try {
    backend::RegistryDeleteKeyIfPresent(key, RegistryView::k64);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrSystemKeyHasSubkeys);
  }
  EXPECT_TRUE(backend::RegistryRead(RegistryRoot::kLocalMachine, key, L"", RegistryView::k64));
  // Once the child is gone, deleted here through lower case, the parent deletes.
  EXPECT_TRUE(backend::RegistryDeleteKeyIfPresent(key + L"\\child", RegistryView::k64));
  EXPECT_TRUE(backend::RegistryDeleteKeyIfPresent(key, RegistryView::k64));
}

// A link is followed where Windows follows one (reading and writing by path), and never where
// Kelvane deletes: a link above the tree refuses, a link inside it goes as a link.
TEST_F(HeadlessRegistry, DeletingATreeNeverFollowsALink) {
  // RegistryKeys exposes the headless keys by lower-case path; here software\kelvane becomes a
  // link to software\victim.
  auto& machine = headless::RegistryKeys();
  machine[L"software\\kelvane"].link = headless::RegistryLinkTarget{RegistryRoot::kLocalMachine, L"software\\victim"};
  machine[L"software\\victim\\saved\\deeper"] = L"x";
  // Reading by path follows the link, so Saved is found under victim.
  EXPECT_TRUE(backend::RegistrySubkeys(RegistryRoot::kLocalMachine, L"Software\\Kelvane\\Saved", RegistryView::k64));
  try {
    // Deleting a tree refuses when a key above it is a link, naming that key, and nothing under
    // victim is removed.
    backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, L"Software\\Kelvane\\Saved", RegistryView::k64);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), backend::kErrRegistryLink);
    EXPECT_NE(
        e.description().find(L"Cannot open \"HKEY_LOCAL_MACHINE\\Software\\Kelvane\": the key is a symbolic link"),
        std::wstring::npos)
        << std::string(e.description().begin(), e.description().end());
  }
  EXPECT_EQ(machine.count(L"software\\victim\\saved\\deeper"), 1u);

  machine[L"software\\own\\inside"].link =
      headless::RegistryLinkTarget{RegistryRoot::kLocalMachine, L"software\\victim"};
  // A link inside the tree is removed as a link: Own goes, and victim keeps its keys.
  EXPECT_TRUE(backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, L"Software\\Own", RegistryView::k64));
  EXPECT_FALSE(backend::RegistrySubkeys(RegistryRoot::kLocalMachine, L"Software\\Own", RegistryView::k64));
  EXPECT_EQ(machine.count(L"software\\victim\\saved\\deeper"), 1u);
}

}  // namespace
}  // namespace kv
