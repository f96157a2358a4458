#pragma once
// The user-interface texts of the main window in Spanish (the start-up language) and English.
#include <string>

namespace kv {

struct MessagesRecord {
  std::wstring Applied;  // a successful immunization; ends with a yes/no question
  std::wstring Failed;   // a failed command
  std::wstring Removed;  // the immunization was removed
};
extern MessagesRecord Messages;

void SetSpanish();
void SetEnglish();

}  // namespace kv
