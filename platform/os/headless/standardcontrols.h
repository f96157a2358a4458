#pragma once
// Test controls of the headless standard controls (text box, list box, list view, scroll bar, push
// button, static text): what they hold, and the user working them, posted like input.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/peers.h"

namespace kv::headless {

void PostTyping(uint32_t textBox, const std::wstring& text, int keyCode);  // the text after the key, then its release
void PostListPick(uint32_t listBox, int index);  // the user selects an entry (list box or list view)
void PostScroll(uint32_t scrollBar, ScrollRequest request, int position = 0);
void PostButtonClick(uint32_t button);  // dropped when it is disabled

// The window text of any standard control: a text box's contents, a caption, a list view's name.
std::wstring ControlText(uint32_t control);
std::vector<std::wstring> ListItems(uint32_t listBox);
int ListSelection(uint32_t list);  // a list box's or list view's; -1: none
std::vector<std::vector<std::wstring>> ListRows(uint32_t listView);
std::vector<std::wstring> ListColumns(uint32_t listView);
int ScrollPosition(uint32_t scrollBar);
int ScrollMaximum(uint32_t scrollBar);
// The resolution a standard control's font was made for (0: none set).
int FontDpiOf(uint32_t control);

}  // namespace kv::headless
