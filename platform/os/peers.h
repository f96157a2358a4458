#pragma once
// Standard Windows controls as peers of the run time's controls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/window.h"

namespace kv {

// Standard Windows controls: the real ones on Windows, so the keyboard, screen readers and
// automation tools see them. Positions in pixels within the parent's client area.
class StandardControlPeer {
 public:
  virtual ~StandardControlPeer() = default;
  virtual uint32_t handle() const = 0;
  virtual void SetBounds(int x, int y, int width, int height) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetFont(const Font& font, int dpi) = 0;
  virtual void SetFocus() = 0;
  virtual bool HasFocus() const = 0;
};

class TextBoxPeer : public StandardControlPeer {
 public:
  virtual std::wstring Text() const = 0;
  virtual void SetText(const std::wstring& text) = 0;
};
std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent,
                                               std::function<void(int keyCode, int shift)> onKeyUp);

class ListBoxPeer : public StandardControlPeer {
 public:
  virtual void SetItems(const std::vector<std::wstring>& items) = 0;  // selection cleared
  virtual int Selected() const = 0;                                   // -1: none
  virtual void SetSelected(int index) = 0;                            // no notification
};
// onSelect: the user selected an entry (mouse or keys).
std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect);

enum class ScrollRequest { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kThumbTrack, kThumbPosition };
class ScrollBarPeer : public StandardControlPeer {
 public:
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetPosition(int value) = 0;
};
// onScroll: what the user did; `position` is the thumb's for the thumb requests.
std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest request, int position)> onScroll);

// A report view: columns with titles, one row per item, one selected row at most.
class ListViewPeer : public StandardControlPeer {
 public:
  struct Column {
    std::wstring title;
    int width = 0;  // pixels
  };
  virtual void SetColumns(const std::vector<Column>& columns) = 0;
  virtual void SetRows(const std::vector<std::vector<std::wstring>>& rows) = 0;  // selection cleared
  virtual int Selected() const = 0;                                              // -1: none
  virtual void SetSelected(int index) = 0;                                       // no notification
  // The window's own text: never shown, read as its name where no caption before it is looked for.
  virtual void SetName(const std::wstring& name) = 0;
};
// onSelect: the user selected another row (mouse or keys).
std::unique_ptr<ListViewPeer> CreateListViewPeer(NativeWindow& parent, std::function<void()> onSelect);

// A push button; Space and, with the focus on it, Enter press it.
class ButtonPeer : public StandardControlPeer {
 public:
  virtual void SetText(const std::wstring& text) = 0;
};
std::unique_ptr<ButtonPeer> CreateButtonPeer(NativeWindow& parent, std::function<void()> onClick);

// Text the system draws; made just before a control, it names that control for screen readers and
// its & key moves the focus there.
class StaticTextPeer : public StandardControlPeer {
 public:
  virtual void SetText(const std::wstring& text) = 0;
};
std::unique_ptr<StaticTextPeer> CreateStaticTextPeer(NativeWindow& parent);

}  // namespace kv
