// Headless standard controls, and the user working them.
#include "platform/os/headless/standard.h"

#include <algorithm>

#include "platform/os/headless/eventloop.h"
#include "platform/os/headless/input.h"
#include "platform/os/headless/standardcontrols.h"
#include "platform/os/headless/window.h"

namespace kv {

namespace headless::internal {

// The control gets a fresh handle and lists itself so that the handle lookups below find it. The
// parent must be a HeadlessWindow, since it is cast without a check.
Control::Control(NativeWindow& parent, StandardControlPeer& peer)
    : peer_(peer), parent_(static_cast<HeadlessWindow*>(&parent)), handle_(Windows().NewHandle()) {
  Windows().controls.push_back(this);
}

// Unlisting on destruction keeps lookups from reaching a destroyed peer. A focus on this handle
// drops to no focus.
Control::~Control() {
  auto& all = Windows().controls;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (Input().focus == handle_) Input().focus = 0;
}

// Turning the control off takes its focus away; turning it back on does not restore it.
void Control::SetEnabled(bool on) {
  enabled_ = on;
  if (!on && Input().focus == handle_) Input().focus = 0;
}

// Shown needs both the control's own flag and its parent window's Visible.
bool Control::Shown() const { return visible_ && parent_->Visible(); }
void Control::SetFocus() { Input().focus = handle_; }
bool Control::HasFocus() const { return Input().focus == handle_; }

// A linear search through every listed control; null for a handle that is unknown or already
// destroyed.
Control* FindControl(uint32_t handle) {
  for (Control* c : Windows().controls)
    if (c->handle() == handle) return c;
  return nullptr;
}

void TextBox::Type(const std::wstring& text, int keyCode) {
  // The whole text is replaced, then the key-up handler gets the key code with shift 0.
  control_.text = text;
  if (onKeyUp_) onKeyUp_(keyCode, 0);
}

void Selection::Pick(int i, int count) {
  // An out-of-range pick leaves the selection as it was, while Set clears it: with 3 entries,
  // Pick(3, 3) changes nothing, but Set(3, 3) gives -1. A pick in range runs onSelect even when
  // the index is unchanged.
  if (i < 0 || i >= count) return;
  index = i;
  if (onSelect) onSelect();
}

}  // namespace headless::internal

using namespace headless::internal;

std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int, int)> onKeyUp) {
  // Each factory builds the peer, whose Control member registers it by handle while the peer is
  // built.
  return std::make_unique<TextBox>(parent, std::move(onKeyUp));
}

std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect) {
  return std::make_unique<ListBox>(parent, std::move(onSelect));
}

std::unique_ptr<ListViewPeer> CreateListViewPeer(NativeWindow& parent, std::function<void()> onSelect) {
  return std::make_unique<ListView>(parent, std::move(onSelect));
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(NativeWindow& parent, std::function<void()> onClick) {
  return std::make_unique<Button>(parent, std::move(onClick));
}

std::unique_ptr<StaticTextPeer> CreateStaticTextPeer(NativeWindow& parent) {
  return std::make_unique<StaticText>(parent);
}

std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest, int)> onScroll) {
  return std::make_unique<ScrollBar>(parent, std::move(onScroll));
}

namespace headless {

namespace {

// The peer of that handle when it is of this kind and takes input (turned on).
template <class Kind>
Kind* EnabledPeer(uint32_t handle) {
  // Null both for an unknown handle or another kind of control and for a disabled one, so queued
  // user input to such a control is dropped.
  Kind* peer = FindPeer<Kind>(handle);
  return peer && peer->enabled() ? peer : nullptr;
}

}  // namespace

void PostTyping(uint32_t textBox, const std::wstring& text, int keyCode) {
  Enqueue([=] {
    // The handle is looked up when the task runs, so a box destroyed or disabled since posting
    // gets nothing.
    if (TextBox* box = EnabledPeer<TextBox>(textBox)) box->Type(text, keyCode);
  });
}

void PostListPick(uint32_t list, int index) {
  Enqueue([=] {
    // A handle is tried as a list box first and then as a list view; the count bounding the pick
    // is its items or its rows.
    if (ListBox* box = EnabledPeer<ListBox>(list))
      box->selection.Pick(index, static_cast<int>(box->items.size()));
    else if (ListView* view = EnabledPeer<ListView>(list))
      view->selection.Pick(index, static_cast<int>(view->rows.size()));
  });
}

void PostScroll(uint32_t scrollBar, ScrollRequest request, int position) {
  Enqueue([=] {
    if (ScrollBar* bar = EnabledPeer<ScrollBar>(scrollBar)) bar->Scroll(request, position);
  });
}

void PostButtonClick(uint32_t button) {
  Enqueue([=] {
    if (Button* b = EnabledPeer<Button>(button)) b->Click();
  });
}

std::wstring ControlText(uint32_t control) {
  Control* c = FindControl(control);
  // An unknown handle gives an empty string, the same as a control whose text is empty.
  return c ? c->text : std::wstring();
}

std::vector<std::wstring> ListItems(uint32_t listBox) {
  ListBox* box = FindPeer<ListBox>(listBox);
  return box ? box->items : std::vector<std::wstring>();
}

int ListSelection(uint32_t list) {
  // -1 both for an unknown handle and for a list with nothing selected.
  if (ListBox* box = FindPeer<ListBox>(list)) return box->selection.index;
  if (ListView* view = FindPeer<ListView>(list)) return view->selection.index;
  return -1;
}

std::vector<std::vector<std::wstring>> ListRows(uint32_t listView) {
  ListView* view = FindPeer<ListView>(listView);
  return view ? view->rows : std::vector<std::vector<std::wstring>>();
}

std::vector<std::wstring> ListColumns(uint32_t listView) {
  ListView* view = FindPeer<ListView>(listView);
  return view ? view->columns : std::vector<std::wstring>();
}

// 0 for an unknown handle, the same as a scroll bar never given a position.
int ScrollPosition(uint32_t scrollBar) {
  ScrollBar* bar = FindPeer<ScrollBar>(scrollBar);
  return bar ? bar->position : 0;
}

int ScrollMaximum(uint32_t scrollBar) {
  ScrollBar* bar = FindPeer<ScrollBar>(scrollBar);
  return bar ? bar->maximum : 0;
}

// 0 both for an unknown handle and for a control whose font was never set.
int FontDpiOf(uint32_t control) {
  Control* c = FindControl(control);
  return c ? c->fontDpi : 0;
}

}  // namespace headless

}  // namespace kv
