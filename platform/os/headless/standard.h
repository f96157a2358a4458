#pragma once
// Headless standard controls: one peer class per interface, each holding the part every control
// has. Internal to platform/os/headless.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/headless/windowcontrols.h"
#include "platform/os/peers.h"

namespace kv::headless::internal {

class HeadlessWindow;

// What every standard control has, whatever its kind: a child window of its parent's, listed by
// handle so that tests find it and its peer.
class Control {
 public:
  Control(NativeWindow& parent, StandardControlPeer& peer);
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  uint32_t handle() const { return handle_; }
  StandardControlPeer& peer() { return peer_; }
  // As on Windows, a control that is turned off loses the focus.
  void SetEnabled(bool on);
  bool enabled() const { return enabled_; }
  void SetVisible(bool on) { visible_ = on; }
  bool Shown() const;  // it and every parent
  void SetFocus();
  bool HasFocus() const;

  std::wstring text;  // the window text: contents, caption or name
  Bounds bounds;
  int fontDpi = 0;

 private:
  StandardControlPeer& peer_;
  HeadlessWindow* parent_;
  uint32_t handle_;
  bool enabled_ = true;
  bool visible_ = true;
};

Control* FindControl(uint32_t handle);
// The peer of that handle when it is of this kind.
template <class Kind>
Kind* FindPeer(uint32_t handle) {
  Control* control = FindControl(handle);
  return control ? dynamic_cast<Kind*>(&control->peer()) : nullptr;
}

// The interface's part every kind shares, kept in its control.
template <class Interface>
class Peer : public Interface {
 public:
  explicit Peer(NativeWindow& parent) : control_(parent, *this) {}
  uint32_t handle() const override { return control_.handle(); }
  void SetBounds(int x, int y, int width, int height) override { control_.bounds = {x, y, width, height}; }
  void SetEnabled(bool on) override { control_.SetEnabled(on); }
  bool enabled() const override { return control_.enabled(); }
  void SetVisible(bool on) override { control_.SetVisible(on); }
  void SetFont(const Font&, int dpi) override { control_.fontDpi = dpi; }
  void SetFocus() override { control_.SetFocus(); }
  bool HasFocus() const override { return control_.HasFocus(); }

 protected:
  Control control_;
};

class TextBox : public Peer<TextBoxPeer> {
 public:
  TextBox(NativeWindow& parent, std::function<void(int, int)> onKeyUp) : Peer(parent), onKeyUp_(std::move(onKeyUp)) {}
  std::wstring Text() const override { return control_.text; }
  void SetText(const std::wstring& text) override { control_.text = text; }
  // The user typed: the text after the key, then its release.
  void Type(const std::wstring& text, int keyCode);

 private:
  std::function<void(int, int)> onKeyUp_;
};

// One selected entry at most, the same in a list box and a list view.
struct Selection {
  int index = -1;
  std::function<void()> onSelect;
  void Set(int i, int count) { index = i >= 0 && i < count ? i : -1; }
  void Pick(int i, int count);  // the user's: told
};

class ListBox : public Peer<ListBoxPeer> {
 public:
  ListBox(NativeWindow& parent, std::function<void()> onSelect) : Peer(parent) {
    selection.onSelect = std::move(onSelect);
  }
  void SetItems(const std::vector<std::wstring>& list) override {
    items = list;
    selection.index = -1;
  }
  int Selected() const override { return selection.index; }
  void SetSelected(int index) override { selection.Set(index, static_cast<int>(items.size())); }

  std::vector<std::wstring> items;
  Selection selection;
};

class ListView : public Peer<ListViewPeer> {
 public:
  ListView(NativeWindow& parent, std::function<void()> onSelect) : Peer(parent) {
    selection.onSelect = std::move(onSelect);
  }
  void SetColumns(const std::vector<Column>& list) override {
    columns.clear();
    for (const Column& c : list) columns.push_back(c.title);
  }
  void SetRows(const std::vector<std::vector<std::wstring>>& list) override {
    rows = list;
    selection.index = -1;
  }
  int Selected() const override { return selection.index; }
  void SetSelected(int index) override { selection.Set(index, static_cast<int>(rows.size())); }
  void SetName(const std::wstring& name) override { control_.text = name; }

  std::vector<std::wstring> columns;
  std::vector<std::vector<std::wstring>> rows;
  Selection selection;
};

class ScrollBar : public Peer<ScrollBarPeer> {
 public:
  ScrollBar(NativeWindow& parent, std::function<void(ScrollRequest, int)> onScroll)
      : Peer(parent), onScroll_(std::move(onScroll)) {}
  void SetRange(int, int hi) override { maximum = hi; }
  void SetPosition(int value) override { position = value; }
  void Scroll(ScrollRequest request, int thumb) {
    if (onScroll_) onScroll_(request, thumb);
  }

  int maximum = 0, position = 0;

 private:
  std::function<void(ScrollRequest, int)> onScroll_;
};

class Button : public Peer<ButtonPeer> {
 public:
  Button(NativeWindow& parent, std::function<void()> onClick) : Peer(parent), onClick_(std::move(onClick)) {}
  void SetText(const std::wstring& text) override { control_.text = text; }
  void Click() {
    if (onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

class StaticText : public Peer<StaticTextPeer> {
 public:
  explicit StaticText(NativeWindow& parent) : Peer(parent) {}
  void SetText(const std::wstring& text) override { control_.text = text; }
};

}  // namespace kv::headless::internal
