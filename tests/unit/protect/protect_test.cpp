// The complete protection through kelvane-cli on the headless registry and drives: the key the
// vaccine points to, drives seen before, the AutoRun policy, removable drives and the proof.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "cli/cli.h"
#include "cli_fixture.h"
#include "temp_fixture.h"
#include "platform/os/headless/headless.h"
#include "protect/detail/immunization.h"
#include "protect/policy.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using backend::DriveType;
using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;
// Shorthands for the two registry views; the machine keys are kept per view, so a value written in
// one view is not seen in the other.
constexpr RegistryView k64 = RegistryView::k64;
constexpr RegistryView k32 = RegistryView::k32;

// Paths are written in lower case, the form every key of the headless stores takes in these tests;
// the output shows them in display case, as HKLM\SOFTWARE\DoesNotExist for kTarget.
const std::wstring kVaccine = L"software\\microsoft\\windows nt\\currentversion\\inifilemapping\\autorun.inf";
const std::wstring kTarget = L"software\\doesnotexist";
// The per-user cache of drives seen before; each remembered drive is a subkey below it.
const std::wstring kCache = L"software\\microsoft\\windows\\currentversion\\explorer\\mountpoints2";
const std::wstring kPolicy = L"software\\microsoft\\windows\\currentversion\\policies\\explorer";

using testing::Result;
using testing::RunCli;

// The headless HKLM store for one view; callers index it by lower-case path, and operator[] makes
// a key that is missing.
headless::RegistryStore& Machine(RegistryView view = k64) {
  return headless::RegistryKeys(RegistryRoot::kLocalMachine, view);
}
// HKCU and HKEY_USERS are only used through the 64-bit view here.
headless::RegistryStore& User() { return headless::RegistryKeys(RegistryRoot::kCurrentUser, k64); }
headless::RegistryStore& Users() { return headless::RegistryKeys(RegistryRoot::kUsers, k64); }

// Writes what an immunized view holds without running the CLI, so a test can start from an
// immunized PC.
void Immunize(RegistryView view) { Machine(view)[kVaccine] = L"@SYS:DoesNotExist"; }
// What a program with administrator rights could leave: an answer for every autorun.inf.
void PlantTarget(RegistryView view, const std::wstring& open = L"evil.exe") {
  // Only the autorun subkey with its open value is stored; kTarget itself gets no entry, which is
  // why TargetThere matches by prefix.
  Machine(view)[kTarget + L"\\autorun"].values[L"open"] = backend::RegistryString(open);
}
bool TargetThere(RegistryView view) {
  auto& store = Machine(view);
  // lower_bound finds the first path that does not sort before kTarget; if that path starts with
  // kTarget, the key or something below it is there, such as the planted
  // software\doesnotexist\autorun.
  auto it = store.lower_bound(kTarget);
  return it != store.end() && it->first.compare(0, kTarget.size(), kTarget) == 0;
}

class Protection : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the headless state before each test; DrivesListsRemovableOnesWithTheirState relies on
    // this to remove every drive.
    headless::Reset();
    temp_ = testing::FreshTestFolder("kv-protect-");
    fs::create_directories(temp_ / "tmp");
    // The proof makes its test files in this folder, so ProofOfTheMapping can check afterwards
    // that it is empty again.
    headless::SetTempFolder((temp_ / "tmp").wstring());
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing inside TearDown.
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }
  // A drive backed by a fresh host folder.
  fs::path AddDrive(wchar_t letter, headless::Drive drive = {}) {
    const fs::path folder = temp_ / ("drive-" + std::string(1, static_cast<char>(letter)));
    fs::create_directories(folder);
    drive.folder = folder.wstring();
    // The label defaults to STICK, the label the drives --json expectations quote.
    if (drive.label.empty()) drive.label = L"STICK";
    headless::AddDrive(letter, drive);
    return folder;
  }
  fs::path temp_;
};

// Binary mode keeps CR LF exactly as given.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file and folder below a folder with its content: what a user would find on the drive.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // Maps each relative path to its content, or to <folder> for a folder, so comparing two
  // snapshots catches any file added, removed or changed.
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(root))
    all[fs::relative(e.path(), root).string()] = e.is_directory() ? "<folder>" : ReadFile(e.path());
  return all;
}

// ---------------------------------------------------------------- the verdict: what "immunized" means

struct VerdictCase {
  const char* name;
  // views holds one state per registry view read, proof is the proof's outcome, and state and by
  // are the expected verdict and what decided it.
  std::vector<protect::ViewState> views;
  bool targetPresent;
  protect::ProofResult proof;
  protect::Immunization state;
  protect::DecidedBy by;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, AreDecidedOnceForTheWindowAndTheCli) {
  const VerdictCase& c = GetParam();
  // Decide is called directly with an empty proof text, so these cases check only the rule that
  // combines views, target and proof.
  const protect::Verdict v = protect::detail::Decide(c.views, c.targetPresent, protect::Proof{c.proof, L"", {}});
  EXPECT_EQ(v.state, c.state);
  EXPECT_EQ(v.by, c.by);
}

using VS = protect::ViewState;
using PR = protect::ProofResult;
using IM = protect::Immunization;
using BY = protect::DecidedBy;
// The rows fix the order of the rules: a present target decides before anything else, even on a PC
// with no vaccine; next come the views, where all holding gives immunized, none or no view read
// gives not immunized, and some gives partly; the proof is weighed only once every view holds, and
// then a file read or a registry answer makes the PC not immunized, while a proof that did not run
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Protection, Verdicts,
    ::testing::Values(
        VerdictCase{"BothViews", {VS::kImmunized, VS::kImmunized}, false, PR::kBlocked, IM::kImmunized, BY::kViews},
        VerdictCase{"OneView", {VS::kImmunized}, false, PR::kBlocked, IM::kImmunized, BY::kViews},
        VerdictCase{"NoViewRead", {}, false, PR::kBlocked, IM::kNotImmunized, BY::kViews},
        VerdictCase{"NoneHold", {VS::kAbsent, VS::kOtherValue}, false, PR::kBlocked, IM::kNotImmunized, BY::kViews},
        VerdictCase{"OneOfTwo", {VS::kImmunized, VS::kOtherType}, false, PR::kBlocked, IM::kPartly, BY::kViews},
        VerdictCase{"ProofNotRunDecidesNothing", {VS::kImmunized}, false, PR::kNotRun, IM::kImmunized, BY::kViews},
        VerdictCase{
            "FileStillRead", {VS::kImmunized, VS::kImmunized}, false, PR::kFileRead, IM::kNotImmunized, BY::kProof},
        VerdictCase{"RegistryAnswers", {VS::kImmunized}, false, PR::kRegistryText, IM::kNotImmunized, BY::kProof},
        VerdictCase{"ProofOnlyCountsOnceTheViewsHold",
                    {VS::kImmunized, VS::kAbsent},
                    false,
                    PR::kFileRead,
                    IM::kPartly,
                    BY::kViews},
        VerdictCase{"TargetBeatsTheViews",
                    {VS::kImmunized, VS::kImmunized},
                    true,
                    PR::kBlocked,
                    IM::kNotImmunized,
                    BY::kTarget},
        VerdictCase{"TargetOnAPcNotImmunized", {VS::kAbsent}, true, PR::kRegistryText, IM::kNotImmunized, BY::kTarget}),
    [](const ::testing::TestParamInfo<VerdictCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- status: the key the vaccine points to

struct TargetCase {
  const char* name;
  // in64 and in32 say where the target key is planted; where is the wording status must use for
  // those places.
  bool in64, in32;
  const wchar_t* where;
};

class TargetKey : public Protection, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetKey, MakesAnImmunizedPcNotImmunizedUntilImmunizeRemovesIt) {
  const TargetCase& c = GetParam();
  // Both views are immunized first, so the target key is the only thing that can make the PC not
  // immunized.
  Immunize(k64);
  Immunize(k32);
  if (c.in64) PlantTarget(k64);
  // A different answer in the 32-bit view ties evil.exe in the proof output to the 64-bit view
  // alone.
  if (c.in32) PlantTarget(k32, L"other.exe");

  const Result text = RunCli({L"status"});
  EXPECT_EQ(text.code, cli::kExitNotImmunized);
  EXPECT_TRUE(text.Says(L"This PC is not immunized: HKLM\\SOFTWARE\\DoesNotExist exists")) << text.out;
  EXPECT_TRUE(text.Says(L"HKLM\\SOFTWARE\\DoesNotExist: present in " + std::wstring(c.where))) << text.out;
  const Result json = RunCli({L"status", L"--json"});
  EXPECT_EQ(json.code, cli::kExitNotImmunized);
  // The views array lists the 64-bit view first and then the 32-bit one, each with whether the
  // target key is present there.
  EXPECT_TRUE(json.Says(std::wstring(L"\"views\":[{\"view\":\"64-bit\",\"present\":") + (c.in64 ? L"true" : L"false") +
                        L"},{\"view\":\"32-bit\",\"present\":" + (c.in32 ? L"true" : L"false") + L"}]"))
      << json.out;
  // The 64-bit program reads through the 64-bit view: a planted answer there is what it gets.
  if (c.in64) {
    EXPECT_TRUE(json.Says(L"\"proof\":{\"result\":\"registry-text\",\"text\":\"evil.exe\"}")) << json.out;
  }

  // remove must not touch the target key; only immunize deletes it.
  const Result removal = RunCli({L"remove"});
  EXPECT_EQ(removal.code, 0);
  EXPECT_EQ(TargetThere(k64), c.in64) << "remove leaves it alone";
  EXPECT_EQ(TargetThere(k32), c.in32);

  // Immunizing again deletes the target key from each view it was planted in and reports the
  // deletion.
  const Result immunize = RunCli({L"immunize"});
  EXPECT_EQ(immunize.code, 0) << immunize.err;
  EXPECT_FALSE(TargetThere(k64));
  EXPECT_FALSE(TargetThere(k32));
  if (c.in64) {
    EXPECT_TRUE(immunize.Says(L"64-bit registry view: HKLM\\SOFTWARE\\DoesNotExist removed")) << immunize.out;
  }
  // With the target gone and both views immunized, status exits 0.
  EXPECT_EQ(RunCli({L"status"}).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Protection, TargetKey,
                         ::testing::Values(TargetCase{"In64", true, false, L"the 64-bit registry view"},
                                           TargetCase{"In32", false, true, L"the 32-bit registry view"},
                                           TargetCase{"InBoth", true, true,
                                                      L"the 64-bit registry view and the 32-bit registry view"}),
                         [](const ::testing::TestParamInfo<TargetCase>& i) { return std::string(i.param.name); });

TEST_F(Protection, ATargetKeyThatCannotBeDeletedFailsTheImmunization) {
  PlantTarget(k32);
  // Deleting fails with access denied in the 32-bit view only, where the target was planted.
  headless::FailRegistry(headless::RegistryFailure::kDelete, kErrSystemAccessDenied, k32);
  const Result r = RunCli({L"immunize"});
  // The failure has its own exit code, the message names the full key and the view, and the run
  // does not claim the PC is immunized.
  EXPECT_EQ(r.code, cli::kExitAccessDenied);
  EXPECT_TRUE(r.Says(L"Cannot delete \"HKEY_LOCAL_MACHINE\\SOFTWARE\\DoesNotExist\" (32-bit view)")) << r.err;
  EXPECT_FALSE(r.Says(L"This PC is immunized"));
}

// ---------------------------------------------------------------- proof

struct ProofCase {
  const char* name;
  // vaccine writes the 64-bit value and planted the 64-bit target answer; json is the proof object
  // status must print.
  bool vaccine, planted;
  const wchar_t* json;
};

class ProofOfTheMapping : public Protection, public ::testing::WithParamInterface<ProofCase> {};

TEST_P(ProofOfTheMapping, ReadsBackWhatWindowsAnswers) {
  const ProofCase& c = GetParam();
  if (c.vaccine) Immunize(k64);
  if (c.planted) PlantTarget(k64);
  EXPECT_TRUE(RunCli({L"status", L"--json"}).Says(c.json));
  // Whatever the outcome, the proof's test file and folder are removed from the temp folder.
  EXPECT_TRUE(fs::is_empty(temp_ / "tmp")) << "the test file and its folder go again";
}

// Without the value, the test file's own content is read back; with it, nothing comes back; with a
// planted target, the registry's answer comes back instead.
INSTANTIATE_TEST_SUITE_P(
    Protection, ProofOfTheMapping,
    ::testing::Values(ProofCase{"WithoutTheValueTheFileIsRead", false, false,
                                L"\"proof\":{\"result\":\"file-read\",\"text\":\"kelvane-proof.exe\"}"},
                      ProofCase{"WithTheValueNothing", true, false,
                                L"\"proof\":{\"result\":\"blocked\",\"text\":\"\"}"},
                      ProofCase{"APlantedTargetAnswers", true, true,
                                L"\"proof\":{\"result\":\"registry-text\",\"text\":\"evil.exe\"}"}),
    [](const ::testing::TestParamInfo<ProofCase>& i) { return std::string(i.param.name); });

TEST_F(Protection, AValueWindowsDoesNotHonourIsNoImmunization) {
  // The headless system keeps the written value but reads autorun.inf files as if the value were
  // absent.
  headless::SetIniFileMappingHonoured(false);
  const Result immunize = RunCli({L"immunize"});
  // Writing the value succeeds, yet immunize fails because the proof still reads the file, and the
  // message quotes what it read.
  EXPECT_EQ(immunize.code, cli::kExitFailure);
  EXPECT_TRUE(
      immunize.Says(L"kelvane-cli: written, but a test autorun.inf read as Explorer reads one gives "
                    L"\"kelvane-proof.exe\", what the file says"))
      << immunize.err;
  EXPECT_FALSE(immunize.Says(L"This PC is immunized"));
  const Result status = RunCli({L"status"});
  // status reaches the same verdict through the proof and exits with its own code.
  EXPECT_EQ(status.code, cli::kExitNotImmunized);
  EXPECT_TRUE(status.Says(L"This PC is not immunized: Windows still answers autorun.inf reads")) << status.out;
}

TEST_F(Protection, AProofThatCannotRunDecidesNothing) {
  Immunize(k64);
  Immunize(k32);
  // The temp folder points at a path that was never made, so the proof cannot run.
  headless::SetTempFolder((temp_ / "missing").wstring());
  const Result r = RunCli({L"status", L"--json"});
  // A proof that did not run decides nothing, so status exits 0 on the immunized views and reports
  // not-run with an error in place of text.
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.Says(L"\"proof\":{\"result\":\"not-run\",\"text\":null,\"error\":")) << r.out;
}

TEST_F(Protection, AnAutorunInfAlreadyInTheTempFolderIsNeitherReadNorTouched) {
  Immunize(k64);
  // A folder and file with a name the proof might use already exist; the proof must still answer
  // blocked and leave that file's bytes unchanged.
  fs::create_directories(temp_ / "tmp" / "kelvane-proof-1");
  WriteFile(temp_ / "tmp" / "kelvane-proof-1" / "autorun.inf", "[AutoRun]\r\nopen=mine.exe\r\n");
  EXPECT_TRUE(RunCli({L"status", L"--json"}).Says(L"\"proof\":{\"result\":\"blocked\""));
  EXPECT_EQ(ReadFile(temp_ / "tmp" / "kelvane-proof-1" / "autorun.inf"), "[AutoRun]\r\nopen=mine.exe\r\n");
}

TEST_F(Protection, ATempFolderThatIsALinkIsNeverWrittenThrough) {
  Immunize(k64);
  Immunize(k32);
  fs::create_directories(temp_ / "elsewhere");
  // The temp folder is a directory symlink; the proof refuses it, says why, and writes nothing
  // into the folder it points to.
  fs::create_directory_symlink(temp_ / "elsewhere", temp_ / "linked-tmp");
  headless::SetTempFolder((temp_ / "linked-tmp").wstring());
  const Result r = RunCli({L"status", L"--json"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.Says(L"\"proof\":{\"result\":\"not-run\",\"text\":null,\"error\":")) << r.out;
  EXPECT_TRUE(r.Says(L"is a link or no folder")) << r.out;
  EXPECT_TRUE(fs::is_empty(temp_ / "elsewhere"));
}

// The proof's own file: made new, and deleted as what its name is.
TEST_F(Protection, TheProofsFileIsNeverWrittenOrDeletedThroughALink) {
  const fs::path victim = temp_ / "victim.txt";
  WriteFile(victim, "kept");
  // Two calls must give different folders, so an existing folder is never reused.
  std::wstring folder = backend::MakePrivateFolder();
  EXPECT_NE(backend::MakePrivateFolder(), folder) << "a new name each time";
  // Backslashes become slashes so that fs::path splits the name into folders on the host.
  std::replace(folder.begin(), folder.end(), L'\\', L'/');
  const fs::path link = fs::path(folder) / "autorun.inf";
  fs::create_symlink(victim, link);
  // WriteNewFile must fail instead of writing through the symlink into victim.txt.
  EXPECT_THROW(backend::WriteNewFile(link.wstring(), {'x'}), RuntimeError);
  // DeleteNoFollow removes the symlink itself, and victim.txt keeps its content.
  backend::DeleteNoFollow(link.wstring());
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(ReadFile(victim), "kept");
}

// ---------------------------------------------------------------- drives seen before

void Remember(headless::RegistryStore& store, const std::wstring& cache, const std::wstring& entry) {
  // Stores only the deepest key of a remembered entry, with a command under it; the entry key and
  // the cache key get no entries of their own, so AnyBelow matches by prefix.
  store[cache + L"\\" + entry + L"\\shell\\autorun\\command"] = L"E:\\evil.exe";
}

bool AnyBelow(headless::RegistryStore& store, const std::wstring& key) {
  // upper_bound on the key plus a backslash finds the first path after that prefix; for software\a
  // it lands on software\a\e\shell\autorun\command if anything lies below, and the prefix check
  // rejects a sibling such as software\ab.
  auto it = store.upper_bound(key + L"\\");
  return it != store.end() && it->first.compare(0, key.size() + 1, key + L"\\") == 0;
}

TEST_F(Protection, ImmunizeClearsTheCurrentUsersDrivesSeenBefore) {
  // The cache key itself is stored with empty text, so the test can see that it survives while
  // everything below it goes.
  User()[kCache] = L"";
  Remember(User(), kCache, L"{11111111-aaaa}");
  Remember(User(), kCache, L"e");
  // An entry in another loaded profile: it is left out of the current user's count of 2 and kept
  // without --all-users.
  Remember(Users(), L"s-1-5-21-9\\" + kCache, L"f");
  EXPECT_TRUE(RunCli({L"status"}).Says(L"Drives seen before (this user's MountPoints2): 2 remembered"));

  const Result r = RunCli({L"immunize"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.Says(L"Drives seen before (this user): 2 remembered entries cleared\n")) << r.out;
  EXPECT_FALSE(AnyBelow(User(), kCache));
  EXPECT_TRUE(User().count(kCache)) << "the key itself stays";
  EXPECT_TRUE(AnyBelow(Users(), L"s-1-5-21-9\\" + kCache)) << "other profiles only with --all-users";
  EXPECT_TRUE(RunCli({L"status", L"--json"}).Says(L"\"cache\":{\"entries\":0}"));
}

TEST_F(Protection, AllUsersClearsEveryLoadedProfileButNotTheirClasses) {
  // Profiles with their entry counts; s-1-5-18 has no cache entries, only the key added below, and
  // its line must still say 0 remembered.
  const std::vector<std::pair<std::wstring, int>> profiles = {
      {L".default", 1}, {L"s-1-5-18", 0}, {L"s-1-5-21-1-1001", 3}, {L"s-1-5-21-1-1002", 1}};
  for (const auto& p : profiles)
    for (int i = 0; i < p.second; ++i) Remember(Users(), p.first + L"\\" + kCache, L"entry" + std::to_wstring(i));
  Users()[L"s-1-5-18\\software\\microsoft"] = L"";
  // A _classes hive under HKEY_USERS is not a profile: its cache is kept and never named in the
  // output.
  Remember(Users(), L"s-1-5-21-1-1001_classes\\" + kCache, L"kept");

  const Result r = RunCli({L"immunize", L"--all-users"});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const auto& p : profiles) {
    EXPECT_FALSE(AnyBelow(Users(), p.first + L"\\" + kCache)) << p.first;
    EXPECT_TRUE(r.Says(L"(profile \"" + p.first + L"\"): " + std::to_wstring(p.second) + L" remembered")) << r.out;
  }
  EXPECT_TRUE(AnyBelow(Users(), L"s-1-5-21-1-1001_classes\\" + kCache));
  EXPECT_FALSE(r.Says(L"_classes"));
}

TEST_F(Protection, ACacheThatCannotBeClearedIsReportedAndTheImmunizationHolds) {
  Remember(User(), kCache, L"e");
  // Deletes fail from here on, so the cache cannot be cleared.
  headless::FailRegistry(headless::RegistryFailure::kDelete);
  const Result r = RunCli({L"immunize"});
  // Clearing the cache is secondary: immunize still exits 0, warns on standard error and leaves
  // the vaccine in both views.
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(
      r.Says(L"kelvane-cli: warning: the drives seen before (this user) could not all be cleared: Cannot delete"))
      << r.err;
  EXPECT_TRUE(r.Says(L"This PC is immunized"));
  EXPECT_TRUE(Machine(k64)[kVaccine] == L"@SYS:DoesNotExist");
  EXPECT_TRUE(Machine(k32)[kVaccine] == L"@SYS:DoesNotExist");
}

TEST_F(Protection, AnEntrysNameReachesTheConsoleEscaped) {
  // An entry name with ESC, BEL, CR and a right-to-left override; the failing deletes make the
  // name appear in the warning.
  Remember(User(), kCache, L"e\x1b]0;owned\x07\rdone\x202e");
  headless::FailRegistry(headless::RegistryFailure::kDelete);
  const Result r = RunCli({L"immunize"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.Says(L"MountPoints2\\e\\u001B]0;owned\\u0007\\u000Ddone\\u202E\"")) << r.err;
  // No raw control character other than newline, and no U+202E, reaches either stream.
  for (wchar_t c : r.out + r.err) EXPECT_TRUE(c == L'\n' || (c >= 0x20 && c != 0x202E)) << int(c);
}

// A standard user may make any key of their own hive a link to a machine key; clearing their
// cache must never delete below the link's target.
struct CacheLinkCase {
  const char* name;
  RegistryRoot root;
  std::wstring link;    // the key made a link, below the root
  std::wstring target;  // below HKLM; the entries sit in target + rest
  std::wstring rest;
  std::vector<std::wstring> args;
  std::wstring whose;
};

class CacheLink : public Protection, public ::testing::WithParamInterface<CacheLinkCase> {};

TEST_P(CacheLink, IsRefusedAndNothingBehindItIsDeleted) {
  const CacheLinkCase& c = GetParam();
  // Makes the key c.link below c.root a link into HKLM, so the cache path, or one of its parents,
  // resolves to c.target.
  headless::RegistryKeys(c.root, k64)[c.link].link =
      headless::RegistryLinkTarget{RegistryRoot::kLocalMachine, c.target};
  // Where the cache's entries would be found through the link, as
  // HKLM\software\victim\mountpoints2 for AKeyAboveIt.
  const std::wstring entries = c.target + c.rest;
  Machine()[entries + L"\\a"] = L"x";
  Machine()[entries + L"\\b\\deeper"] = L"y";

  std::vector<std::wstring> args = {L"immunize"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Result r = RunCli(args);
  // The link is refused with a warning; both machine keys remain, nothing is reported as cleared,
  // and the immunization still holds.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Machine().count(entries + L"\\a"), 1u);
  EXPECT_EQ(Machine().count(entries + L"\\b\\deeper"), 1u);
  EXPECT_TRUE(r.Says(L"kelvane-cli: warning: the drives seen before (" + c.whose + L") could not all be cleared: "))
      << r.err;
  EXPECT_TRUE(r.Says(L"is a symbolic link")) << r.err;
  EXPECT_FALSE(r.Says(L"remembered entries cleared")) << r.out;
  EXPECT_TRUE(r.Says(L"This PC is immunized"));
}

const std::wstring kExplorer = L"software\\microsoft\\windows\\currentversion\\explorer";

// The link may be the cache key, a key above it, or a key in another profile reached with
// --all-users; rest completes the path from the link's target to the entries.
INSTANTIATE_TEST_SUITE_P(
    Protection, CacheLink,
    ::testing::Values(
        CacheLinkCase{
            "TheCacheKeyItself", RegistryRoot::kCurrentUser, kCache, L"software\\victim", L"", {}, L"this user"},
        CacheLinkCase{"AKeyAboveIt",
                      RegistryRoot::kCurrentUser,
                      kExplorer,
                      L"software\\victim",
                      L"\\mountpoints2",
                      {},
                      L"this user"},
        CacheLinkCase{"AnotherProfile",
                      RegistryRoot::kUsers,
                      L"s-1-5-21-7\\software\\microsoft",
                      L"software\\victim",
                      L"\\windows\\currentversion\\explorer\\mountpoints2",
                      {L"--all-users"},
                      L"profile \"s-1-5-21-7\""}),
    [](const ::testing::TestParamInfo<CacheLinkCase>& i) { return std::string(i.param.name); });

TEST_F(Protection, AnEntryThatIsALinkIsDeletedAsALink) {
  Remember(User(), kCache, L"e");
  // Entry f is itself a link into HKLM; it is counted and deleted as an entry, while the key it
  // points to stays.
  User()[kCache + L"\\f"].link = headless::RegistryLinkTarget{RegistryRoot::kLocalMachine, L"software\\victim"};
  Machine()[L"software\\victim\\a"] = L"x";
  const Result r = RunCli({L"immunize"});
  EXPECT_TRUE(r.Says(L"Drives seen before (this user): 2 remembered entries cleared")) << r.out << r.err;
  EXPECT_FALSE(AnyBelow(User(), kCache));
  EXPECT_EQ(Machine().count(L"software\\victim\\a"), 1u);
}

// ---------------------------------------------------------------- the AutoRun policy

struct PolicyCase {
  const char* name;
  bool keyThere;
  std::optional<RegistryValue> noDriveType, noAutorun;
  // statusBefore is the exit code policy status must give before apply and again after restore.
  int statusBefore;
};

class PolicyRoundTrip : public Protection, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(PolicyRoundTrip, ApplyThenRestorePutsBackExactlyWhatWasThere) {
  const PolicyCase& c = GetParam();
  // keyThere makes the policy key exist with an unrelated value, which restore must leave in
  // place.
  if (c.keyThere) Machine()[kPolicy].values[L"nodrives"] = backend::RegistryDword(4);
  if (c.noDriveType) Machine()[kPolicy].values[L"nodrivetypeautorun"] = *c.noDriveType;
  if (c.noAutorun) Machine()[kPolicy].values[L"noautorun"] = *c.noAutorun;
  // A copy of the whole 64-bit HKLM store, compared key by key and value by value after restore.
  const headless::RegistryStore before = Machine();
  EXPECT_EQ(RunCli({L"policy", L"status"}).code, c.statusBefore);

  for (int round = 0; round < 2; ++round) {  // a second apply keeps what the first saved
    const Result apply = RunCli({L"policy", L"apply"});
    ASSERT_EQ(apply.code, 0) << apply.err;
    // The first apply saves what was there; the second must keep that earlier save and not
    // overwrite it with the applied values.
    EXPECT_TRUE(apply.Says(round == 0 ? L"saved under" : L"kept as an earlier")) << apply.out;
    const auto& values = Machine()[kPolicy].values;
    // Whatever was there before, apply leaves NoDriveTypeAutoRun as a REG_DWORD of 0xFF and
    // NoAutorun with the bytes of a DWORD 1.
    EXPECT_EQ(values.at(L"nodrivetypeautorun").type, backend::kRegDword);
    EXPECT_EQ(values.at(L"nodrivetypeautorun").data, backend::RegistryDword(0xFF).data);
    EXPECT_EQ(values.at(L"noautorun").data, backend::RegistryDword(1).data);
    EXPECT_EQ(RunCli({L"policy", L"status"}).code, 0);
  }
  // A plain apply leaves denyExecute null in the JSON.
  EXPECT_TRUE(RunCli({L"status", L"--json"})
                  .Says(L"\"policy\":{\"state\":\"applied\",\"noDriveTypeAutoRun\":255,\"noAutorun\":1,\"saved\":true,"
                        L"\"denyExecute\":null}"));

  const Result restore = RunCli({L"policy", L"restore"});
  EXPECT_EQ(restore.code, 0) << restore.err;
  const headless::RegistryStore& after = Machine();
  // The same key count after restore means the saved-values key that apply made is gone too.
  ASSERT_EQ(after.size(), before.size()) << "Kelvane's own key goes too";
  for (const auto& key : before) {
    ASSERT_TRUE(after.count(key.first)) << std::string(key.first.begin(), key.first.end());
    const auto& was = key.second.values;
    const auto& is = after.at(key.first).values;
    ASSERT_EQ(is.size(), was.size());
    for (const auto& v : was) {
      // Type and bytes are both compared, so a REG_BINARY or string value must come back as it
      // was, not as a DWORD.
      EXPECT_EQ(is.at(v.first).type, v.second.type);
      EXPECT_EQ(is.at(v.first).data, v.second.data);
    }
  }
  EXPECT_EQ(RunCli({L"policy", L"status"}).code, c.statusBefore);
  // Restore uses up the save, so a second restore finds nothing.
  EXPECT_TRUE(RunCli({L"policy", L"restore"}).Says(L"Nothing to restore"));
}

// The starting values include foreign types and sizes: a 4-byte REG_BINARY, a string, a 3-byte
// binary and a REG_QWORD must all come back byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Protection, PolicyRoundTrip,
    ::testing::Values(PolicyCase{"NoKey", false, std::nullopt, std::nullopt, 1},
                      PolicyCase{"KeyWithoutTheValues", true, std::nullopt, std::nullopt, 1},
                      PolicyCase{"WindowsDefault", true, backend::RegistryDword(0x91), std::nullopt, 1},
                      PolicyCase{"OneAlreadySet", false, std::nullopt, backend::RegistryDword(1), 2},
                      PolicyCase{"OtherTypes", true, RegistryValue{backend::kRegBinary, {0xFF, 0, 0, 0}},
                                 backend::RegistryString(L"1"), 2},
                      PolicyCase{"OddBytes", false, RegistryValue{backend::kRegBinary, {1, 2, 3}},
                                 RegistryValue{backend::kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}, 1}),
    [](const ::testing::TestParamInfo<PolicyCase>& i) { return std::string(i.param.name); });

// What Deny_Execute's key held before, and whether a plain apply came first (it saves the others).
struct DenyExecuteCase {
  const char* name;
  bool parentThere, keyThere;
  std::optional<RegistryValue> denyExecute;
  bool plainApplyFirst;
};

const std::wstring kRemovableDisks = L"software\\policies\\microsoft\\windows\\removablestoragedevices";
// Deny_Execute lives in this subkey, below the parent key that apply may also have to create.
const std::wstring kRemovableDisksKey = kRemovableDisks + L"\\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

class DenyExecuteRoundTrip : public Protection, public ::testing::WithParamInterface<DenyExecuteCase> {};

TEST_P(DenyExecuteRoundTrip, ApplyThenRestorePutsBackExactlyWhatWasThere) {
  const DenyExecuteCase& c = GetParam();
  if (c.parentThere) Machine()[kRemovableDisks].values[L"deny_all"] = backend::RegistryDword(0);
  if (c.keyThere) Machine()[kRemovableDisksKey].values[L"deny_read"] = backend::RegistryDword(0);
  if (c.denyExecute) Machine()[kRemovableDisksKey].values[L"deny_execute"] = *c.denyExecute;
  const headless::RegistryStore before = Machine();
  // A plain apply must neither add nor remove Deny_Execute: after it, the value exists exactly
  // when the case planted one.
  if (c.plainApplyFirst) {
    ASSERT_EQ(RunCli({L"policy", L"apply"}).code, 0);
    const auto key = Machine().find(kRemovableDisksKey);
    EXPECT_EQ(key != Machine().end() && key->second.values.count(L"deny_execute"), c.denyExecute.has_value());
  }

  for (int round = 0; round < 2; ++round) {  // a second apply keeps what the first saved
    const Result apply = RunCli({L"policy", L"apply", L"--deny-execute"});
    ASSERT_EQ(apply.code, 0) << apply.err;
    EXPECT_TRUE(apply.Says(round == 0 ? L"saved under" : L"kept as an earlier")) << apply.out;
    // Each --deny-execute run reports Deny_Execute and writes it as a REG_DWORD 1, whatever type
    // it had before.
    EXPECT_TRUE(apply.Says(L"Deny_Execute = 1")) << apply.out;
    const auto& value = Machine()[kRemovableDisksKey].values.at(L"deny_execute");
    EXPECT_EQ(value.type, backend::kRegDword);
    EXPECT_EQ(value.data, backend::RegistryDword(1).data);
  }
  // Both status forms report the value, and the JSON also shows the save.
  EXPECT_TRUE(RunCli({L"policy", L"status"}).Says(L"Deny_Execute: 0x00000001 (REG_DWORD), programs on removable"));
  EXPECT_TRUE(RunCli({L"status"}).Says(L"Deny_Execute: HKLM 0x00000001 (REG_DWORD)"));
  EXPECT_TRUE(RunCli({L"status", L"--json"}).Says(L"\"saved\":true,\"denyExecute\":1}"));

  const Result restore = RunCli({L"policy", L"restore"});
  EXPECT_EQ(restore.code, 0) << restore.err;
  EXPECT_TRUE(restore.Says(L"Deny_Execute: ")) << restore.out;
  const headless::RegistryStore& after = Machine();
  // Equal sizes mean the parent and subkey that apply created are removed again when the case had
  // none.
  ASSERT_EQ(after.size(), before.size()) << "the keys apply made go";
  for (const auto& key : before) {
    ASSERT_TRUE(after.count(key.first)) << std::string(key.first.begin(), key.first.end());
    const auto& was = key.second.values;
    const auto& is = after.at(key.first).values;
    ASSERT_EQ(is.size(), was.size()) << std::string(key.first.begin(), key.first.end());
    for (const auto& v : was) {
      EXPECT_EQ(is.at(v.first).type, v.second.type);
      EXPECT_EQ(is.at(v.first).data, v.second.data);
    }
  }
  EXPECT_TRUE(RunCli({L"policy", L"restore"}).Says(L"Nothing to restore"));
}

// The cases vary how much of the path existed, the old value's type and setting, and whether a
// plain apply had already saved the other policy values.
INSTANTIATE_TEST_SUITE_P(
    Protection, DenyExecuteRoundTrip,
    ::testing::Values(DenyExecuteCase{"NoKey", false, false, std::nullopt, false},
                      DenyExecuteCase{"ParentOnly", true, false, std::nullopt, false},
                      DenyExecuteCase{"KeyWithOtherValues", true, true, std::nullopt, false},
                      DenyExecuteCase{"ValueOff", false, true, backend::RegistryDword(0), false},
                      DenyExecuteCase{"ValueAsText", false, false, backend::RegistryString(L"1"), false},
                      DenyExecuteCase{"AfterAPlainApply", false, false, std::nullopt, true},
                      DenyExecuteCase{"ValueOffAfterAPlainApply", true, true, backend::RegistryDword(0), true}),
    [](const ::testing::TestParamInfo<DenyExecuteCase>& i) { return std::string(i.param.name); });

TEST_F(Protection, APlainApplyLeavesDenyExecuteAndStatusSaysItIsNotSet) {
  ASSERT_EQ(RunCli({L"policy", L"apply"}).code, 0);
  // A plain apply makes no key below the removable-storage path.
  EXPECT_FALSE(AnyBelow(Machine(), kRemovableDisks));
  const Result status = RunCli({L"policy", L"status"});
  EXPECT_EQ(status.code, 0) << "Deny_Execute decides nothing of the AutoRun policy's state";
  // The status text says that programs may run from removable disks while Deny_Execute is unset.
  EXPECT_TRUE(status.Says(L"Deny_Execute: not set, programs on removable disks may run")) << status.out;
  EXPECT_TRUE(RunCli({L"status", L"--json"}).Says(L"\"denyExecute\":null}"));
}

// cmd.exe's AutoRun, in each place it reads one: status warns, and decides the same as without it.
struct CommandAutoRunCase {
  const char* name;
  RegistryRoot root;
  RegistryView view;
  RegistryValue value;
  const wchar_t* warning;  // nullptr: none
};

class CommandAutoRunWarning : public Protection, public ::testing::WithParamInterface<CommandAutoRunCase> {};

TEST_P(CommandAutoRunWarning, StatusWarnsOnStandardErrorOnly) {
  const CommandAutoRunCase& c = GetParam();
  // The output of a machine without the AutoRun value, for comparison once the value is planted.
  const Result clean = RunCli({L"status"});
  const Result cleanJson = RunCli({L"status", L"--json"});
  // The value is planted in the root and view the case names.
  headless::RegistryKeys(c.root, c.view)[L"software\\microsoft\\command processor"].values[L"autorun"] = c.value;
  for (const Result& r : {RunCli({L"status"}), RunCli({L"status", L"--json"})}) {
    // The warning changes neither the exit code nor standard output, in text or JSON form.
    EXPECT_EQ(r.code, clean.code);
    if (c.warning) {
      EXPECT_NE(r.err.find(c.warning), std::wstring::npos) << r.err;
      EXPECT_NE(r.err.find(L"cmd.exe runs it every time it starts"), std::wstring::npos) << r.err;
    } else {
      // An empty value runs nothing, so there is no warning and standard error is empty.
      EXPECT_EQ(r.err, L"");
    }
  }
  EXPECT_EQ(RunCli({L"status"}).out, clean.out);
  EXPECT_EQ(RunCli({L"status", L"--json"}).out, cleanJson.out);
}

// Warnings name the root, mark the 32-bit view, show REG_EXPAND_SZ text unexpanded, and escape
// backslashes and direction marks inside the quotes.
INSTANTIATE_TEST_SUITE_P(
    Protection, CommandAutoRunWarning,
    ::testing::Values(
        CommandAutoRunCase{"Machine", RegistryRoot::kLocalMachine, k64, backend::RegistryString(L"E:\\x.exe"),
                           L"warning: HKLM\\Software\\Microsoft\\Command Processor AutoRun holds \"E:\\\\x.exe\""},
        CommandAutoRunCase{"Machine32", RegistryRoot::kLocalMachine, k32, backend::RegistryString(L"x.exe"),
                           L"Command Processor (32-bit registry view) AutoRun holds \"x.exe\""},
        CommandAutoRunCase{"User", RegistryRoot::kCurrentUser, k64,
                           RegistryValue{backend::kRegExpandSz, {'%', 0, 'x', 0, '%', 0, 0, 0}},
                           L"warning: HKCU\\Software\\Microsoft\\Command Processor AutoRun holds \"%x%\""},
        CommandAutoRunCase{"UserNamesWithDirectionMarks", RegistryRoot::kCurrentUser, k64,
                           backend::RegistryString(L"a\u202Eexe.txt"), L"holds \"a\\u202Eexe.txt\""},
        CommandAutoRunCase{"EmptyRunsNothing", RegistryRoot::kLocalMachine, k64, backend::RegistryString(L""),
                           nullptr}),
    [](const ::testing::TestParamInfo<CommandAutoRunCase>& i) { return std::string(i.param.name); });

TEST_F(Protection, APolicyThatCannotBeWrittenSaysSoAndSavesNothingHalfway) {
  // All registry writes fail, so apply can neither save nor set anything.
  headless::FailRegistry(headless::RegistryFailure::kWrite);
  const Result r = RunCli({L"policy", L"apply"});
  EXPECT_EQ(r.code, cli::kExitAccessDenied);
  EXPECT_TRUE(r.Says(L"run it elevated"));
  headless::FailRegistry(headless::RegistryFailure::kNone);
  // Once writes work again, nothing is recorded as saved, so a half-made save cannot be restored
  // later.
  EXPECT_FALSE(protect::ReadPolicy().saved);
  EXPECT_TRUE(RunCli({L"policy", L"restore"}).Says(L"Nothing to restore"));
}

// ---------------------------------------------------------------- removable drives

TEST_F(Protection, ProtectAndUnprotectLeaveTheDriveExactlyAsItWas) {
  const fs::path e = AddDrive(L'E');
  WriteFile(e / "notes.txt", "hello");
  fs::create_directories(e / "photos");
  WriteFile(e / "photos" / "a.jpg", "jpeg");
  const auto before = Snapshot(e);

  const Result p = RunCli({L"protect-drive", L"e:"});
  EXPECT_EQ(p.code, 0) << p.err;
  // Protection turns AUTORUN.INF at the root into a folder with the directory, hidden, system and
  // read-only attributes, holding a marker file whose text starts with a fixed signature.
  EXPECT_TRUE(p.Says(L"E: is protected: E:\\AUTORUN.INF is a folder")) << p.out;
  EXPECT_EQ(backend::FileAttributesOf(L"E:\\autorun.inf"),
            backend::kAttrDirectory | backend::kAttrHidden | backend::kAttrSystem | backend::kAttrReadOnly);
  EXPECT_EQ(ReadFile(e / "AUTORUN.INF" / "KELVANE.TXT").rfind("Kelvane made this folder", 0), 0u);
  EXPECT_TRUE(RunCli({L"drives", L"--json"})
                  .Says(L"{\"drives\":[{\"drive\":\"E:\",\"label\":\"STICK\",\"fileSystem\":\"FAT32\","
                        L"\"state\":\"protected-by-kelvane\"}]}"));
  // Protecting again, with the letter in either case, is reported as already done.
  EXPECT_TRUE(RunCli({L"protect-drive", L"E:"}).Says(L"E: is already protected by Kelvane."));

  const Result u = RunCli({L"unprotect-drive", L"E:"});
  EXPECT_EQ(u.code, 0) << u.err;
  // Unprotecting removes exactly what protect added, so the snapshot matches the one taken before.
  EXPECT_EQ(Snapshot(e), before);
  EXPECT_TRUE(RunCli({L"unprotect-drive", L"E:"}).Says(L"nothing to remove"));
}

TEST_F(Protection, AnAutorunInfFileIsRenamedAsideNeverDeleted) {
  const fs::path e = AddDrive(L'E');
  WriteFile(e / "Autorun.inf", "[autorun]\r\nopen=evil.exe\r\n");
  // A file already holds the first disabled name, so the existing autorun.inf is renamed to the
  // next free name, ending in -2.
  WriteFile(e / "autorun.inf.kelvane-disabled", "an earlier one");
  EXPECT_TRUE(RunCli({L"drives"}).Says(L"E:  has an autorun.inf file (a risk)"));

  const Result p = RunCli({L"protect-drive", L"E:"});
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_TRUE(p.Says(L"renamed to E:\\autorun.inf.kelvane-disabled-2 (not deleted")) << p.out;
  EXPECT_EQ(ReadFile(e / "autorun.inf.kelvane-disabled-2"), "[autorun]\r\nopen=evil.exe\r\n");
  EXPECT_EQ(ReadFile(e / "autorun.inf.kelvane-disabled"), "an earlier one");
  EXPECT_TRUE(fs::is_directory(e / "AUTORUN.INF"));

  // Undoing the protection does not bring the program's file back.
  EXPECT_EQ(RunCli({L"unprotect-drive", L"E:"}).code, 0);
  EXPECT_FALSE(fs::exists(e / "AUTORUN.INF"));
  EXPECT_TRUE(fs::exists(e / "autorun.inf.kelvane-disabled-2"));
}

TEST_F(Protection, AFileThatCannotBePutBackIsSaidWhereItIs) {
  headless::Drive full;
  full.full = true;
  const fs::path e = AddDrive(L'E', full);
  WriteFile(e / "Autorun.inf", "[autorun]\r\nopen=evil.exe\r\n");
  // The drive is full, so the folder cannot be made, and renaming back to E:\Autorun.inf fails
  // too.
  headless::FailRenamesTo(L"E:\\Autorun.inf");
  const Result p = RunCli({L"protect-drive", L"E:"});
  EXPECT_EQ(p.code, cli::kExitFailure);
  EXPECT_TRUE(p.Says(L"not enough space")) << p.err;
  // The error says where the renamed file now is, and its content is intact there.
  EXPECT_TRUE(p.Says(L"E:\\Autorun.inf could not be put back: the file is now E:\\autorun.inf.kelvane-disabled\n"))
      << p.err;
  EXPECT_EQ(ReadFile(e / "autorun.inf.kelvane-disabled"), "[autorun]\r\nopen=evil.exe\r\n");
}

TEST_F(Protection, AnotherToolsFolderIsLeftAlone) {
  const fs::path e = AddDrive(L'E');
  // An autorun.inf folder without the marker, holding a con subfolder and another file, counts as
  // another tool's.
  fs::create_directories(e / "autorun.inf" / "con");
  WriteFile(e / "autorun.inf" / "vaccine.txt", "made by another tool");
  const auto before = Snapshot(e);
  EXPECT_TRUE(RunCli({L"drives"}).Says(L"E:  protected by another tool"));
  const Result p = RunCli({L"protect-drive", L"E:"});
  // protect-drive accepts it as already protected and exits 0; unprotect-drive refuses with a
  // failure exit, and the drive stays as it was.
  EXPECT_EQ(p.code, 0);
  EXPECT_TRUE(p.Says(L"already protected by another tool")) << p.out;
  const Result u = RunCli({L"unprotect-drive", L"E:"});
  EXPECT_EQ(u.code, cli::kExitFailure);
  EXPECT_TRUE(u.Says(L"a folder another tool made; Kelvane removes only its own")) << u.err;
  EXPECT_EQ(Snapshot(e), before);
}

TEST_F(Protection, AFolderThatLinksElsewhereIsNeverEntered) {
  const fs::path e = AddDrive(L'E');
  const fs::path elsewhere = temp_ / "elsewhere";
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / "KELVANE.TXT", "Kelvane made this folder, says the link");
  // AUTORUN.INF is a symlink to a folder whose marker text looks genuine; it is judged another
  // tool's, and nothing behind it is removed.
  fs::create_directory_symlink(elsewhere, e / "AUTORUN.INF");
  EXPECT_TRUE(RunCli({L"drives"}).Says(L"E:  protected by another tool"));
  EXPECT_EQ(RunCli({L"unprotect-drive", L"E:"}).code, cli::kExitFailure);
  EXPECT_TRUE(fs::exists(elsewhere / "KELVANE.TXT"));
  EXPECT_TRUE(fs::is_symlink(e / "AUTORUN.INF"));
}

TEST_F(Protection, OnlyTheMarkersSignatureIsReadAndNeverThroughALink) {
  const fs::path e = AddDrive(L'E');
  fs::create_directories(e / "AUTORUN.INF");
  // A marker with the right start followed by a megabyte of spaces.
  WriteFile(e / "AUTORUN.INF" / "KELVANE.TXT", "Kelvane made this folder" + std::string(1 << 20, ' '));
  EXPECT_TRUE(RunCli({L"drives"}).Says(L"E:  protected by Kelvane"));
  // Fewer than 4096 bytes read shows that only the start of the marker is examined, not the whole
  // file.
  EXPECT_LT(headless::FileBytesRead(), 4096u);

  const fs::path f = AddDrive(L'F');
  fs::create_directories(f / "AUTORUN.INF");
  // F:'s marker is a symlink to E:'s real marker; it is not followed, F: counts as another tool's,
  // and E:'s marker survives the refused unprotect.
  fs::create_symlink(e / "AUTORUN.INF" / "KELVANE.TXT", f / "AUTORUN.INF" / "KELVANE.TXT");
  EXPECT_TRUE(RunCli({L"drives"}).Says(L"F:  protected by another tool"));
  EXPECT_EQ(RunCli({L"unprotect-drive", L"F:"}).code, cli::kExitFailure);
  EXPECT_TRUE(fs::exists(e / "AUTORUN.INF" / "KELVANE.TXT"));
}

TEST_F(Protection, KelvanesFolderWithSomethingElseInItIsNotRemoved) {
  const fs::path e = AddDrive(L'E');
  ASSERT_EQ(RunCli({L"protect-drive", L"E:"}).code, 0);
  WriteFile(e / "AUTORUN.INF" / "keep.txt", "a user's file");
  const Result u = RunCli({L"unprotect-drive", L"E:"});
  EXPECT_EQ(u.code, cli::kExitFailure);
  // Unprotect refuses while the folder holds a file of the user's, keeps that file, and the drive
  // still counts as protected.
  EXPECT_TRUE(u.Says(L"holds files besides Kelvane's marker")) << u.err;
  EXPECT_EQ(ReadFile(e / "AUTORUN.INF" / "keep.txt"), "a user's file");
  EXPECT_EQ(RunCli({L"drives", L"--json"}).Says(L"protected-by-kelvane"), true);
}

struct RefusedCase {
  const char* name;
  wchar_t letter;
  headless::Drive drive;
  std::vector<std::wstring> extra;
  int code;
  const wchar_t* says;
};

class DriveRefusal : public Protection, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DriveRefusal, ChangesNothing) {
  const RefusedCase& c = GetParam();
  const fs::path root = AddDrive(c.letter, c.drive);
  // An autorun.inf file is placed first, so a refusal must leave it and every other byte
  // untouched, while success must turn it into the folder.
  WriteFile(root / "autorun.inf", "[autorun]\r\nopen=evil.exe\r\n");
  const auto before = Snapshot(root);
  std::vector<std::wstring> args = {L"protect-drive", std::wstring(1, c.letter) + L":"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const Result r = RunCli(args);
  EXPECT_EQ(r.code, c.code) << r.out << r.err;
  EXPECT_TRUE(r.Says(c.says)) << r.out << r.err;
  if (c.code != 0) {
    EXPECT_EQ(Snapshot(root), before);
  } else {
    EXPECT_TRUE(fs::is_directory(root / "AUTORUN.INF"));
  }
}

headless::Drive Kind(DriveType type) {
  headless::Drive d;
  d.type = type;
  return d;
}
headless::Drive ReadOnlyStick() {
  headless::Drive d;
  d.readOnly = true;
  return d;
}
headless::Drive FullStick() {
  headless::Drive d;
  d.full = true;
  return d;
}
headless::Drive EmptyReader() {
  headless::Drive d;
  d.medium = false;
  return d;
}

// C: is refused as the system drive although its type is removable; a fixed disk goes through with
// --force; read-only and full sticks fail with the system's own message.
INSTANTIATE_TEST_SUITE_P(
    Protection, DriveRefusal,
    ::testing::Values(
        RefusedCase{
            "FixedDisk", L'D', Kind(DriveType::kFixed), {}, 4, L"D: is a fixed disk; Kelvane protects removable"},
        RefusedCase{"SystemDrive", L'C', Kind(DriveType::kRemovable), {}, 4, L"C: is the system drive"},
        RefusedCase{"NetworkDrive", L'N', Kind(DriveType::kRemote), {}, 4, L"N: is a network drive"},
        RefusedCase{"CdDrive", L'R', Kind(DriveType::kCdRom), {}, 4, L"(--force does it anyway)"},
        RefusedCase{"FixedDiskForced", L'D', Kind(DriveType::kFixed), {L"--force"}, 0, L"renamed to"},
        RefusedCase{"ReadOnly", L'E', ReadOnlyStick(), {}, 4, L"The media is write protected."},
        RefusedCase{"FullAfterTheRename", L'E', FullStick(), {}, 4, L"There is not enough space on the disk."},
        RefusedCase{"NoMedium", L'E', EmptyReader(), {}, 4, L"E: holds no medium"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(Protection, NoSuchDrive) {
  const Result r = RunCli({L"protect-drive", L"Q:"});
  EXPECT_EQ(r.code, cli::kExitFailure);
  EXPECT_TRUE(r.Says(L"There is no drive Q:"));
}

TEST_F(Protection, DrivesListsRemovableOnesWithTheirState) {
  // Only removable drives are listed: the fixed C: and the CD drive R: are absent from the output.
  AddDrive(L'C', Kind(DriveType::kFixed));
  // An AUTORUN.INF file in capitals still counts as an autorun.inf file.
  WriteFile(AddDrive(L'E') / "AUTORUN.INF", "x");
  headless::Drive labelled;
  labelled.label = L"FOTOS \"2024\"";
  labelled.fileSystem = L"exFAT";
  AddDrive(L'F', labelled);
  AddDrive(L'G', EmptyReader());
  AddDrive(L'R', Kind(DriveType::kCdRom));
  const Result json = RunCli({L"drives", L"--json"});
  EXPECT_EQ(json.code, 0);
  // Quotes in the label are escaped with backslashes in the JSON, and a drive without a medium has
  // an empty label and file system.
  EXPECT_EQ(json.out,
            L"{\"drives\":[{\"drive\":\"E:\",\"label\":\"STICK\",\"fileSystem\":\"FAT32\",\"state\":\"autorun-file\"},"
            L"{\"drive\":\"F:\",\"label\":\"FOTOS \\\"2024\\\"\",\"fileSystem\":\"exFAT\",\"state\":\"not-protected\"},"
            L"{\"drive\":\"G:\",\"label\":\"\",\"fileSystem\":\"\",\"state\":\"no-medium\"}]}\n");
  const Result text = RunCli({L"drives"});
  EXPECT_TRUE(text.Says(L"F:  not protected  (label \"FOTOS \\\"2024\\\"\", \"exFAT\")\n")) << text.out;
  EXPECT_TRUE(text.Says(L"G:  no medium\n"));
  // With every drive gone, the listing says there are none.
  headless::Reset();
  EXPECT_EQ(RunCli({L"drives"}).out, L"No removable drives.\n");
}

// ---------------------------------------------------------------- arguments

struct ArgumentCase {
  const char* name;
  std::vector<std::wstring> args;
  const wchar_t* says;
};

class ProtectionArguments : public Protection, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ProtectionArguments, AreRefusedAsUsageErrors) {
  // Each argument error exits with the usage code, explains itself on standard error and prints
  // nothing to standard output.
  const Result r = RunCli(GetParam().args);
  EXPECT_EQ(r.code, cli::kExitUsage);
  EXPECT_TRUE(r.Says(GetParam().says)) << r.err;
  EXPECT_TRUE(r.out.empty());
}

// A drive must be one ASCII letter and a colon, nothing more; options are checked per command, so
// --force, --all-users and --json are refused on commands that do not take them.
INSTANTIATE_TEST_SUITE_P(
    Protection, ProtectionArguments,
    ::testing::Values(ArgumentCase{"LetterAlone", {L"protect-drive", L"E"}, L"not a drive: \"E\""},
                      ArgumentCase{"Root", {L"protect-drive", L"E:\\"}, L"not a drive: \"E:\\\\\""},
                      ArgumentCase{"TwoLetters", {L"protect-drive", L"EF:"}, L"not a drive"},
                      ArgumentCase{"Digit", {L"unprotect-drive", L"1:"}, L"not a drive"},
                      ArgumentCase{"APath", {L"unprotect-drive", L"E:..\\x"}, L"not a drive"},
                      ArgumentCase{"NonAsciiLetter", {L"protect-drive", L"\u00c9:"}, L"not a drive"},
                      ArgumentCase{"NoDrive", {L"protect-drive"}, L"protect-drive needs a drive, as E:"},
                      ArgumentCase{"ForceForUnprotect", {L"unprotect-drive", L"E:", L"--force"}, L"unknown option"},
                      ArgumentCase{"PolicyWithoutAction", {L"policy"}, L"policy needs an action"},
                      ArgumentCase{"PolicyUnknownAction", {L"policy", L"off"}, L"unknown policy action \"off\""},
                      ArgumentCase{"AllUsersForRemove", {L"remove", L"--all-users"}, L"unknown option"},
                      ArgumentCase{"JsonForPolicyApply", {L"policy", L"apply", L"--json"}, L"for policy apply"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kv
