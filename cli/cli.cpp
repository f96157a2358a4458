#include "cli/cli.h"

#include <algorithm>
#include <cwctype>

#include "app/vaccine.h"
#include "platform/errors.h"
#include "platform/littleendian.h"
#include "platform/text.h"

namespace kv::cli {

const wchar_t kVersion[] = L"1.00";

namespace {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;

const wchar_t kPolicyKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const wchar_t kPolicyValue[] = L"NoDriveTypeAutoRun";
// Drive type bits of the policy that matter here.
constexpr uint32_t kRemovableDrives = 0x04;
constexpr uint32_t kCdDrives = 0x20;
// A foreign value is shown this long at the most; --json gives it whole.
constexpr size_t kShownChars = 200;

const wchar_t kUsage[] =
    L"Usage: kelvane-cli status [--json] | immunize [--quiet] | remove [--quiet] | --help | --version\n";

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Hex(uint64_t value, int digits) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s(static_cast<size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = kDigits[value & 0xF];
  return s;
}

std::wstring VaccineSubKey() { return MachineSubKey(kVaccineKey); }
std::wstring VaccineKeyShown() { return L"HKLM\\" + VaccineSubKey(); }

// ---------------------------------------------------------------- values as text

std::wstring TypeName(uint32_t type) {
  switch (type) {
    case backend::kRegNone: return L"REG_NONE";
    case backend::kRegSz: return L"REG_SZ";
    case backend::kRegExpandSz: return L"REG_EXPAND_SZ";
    case backend::kRegBinary: return L"REG_BINARY";
    case backend::kRegDword: return L"REG_DWORD";
    case backend::kRegMultiSz: return L"REG_MULTI_SZ";
    case backend::kRegQword: return L"REG_QWORD";
    default: return L"type " + std::to_wstring(type);
  }
}

bool IsText(uint32_t type) {
  return type == backend::kRegSz || type == backend::kRegExpandSz || type == backend::kRegMultiSz;
}

// The data without quotes: the text of a string, a number in hex, or the first bytes.
std::wstring DataText(const RegistryValue& v) {
  if (IsText(v.type)) return backend::RegistryText(v);
  if (v.type == backend::kRegDword && v.data.size() == 4) return L"0x" + Hex(ReadLe32(v.data.data()), 8);
  if (v.type == backend::kRegQword && v.data.size() == 8) return L"0x" + Hex(ReadLe64(v.data.data()), 16);
  constexpr size_t kShownBytes = 16;
  std::wstring s;
  for (size_t i = 0; i < v.data.size() && i < kShownBytes; ++i) s += (i ? L" " : L"") + Hex(v.data[i], 2);
  if (v.data.size() > kShownBytes) s += L" ...";
  return s + (s.empty() ? L"" : L" ") + L"(" + std::to_wstring(v.data.size()) + L" bytes)";
}

// "x" (REG_SZ), 0x00000001 (REG_DWORD), 01 02 (2 bytes) (REG_BINARY): safe to print.
std::wstring Describe(const RegistryValue& v) {
  const std::wstring data = DataText(v);
  return (IsText(v.type) ? Quote(data, false, kShownChars) : data) + L" (" + TypeName(v.type) + L")";
}

// ---------------------------------------------------------------- views

std::vector<RegistryView> ViewsToUse() {
  if (backend::IsWindows64Bit()) return {RegistryView::k64, RegistryView::k32};
  return {RegistryView::k64};
}

std::wstring ViewLabel(RegistryView view) {
  if (!backend::IsWindows64Bit()) return L"registry";
  return view == RegistryView::k64 ? L"64-bit registry view" : L"32-bit registry view";
}

std::wstring ViewName(RegistryView view) {
  return view == RegistryView::k64 && backend::IsWindows64Bit() ? L"64-bit" : L"32-bit";
}

const wchar_t* StateName(ViewState state) {
  switch (state) {
    case ViewState::kAbsent: return L"absent";
    case ViewState::kImmunized: return L"immunized";
    case ViewState::kOtherValue: return L"other-value";
    case ViewState::kOtherType: return L"other-type";
  }
  return L"absent";
}

struct ViewReading {
  RegistryView view;
  std::optional<RegistryValue> value;
  ViewState state;
};

ViewReading ReadView(RegistryView view) {
  auto value = backend::RegistryRead(RegistryRoot::kLocalMachine, VaccineSubKey(), L"", view);
  return {view, value, Classify(value)};
}

std::wstring StateText(const ViewReading& r) {
  switch (r.state) {
    case ViewState::kAbsent: return L"not set";
    case ViewState::kImmunized: return L"immunized";
    default: return L"holds " + Describe(*r.value) + L" instead of " + Quote(kVaccineValue, false) + L" (REG_SZ)";
  }
}

// ---------------------------------------------------------------- the autorun policy

struct PolicyReading {
  std::optional<RegistryValue> value;
  std::wstring error;  // when it could not be read
};

PolicyReading ReadPolicy(RegistryRoot root) {
  try {
    return {backend::RegistryRead(root, kPolicyKey, kPolicyValue, RegistryView::k64), {}};
  } catch (const RuntimeError& e) {
    return {std::nullopt, e.description()};
  }
}

// Older systems kept the policy as four bytes of REG_BINARY; Explorer reads both.
std::optional<uint32_t> PolicyNumber(const PolicyReading& p) {
  if (!p.value || p.value->data.size() != 4) return std::nullopt;
  if (p.value->type != backend::kRegDword && p.value->type != backend::kRegBinary) return std::nullopt;
  return ReadLe32(p.value->data.data());
}

std::wstring PolicyText(const PolicyReading& p) {
  if (!p.error.empty()) return L"could not be read (" + Quote(p.error, false, kShownChars) + L")";
  if (!p.value) return L"not set";
  const auto n = PolicyNumber(p);
  if (!n) return L"holds " + Describe(*p.value) + L", not a number";
  const bool removable = *n & kRemovableDrives, cd = *n & kCdDrives;
  std::wstring off = removable && cd ? L"off for removable drives and CDs"
                     : removable     ? L"off for removable drives, on for CDs"
                     : cd            ? L"off for CDs, on for removable drives"
                                     : L"on for removable drives and CDs";
  return L"0x" + Hex(*n, 8) + L" (AutoRun " + off + L")";
}

std::wstring PolicyJson(const PolicyReading& p) {
  const auto n = PolicyNumber(p);
  return n ? std::to_wstring(*n) : L"null";
}

// ---------------------------------------------------------------- commands

const wchar_t kImmunizedHeadline[] =
    L"This PC is immunized: programs on USB sticks, memory cards and CDs no longer start by themselves.";

std::wstring StatusHeadline(ExitCode code) {
  switch (code) {
    case kExitDone: return kImmunizedHeadline + std::wstring(L"\n");
    case kExitPartly:
      return L"This PC is partly immunized: run \"kelvane-cli immunize\" as administrator to finish.\n";
    default: return L"This PC is not immunized.\n";
  }
}

int Status(const Invocation& how, Output& out) {
  std::vector<ViewReading> readings;
  std::vector<ViewState> states;
  for (RegistryView view : ViewsToUse()) {
    readings.push_back(ReadView(view));
    states.push_back(readings.back().state);
  }
  const ExitCode code = StatusExitCode(states);
  const PolicyReading machine = ReadPolicy(RegistryRoot::kLocalMachine), user = ReadPolicy(RegistryRoot::kCurrentUser);

  if (how.json) {
    static const wchar_t* const kStates[] = {L"immunized", L"not-immunized", L"partly-immunized"};
    std::wstring j = L"{\"state\":\"" + std::wstring(kStates[code]) + L"\",\"immunized\":" +
                     (code == kExitDone ? L"true" : L"false") + L",\"exitCode\":" + std::to_wstring(code) +
                     L",\"windows64\":" + (backend::IsWindows64Bit() ? L"true" : L"false") +
                     L",\"key\":" + Quote(VaccineKeyShown(), true) + L",\"value\":" + Quote(kVaccineValue, true) +
                     L",\"views\":[";
    for (size_t i = 0; i < readings.size(); ++i) {
      const ViewReading& r = readings[i];
      j += std::wstring(i ? L"," : L"") + L"{\"view\":\"" + ViewName(r.view) + L"\",\"state\":\"" + StateName(r.state) +
           L"\",\"type\":" + (r.value ? Quote(TypeName(r.value->type), true) : L"null") +
           L",\"data\":" + (r.value ? Quote(DataText(*r.value), true) : L"null") + L"}";
    }
    j += L"],\"noDriveTypeAutoRun\":{\"hklm\":" + PolicyJson(machine) + L",\"hkcu\":" + PolicyJson(user) +
         L"},\"version\":\"" + kVersion + L"\"}\n";
    out.Out(j);
    return code;
  }

  std::wstring text = StatusHeadline(code);
  for (const ViewReading& r : readings) text += L"  " + ViewLabel(r.view) + L": " + StateText(r) + L"\n";
  text += L"Key: " + VaccineKeyShown() + L" (default value)\n";
  text += L"AutoRun policy NoDriveTypeAutoRun (information only): HKLM " + PolicyText(machine) + L"; HKCU " +
          PolicyText(user) + L"\n";
  out.Out(text);
  return code;
}

// One change per view, in order, each saying what it did unless quiet; a step's failure ends it.
template <class Step>
int ChangeEachView(const Invocation& how, Output& out, const std::wstring& done, Step step) {
  auto say = [&](const std::wstring& line) {
    if (!how.quiet) out.Out(line + L"\n");
  };
  for (RegistryView view : ViewsToUse()) {
    const int code = step(ReadView(view), ViewLabel(view) + L": ", say);
    if (code != kExitDone) return code;
  }
  say(done);
  return kExitDone;
}

int Immunize(const Invocation& how, Output& out) {
  return ChangeEachView(
      how, out, kImmunizedHeadline, [&](const ViewReading& before, const std::wstring& label, auto say) {
        if (before.state == ViewState::kImmunized) {
          say(label + L"already immunized");
          return kExitDone;
        }
        if (before.value) say(label + L"holds " + Describe(*before.value) + L"; replacing it");
        backend::RegistryWriteDefaultString(VaccineSubKey(), kVaccineValue, before.view);
        const ViewReading after = ReadView(before.view);
        if (after.state != ViewState::kImmunized) {
          out.Err(L"kelvane-cli: " + label + L"written, but it reads back as " +
                  (after.value ? Describe(*after.value) : std::wstring(L"not set")) + L"\n");
          return kExitFailure;
        }
        say(label + L"immunized");
        return kExitDone;
      });
}

int Remove(const Invocation& how, Output& out) {
  return ChangeEachView(
      how, out, L"The immunization is removed: Windows treats Autorun.inf files as it did before.",
      [&](const ViewReading& before, const std::wstring& label, auto say) {
        if (!backend::RegistryDeleteKeyIfPresent(VaccineSubKey(), before.view))
          say(label + L"nothing to remove");
        else if (before.state == ViewState::kImmunized || !before.value)
          say(label + L"immunization removed");
        else
          say(label + L"key removed; it held " + Describe(*before.value));
        return kExitDone;
      });
}

std::wstring HelpText() {
  return std::wstring(L"kelvane-cli ") + kVersion +
         L": immunizes this PC against programs that start by themselves from USB sticks,\n"
         L"memory cards and CDs (Autorun.inf), for scripts and deployment tools.\n"
         L"\n"
         L"  kelvane-cli status [--json]     tell whether this PC is immunized (--json: one object)\n"
         L"  kelvane-cli immunize [--quiet]  immunize it (administrator)\n"
         L"  kelvane-cli remove [--quiet]    remove the immunization (administrator)\n"
         L"  kelvane-cli --help | --version\n"
         L"\n"
         L"The immunization is the default value \"" +
         kVaccineValue + L"\" (REG_SZ) of\n  " + VaccineKeyShown() +
         L"\nin the 64-bit registry view and, on 64-bit Windows, in the 32-bit view too.\n"
         L"immunize and remove succeed when there is nothing to do. --quiet prints nothing\n"
         L"but errors, which always go to standard error.\n"
         L"\n"
         L"Exit codes:\n"
         L"  0   done; status: immunized\n"
         L"  1   status: not immunized\n"
         L"  2   status: partly immunized (one registry view only)\n"
         L"  3   access denied: run it elevated (as administrator, or as SYSTEM)\n"
         L"  4   other failure\n"
         L"  64  usage error\n";
}

bool IsHelpFlag(const std::wstring& arg) {
  const std::wstring a = Lower(arg);
  return a == L"--help" || a == L"-h" || a == L"/?" || a == L"-?";
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::wstring>& args) {
  auto fail = [](std::wstring message) { return ParsedArguments{std::nullopt, std::move(message)}; };
  for (const std::wstring& a : args)
    if (IsHelpFlag(a)) return {Invocation{Command::kHelp}, {}};
  if (args.empty()) return fail(L"no command given");
  const std::wstring first = Lower(args[0]);
  if (first == L"--version") {
    if (args.size() > 1) return fail(L"--version takes nothing after it");
    return {Invocation{Command::kVersion}, {}};
  }
  Invocation how;
  const wchar_t* option = nullptr;  // the one option the command takes
  if (first == L"status") {
    how.command = Command::kStatus;
    option = L"--json";
  } else if (first == L"immunize") {
    how.command = Command::kImmunize;
    option = L"--quiet";
  } else if (first == L"remove") {
    how.command = Command::kRemove;
    option = L"--quiet";
  } else {
    return fail(L"unknown command " + Quote(args[0], false, 60));
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (Lower(args[i]) != option)
      return fail(std::wstring(args[i].rfind(L"-", 0) == 0 ? L"unknown option " : L"unexpected argument ") +
                  Quote(args[i], false, 60) + L" for " + first);
    (how.command == Command::kStatus ? how.json : how.quiet) = true;
  }
  return {how, {}};
}

ViewState Classify(const std::optional<RegistryValue>& value) {
  if (!value) return ViewState::kAbsent;
  if (value->type != backend::kRegSz) return ViewState::kOtherType;
  return backend::RegistryText(*value) == kVaccineValue ? ViewState::kImmunized : ViewState::kOtherValue;
}

ExitCode StatusExitCode(const std::vector<ViewState>& views) {
  size_t immunized = 0;
  for (ViewState v : views) immunized += v == ViewState::kImmunized;
  if (immunized == 0) return kExitNotImmunized;
  return immunized == views.size() ? kExitDone : kExitPartly;
}

int Run(const std::vector<std::wstring>& args, Output& output) {
  const ParsedArguments parsed = ParseArguments(args);
  if (!parsed.invocation) {
    output.Err(L"kelvane-cli: " + parsed.error + L"\n" + kUsage);
    return kExitUsage;
  }
  const Invocation& how = *parsed.invocation;
  try {
    switch (how.command) {
      case Command::kHelp: output.Out(HelpText()); return kExitDone;
      case Command::kVersion: output.Out(std::wstring(L"kelvane-cli ") + kVersion + L"\n"); return kExitDone;
      case Command::kStatus: return Status(how, output);
      case Command::kImmunize: return Immunize(how, output);
      case Command::kRemove: return Remove(how, output);
    }
  } catch (const RuntimeError& e) {
    output.Err(L"kelvane-cli: " + e.description() + L"\n");
    if (e.number() == kErrSystemAccessDenied) {
      output.Err(L"kelvane-cli: run it elevated: as administrator, or as SYSTEM from a deployment tool.\n");
      return kExitAccessDenied;
    }
    return kExitFailure;
  } catch (const std::exception& e) {
    output.Err(L"kelvane-cli: " + FromUtf8(e.what()) + L"\n");
  }
  return kExitFailure;
}

std::wstring Quote(const std::wstring& text, bool asciiOnly, size_t maxChars) {
  std::wstring q = L"\"";
  const size_t shown = std::min(text.size(), maxChars);
  auto escape = [&](uint32_t unit) { q += L"\\u" + Hex(unit, 4); };
  for (size_t i = 0; i < shown; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    switch (c) {
      case L'"': q += L"\\\""; continue;
      case L'\\': q += L"\\\\"; continue;
      case L'\n': q += L"\\n"; continue;
      case L'\r': q += L"\\r"; continue;
      case L'\t': q += L"\\t"; continue;
      default: break;
    }
    // Controls could end a line or steer the terminal; direction marks could make the text read
    // as something else; a lone surrogate is no character.
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
    const bool direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                           (c >= 0x2066 && c <= 0x2069);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (control || direction || (surrogate && sizeof(wchar_t) == 4)) {
      escape(c);
    } else if (surrogate) {
      const bool pair = c <= 0xDBFF && i + 1 < shown && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (!pair) {
        escape(c);
      } else if (asciiOnly) {
        escape(c);
        escape(static_cast<uint32_t>(text[++i]));
      } else {
        q += text[i];
        q += text[++i];
      }
    } else if (asciiOnly && c > 0x7E) {
      if (c > 0xFFFF) {
        escape(0xD800 + ((c - 0x10000) >> 10));
        escape(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        escape(c);
      }
    } else {
      q += static_cast<wchar_t>(c);
    }
  }
  q += L"\"";
  if (shown < text.size()) q += L"... (" + std::to_wstring(text.size()) + L" characters)";
  return q;
}

}  // namespace kv::cli
