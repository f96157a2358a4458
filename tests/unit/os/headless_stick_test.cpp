// The headless stick as Win32 and Wine show one: names taken as they are only after "\\?\", links
// a listing shows as plain entries, attributes that cannot be set, and the shortcut reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/backend.h"
#include "platform/os/headless/drivecontrols.h"
#include "platform/os/headless/filecontrols.h"
#include "platform/os/headless/reset.h"
#include "platform/os/headless/stickcontrols.h"
#include "platform/os/stickfiles.h"
#include "shelllink_builder.h"
#include "temp_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using backend::kAttrArchive;
using backend::kAttrDirectory;
using backend::kAttrHidden;
using backend::kAttrReparsePoint;
using backend::kAttrSystem;

// These helpers touch the host files directly rather than through the backend, so a test can check
// what actually landed in the folder behind E:.
std::string ReadHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteHost(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// The error a call raises: its number (0 when none) and its description.
struct Failure {
  int number = 0;
  std::wstring description;
};
// Runs the call and returns the number and description of a RuntimeError it throws. Any other
// exception passes through, and a call that returns gives number 0, which the tests read as
// success.
Failure FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return {e.number(), e.description()};
  }
  return {};
}

class HeadlessStick : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so state from an earlier test does not carry over; after any Reset the drive is
    // mounted again, as later tests do.
    headless::Reset();
    temp_ = testing::FreshTestFolder("kv-headless-stick-");
    // E holds the stick's own entries; elsewhere stands for places off the stick that links point
    // to.
    fs::create_directories(temp_ / "E");
    fs::create_directories(temp_ / "elsewhere");
    Mount();
  }
  void Mount() {
    headless::Drive drive;
    drive.folder = (temp_ / "E").wstring();
    // AddDrive with the same letter replaces its settings, which
    // TheDriveOfAPrefixedPathIsCheckedAsAnyOther uses to switch read-only on and off.
    headless::AddDrive(L'E', drive);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(temp_, ec);
  }
  fs::path OnStick(const std::string& name) const { return temp_ / "E" / name; }
  fs::path Elsewhere(const std::string& name) const { return temp_ / "elsewhere" / name; }
  // AsItIs("com1.lnk") gives \\?\E:\com1.lnk, which names the entry verbatim; Plain gives
  // E:\com1.lnk, which the plain path rules may turn into something else.
  static std::wstring AsItIs(const std::string& name) { return L"\\\\?\\E:\\" + FromUtf8(name); }
  static std::wstring Plain(const std::string& name) { return L"E:\\" + FromUtf8(name); }
  fs::path temp_;
};

// ---------------------------------------------------------------- names with and without "\\?\"

struct NameCase {
  const char* label;
  std::string name;     // on the stick, as the worm named it
  std::string reached;  // what the path reaches without "\\?\": another entry, or a device's file
  // Non-null when the plain path lands on a device, and reached is then empty. An empty reached
  // with no device means the drive's root.
  const wchar_t* device;
};

class StickNames : public HeadlessStick, public ::testing::WithParamInterface<NameCase> {
 protected:
  void SetUp() override {
    HeadlessStick::SetUp();
    WriteHost(OnStick(GetParam().name), "the stick's own");
    // The colliding file exists only in the trailing-dot and trailing-space cases; device and root
    // cases have nothing on the stick to collide with.
    if (!GetParam().device && !GetParam().reached.empty()) WriteHost(OnStick(GetParam().reached), "another");
  }
  // Where a path without the prefix lands on the host ("" for the drive's root).
  fs::path Reached() const {
    // A device name reaches the host file headless keeps for that device, which Reset leaves
    // empty.
    if (GetParam().device) return headless::DeviceFile(GetParam().device);
    return GetParam().reached.empty() ? fs::path() : OnStick(GetParam().reached);
  }
};

TEST_P(StickNames, AfterThePrefixEveryCallActsOnTheNameAsItIs) {
  const std::string& name = GetParam().name;
  EXPECT_EQ(Text(backend::ReadWholeFile(AsItIs(name))), "the stick's own");
  // A fresh file reports only archive. After a set, the entry reports exactly the bits given, all
  // through the name as it is.
  EXPECT_EQ(backend::FileAttributesOf(AsItIs(name)), kAttrArchive);
  backend::SetFileAttributesOf(AsItIs(name), kAttrHidden | kAttrSystem);
  EXPECT_EQ(backend::EntryAttributes(AsItIs(name)), kAttrHidden | kAttrSystem);
  // Renaming away and back exercises both rename calls with the odd name as source and as
  // destination.
  backend::RenameNoFollow(AsItIs(name), AsItIs("renamed"));
  EXPECT_EQ(ReadHost(OnStick("renamed")), "the stick's own");
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("renamed")), kAttrHidden | kAttrSystem);
  backend::RenamePath(AsItIs("renamed"), AsItIs(name));
  backend::DeleteNoFollow(AsItIs(name));
  EXPECT_FALSE(fs::exists(OnStick(name)));
  // The entry the plain path would reach keeps its content; a device file is expected empty
  // because the Reset in SetUp emptied it.
  if (!Reached().empty()) {  // untouched
    EXPECT_EQ(ReadHost(Reached()), GetParam().device ? "" : "another");
  }
}

TEST_P(StickNames, WithoutThePrefixTheNameIsTheOneWin32Makes) {
  const std::string& name = GetParam().name;
  // The dots-only name resolves to the drive's root, which is a folder and cannot be read or
  // renamed.
  if (Reached().empty()) {  // the drive's root
    EXPECT_EQ(backend::FileAttributesOf(Plain(name)), kAttrDirectory);
    EXPECT_NE(FailureOf([&] { backend::ReadWholeFile(Plain(name)); }).number, 0);
    EXPECT_NE(FailureOf([&] { backend::RenamePath(Plain(name), Plain("renamed")); }).number, 0);
  } else {
    const std::string before = ReadHost(Reached());
    // Without the prefix every call lands on the reached file or device, never on the stick's own
    // entry.
    EXPECT_EQ(Text(backend::ReadWholeFile(Plain(name))), before);
    backend::WriteWholeFile(Plain(name), Bytes("written"));
    EXPECT_EQ(ReadHost(Reached()), "written");
    backend::SetFileAttributesOf(Plain(name), kAttrHidden);
    EXPECT_EQ(backend::FileAttributesOf(Reached().wstring()), kAttrHidden);
    backend::RenamePath(Plain(name), Plain("renamed"));
    EXPECT_FALSE(fs::exists(Reached()));
    EXPECT_EQ(ReadHost(OnStick("renamed")), "written");
  }
  // Whatever the plain calls did, the stick's own entry keeps its content and attributes.
  EXPECT_EQ(ReadHost(OnStick(name)), "the stick's own");
  EXPECT_EQ(backend::FileAttributesOf(AsItIs(name)), kAttrArchive);
}

// Each label becomes the test name. The plain path drops trailing dots and spaces, so "notes. . "
// reaches notes. A device name matches in any case and with any extension, so "nul .txt." reaches
// NUL. "..." reaches the root.
INSTANTIATE_TEST_SUITE_P(Headless, StickNames,
                         ::testing::Values(NameCase{"DeviceWithExtension", "com1.lnk", "", L"COM1"},
                                           NameCase{"DeviceOfAnyCase", "Lpt9.TXT", "", L"LPT9"},
                                           NameCase{"DeviceBeforeSpacesAndDots", "nul .txt.", "", L"NUL"},
                                           NameCase{"TrailingDot", "Report.docx.", "Report.docx", nullptr},
                                           NameCase{"TrailingSpace", "Photos ", "Photos", nullptr},
                                           NameCase{"TrailingDotsAndSpaces", "notes. . ", "notes", nullptr},
                                           NameCase{"DotsAlone", "...", "", nullptr}),
                         [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.label); });

TEST_F(HeadlessStick, DotNamesAfterThePrefixAreRefusedAndResolvedWithout) {
  fs::create_directories(OnStick("Photos"));
  WriteHost(OnStick("notes.txt"), "notes");
  // With the prefix, . and .. are not resolved, so every one of these paths is refused with
  // kErrPathAccess rather than reaching notes.txt.
  for (const std::wstring& path :
       {std::wstring(L"\\\\?\\E:\\Photos\\..\\notes.txt"), std::wstring(L"\\\\?\\E:\\.\\notes.txt"),
        std::wstring(L"\\\\?\\E:\\..\\E\\notes.txt")}) {
    EXPECT_EQ(FailureOf([&] { backend::ReadWholeFile(path); }).number, kErrPathAccess) << ToUtf8(path);
    EXPECT_EQ(FailureOf([&] { backend::FileAttributesOf(path); }).number, kErrPathAccess) << ToUtf8(path);
  }
  // Without the prefix the components resolve textually: Photos\..\.\notes.txt becomes notes.txt.
  EXPECT_EQ(Text(backend::ReadWholeFile(L"E:\\Photos\\..\\.\\notes.txt")), "notes");
  EXPECT_EQ(Text(backend::ReadWholeFile(L"E:\\..\\..\\notes.txt")), "notes");  // never above the root
}

TEST_F(HeadlessStick, APathInAFolderReachesTheDeviceAndTheDevicesAreEmptyAgainAfterReset) {
  fs::create_directories(OnStick("Photos"));
  WriteHost(OnStick("Photos") / "aux.jpg", "photo");
  // A device name counts in any folder, not only the root: the write goes to the AUX device file
  // and the photo in Photos stays.
  backend::WriteWholeFile(L"E:\\Photos\\aux.jpg", Bytes("to the device"));
  EXPECT_EQ(ReadHost(headless::DeviceFile(L"AUX")), "to the device");
  // DeviceFile looks names up without regard to case.
  EXPECT_EQ(ReadHost(headless::DeviceFile(L"aux")), "to the device");
  EXPECT_EQ(ReadHost(OnStick("Photos") / "aux.jpg"), "photo");
  // Reset recreates the device file empty rather than removing it, and keeps it out of the bare
  // temp folder.
  headless::Reset();
  EXPECT_TRUE(fs::exists(headless::DeviceFile(L"AUX")));
  EXPECT_EQ(ReadHost(headless::DeviceFile(L"AUX")), "");
  EXPECT_NE(headless::DeviceFile(L"AUX").parent_path(), fs::temp_directory_path());
}

TEST_F(HeadlessStick, TheDriveOfAPrefixedPathIsCheckedAsAnyOther) {
  WriteHost(OnStick("notes.txt"), "notes");
  headless::Drive drive;
  drive.folder = (temp_ / "E").wstring();
  drive.readOnly = true;
  headless::AddDrive(L'E', drive);
  // Drive settings apply to prefixed paths too: marked read-only, E: refuses an attribute change
  // with this number.
  EXPECT_EQ(FailureOf([&] { backend::SetFileAttributesOf(AsItIs("notes.txt"), kAttrHidden); }).number,
            static_cast<int>(0x80070013u));
  drive.readOnly = false;
  headless::AddDrive(L'E', drive);
  // PullOutAfter(L'E', 1) lets one more call through, the attribute set below, and the rename
  // after it then fails with another number.
  headless::PullOutAfter(L'E', 1);
  backend::SetFileAttributesOf(AsItIs("notes.txt"), kAttrHidden);
  EXPECT_EQ(FailureOf([&] { backend::RenamePath(AsItIs("notes.txt"), AsItIs("x")); }).number,
            static_cast<int>(0x80070015u));
}

// ---------------------------------------------------------------- links that list as plain entries

struct LinkCase {
  const char* label;
  bool folder;
};

// A link placed on the host whose listing and path calls show no reparse-point bit; only a call
// that reads the entry itself reveals it.
class UnmarkedLinks : public HeadlessStick, public ::testing::WithParamInterface<LinkCase> {
 protected:
  void SetUp() override {
    HeadlessStick::SetUp();
    if (GetParam().folder) {
      fs::create_directories(Elsewhere("Documents"));
      WriteHost(Elsewhere("Documents") / "letter.txt", "a letter");
      headless::PlaceUnmarkedLink(Plain("Photos"), Elsewhere("Documents"));
    } else {
      WriteHost(Elsewhere("secret.txt"), "on C:");
      headless::PlaceUnmarkedLink(Plain("Photos"), Elsewhere("secret.txt"));
    }
  }
  fs::path Target() const { return GetParam().folder ? Elsewhere("Documents") : Elsewhere("secret.txt"); }
  // Kind is what the target alone reports: directory for a folder, archive for a file.
  uint32_t Kind() const { return GetParam().folder ? kAttrDirectory : kAttrArchive; }
};

TEST_P(UnmarkedLinks, ListAsPlainEntriesAndShowAsLinksThroughTheirOwnHandle) {
  const backend::FolderListing listing = backend::ListFolder(AsItIs(""), 10);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, L"Photos");
  EXPECT_EQ(listing.entries[0].attributes, Kind());
  // The listing gives the target's size: 5 bytes of "on C:" for a file, 0 for a folder.
  EXPECT_EQ(listing.entries[0].size, GetParam().folder ? 0u : 5u);
  EXPECT_EQ(backend::FolderEntries(Plain("")), std::vector<std::wstring>{L"Photos"});
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Photos")), Kind());
  // EntryAttributes looks at the entry itself and so adds the reparse-point bit that
  // FileAttributesOf, which follows the link, leaves out.
  EXPECT_EQ(backend::EntryAttributes(AsItIs("Photos")), Kind() | kAttrReparsePoint);
  headless::Reset();  // the link stays on the host, as a link Windows sees
  Mount();
  // After Reset the link is no longer unmarked, so even the following call shows the bit.
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Photos")), Kind() | kAttrReparsePoint);
}

TEST_P(UnmarkedLinks, AreRefusedByEveryCallThatActsOnTheEntryItself) {
  // Every call that acts on the entry itself must refuse the link with kErrPathAccess and say that
  // it is never followed.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"RenameNoFollow", [] { backend::RenameNoFollow(AsItIs("Photos"), AsItIs("Renamed")); }},
      {"SetAttributesNoFollow", [] { backend::SetAttributesNoFollow(AsItIs("Photos"), kAttrHidden); }},
      {"ReadShortcut", [] { backend::ReadShortcut(AsItIs("Photos")); }},
      {"DeleteNoFollow", [] { backend::DeleteNoFollow(AsItIs("Photos")); }},
  };
  for (const auto& [label, call] : calls) {
    const Failure f = FailureOf(call);
    EXPECT_EQ(f.number, kErrPathAccess) << label;
    EXPECT_NE(f.description.find(L"never followed"), std::wstring::npos) << label << ": " << ToUtf8(f.description);
  }
  // Nothing moved: target and link remain, and ReadShortcut refused before its reader ran.
  EXPECT_TRUE(fs::exists(Target()));
  EXPECT_TRUE(fs::is_symlink(OnStick("Photos")));
  EXPECT_EQ(backend::FileAttributesOf(Target().wstring()), Kind());
  EXPECT_EQ(headless::ShortcutReaderCalls(), 0);
}

TEST_P(UnmarkedLinks, PathCallsActOnTheTarget) {
  // Setting hidden replaces the target's archive bit; a folder keeps its directory bit.
  const uint32_t hidden = (GetParam().folder ? kAttrDirectory : 0u) | kAttrHidden;
  backend::SetFileAttributesOf(AsItIs("Photos"), kAttrHidden);
  EXPECT_EQ(backend::FileAttributesOf(Target().wstring()), hidden);
  // RenamePath follows the link, so the target itself moves onto the stick as Moved while the link
  // stays behind.
  backend::RenamePath(AsItIs("Photos"), AsItIs("Moved"));
  EXPECT_FALSE(fs::exists(Target()));
  EXPECT_TRUE(fs::is_symlink(OnStick("Photos")));  // left pointing at nothing
  EXPECT_EQ(fs::is_directory(OnStick("Moved")), GetParam().folder);
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Moved")), hidden);
}

INSTANTIATE_TEST_SUITE_P(Headless, UnmarkedLinks,
                         ::testing::Values(LinkCase{"ToAFile", false}, LinkCase{"ToAFolder", true}),
                         [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.label); });

TEST_F(HeadlessStick, AnUnmarkedLinkToAFileIsReadAndDeletedThroughItsPath) {
  WriteHost(Elsewhere("secret.txt"), "on C:");
  headless::PlaceUnmarkedLink(AsItIs("notes.txt"), Elsewhere("secret.txt"));
  // Reading by path goes through an unmarked file link to its target, and DeleteFileAt below
  // deletes the target itself, not the link.
  EXPECT_EQ(Text(backend::ReadFileStart(AsItIs("notes.txt"), 100)), "on C:");
  EXPECT_EQ(Text(backend::ReadWholeFile(AsItIs("notes.txt"))), "on C:");
  backend::DeleteFileAt(AsItIs("notes.txt"));
  EXPECT_FALSE(fs::exists(Elsewhere("secret.txt")));
}

TEST_F(HeadlessStick, InAFolderThatIsAnUnmarkedLinkEveryEntryLiesOutside) {
  fs::create_directories(Elsewhere("Documents"));
  WriteHost(Elsewhere("Documents") / "letter.txt", "a letter");
  WriteHost(OnStick("worm.vbs"), "worm");
  headless::PlaceUnmarkedLink(Plain("Photos"), Elsewhere("Documents"));

  // Entries inside a folder link list as plain files, yet EntryAttributes marks them as reparse
  // points since they are reached through the link, and every no-follow call refuses them.
  const backend::FolderListing inside = backend::ListFolder(AsItIs("Photos"), 10);
  ASSERT_EQ(inside.entries.size(), 1u);
  EXPECT_EQ(inside.entries[0].attributes, kAttrArchive);
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Photos\\letter.txt")), kAttrArchive);
  EXPECT_EQ(backend::EntryAttributes(AsItIs("Photos\\letter.txt")), kAttrArchive | kAttrReparsePoint);
  EXPECT_EQ(FailureOf([&] { backend::SetAttributesNoFollow(AsItIs("Photos\\letter.txt"), kAttrHidden); }).number,
            kErrPathAccess);
  EXPECT_EQ(FailureOf([&] { backend::DeleteNoFollow(AsItIs("Photos\\letter.txt")); }).number, kErrPathAccess);
  // Moving worm.vbs into the linked folder is refused too, and worm.vbs stays where it was.
  EXPECT_EQ(FailureOf([&] { backend::RenameNoFollow(AsItIs("worm.vbs"), AsItIs("Photos\\worm.vbs")); }).number,
            kErrPathAccess);
  EXPECT_TRUE(fs::exists(OnStick("worm.vbs")));

  // Calls that create are not refused: the new folder and file land in the link's target off the
  // stick.
  backend::MakeFolder(AsItIs("Photos\\made"));
  backend::WriteNewFile(AsItIs("Photos\\new.txt"), Bytes("new"));
  EXPECT_TRUE(fs::is_directory(Elsewhere("Documents") / "made"));
  EXPECT_EQ(ReadHost(Elsewhere("Documents") / "new.txt"), "new");
}

TEST_F(HeadlessStick, AMarkedLinkListsAsALinkAndGoesItselfWhenDeleted) {
  fs::create_directories(Elsewhere("Documents"));
  WriteHost(Elsewhere("Documents") / "letter.txt", "a letter");
  // A real directory symlink made through std::filesystem, unlike the ones PlaceUnmarkedLink
  // makes.
  fs::create_directory_symlink(Elsewhere("Documents"), OnStick("Photos"));
  EXPECT_EQ(backend::EntryAttributes(AsItIs("Photos\\letter.txt")), kAttrArchive | kAttrReparsePoint);
  EXPECT_EQ(FailureOf([&] { backend::DeleteNoFollow(AsItIs("Photos\\letter.txt")); }).number, kErrPathAccess);
  const backend::FolderListing listing = backend::ListFolder(AsItIs(""), 10);
  ASSERT_EQ(listing.entries.size(), 1u);
  // A marked link shows the reparse-point bit in the listing and through FileAttributesOf as well.
  EXPECT_EQ(listing.entries[0].attributes, kAttrDirectory | kAttrReparsePoint);
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Photos")), kAttrDirectory | kAttrReparsePoint);
  EXPECT_EQ(FailureOf([&] { backend::SetAttributesNoFollow(AsItIs("Photos"), kAttrHidden); }).number, kErrPathAccess);
  // DeleteNoFollow removes the link itself; symlink_status is checked so that a leftover dangling
  // link would still count as present.
  backend::DeleteNoFollow(AsItIs("Photos"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(OnStick("Photos"))));
  EXPECT_TRUE(fs::is_directory(Elsewhere("Documents")));
}

// ---------------------------------------------------------------- attributes that cannot be set

TEST_F(HeadlessStick, AnEntryWhoseAttributesCannotBeSetFailsWithAccessDeniedWhereverItMoves) {
  WriteHost(OnStick("Photos.exe"), "MZ");
  // Hidden is set before the denial, so the later check shows the failed sets left it untouched.
  backend::SetFileAttributesOf(AsItIs("Photos.exe"), kAttrHidden);
  // The denial belongs to the entry: it holds for a no-follow set, for a plain path in other case
  // and after a rename, until Reset clears it.
  headless::DenyAttributeChange(AsItIs("Photos.exe"));
  for (const auto& call : std::vector<std::function<void()>>{
           [] { backend::SetFileAttributesOf(AsItIs("Photos.exe"), kAttrArchive); },
           [] { backend::SetAttributesNoFollow(AsItIs("Photos.exe"), kAttrArchive); },
           [] { backend::SetFileAttributesOf(Plain("photos.exe"), kAttrArchive); },
       }) {
    const Failure f = FailureOf(call);
    EXPECT_EQ(f.number, kErrSystemAccessDenied);
    EXPECT_NE(f.description.find(L"Access is denied."), std::wstring::npos) << ToUtf8(f.description);
  }
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Photos.exe")), kAttrHidden);
  backend::RenameNoFollow(AsItIs("Photos.exe"), AsItIs("Photos.exe.kelvane"));
  EXPECT_EQ(FailureOf([] { backend::SetFileAttributesOf(AsItIs("Photos.exe.kelvane"), 0); }).number,
            kErrSystemAccessDenied);
  headless::Reset();
  Mount();
  backend::SetFileAttributesOf(AsItIs("Photos.exe.kelvane"), kAttrArchive);
  EXPECT_EQ(backend::FileAttributesOf(AsItIs("Photos.exe.kelvane")), kAttrArchive);
}

// ---------------------------------------------------------------- the shortcut reader

class ShortcutReader : public HeadlessStick {
 protected:
  void Put(const std::string& name, const testing::LinkBytes& bytes) {
    // Writes the built bytes straight into the stick's host folder.
    WriteHost(OnStick(name), std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(ShortcutReader, GivesTheFieldsOfAShortcutThatFitsAndCountsTheCall) {
  testing::LinkText ansi;
  // The same fields stored as ANSI text must read back identical to the Unicode ones.
  ansi.unicode = false;
  Put("Photos.lnk", testing::RealLookingLink().Join());
  Put("Music.lnk", testing::RealLookingLink(ansi).Join());
  for (const char* name : {"Photos.lnk", "Music.lnk"}) {
    const auto info = backend::ReadShortcut(AsItIs(name));
    ASSERT_TRUE(info) << name;
    EXPECT_EQ(info->target, L"C:\\Windows\\System32\\cmd.exe");
    EXPECT_EQ(info->arguments, L"/c start wscript ~$WDF1.vbs & start explorer Photos");
    EXPECT_EQ(info->workingFolder, L"C:\\Windows\\System32");
    EXPECT_EQ(info->icon, L"%SystemRoot%\\system32\\shell32.dll");
    EXPECT_EQ(info->iconIndex, 4);
  }
  // PlaceShortcut supplies a reader result for a file. The count of 3 covers the two built links
  // and this one, and Reset sets it back to 0.
  headless::PlaceShortcut(AsItIs("Videos.lnk"), {L"C:\\x.exe", L"", L"", L"", 0});
  EXPECT_EQ(backend::ReadShortcut(AsItIs("Videos.lnk"))->target, L"C:\\x.exe");
  EXPECT_EQ(headless::ShortcutReaderCalls(), 3);
  headless::Reset();
  EXPECT_EQ(headless::ShortcutReaderCalls(), 0);
}

TEST_F(ShortcutReader, NeverSeesAShortcutThatDoesNotFit) {
  // Only a header with the LinkInfo flag, padded to 124 bytes; the LinkInfo size read right after
  // the 0x4C-byte header claims 0xFFFFFFF0 bytes.
  testing::LinkBytes claim = testing::LinkHeader(testing::kLinkHasLinkInfo, 0);
  claim.resize(124, 0);
  testing::Put32(claim, 0x4C, 0xFFFFFFF0);
  Put("claim.lnk", claim);
  // Ten bytes of text, shorter than a header.
  Put("text.lnk", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'n', 'k'});
  // Cut at the most that is read, the extra block claims more than there is.
  testing::LinkParts big = testing::RealLookingLink();
  big.extra.assign(backend::kShortcutMaxBytes + 1000, 0x20);
  // The block's size field equals its own length, kShortcutMaxBytes + 1000.
  testing::Put32(big.extra, 0, static_cast<uint32_t>(big.extra.size()));
  testing::Put32(big.extra, 4, 0xA0000009);
  Put("big.lnk", big.Join());
  for (const char* name : {"claim.lnk", "text.lnk", "big.lnk"})
    EXPECT_FALSE(backend::ReadShortcut(AsItIs(name))) << name;
  // All three are rejected before the reader runs. The bytes read stay within both small files
  // whole plus at most kShortcutMaxBytes of big.lnk.
  EXPECT_EQ(headless::ShortcutReaderCalls(), 0);
  EXPECT_LE(headless::FileBytesRead(), 124 + 10 + backend::kShortcutMaxBytes);
}

}  // namespace
}  // namespace kv
