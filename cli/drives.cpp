// drives, protect-drive and unprotect-drive: the AUTORUN.INF folder that keeps a drive from
// getting an autorun.inf file.
#include "cli/drives.h"

#include "cli/internal.h"
#include "cli/json.h"

namespace kv::cli {

using protect::DriveState;

namespace {

// A drive's label and file system are shown this long at the most: the stick names them.
constexpr size_t kShownLabelChars = 40;
// Cuts apply only to the text listing; --json gives the label and file system whole.
constexpr size_t kShownFileSystemChars = 20;

// People's wording for the text listing. A value outside the five cases falls through the switch
// to an empty string.
const wchar_t* DriveStateText(DriveState s) {
  switch (s) {
    case DriveState::kAutorunFile: return L"has an autorun.inf file (a risk)";
    case DriveState::kKelvane: return L"protected by Kelvane";
    case DriveState::kOtherTool: return L"protected by another tool";
    case DriveState::kNotProtected: return L"not protected";
    case DriveState::kNoMedium: return L"no medium";
  }
  return L"";
}

}  // namespace

// Names for scripts: --json and scan-drive use these, and --help lists them. A value outside the
// enum is reported as "no-medium".
const wchar_t* DriveStateName(DriveState s) {
  switch (s) {
    case DriveState::kAutorunFile: return L"autorun-file";
    case DriveState::kKelvane: return L"protected-by-kelvane";
    case DriveState::kOtherTool: return L"protected-by-other-tool";
    case DriveState::kNotProtected: return L"not-protected";
    case DriveState::kNoMedium: return L"no-medium";
  }
  return L"no-medium";
}

// With --json, an empty list still prints one object, {"drives":[]}; the text form instead prints
// "No removable drives." Both return 0 whatever the drives' states.
int Drives(const Invocation& how, Output& out) {
  const auto drives = protect::RemovableDrives();
  if (how.json) {
    Json list = Json::array();
    for (const auto& d : drives) {
      Json drive;
      drive["drive"] = JsonText(DriveName(d.letter));
      drive["label"] = JsonText(d.label);
      drive["fileSystem"] = JsonText(d.fileSystem);
      drive["state"] = JsonText(DriveStateName(d.state));
      list.push_back(drive);
    }
    Json j;
    j["drives"] = list;
    out.Out(JsonLine(j));
    return kExitDone;
  }
  if (drives.empty()) {
    out.Out(L"No removable drives.\n");
    return kExitDone;
  }
  std::wstring text;
  for (const auto& d : drives) {
    text += DriveName(d.letter) + L"  " + DriveStateText(d.state);
    // A drive with no medium gets no label or file system, since there is nothing read from it to
    // show.
    if (d.state != DriveState::kNoMedium)
      text += L"  (label " + Quote(d.label, false, kShownLabelChars) + L", " +
              Quote(d.fileSystem, false, kShownFileSystemChars) + L")";
    text += L"\n";
  }
  out.Out(text);
  return kExitDone;
}

// The message depends only on the state found before the call (p.before). Anything ProtectDrive
// throws propagates to Run, which turns it into exit 3 or 4; every path that returns here returns
// 0.
int ProtectDrive(const Invocation& how, Output& out) {
  const ReportLine say{how, out};
  const std::wstring drive = DriveName(how.drive);
  const protect::DriveProtection p = protect::ProtectDrive(how.drive, how.force);
  if (p.before == DriveState::kKelvane) {
    say(drive + L" is already protected by Kelvane.");
  } else if (p.before == DriveState::kOtherTool) {
    say(drive + L" is already protected by another tool (" + protect::ProtectionFolder(how.drive) +
        L" is a folder); left as it is.");
  } else {
    // An empty renamedTo means no autorun.inf file was moved aside, so that line is skipped.
    if (!p.renamedTo.empty())
      say(drive + L" had an autorun.inf file: renamed to " + p.renamedTo +
          L" (not deleted; look at it before you delete it).");
    say(drive + L" is protected: " + protect::ProtectionFolder(how.drive) +
        L" is a folder (hidden, system, read-only), so no program can put an autorun.inf file there.");
  }
  return kExitDone;
}

int UnprotectDrive(const Invocation& how, Output& out) {
  const ReportLine say{how, out};
  const std::wstring drive = DriveName(how.drive);
  // The returned state chooses the message. Only kKelvane means a folder was removed; every other
  // case leaves the drive as it was and still exits 0, as the help promises for nothing to do.
  switch (protect::UnprotectDrive(how.drive)) {
    case DriveState::kKelvane: say(drive + L" is no longer protected: Kelvane's AUTORUN.INF folder is removed."); break;
    case DriveState::kAutorunFile:
      say(drive + L" is not protected by Kelvane, and its autorun.inf is a file (a risk): left as it is.");
      break;
    default: say(drive + L" is not protected by Kelvane: nothing to remove."); break;
  }
  return kExitDone;
}

}  // namespace kv::cli
