#include "platform/os/win32/standard.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/os/backend.h"
#include "platform/gfx/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/fonts.h"
#include "platform/os/win32/window.h"

namespace kv {
namespace win32 {

namespace {

// The window of one standard control, destroyed with its peer.
template <class Interface>
class Peer : public Interface, public StandardControl {
 public:
  Peer(const wchar_t* windowClass, DWORD style, DWORD exStyle, NativeWindow& parent) {
    hwnd_ = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, HwndOf(parent),
                            nullptr, Instance(), nullptr);
    if (!hwnd_) Raise(kErrOutOfMemory, L"Cannot create window: " + SystemMessage(GetLastError()));
    SetPropW(hwnd_, kProperty, static_cast<StandardControl*>(this));
  }
  ~Peer() override {
    RemovePropW(hwnd_, kProperty);
    DestroyWindow(hwnd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  uint32_t handle() const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  void SetBounds(int x, int y, int width, int height) override {
    SetWindowPos(hwnd_, nullptr, x, y, std::max(width, 0), std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetEnabled(bool on) override {
    Sync([&] { EnableWindow(hwnd_, on ? TRUE : FALSE); });
  }
  bool enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetVisible(bool on) override { ShowWindow(hwnd_, on ? SW_SHOW : SW_HIDE); }
  void SetFont(const Font& font, int dpi) override {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font, dpi)), TRUE);
  }
  void SetFocus() override {
    Sync([&] { ::SetFocus(hwnd_); });
  }

 protected:
  HWND hwnd_ = nullptr;
};

class TextBox : public Peer<TextBoxPeer> {
 public:
  TextBox(NativeWindow& parent, std::function<void(int, int)> onKeyUp)
      : Peer(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent), onKeyUp_(std::move(onKeyUp)) {
    // The edit control's own procedure, with its key releases passed on.
    SetWindowSubclass(hwnd_, KeyUpProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  ~TextBox() override { RemoveWindowSubclass(hwnd_, KeyUpProc, 1); }
  std::wstring Text() const override {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  void SetText(const std::wstring& text) override { SetWindowTextW(hwnd_, text.c_str()); }

 private:
  void OnNotify(UINT, WPARAM) override {}
  static LRESULT CALLBACK KeyUpProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
    if (msg == WM_KEYUP) {
      try {
        auto* box = reinterpret_cast<TextBox*>(self);
        if (box->onKeyUp_) box->onKeyUp_(static_cast<int>(wp), ShiftFromKeys());
      } catch (...) {
        ParkCurrentException();
      }
    }
    return r;
  }
  std::function<void(int, int)> onKeyUp_;
};

class ListBox : public Peer<ListBoxPeer> {
 public:
  ListBox(NativeWindow& parent, std::function<void()> onSelect)
      : Peer(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS, 0,
             parent),
        onSelect_(std::move(onSelect)) {}
  void SetItems(const std::vector<std::wstring>& items) override {
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& item : items) SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  int Selected() const override { return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)); }
  void SetSelected(int index) override { SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

 private:
  void OnNotify(UINT msg, WPARAM wp) override {
    if (msg == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE && onSelect_) onSelect_();
  }
  std::function<void()> onSelect_;
};

class ScrollBar : public Peer<ScrollBarPeer> {
 public:
  ScrollBar(NativeWindow& parent, std::function<void(ScrollRequest, int)> onScroll)
      : Peer(L"SCROLLBAR", WS_TABSTOP | SBS_VERT, 0, parent), onScroll_(std::move(onScroll)) {}
  void SetRange(int minimum, int maximum) override {
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_DISABLENOSCROLL, minimum, std::max(minimum, maximum), 0, 0, 0};
    SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
  }
  void SetPosition(int value) override {
    SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, value, 0};
    SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
  }

 private:
  void OnNotify(UINT msg, WPARAM wp) override {
    if (msg != WM_VSCROLL || !onScroll_) return;
    SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd_, SB_CTL, &si);
    switch (LOWORD(wp)) {
      case SB_LINEUP: onScroll_(ScrollRequest::kLineUp, si.nPos); break;
      case SB_LINEDOWN: onScroll_(ScrollRequest::kLineDown, si.nPos); break;
      case SB_PAGEUP: onScroll_(ScrollRequest::kPageUp, si.nPos); break;
      case SB_PAGEDOWN: onScroll_(ScrollRequest::kPageDown, si.nPos); break;
      case SB_TOP: onScroll_(ScrollRequest::kTop, si.nPos); break;
      case SB_BOTTOM: onScroll_(ScrollRequest::kBottom, si.nPos); break;
      case SB_THUMBTRACK: onScroll_(ScrollRequest::kThumbTrack, si.nTrackPos); break;
      case SB_THUMBPOSITION: onScroll_(ScrollRequest::kThumbPosition, si.nTrackPos); break;
      default: break;
    }
  }
  std::function<void(ScrollRequest, int)> onScroll_;
};

}  // namespace

}  // namespace win32

std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int, int)> onKeyUp) {
  return std::make_unique<win32::TextBox>(parent, std::move(onKeyUp));
}

std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect) {
  return std::make_unique<win32::ListBox>(parent, std::move(onSelect));
}

std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest, int)> onScroll) {
  return std::make_unique<win32::ScrollBar>(parent, std::move(onScroll));
}

}  // namespace kv
