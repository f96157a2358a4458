// Repairing a stick and undoing the repair. Nothing is ever deleted but Kelvane's own journal and
// folders: files are set aside by renaming, hidden items only lose attributes, and every step is in
// the journal before it is taken, so a stick pulled out half-way can still be given back.
#include <algorithm>
#include <cwctype>

#include "platform/gfx/errors.h"
#include "platform/gfx/text.h"
#include "protect/stick.h"

namespace kv::protect {

namespace {

using Kind = RepairStep::Kind;

const char kJournalSignature[] = "Kelvane repair journal 1";
constexpr size_t kMaxJournalBytes = 16u << 20;
// The attributes SetFileAttributes takes; the rest (folder, link, ...) are the system's.
constexpr uint32_t kSettable = backend::kAttrReadOnly | backend::kAttrHidden | backend::kAttrSystem |
                               backend::kAttrArchive | 0x100u | 0x1000u | 0x2000u;

std::wstring Root(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }
std::wstring QuarantineRoot(wchar_t letter) { return Root(letter) + kQuarantineName; }

uint32_t Settable(uint32_t attributes) {
  const uint32_t a = attributes & kSettable;
  return a ? a : uint32_t{backend::kAttrNormal};
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

bool PlainFolder(const std::optional<uint32_t>& a) {
  return a && (*a & backend::kAttrDirectory) && !(*a & backend::kAttrReparsePoint);
}

// A name the journal may hold: one entry at the root, nothing that leaves it.
bool ValidName(const std::wstring& name) {
  if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c == 0 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) return false;
  return true;
}

bool ValidId(const std::wstring& id) {
  return !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-';
  });
}

// ---------------------------------------------------------------- the journal

// ASCII only, one step a line: a name's spaces, backslashes and every other character outside
// printable ASCII are escaped, so no name can break a line or the journal's reading.
std::string Escape(const std::wstring& name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (wchar_t ch : name) {
    const uint32_t c = static_cast<uint32_t>(ch);
    if (c > 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      const int digits = c > 0xFFFF ? 8 : 4;
      out += digits == 8 ? "\\U" : "\\u";
      for (int i = digits - 1; i >= 0; --i) out += kDigits[(c >> (i * 4)) & 0xF];
    }
  }
  return out;
}

std::optional<std::wstring> Unescape(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
      out += static_cast<wchar_t>(c);
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += L'\\';
      continue;
    }
    const size_t digits = text[i] == 'u' ? 4 : text[i] == 'U' ? 8 : 0;
    if (!digits || i + digits >= text.size()) return std::nullopt;
    uint32_t value = 0;
    for (size_t k = 1; k <= digits; ++k) {
      const char d = text[i + k];
      const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
      if (v < 0) return std::nullopt;
      value = value << 4 | static_cast<uint32_t>(v);
    }
    if (value > 0x10FFFF || (sizeof(wchar_t) == 2 && value > 0xFFFF)) return std::nullopt;
    out += static_cast<wchar_t>(value);
    i += digits;
  }
  return out;
}

std::string Hex8(uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int i = 7; i >= 0; --i) s += kDigits[(v >> (i * 4)) & 0xF];
  return s;
}

std::optional<uint32_t> ParseHex8(const std::string& s) {
  if (s.size() != 10 || s[0] != '0' || s[1] != 'x') return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 2; i < 10; ++i) {
    const char d = s[i];
    const int x = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
    if (x < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(x);
  }
  return v;
}

struct Journal {
  wchar_t letter = 0;
  std::wstring id;
  std::vector<RepairStep> steps;
  bool complete = false;  // ends with its end line: written whole before any step was taken
};

std::vector<uint8_t> JournalBytes(const Journal& j) {
  std::string text = std::string(kJournalSignature) + "\r\n";
  text += "drive " + std::string(1, static_cast<char>(j.letter)) + ":\r\n";
  text += "id " + Escape(j.id) + "\r\n";
  for (const RepairStep& s : j.steps) {
    switch (s.kind) {
      case Kind::kSetAside: text += "set-aside " + Escape(s.name) + " " + Hex8(s.oldAttributes) + "\r\n"; break;
      case Kind::kUnhide:
        text += "unhide " + Escape(s.name) + " " + Hex8(s.oldAttributes) + " " + Hex8(s.newAttributes) + "\r\n";
        break;
      case Kind::kProtect: text += "protect\r\n"; break;
    }
  }
  text += "end\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

[[noreturn]] void Damaged(const std::wstring& path, const std::wstring& why) {
  Raise(kErrPathAccess, L"The journal " + path + L" is damaged or was changed (" + why + L"); nothing was touched");
}

// Read as untrusted: anyone could have edited it on the stick.
Journal ReadJournal(const std::wstring& path, wchar_t letter, const std::wstring& id) {
  const std::vector<uint8_t> bytes = backend::ReadFileStart(path, kMaxJournalBytes);
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (b != '\r') {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) lines.push_back(line);
  Journal j;
  if (lines.empty() || lines[0] != kJournalSignature) Damaged(path, L"not a Kelvane journal");
  if (lines.size() < 3 || lines[1] != "drive " + std::string(1, static_cast<char>(letter)) + ":")
    Damaged(path, L"not for this drive");
  if (lines[2] != "id " + Escape(id)) Damaged(path, L"not for this repair");
  j.letter = letter;
  j.id = id;
  bool protect = false;
  for (size_t i = 3; i < lines.size(); ++i) {
    if (j.complete) Damaged(path, L"lines after the end");
    std::vector<std::string> f;
    for (size_t at = 0; at <= lines[i].size();) {
      const size_t sp = lines[i].find(' ', at);
      f.push_back(lines[i].substr(at, sp == std::string::npos ? std::string::npos : sp - at));
      at = sp == std::string::npos ? lines[i].size() + 1 : sp + 1;
    }
    RepairStep s;
    if (f.size() == 1 && f[0] == "end") {
      j.complete = true;
      continue;
    } else if (f.size() == 1 && f[0] == "protect" && !protect) {
      s.kind = Kind::kProtect;
      protect = true;
    } else if ((f.size() == 3 && f[0] == "set-aside") || (f.size() == 4 && f[0] == "unhide")) {
      s.kind = f[0] == "set-aside" ? Kind::kSetAside : Kind::kUnhide;
      const auto name = Unescape(f[1]);
      const auto old = ParseHex8(f[2]);
      const auto now = f.size() == 4 ? ParseHex8(f[3]) : old;
      if (!name || !ValidName(*name) || !old || !now) Damaged(path, L"line " + std::to_wstring(i + 1));
      s.name = *name;
      s.oldAttributes = *old;
      s.newAttributes = *now;
    } else {
      Damaged(path, L"line " + std::to_wstring(i + 1));
    }
    j.steps.push_back(s);
  }
  return j;
}

// ---------------------------------------------------------------- giving back

// Kelvane's AUTORUN.INF folder, also one a pulled stick left without its whole marker.
bool RemoveProtectionMadeHere(wchar_t letter) {
  const std::wstring folder = ProtectionFolder(letter), marker = folder + L"\\" + kMarkerName;
  if (!PlainFolder(backend::FileAttributesOf(folder))) return false;
  for (const std::wstring& entry : backend::FolderEntries(folder))
    if (entry != kMarkerName) return false;
  if (backend::FileAttributesOf(marker)) {
    backend::SetAttributesNoFollow(marker, backend::kAttrNormal);
    backend::DeleteNoFollow(marker);
  }
  backend::SetAttributesNoFollow(folder, backend::kAttrNormal);
  backend::RemoveFolder(folder);
  return true;
}

// "Photos (restored).lnk", "Photos (restored 2).lnk", ...: a name nothing has at the root.
std::wstring FreeName(wchar_t letter, const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
  const std::wstring ext = stem.size() == name.size() ? L"" : name.substr(dot);
  for (int n = 1; n < 1000; ++n) {
    const std::wstring candidate = stem + L" (restored" + (n > 1 ? L" " + std::to_wstring(n) : L"") + L")" + ext;
    if (!backend::FileAttributesOf(Root(letter) + candidate)) return candidate;
  }
  Raise(kErrPathAccess, L"No free name to put " + name + L" back under");
}

// Each step may or may not have been taken (a repair pulled out half-way): what is there decides.
// Returns the names that could not be found anywhere.
std::vector<std::wstring> GiveBack(wchar_t letter, const std::wstring& folder, const std::vector<RepairStep>& steps,
                                   UndoReport& report) {
  std::vector<std::wstring> lost;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const RepairStep& s = *it;
    const std::wstring original = Root(letter) + s.name;
    switch (s.kind) {
      case Kind::kProtect:
        if (RemoveProtectionMadeHere(letter)) report.unprotected = true;
        break;
      case Kind::kUnhide: {
        const auto now = backend::FileAttributesOf(original);
        if (now && !(*now & backend::kAttrReparsePoint)) {
          backend::SetAttributesNoFollow(original, Settable(s.oldAttributes));
          report.undone.push_back(s);
        }
        break;
      }
      case Kind::kSetAside: {
        const std::wstring aside = folder + L"\\" + s.name + kQuarantinedSuffix;
        if (!backend::FileAttributesOf(aside)) {
          if (!backend::FileAttributesOf(original)) lost.push_back(s.name);
          break;  // never moved, or given back already
        }
        std::wstring to = s.name;
        if (backend::FileAttributesOf(original)) {
          to = FreeName(letter, s.name);
          report.renamed.emplace_back(s.name, to);
        }
        backend::RenameNoFollow(aside, Root(letter) + to);
        report.undone.push_back(s);
        break;
      }
    }
  }
  return lost;
}

// The journal, the repair's folder, and the quarantine folder when no other repair is in it.
void RemoveRepairFolder(wchar_t letter, const std::wstring& folder) {
  const std::wstring journal = folder + L"\\" + kJournalName;
  for (const auto& e : backend::ListFolder(folder, 2).entries)
    if (e.name != kJournalName)
      Raise(kErrPathAccess,
            folder + L" holds " + e.name + L", which the repair did not put there; it is left as it is");
  if (backend::FileAttributesOf(journal)) backend::DeleteNoFollow(journal);
  backend::RemoveFolder(folder);
  const std::wstring root = QuarantineRoot(letter);
  if (PlainFolder(backend::FileAttributesOf(root)) && backend::ListFolder(root, 1).entries.empty())
    backend::RemoveFolder(root);
}

std::wstring Two(int n) { return std::wstring(n < 10 ? L"0" : L"") + std::to_wstring(n); }

std::wstring IdNow() {
  const backend::LocalTime t = backend::LocalTimeNow();
  return std::to_wstring(t.year) + Two(t.month) + Two(t.day) + L"-" + Two(t.hour) + Two(t.minute) + Two(t.second);
}

wchar_t SystemDrive() {
  const std::wstring windows = backend::WindowsFolder();
  return windows.size() >= 2 && windows[1] == L':' ? static_cast<wchar_t>(std::towupper(windows[0])) : L'C';
}

}  // namespace

// ---------------------------------------------------------------- repair

RepairReport RepairStick(wchar_t letter, const RepairOptions& options) {
  RepairReport report;
  report.scan = ScanStick(letter, {options.allShortcuts, options.cancel, kMaxRootEntries});
  const std::wstring drive = std::wstring(1, letter) + L":";
  const backend::DriveType type = backend::DriveKind(letter);
  if (!options.force && letter == SystemDrive())
    Raise(kErrInvalidCall, drive + L" is the system drive; Kelvane repairs removable drives (--force does it anyway)");
  if (!options.force && type != backend::DriveType::kRemovable)
    Raise(kErrInvalidCall,
          drive + L" is not a removable drive; Kelvane repairs removable drives (--force does it anyway)");

  bool autorunLink = false;
  for (const Finding& f : report.scan.findings) {
    if (f.kind == FindingKind::kLink && SameNoCase(f.name, L"autorun.inf")) autorunLink = true;
    if (f.action == Action::kSetAside) report.steps.push_back({Kind::kSetAside, f.name, f.attributes, f.attributes});
  }
  for (const Finding& f : report.scan.findings)
    if (f.action == Action::kUnhide)
      report.steps.push_back({Kind::kUnhide, f.name, f.attributes,
                              Settable(f.attributes & ~uint32_t{backend::kAttrHidden | backend::kAttrSystem})});
  if (report.steps.empty()) return report;
  const DriveState protection = report.scan.protection;
  if (!autorunLink && (protection == DriveState::kNotProtected || protection == DriveState::kAutorunFile))
    report.steps.push_back({Kind::kProtect, L"", 0, 0});

  const std::wstring quarantine = QuarantineRoot(letter);
  const auto quarantineAttributes = backend::FileAttributesOf(quarantine);
  if (quarantineAttributes && !PlainFolder(quarantineAttributes))
    Raise(kErrPathAccess, quarantine + L" is a file or a link, not Kelvane's quarantine folder; nothing was changed");
  report.id = IdNow();
  for (int n = 2; quarantineAttributes && backend::FileAttributesOf(quarantine + L"\\" + report.id); ++n) {
    if (n > 99) Raise(kErrPathAccess, L"No free name for the repair's folder in " + quarantine);
    report.id = IdNow() + L"-" + std::to_wstring(n);
  }
  report.folder = quarantine + L"\\" + report.id;
  if (options.dryRun) return report;

  Journal journal{letter, report.id, report.steps, true};
  const std::wstring journalPath = report.folder + L"\\" + kJournalName;
  bool madeFolder = false, wroteJournal = false;
  size_t done = 0;
  try {
    if (!quarantineAttributes) backend::MakeFolder(quarantine);
    backend::MakeFolder(report.folder);
    madeFolder = true;
    backend::WriteNewFile(journalPath, JournalBytes(journal));
    wroteJournal = true;
    for (; done < report.steps.size(); ++done) {
      if (Cancelled(options.cancel)) Raise(kErrCancelled, L"The repair was cancelled");
      const RepairStep& s = report.steps[done];
      const std::wstring original = Root(letter) + s.name;
      switch (s.kind) {
        case Kind::kSetAside:
          backend::RenameNoFollow(original, report.folder + L"\\" + s.name + kQuarantinedSuffix);
          break;
        case Kind::kUnhide: backend::SetAttributesNoFollow(original, s.newAttributes); break;
        case Kind::kProtect:
          ProtectDrive(letter, options.force);
          report.protectedDrive = true;
          break;
      }
    }
  } catch (const RuntimeError& e) {
    // Back as it was, from what is on the stick; the journal stays when that fails too.
    const bool putBack = TryStep([&] {
      UndoReport ignored;
      if (done < report.steps.size()) ++done;  // the failed step may have gone through in part
      GiveBack(letter, report.folder, std::vector<RepairStep>(report.steps.begin(), report.steps.begin() + done),
               ignored);
      if (madeFolder) RemoveRepairFolder(letter, report.folder);
    });
    if (!putBack && wroteJournal)
      Raise(e.number(), e.description() + L"\nThe repair stopped half-way and could not be put back: " +
                            L"kelvane-cli undo-repair " + drive + L" " + report.id +
                            L" gives back what was done (its journal is " + journalPath + L")");
    if (!putBack && !quarantineAttributes) TryStep([&] { backend::RemoveFolder(quarantine); });
    Raise(e.number(), e.description() + L"\nNothing on " + drive + L" was changed.");
  }
  return report;
}

// ---------------------------------------------------------------- undo

std::vector<std::wstring> RepairsOnStick(wchar_t letter) {
  std::vector<std::wstring> ids;
  const std::wstring quarantine = QuarantineRoot(letter);
  if (!PlainFolder(backend::FileAttributesOf(quarantine))) return ids;
  for (const auto& e : backend::ListFolder(quarantine, kMaxRootEntries).entries)
    if ((e.attributes & backend::kAttrDirectory) && !(e.attributes & backend::kAttrReparsePoint) && ValidId(e.name))
      ids.push_back(e.name);
  std::sort(ids.begin(), ids.end());
  return ids;
}

UndoReport UndoRepair(wchar_t letter, const std::wstring& wanted) {
  UndoReport report;
  const std::wstring drive = std::wstring(1, letter) + L":";
  const backend::DriveType type = backend::DriveKind(letter);
  if (type == backend::DriveType::kNoRootDir || type == backend::DriveType::kUnknown)
    Raise(kErrFileNotFound, L"There is no drive " + drive);
  if (!backend::VolumeOf(letter))
    Raise(static_cast<int>(0x80070015u), drive + L" holds no medium (the device is not ready)");
  if (!wanted.empty() && !ValidId(wanted)) Raise(kErrInvalidCall, L"Not a repair's name: " + wanted);
  const std::vector<std::wstring> ids = RepairsOnStick(letter);
  if (wanted.empty() && ids.empty()) {
    report.nothingToUndo = true;
    return report;
  }
  report.id = wanted.empty() ? ids.back() : wanted;
  if (std::find(ids.begin(), ids.end(), report.id) == ids.end())
    Raise(kErrFileNotFound, L"There is no repair " + report.id + L" on " + drive);
  const std::wstring folder = QuarantineRoot(letter) + L"\\" + report.id;
  const std::wstring journalPath = folder + L"\\" + kJournalName;
  if (!backend::FileAttributesOf(journalPath)) {
    // A repair pulled out before its journal was written changed nothing but this empty folder.
    if (!backend::ListFolder(folder, 1).entries.empty())
      Raise(kErrPathAccess, folder + L" has no journal; nothing in it is touched");
    RemoveRepairFolder(letter, folder);
    return report;
  }
  const Journal journal = ReadJournal(journalPath, letter, report.id);
  if (journal.complete) {
    const std::vector<std::wstring> lost = GiveBack(letter, folder, journal.steps, report);
    if (!lost.empty()) {
      std::wstring names;
      for (const std::wstring& n : lost) names += L"\n  " + n;
      Raise(kErrFileNotFound, L"These were neither in " + folder + L" nor at the root; the journal is kept:" + names);
    }
  }
  RemoveRepairFolder(letter, folder);
  return report;
}

}  // namespace kv::protect
