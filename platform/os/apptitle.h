#pragma once
// The application object's title: the caption of message boxes, also those the backend shows itself.
#include <string>

namespace kv::app {

const std::wstring& Title();
void SetTitle(std::wstring title);

}  // namespace kv::app
