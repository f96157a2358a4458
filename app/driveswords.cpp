// What protect reports, worded in the drives window's language.
#include "app/driveswords.h"

#include "platform/base/names.h"
#include "platform/base/textsafety.h"

namespace kv {

std::wstring FillPlaceholders(std::wstring text, const std::vector<std::wstring>& args) {
  // From the highest index down: with ten arguments "%10" is replaced before "%1", which would
  // otherwise match its first two characters.
  for (size_t i = args.size(); i-- > 0;) {
    const std::wstring mark = L"%" + std::to_wstring(i + 1);
    // The search resumes after the inserted argument, so it is not scanned again for the same
    // mark.
    for (size_t at = text.find(mark); at != std::wstring::npos; at = text.find(mark, at + args[i].size()))
      text.replace(at, mark.size(), args[i]);
  }
  return text;
}

std::wstring Visible(const std::wstring& name) { return EscapeMisleading(name); }

std::wstring CountWords(const DrivesTexts& t, size_t count) {
  std::wstring digits = std::to_wstring(count);
  // Inserting from the right leaves the positions to its left unchanged: 1234567 gets a separator
  // at 4 and then at 1, giving 1,234,567 with a comma; 123 gets none.
  for (size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, t.thousands);
  }
  return digits;
}

std::wstring ReasonWords(const DrivesTexts& t, const protect::Reason& reason) {
  return FillPlaceholders(t.reasons[Row(reason.kind)], {reason.name});
}

std::wstring LeftoverWords(const DrivesTexts& t, const protect::Leftover& left) {
  const bool failed = left.kind == protect::LeftoverKind::kFailed;
  // A failed leftover quotes its fault's description; any other kind quotes where it is.
  return FillPlaceholders(t.leftovers[Row(left.kind)], {failed ? left.fault.description : left.where});
}

std::wstring RefusalWords(const DrivesTexts& t, const protect::Refusal& r) {
  // The journal fault, with its line number, is worded first and fills the refusal's third
  // placeholder.
  const std::wstring why = FillPlaceholders(t.journalFaults[Row(r.journal)], {std::to_wstring(r.line)});
  return FillPlaceholders(t.refusals[Row(r.kind)], {DriveName(r.drive), r.path, why});
}

std::wstring StopWords(const DrivesTexts& t, const protect::Stop& stop) {
  std::wstring text = stop.cause.description;
  // Protecting lists what was not put back; other tasks say nothing changed, or give steps done of
  // total with each leftover and how to give them back.
  if (stop.task == protect::Task::kProtect) {
    for (const protect::Leftover& l : stop.left) text += L"\n" + FillPlaceholders(t.notPutBack, {l.name, l.where});
    return text;
  }
  if (stop.left.empty()) return text + L"\n" + FillPlaceholders(t.nothingChanged, {DriveName(stop.drive)});
  text += L"\n" + FillPlaceholders(t.stoppedAfter, {std::to_wstring(stop.done), std::to_wstring(stop.total)});
  for (const protect::Leftover& l : stop.left) text += L"\n- " + l.name + L": " + LeftoverWords(t, l);
  return text + L"\n" + t.undoToGiveBack;
}

std::wstring FailureWords(const DrivesTexts& t, const RuntimeError& e) {
  // A refusal or a stop is worded from its details; any other error shows its own description.
  if (const auto* refused = dynamic_cast<const protect::Refused*>(&e)) return RefusalWords(t, refused->refusal());
  if (const auto* stopped = dynamic_cast<const protect::Stopped*>(&e)) return StopWords(t, stopped->stop());
  return e.description();
}

}  // namespace kv
