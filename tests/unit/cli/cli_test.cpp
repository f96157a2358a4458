// kelvane-cli on the headless registry: arguments and exit codes, the status decision per view,
// what immunize and remove change and say, and how outside text is printed.
#include <gtest/gtest.h>

#include "cli/cli.h"
#include "cli_fixture.h"
#include "cli/internal.h"
#include "cli/json.h"
#include "platform/os/headless/headless.h"
#include "protect/detail/immunization.h"

namespace kv {
namespace {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;

// The headless maps are looked up by this lower-case path, while the tool prints the path with its
// usual capitals, as the ImmunizeDeniedIn32Only case expects.
const std::wstring kKey = L"software\\microsoft\\windows nt\\currentversion\\inifilemapping\\autorun.inf";
// Both NoDriveTypeAutoRun and NoAutorun are read under this key, from HKLM and from HKCU.
const std::wstring kPolicyKey = L"software\\microsoft\\windows\\currentversion\\policies\\explorer";
constexpr RegistryView k64 = RegistryView::k64;
constexpr RegistryView k32 = RegistryView::k32;

using testing::Captured;
using testing::Result;
using testing::RunCli;

// What a view holds in the key's default value.
enum class Held { kNothing, kVaccine, kOtherText, kOtherType, kEmptyKey };

// Sets one view's key to a chosen state: kNothing erases the whole key, while kEmptyKey keeps the
// key with no values, so the default value is absent but the key still exists.
void Put(RegistryView view, Held held) {
  auto& keys = headless::RegistryKeys(RegistryRoot::kLocalMachine, view);
  switch (held) {
    case Held::kNothing: keys.erase(kKey); break;
    // Assigning text sets the key's default value, the same comparison Immunized makes when
    // reading it back.
    case Held::kVaccine: keys[kKey] = L"@SYS:DoesNotExist"; break;
    case Held::kOtherText: keys[kKey] = L"C:\\autorun.cmd"; break;
    case Held::kOtherType:
      // The bytes are the vaccine text's own, so only the type, REG_EXPAND_SZ, differs from an
      // immunized view.
      keys[kKey].values[L""] = {backend::kRegExpandSz, backend::RegistryString(L"@SYS:DoesNotExist").data};
      break;
    // operator[] creates the key if it is missing, so this case works from a clean registry too.
    case Held::kEmptyKey: keys[kKey].values.clear(); break;
  }
}

// A missing key gives false rather than an error, so the check can run after a remove.
bool Immunized(RegistryView view) {
  const auto& keys = headless::RegistryKeys(RegistryRoot::kLocalMachine, view);
  auto key = keys.find(kKey);
  return key != keys.end() && key->second == L"@SYS:DoesNotExist";
}

// Tells only whether the key exists, whatever it holds; the remove cases use it to tell a deleted
// key from one left in place.
bool KeyThere(RegistryView view) { return headless::RegistryKeys(RegistryRoot::kLocalMachine, view).count(kKey) > 0; }

class Cli : public ::testing::Test {
 protected:
  // Each test starts from a reset headless state, which the clean-PC expectations in the cases
  // rely on.
  void SetUp() override { headless::Reset(); }
};

// ---------------------------------------------------------------- arguments and exit codes

struct ArgumentCase {
  const char* name;
  std::vector<std::wstring> args;
  int code;
  // Each flag says whether that stream got any text at all, not what the text was.
  bool printsOut, printsErr;
  // Searched in stdout and stderr joined, so the text may appear in either; an empty string
  // matches anywhere.
  const wchar_t* says;  // in whatever it printed
};

class Arguments : public Cli, public ::testing::WithParamInterface<ArgumentCase> {};

// On a clean PC, so a valid status ends in 1 and a valid immunize or remove in 0.
TEST_P(Arguments, ChooseTheCommandOrRefuseWithUsage) {
  const ArgumentCase& c = GetParam();
  const Result r = RunCli(c.args);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(!r.out.empty(), c.printsOut) << r.out;
  EXPECT_EQ(!r.err.empty(), c.printsErr) << r.err;
  // With an empty expected text, as in the quiet cases, only the exit code and the silence of each
  // stream are checked.
  EXPECT_NE((r.out + r.err).find(c.says), std::wstring::npos) << r.out << r.err;
  // A usage error must print the usage text on stderr and leave no key in either registry view.
  if (c.code == cli::kExitUsage) {
    EXPECT_NE(r.err.find(L"Usage: kelvane-cli"), std::wstring::npos);
    EXPECT_FALSE(KeyThere(k64) || KeyThere(k32)) << "a refused command changes nothing";
  }
}

// Help wins over any other argument, even an unknown option. An option placed before the command
// is reported as an unknown command. Command and option names match in any case, and a repeated
// --json is accepted. Names come from the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Cli, Arguments,
    ::testing::Values(
        ArgumentCase{"Nothing", {}, 64, false, true, L"no command given"},
        ArgumentCase{"UnknownCommand", {L"vaccinate"}, 64, false, true, L"unknown command \"vaccinate\""},
        ArgumentCase{"EmptyArgument", {L""}, 64, false, true, L"unknown command \"\""},
        ArgumentCase{"ControlCharactersShownEscaped", {L"x\x1b[2J\r\n"}, 64, false, true, L"\"x\\u001B[2J\\r\\n\""},
        ArgumentCase{"OptionOfAnotherCommand", {L"status", L"--quiet"}, 64, false, true, L"unknown option \"--quiet\""},
        ArgumentCase{"JsonForImmunize", {L"immunize", L"--json"}, 64, false, true, L"unknown option \"--json\""},
        ArgumentCase{"ExtraArgument", {L"remove", L"now"}, 64, false, true, L"unexpected argument \"now\""},
        ArgumentCase{"VersionWithMore", {L"--version", L"status"}, 64, false, true, L"--version"},
        ArgumentCase{"OptionBeforeCommand", {L"--quiet", L"immunize"}, 64, false, true, L"unknown command"},
        ArgumentCase{"Help", {L"--help"}, 0, true, false, L"64  usage error"},
        ArgumentCase{"HelpTheWindowsWay", {L"/?"}, 0, true, false, L"Exit codes:"},
        ArgumentCase{"HelpWinsOverTheRest", {L"status", L"--bogus", L"-h"}, 0, true, false, L"Exit codes:"},
        ArgumentCase{"Version", {L"--version"}, 0, true, false, L"kelvane-cli 1.00\n"},
        ArgumentCase{"Status", {L"status"}, 1, true, false, L"not immunized"},
        ArgumentCase{"StatusAnyCase", {L"STATUS", L"--Json"}, 1, true, false, L"\"state\":\"not-immunized\""},
        ArgumentCase{"JsonTwice", {L"status", L"--json", L"--json"}, 1, true, false, L"\"exitCode\":1"},
        ArgumentCase{"Immunize", {L"immunize"}, 0, true, false, L"This PC is immunized"},
        ArgumentCase{"ImmunizeQuiet", {L"immunize", L"--quiet"}, 0, false, false, L""},
        ArgumentCase{"RemoveFromACleanPc", {L"remove"}, 0, true, false, L"nothing to remove"},
        ArgumentCase{"RemoveQuiet", {L"remove", L"--quiet"}, 0, false, false, L""}),
    [](const ::testing::TestParamInfo<ArgumentCase>& i) { return std::string(i.param.name); });

// Looks for each exit code's line in the help, with its column spacing, so a code or meaning that
// drifts out of the text fails here.
TEST(CliHelp, DocumentsEveryExitCode) {
  Captured c;
  cli::Run({L"--help"}, c);
  for (const wchar_t* line :
       {L"  0   done; status: immunized", L"  1   status: not immunized", L"  2   status: partly immunized",
        L"  3   access denied", L"  4   other failure", L"  64  usage error"})
    EXPECT_NE(c.out.find(line), std::wstring::npos) << line;
}

// ---------------------------------------------------------------- the status decision

struct ValueCase {
  const char* name;
  // nullopt stands for a value that is not there at all, which is not the same as an empty string.
  std::optional<RegistryValue> value;
  protect::ViewState state;
};

// Builds a value with any type and bytes, for cases that RegistryString cannot produce.
RegistryValue Typed(uint32_t type, std::vector<uint8_t> data) { return {type, std::move(data)}; }
// RegistryString's bytes end in a UTF-16 NUL, which WithoutNul relies on when it drops the last
// two bytes.
std::vector<uint8_t> Utf16(const std::wstring& text) { return backend::RegistryString(text).data; }
// The input needs at least two bytes; one UTF-16 NUL is removed.
std::vector<uint8_t> WithoutNul(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() - 2);
  return bytes;
}

class ValueStates : public ::testing::TestWithParam<ValueCase> {};

// Classify looks at one view's raw value only; the registry is not touched.
TEST_P(ValueStates, OnlyTheExactStringImmunizes) {
  EXPECT_EQ(protect::detail::Classify(GetParam().value), GetParam().state);
}

using S = protect::ViewState;
// The vaccine text is 17 characters, so the length 19 adds either two NULs, which are tolerated,
// or a NUL and an "x", which is not. Other letter case, a trailing blank, empty text, no bytes or
// an odd byte count are kOtherValue. The right text under any type other than REG_SZ is
// kOtherType.
INSTANTIATE_TEST_SUITE_P(
    Cli, ValueStates,
    ::testing::Values(
        ValueCase{"Absent", std::nullopt, S::kAbsent},
        ValueCase{"Vaccine", backend::RegistryString(L"@SYS:DoesNotExist"), S::kImmunized},
        ValueCase{"VaccineStoredWithoutItsNul", Typed(backend::kRegSz, WithoutNul(Utf16(L"@SYS:DoesNotExist"))),
                  S::kImmunized},
        ValueCase{"VaccineWithExtraNuls", Typed(backend::kRegSz, Utf16(std::wstring(L"@SYS:DoesNotExist\0\0", 19))),
                  S::kImmunized},
        ValueCase{"OtherCase", backend::RegistryString(L"@sys:doesnotexist"), S::kOtherValue},
        ValueCase{"TrailingBlank", backend::RegistryString(L"@SYS:DoesNotExist "), S::kOtherValue},
        ValueCase{"SomethingAfterANul", Typed(backend::kRegSz, Utf16(std::wstring(L"@SYS:DoesNotExist\0x", 19))),
                  S::kOtherValue},
        ValueCase{"Empty", backend::RegistryString(L""), S::kOtherValue},
        ValueCase{"NoBytes", Typed(backend::kRegSz, {}), S::kOtherValue},
        ValueCase{"OddByteCount", Typed(backend::kRegSz, {'@', 0, 'S'}), S::kOtherValue},
        ValueCase{"ExpandString", Typed(backend::kRegExpandSz, Utf16(L"@SYS:DoesNotExist")), S::kOtherType},
        ValueCase{"MultiString", Typed(backend::kRegMultiSz, Utf16(L"@SYS:DoesNotExist")), S::kOtherType},
        ValueCase{"Binary", Typed(backend::kRegBinary, Utf16(L"@SYS:DoesNotExist")), S::kOtherType},
        ValueCase{"Dword", backend::RegistryDword(1), S::kOtherType}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.name); });

struct StatusCase {
  const char* name;
  bool windows64;
  Held view64, view32;
  int code;
  // The expected entries are joined with commas into one array below, so both their order and
  // their count are checked.
  std::vector<const wchar_t*> jsonViews;  // the "views" entries, in order
  std::vector<const wchar_t*> textLines;
};

class StatusDecision : public Cli, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusDecision, PerViewAndOverall) {
  const StatusCase& c = GetParam();
  // On 32-bit Windows only the k64 map is filled, yet the tool reports that single view as 32-bit,
  // as the Windows32 cases expect.
  headless::SetWindows64Bit(c.windows64);
  Put(k64, c.view64);
  if (c.windows64) Put(k32, c.view32);

  const Result json = RunCli({L"status", L"--json"});
  EXPECT_EQ(json.code, c.code);
  EXPECT_TRUE(json.err.empty()) << json.err;
  // Builds the whole "views" array text from the expected entries, so an extra or reordered view
  // fails the find.
  std::wstring views = L"\"views\":[";
  for (size_t i = 0; i < c.jsonViews.size(); ++i) views += (i ? L"," : L"") + std::wstring(c.jsonViews[i]);
  EXPECT_NE(json.out.find(views + L"]"), std::wstring::npos) << json.out;
  // Indexed by the exit code, so each status case's code must be 0, 1 or 2.
  static const wchar_t* const kStates[] = {L"immunized", L"not-immunized", L"partly-immunized"};
  // The state name and the boolean must sit side by side; "immunized" is true only for exit code
  // 0.
  EXPECT_NE(json.out.find(L"\"state\":\"" + std::wstring(kStates[c.code]) + L"\",\"immunized\":" +
                          (c.code == 0 ? L"true" : L"false")),
            std::wstring::npos)
      << json.out;
  EXPECT_NE(json.out.find(std::wstring(L"\"windows64\":") + (c.windows64 ? L"true" : L"false")), std::wstring::npos);

  // The plain-text run must end with the same exit code as the JSON run.
  const Result text = RunCli({L"status"});
  EXPECT_EQ(text.code, c.code);
  for (const wchar_t* line : c.textLines)
    EXPECT_NE(text.out.find(line), std::wstring::npos) << line << "\n" << text.out;
}

const wchar_t kView64Immunized[] =
    L"{\"view\":\"64-bit\",\"state\":\"immunized\",\"type\":\"REG_SZ\",\"data\":\"@SYS:DoesNotExist\"}";
const wchar_t kView32Immunized[] =
    L"{\"view\":\"32-bit\",\"state\":\"immunized\",\"type\":\"REG_SZ\",\"data\":\"@SYS:DoesNotExist\"}";
const wchar_t kView64Absent[] = L"{\"view\":\"64-bit\",\"state\":\"absent\",\"type\":null,\"data\":null}";
const wchar_t kView32Absent[] = L"{\"view\":\"32-bit\",\"state\":\"absent\",\"type\":null,\"data\":null}";
// In the JSON text the one backslash of C:\autorun.cmd appears doubled.
const wchar_t kView32OtherText[] =
    L"{\"view\":\"32-bit\",\"state\":\"other-value\",\"type\":\"REG_SZ\",\"data\":\"C:\\\\autorun.cmd\"}";
const wchar_t kView64OtherType[] =
    L"{\"view\":\"64-bit\",\"state\":\"other-type\",\"type\":\"REG_EXPAND_SZ\",\"data\":\"@SYS:DoesNotExist\"}";

// The overall code is 0 only when every reported view is immunized, 2 when some are and some are
// not, and 1 when none are. A wrong type counts as not immunized, so OtherTypeIn64 with an absent
// 32-bit view gives 1. A key with no default value is reported as absent.
INSTANTIATE_TEST_SUITE_P(
    Cli, StatusDecision,
    ::testing::Values(
        StatusCase{"Clean",
                   true,
                   Held::kNothing,
                   Held::kNothing,
                   1,
                   {kView64Absent, kView32Absent},
                   {L"This PC is not immunized.\n", L"  64-bit registry view: not set\n",
                    L"  32-bit registry view: not set\n"}},
        StatusCase{
            "BothViews",
            true,
            Held::kVaccine,
            Held::kVaccine,
            0,
            {kView64Immunized, kView32Immunized},
            {L"This PC is immunized", L"  64-bit registry view: immunized\n", L"  32-bit registry view: immunized\n"}},
        StatusCase{"Only64",
                   true,
                   Held::kVaccine,
                   Held::kNothing,
                   2,
                   {kView64Immunized, kView32Absent},
                   {L"partly immunized", L"  32-bit registry view: not set\n"}},
        StatusCase{"Only32",
                   true,
                   Held::kNothing,
                   Held::kVaccine,
                   2,
                   {kView64Absent, kView32Immunized},
                   {L"partly immunized"}},
        StatusCase{"KeyWithoutDefaultValue",
                   true,
                   Held::kEmptyKey,
                   Held::kVaccine,
                   2,
                   {kView64Absent, kView32Immunized},
                   {L"  64-bit registry view: not set\n"}},
        StatusCase{"OtherTextIn32",
                   true,
                   Held::kVaccine,
                   Held::kOtherText,
                   2,
                   {kView64Immunized, kView32OtherText},
                   {L"  32-bit registry view: holds \"C:\\\\autorun.cmd\" (REG_SZ) instead of \"@SYS:DoesNotExist\" "
                    L"(REG_SZ)\n"}},
        StatusCase{"OtherTypeIn64",
                   true,
                   Held::kOtherType,
                   Held::kNothing,
                   1,
                   {kView64OtherType, kView32Absent},
                   {L"  64-bit registry view: holds \"@SYS:DoesNotExist\" (REG_EXPAND_SZ) instead of"}},
        StatusCase{"OtherTypeAndVaccine",
                   true,
                   Held::kOtherType,
                   Held::kVaccine,
                   2,
                   {kView64OtherType, kView32Immunized},
                   {L"partly immunized"}},
        StatusCase{"Windows32Clean",
                   false,
                   Held::kNothing,
                   Held::kNothing,
                   1,
                   {L"{\"view\":\"32-bit\",\"state\":\"absent\",\"type\":null,\"data\":null}"},
                   {L"  registry: not set\n"}},
        StatusCase{"Windows32Immunized",
                   false,
                   Held::kVaccine,
                   Held::kNothing,
                   0,
                   {kView32Immunized},
                   {L"  registry: immunized\n"}},
        StatusCase{
            "Windows32OtherText",
            false,
            Held::kOtherText,
            Held::kNothing,
            1,
            {L"{\"view\":\"32-bit\",\"state\":\"other-value\",\"type\":\"REG_SZ\",\"data\":\"C:\\\\autorun.cmd\"}"},
            {L"  registry: holds \"C:\\\\autorun.cmd\""}}),
    [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the autorun policy, as information

struct PolicyCase {
  const char* name;
  std::optional<RegistryValue> machine, user;
  const wchar_t* json;
  const wchar_t* text;
};

class Policy : public Cli, public ::testing::WithParamInterface<PolicyCase> {};

// Policy values are reported but never decide the status: the vaccine key is never set here, so
// every case ends with 1.
TEST_P(Policy, IsReportedFromBothRootsAndDecidesNothing) {
  const PolicyCase& c = GetParam();
  // The policy value names are stored in lower case, in the same way as kKey.
  if (c.machine)
    headless::RegistryKeys(RegistryRoot::kLocalMachine, k64)[kPolicyKey].values[L"nodrivetypeautorun"] = *c.machine;
  if (c.user)
    headless::RegistryKeys(RegistryRoot::kCurrentUser, k64)[kPolicyKey].values[L"nodrivetypeautorun"] = *c.user;
  const Result json = RunCli({L"status", L"--json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_NE(json.out.find(c.json), std::wstring::npos) << json.out;
  const Result text = RunCli({L"status"});
  EXPECT_EQ(text.code, 1);
  EXPECT_NE(text.out.find(L"AutoRun policy NoDriveTypeAutoRun (information only): " + std::wstring(c.text) + L"\n"),
            std::wstring::npos)
      << text.out;
}

// A four-byte REG_BINARY is read as a number, so 91 00 00 00 gives 145 (0x91). A string, or binary
// data of another length, is "not a number" and null in JSON. As the case texts show, bit 0x04
// stands for removable drives and bit 0x20 for CDs.
INSTANTIATE_TEST_SUITE_P(
    Cli, Policy,
    ::testing::Values(
        PolicyCase{"NotSet", std::nullopt, std::nullopt, L"\"noDriveTypeAutoRun\":{\"hklm\":null,\"hkcu\":null}",
                   L"HKLM not set; HKCU not set"},
        PolicyCase{"MachineAllDrives", backend::RegistryDword(0xFF), std::nullopt,
                   L"\"noDriveTypeAutoRun\":{\"hklm\":255,\"hkcu\":null}",
                   L"HKLM 0x000000FF (AutoRun off for removable drives and CDs); HKCU not set"},
        PolicyCase{"UserDefaultOfOlderSystems", std::nullopt, Typed(backend::kRegBinary, {0x91, 0, 0, 0}),
                   L"\"hkcu\":145}", L"HKLM not set; HKCU 0x00000091 (AutoRun on for removable drives and CDs)"},
        PolicyCase{"Both", backend::RegistryDword(0x04), backend::RegistryDword(0x20), L"{\"hklm\":4,\"hkcu\":32}",
                   L"HKLM 0x00000004 (AutoRun off for removable drives, on for CDs); HKCU 0x00000020 (AutoRun off "
                   L"for CDs, on for removable drives)"},
        PolicyCase{
            "NotANumber", backend::RegistryString(L"255"), Typed(backend::kRegBinary, {1, 2}),
            L"{\"hklm\":null,\"hkcu\":null}",
            L"HKLM holds \"255\" (REG_SZ), not a number; HKCU holds 01 02 (2 bytes) (REG_BINARY), not a number"}),
    [](const ::testing::TestParamInfo<PolicyCase>& i) { return std::string(i.param.name); });

// NoAutorun is a switch, not drive type bits: its value is shown alone, and whole whatever it holds.
struct NoAutorunCase {
  const char* name;
  std::optional<RegistryValue> value;
  // The expected text is searched after "HKLM " on its own line.
  const wchar_t* shown;  // after "HKLM "
};

class NoAutorunLine : public Cli, public ::testing::WithParamInterface<NoAutorunCase> {};

TEST_P(NoAutorunLine, ShowsTheValueAloneAndWhole) {
  const NoAutorunCase& c = GetParam();
  // Only HKLM is set here; the expected lines show nothing about HKCU.
  if (c.value) headless::RegistryKeys(RegistryRoot::kLocalMachine, k64)[kPolicyKey].values[L"noautorun"] = *c.value;
  const Result r = RunCli({L"status"});
  EXPECT_NE(r.out.find(L"\nAutoRun policy NoAutorun: HKLM " + std::wstring(c.shown) + L"\n"), std::wstring::npos)
      << r.out;
}

// Only 1 reads as "partly applied". An all-bits binary value is shown as its number yet "not
// applied", and text is shown quoted and whole, never decoded as drive bits.
INSTANTIATE_TEST_SUITE_P(
    Cli, NoAutorunLine,
    ::testing::Values(
        NoAutorunCase{"NotSet", std::nullopt, L"not set; policy not applied"},
        NoAutorunCase{"Kelvanes", backend::RegistryDword(1), L"0x00000001; policy partly applied"},
        NoAutorunCase{"BinaryAllBits", Typed(backend::kRegBinary, {0xFF, 0, 0, 0}), L"0x000000FF; policy not applied"},
        NoAutorunCase{"TextLikeWhatNoDriveTypeAutoRunShows", backend::RegistryString(L"1 (AutoRun off for CDs)"),
                      L"holds \"1 (AutoRun off for CDs)\" (REG_SZ), not a number; policy not applied"}),
    [](const ::testing::TestParamInfo<NoAutorunCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- immunize and remove

struct ChangeCase {
  const char* name;
  std::vector<std::wstring> args;
  Held view64, view32;
  // The injected failure: which registry operation fails.
  headless::RegistryFailure failure;
  int error;
  // Limits the failure to one view; nullopt lets it hit both views.
  std::optional<RegistryView> failingView;
  int code;
  // The expected state of each view after the command runs.
  bool immunized64, immunized32;  // after; false: the key is gone unless keyLeft
  // Checked only when the 64-bit view is not immunized; it says whether the key is still there.
  bool keyLeft64;
  const wchar_t* says;  // on stdout, or on stderr when the command fails
};

class Changes : public Cli, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Changes, LeaveTheRegistryAsTheyReport) {
  const ChangeCase& c = GetParam();
  Put(k64, c.view64);
  Put(k32, c.view32);
  // Sets the failure after Put, so preparing the registry is never hit by it.
  headless::FailRegistry(c.failure, c.error, c.failingView);
  const Result r = RunCli(c.args);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(Immunized(k64), c.immunized64);
  EXPECT_EQ(Immunized(k32), c.immunized32);
  // An immunized view already implies the key exists, so the key check runs only for the other
  // outcome.
  if (!c.immunized64) {
    EXPECT_EQ(KeyThere(k64), c.keyLeft64);
  }
  // Success text is looked for on stdout and failure text on stderr.
  EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.says), std::wstring::npos) << r.out << r.err;
  // Stderr stays empty exactly when the command succeeds.
  EXPECT_EQ(r.err.empty(), c.code == 0) << r.err;
}

using F = headless::RegistryFailure;
// The cases map this error to exit code 3, with advice to run it elevated.
constexpr int kDenied = kErrSystemAccessDenied;
// Any error other than access denied maps to exit code 4 in the cases.
constexpr int kOther = kErrNotReady;
// A failure limited to the 32-bit view still leaves the 64-bit view changed, so the 64-bit view is
// handled on its own. A write that succeeds but reads back as not set gives 4. Replaced values are
// named before they are overwritten. Remove reports what a non-vaccine key held before deleting
// it.
INSTANTIATE_TEST_SUITE_P(
    Cli, Changes,
    ::testing::Values(ChangeCase{"Immunize",
                                 {L"immunize"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kNone,
                                 0,
                                 {},
                                 0,
                                 true,
                                 true,
                                 false,
                                 L"64-bit registry view: immunized\n32-bit registry view: immunized\n"},
                      ChangeCase{"ImmunizeAgain",
                                 {L"immunize"},
                                 Held::kVaccine,
                                 Held::kVaccine,
                                 F::kNone,
                                 0,
                                 {},
                                 0,
                                 true,
                                 true,
                                 false,
                                 L"64-bit registry view: already immunized\n32-bit registry view: already immunized\n"},
                      ChangeCase{"ImmunizeFinishesAPartlyImmunizedPc",
                                 {L"immunize"},
                                 Held::kVaccine,
                                 Held::kNothing,
                                 F::kNone,
                                 0,
                                 {},
                                 0,
                                 true,
                                 true,
                                 false,
                                 L"32-bit registry view: immunized\n"},
                      ChangeCase{"ImmunizeSaysWhatItReplaces",
                                 {L"immunize"},
                                 Held::kOtherText,
                                 Held::kOtherType,
                                 F::kNone,
                                 0,
                                 {},
                                 0,
                                 true,
                                 true,
                                 false,
                                 L"64-bit registry view: holds \"C:\\\\autorun.cmd\" (REG_SZ); replacing it\n"
                                 L"64-bit registry view: immunized\n"
                                 L"32-bit registry view: holds \"@SYS:DoesNotExist\" (REG_EXPAND_SZ); replacing it\n"},
                      ChangeCase{"ImmunizeDenied",
                                 {L"immunize"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kCreate,
                                 kDenied,
                                 {},
                                 3,
                                 false,
                                 false,
                                 false,
                                 L"run it elevated"},
                      ChangeCase{"ImmunizeDeniedIn32Only",
                                 {L"immunize"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kWrite,
                                 kDenied,
                                 k32,
                                 3,
                                 true,
                                 false,
                                 false,
                                 L"Cannot write \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\"
                                 L"CurrentVersion\\IniFileMapping\\Autorun.inf\" (32-bit view): Access is denied."},
                      ChangeCase{"ImmunizeOtherFailure",
                                 {L"immunize"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kWrite,
                                 kOther,
                                 {},
                                 4,
                                 false,
                                 false,
                                 false,
                                 L"kelvane-cli: Cannot write"},
                      ChangeCase{"ImmunizeWriteLost",
                                 {L"immunize"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kWriteLost,
                                 0,
                                 k32,
                                 4,
                                 true,
                                 false,
                                 false,
                                 L"32-bit registry view: written, but it reads back as not set"},
                      ChangeCase{"ImmunizeCannotRead",
                                 {L"immunize"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kRead,
                                 kDenied,
                                 {},
                                 3,
                                 false,
                                 false,
                                 false,
                                 L"Cannot read"},
                      ChangeCase{
                          "Remove",
                          {L"remove"},
                          Held::kVaccine,
                          Held::kVaccine,
                          F::kNone,
                          0,
                          {},
                          0,
                          false,
                          false,
                          false,
                          L"64-bit registry view: immunization removed\n32-bit registry view: immunization removed\n"},
                      ChangeCase{"RemoveAgain",
                                 {L"remove"},
                                 Held::kNothing,
                                 Held::kNothing,
                                 F::kNone,
                                 0,
                                 {},
                                 0,
                                 false,
                                 false,
                                 false,
                                 L"64-bit registry view: nothing to remove\n32-bit registry view: nothing to remove\n"},
                      ChangeCase{"RemoveSaysWhatTheKeyHeld",
                                 {L"remove"},
                                 Held::kOtherText,
                                 Held::kEmptyKey,
                                 F::kNone,
                                 0,
                                 {},
                                 0,
                                 false,
                                 false,
                                 false,
                                 L"64-bit registry view: key removed; it held \"C:\\\\autorun.cmd\" (REG_SZ)\n"
                                 L"32-bit registry view: immunization removed\n"},
                      ChangeCase{"RemoveDenied",
                                 {L"remove", L"--quiet"},
                                 Held::kVaccine,
                                 Held::kVaccine,
                                 F::kDelete,
                                 kDenied,
                                 {},
                                 3,
                                 true,
                                 true,
                                 false,
                                 L"run it elevated"},
                      ChangeCase{"RemoveOtherFailureIn32",
                                 {L"remove"},
                                 Held::kVaccine,
                                 Held::kVaccine,
                                 F::kDelete,
                                 kOther,
                                 k32,
                                 4,
                                 false,
                                 true,
                                 false,
                                 L"(32-bit view)"}),
    [](const ::testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

// A key with a subkey is not deleted: the vaccine stays, the exit code is a failure, and stderr
// gives the reason.
TEST_F(Cli, RemoveLeavesAKeyWithSubkeysAndSaysWhy) {
  Put(k64, Held::kVaccine);
  // operator[] creates an empty subkey entry under the vaccine key.
  headless::RegistryKeys(RegistryRoot::kLocalMachine, k64)[kKey + L"\\shell"];
  const Result r = RunCli({L"remove"});
  EXPECT_EQ(r.code, cli::kExitFailure);
  EXPECT_TRUE(Immunized(k64));
  EXPECT_NE(r.err.find(L"the key has subkeys, which are left in place"), std::wstring::npos) << r.err;
}

// FailRegistry with no error code makes the write fail as access denied, so the exit is 3.
TEST_F(Cli, QuietPrintsErrorsOnly) {
  headless::FailRegistry(F::kWrite);
  const Result r = RunCli({L"immunize", L"--quiet"});
  // --quiet silences stdout only; the failure must still reach stderr.
  EXPECT_EQ(r.code, cli::kExitAccessDenied);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(r.err.empty());
}

// The entire stdout is compared: one "registry:" line in place of two view lines, followed by the
// cleared-entries, proof and summary lines.
TEST_F(Cli, OnWindows32TheOneRegistryIsWrittenOnce) {
  headless::SetWindows64Bit(false);
  const Result r = RunCli({L"immunize"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            L"registry: immunized\n"
            L"Drives seen before (this user): 0 remembered entries cleared\n"
            L"Proof: a test autorun.inf read as Explorer reads one gives nothing: Windows ignores it\n"
            L"This PC is immunized: programs on USB sticks, memory cards and CDs no longer start by themselves.\n");
  // The write lands in the k64 map, the one a 32-bit system uses here.
  EXPECT_TRUE(Immunized(k64));
}

// ---------------------------------------------------------------- outside text, printed safely

struct QuoteCase {
  const char* name;
  std::wstring text;
  // True for JSON, where everything past ASCII is escaped.
  bool asciiOnly;
  // At most this many characters are kept before the cut.
  size_t maxChars;
  std::wstring quoted;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, EscapesWhatCouldMisleadAReader) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(cli::Quote(c.text, c.asciiOnly, c.maxChars), c.quoted);
}

// npos as the limit means the text is never cut.
const size_t kAll = std::wstring::npos;
// U+1F600 is a surrogate pair where wchar_t is 16-bit and one unit where it is 32-bit, so the same
// cases run on both.
std::wstring NonBmp() {
  return sizeof(wchar_t) == 2 ? std::wstring(L"\xD83D\xDE00") : std::wstring(1, wchar_t(0x1F600));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Quoting,
    ::testing::Values(QuoteCase{"Plain", L"@SYS:DoesNotExist", true, kAll, L"\"@SYS:DoesNotExist\""},
                      QuoteCase{"QuoteAndBackslash", L"a\"b\\c", false, kAll, L"\"a\\\"b\\\\c\""},
                      QuoteCase{"LineBreaksAndTab", L"a\r\nb\tc", false, kAll, L"\"a\\r\\nb\\tc\""},
                      QuoteCase{"TerminalEscapeAndNul", std::wstring(L"\x1b[31m\0", 6), false, kAll,
                                L"\"\\u001B[31m\\u0000\""},
                      QuoteCase{"C1ControlAndLineSeparator", L"a\x85\x2028", false, kAll, L"\"a\\u0085\\u2028\""},
                      QuoteCase{"DirectionOverride", L"exe.\x202Etxt", false, kAll, L"\"exe.\\u202Etxt\""},
                      QuoteCase{"AccentsKeptForPeople", L"se\u00f1al", false, kAll, L"\"se\u00f1al\""},
                      QuoteCase{"AccentsEscapedForJson", L"se\u00f1al", true, kAll, L"\"se\\u00F1al\""},
                      QuoteCase{"PairKeptForPeople", NonBmp(), false, kAll, L"\"" + NonBmp() + L"\""},
                      QuoteCase{"PairEscapedForJson", NonBmp(), true, kAll, L"\"\\uD83D\\uDE00\""},
                      QuoteCase{"LoneSurrogate", std::wstring(1, wchar_t(0xDC00)), false, kAll, L"\"\\uDC00\""},
                      QuoteCase{"CutLong", L"abcdef", false, 3, L"\"abc\"... (6 characters)"},
                      QuoteCase{"ExactlyTheLimit", L"abc", false, 3, L"\"abc\""}),
    [](const ::testing::TestParamInfo<QuoteCase>& i) { return std::string(i.param.name); });

// A 5000-character foreign value is cut in the text output, which stays under 1000 characters, but
// given whole in the JSON output.
TEST_F(Cli, AForeignValueIsShownCutButGivenWholeInJson) {
  const std::wstring big(5000, L'x');
  headless::RegistryKeys(RegistryRoot::kLocalMachine, k64)[kKey] = big;
  const Result text = RunCli({L"status"});
  EXPECT_NE(text.out.find(L"\"... (5000 characters) (REG_SZ)"), std::wstring::npos);
  EXPECT_LT(text.out.size(), 1000u);
  const Result json = RunCli({L"status", L"--json"});
  EXPECT_NE(json.out.find(L"\"data\":\"" + big + L"\""), std::wstring::npos);
}

TEST_F(Cli, JsonIsOneAsciiLine) {
  // Mixes a non-ASCII letter, a quote, a newline and an escape character, each of which must be
  // escaped in the JSON.
  headless::RegistryKeys(RegistryRoot::kLocalMachine, k64)[kKey] = L"\u00bfx\"\n\x1b";
  const Result r = RunCli({L"status", L"--json"});
  ASSERT_FALSE(r.out.empty());
  // The only newline is the final one, so the output is a single line.
  EXPECT_EQ(r.out.find(L'\n'), r.out.size() - 1);
  // Every character before that newline is printable ASCII, from 0x20 to 0x7E.
  for (wchar_t ch : r.out.substr(0, r.out.size() - 1)) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << int(ch);
  EXPECT_NE(r.out.find(L"\"data\":\"\\u00BFx\\\"\\n\\u001B\""), std::wstring::npos) << r.out;
}

// nlohmann escapes only controls below 0x20 by itself; a label must not turn the line around or
// hide in a C1 control, and a lone surrogate must not make the line invalid UTF-8.
TEST(CliJson, EscapesEverythingPastAscii) {
  // Holds direction marks and overrides, DEL, C1 controls, backspace and form feed, a backslash, a
  // slash, a valid pair and a lone surrogate.
  const std::wstring label = std::wstring(L"a\x202E\x200E\x200F\x2066\x2069\x061C\x7F\x85\x9F\b\f\\/") + NonBmp() +
                             std::wstring(1, wchar_t(0xDC00));
  cli::Json j;
  j["label"] = cli::JsonText(label);
  EXPECT_EQ(cli::JsonLine(j),
            L"{\"label\":\"a\\u202E\\u200E\\u200F\\u2066\\u2069\\u061C\\u007F\\u0085\\u009F\\b\\f\\\\/"
            L"\\uD83D\\uDE00\\uFFFD\"}\n");
}

// ---------------------------------------------------------------- the progress line

struct ProgressCase {
  const char* name;
  std::wstring folder;
  // Console width in columns; 0 means unknown, and then nothing is cut.
  size_t width;
  std::wstring line;
};

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

// The folder is the stick's: escaped by the one rule, and cut from its start so that the line
// never reaches the console's last column, nor splits an escape or a character in two.
TEST_P(ProgressLine, FitsTheConsoleAndShowsTheFolderSafely) {
  const ProgressCase& c = GetParam();
  // The lead is 23 characters, and ", in " brings it to 28 before the folder.
  const std::wstring line = cli::FittedProgress(L"Scanning E: 512 entries", c.folder, c.width);
  EXPECT_EQ(line, c.line);
  // When the width is known, the line must be strictly shorter so that it never reaches the last
  // column.
  if (c.width) {
    EXPECT_LT(line.size(), c.width);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProgressLine,
    ::testing::Values(
        ProgressCase{"Root", L"", 80, L"Scanning E: 512 entries"},
        ProgressCase{"WidthNotKnown", std::wstring(300, L'a'), 0,
                     L"Scanning E: 512 entries, in " + std::wstring(300, L'a')},
        ProgressCase{"Fits", L"Photos\\2024", 80, L"Scanning E: 512 entries, in Photos\\2024"},
        ProgressCase{"FitsExactly", L"Photos\\2024", 40, L"Scanning E: 512 entries, in Photos\\2024"},
        ProgressCase{"CutFromItsStart", L"Photos\\2024\\Holidays", 40, L"Scanning E: 512 entries, in ...Holidays"},
        ProgressCase{"Escaped",
                     L"a\x202E"
                     L"gpj.exe",
                     80, L"Scanning E: 512 entries, in a\\u202Egpj.exe"},
        ProgressCase{"EscapeNeverSplit",
                     L"abcdef\x202E"
                     L"x",
                     38, L"Scanning E: 512 entries, in ...x"},
        ProgressCase{"PairNeverSplit", L"abcdef\U0001F600x", 35, L"Scanning E: 512 entries, in ...\U0001F600x"},
        ProgressCase{"WideTakesTwoColumns", L"\x5199\x771F\x5199\x771F", 36,
                     L"Scanning E: 512 entries, in ...\x5199\x771F"},
        ProgressCase{"NoRoomForTheFolder", L"Photos", 30, L"Scanning E: 512 entries"},
        ProgressCase{"NarrowerThanTheLead", L"Photos", 12, L"Scanning E:"}),
    [](const ::testing::TestParamInfo<ProgressCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kv
