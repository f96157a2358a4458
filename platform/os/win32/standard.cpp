/*
 * Makes the standard Windows controls behind the run time's text box, list box, list view, button,
 * static text and vertical scroll bar. Each one is a Peer: it creates a child window of the
 * parent's HWND, tags that window with a property pointing at its StandardControl side, and
 * destroys the window with the object. OnNotify receives a message and its wParam, and each
 * control turns the messages it handles into its callback. The comctl32 functions are looked up
 * once, on first use, through Comctl, which raises if any of them is missing.
 */
#include "platform/os/win32/standard.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/fonts.h"
#include "platform/os/win32/systemlibrary.h"
#include "platform/os/win32/window.h"

namespace kv {
namespace win32 {

namespace {

// comctl32, loaded when the first control that needs it is made: Kelvane.exe starts without it.
struct CommonControls {
  // Each pointer is typed from the SDK declaration. All four are non-null whenever Comctl returns.
  decltype(&InitCommonControlsEx) init = nullptr;
  decltype(&SetWindowSubclass) subclass = nullptr;
  decltype(&RemoveWindowSubclass) unsubclass = nullptr;
  decltype(&DefSubclassProc) defaultProc = nullptr;
};

const CommonControls& Comctl() {
  // The lookup runs once. If it raises, the static is left uninitialized and the next call tries
  // again.
  static const CommonControls c = [] {
    const HMODULE dll = LoadSystemLibrary(L"comctl32.dll");
    CommonControls f;
    f.init = ProcOf<decltype(&InitCommonControlsEx)>(dll, "InitCommonControlsEx");
    f.subclass = ProcOf<decltype(&SetWindowSubclass)>(dll, "SetWindowSubclass");
    f.unsubclass = ProcOf<decltype(&RemoveWindowSubclass)>(dll, "RemoveWindowSubclass");
    f.defaultProc = ProcOf<decltype(&DefSubclassProc)>(dll, "DefSubclassProc");
    if (!f.init || !f.subclass || !f.unsubclass || !f.defaultProc)
      Raise(kErrOutOfMemory, L"Cannot create window: the system's common controls are not available");
    return f;
  }();
  return c;
}

// The window of one standard control, destroyed with its peer.
template <class Interface>
class Peer : public Interface, public StandardControl {
 public:
  // Every control is made visible at zero size; SetBounds places it later.
  Peer(const wchar_t* windowClass, DWORD style, DWORD exStyle, NativeWindow& parent) {
    hwnd_ = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, HwndOf(parent),
                            nullptr, Instance(), nullptr);
    // A failed create raises with the system's text for GetLastError.
    if (!hwnd_) Raise(kErrOutOfMemory, L"Cannot create window: " + SystemMessage(GetLastError()));
    // The property stores the StandardControl base pointer, not the Interface one, so code that
    // reads the property gets the right base under multiple inheritance.
    SetPropW(hwnd_, kProperty, static_cast<StandardControl*>(this));
  }
  ~Peer() override {
    // The property comes off before the window is destroyed.
    RemovePropW(hwnd_, kProperty);
    DestroyWindow(hwnd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  uint32_t handle() const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  void SetBounds(int x, int y, int width, int height) override {
    // Negative sizes are clamped to zero.
    SetWindowPos(hwnd_, nullptr, x, y, std::max(width, 0), std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetEnabled(bool on) override {
    Sync([&] { EnableWindow(hwnd_, on ? TRUE : FALSE); });
  }
  bool enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetVisible(bool on) override { ShowWindow(hwnd_, on ? SW_SHOW : SW_HIDE); }
  void SetFont(const Font& font, int dpi) override {
    // TRUE asks the control to redraw with the new font. The control keeps only the handle, and
    // FontFor's cache owns the font.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font, dpi)), TRUE);
  }
  void SetFocus() override {
    Sync([&] { ::SetFocus(hwnd_); });
  }
  bool HasFocus() const override { return GetFocus() == hwnd_; }

 protected:
  HWND hwnd_ = nullptr;
};

class TextBox : public Peer<TextBoxPeer> {
 public:
  TextBox(NativeWindow& parent, std::function<void(int, int)> onKeyUp)
      : Peer(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent), onKeyUp_(std::move(onKeyUp)) {
    // The edit control's own procedure, with its key releases passed on.
    Comctl().subclass(hwnd_, KeyUpProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  ~TextBox() override { Comctl().unsubclass(hwnd_, KeyUpProc, 1); }
  std::wstring Text() const override {
    // One more character is allowed for the terminator. The resize keeps only the characters
    // actually copied, which drops the terminator and any shortfall if the text got shorter.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  void SetText(const std::wstring& text) override { SetWindowTextW(hwnd_, text.c_str()); }

 private:
  void OnNotify(UINT, WPARAM) override {}
  static LRESULT CALLBACK KeyUpProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    // The default processing runs first, so the edit control has handled the key before the
    // callback sees it.
    const LRESULT r = Comctl().defaultProc(hwnd, msg, wp, lp);
    if (msg == WM_KEYUP) {
      // An exception from the callback is caught here and passed to ParkCurrentException instead
      // of unwinding through the system's call into this procedure.
      try {
        auto* box = reinterpret_cast<TextBox*>(self);
        // The callback gets the virtual-key code from wParam and the shift state from
        // ShiftFromKeys.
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
    // Redraw is off while the list is refilled; the invalidate afterwards gives a single repaint.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& item : items) SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // This is LB_ERR (-1) when nothing is selected.
  int Selected() const override { return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)); }
  void SetSelected(int index) override { SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

 private:
  void OnNotify(UINT msg, WPARAM wp) override {
    // LBN_SELCHANGE comes only from the user's changes, not from LB_SETCURSEL, so SetSelected does
    // not call onSelect_.
    if (msg == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE && onSelect_) onSelect_();
  }
  std::function<void()> onSelect_;
};

class ScrollBar : public Peer<ScrollBarPeer> {
 public:
  ScrollBar(NativeWindow& parent, std::function<void(ScrollRequest, int)> onScroll)
      : Peer(L"SCROLLBAR", WS_TABSTOP | SBS_VERT, 0, parent), onScroll_(std::move(onScroll)) {}
  void SetRange(int minimum, int maximum) override {
    // A maximum below the minimum is raised to the minimum; for example, 10 and 5 give a range of
    // 10 through 10. SIF_DISABLENOSCROLL keeps the bar shown but disabled rather than hiding it.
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
    // Both values are fetched: thumb requests report the track position, and every other request
    // reports the current position.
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
      // SB_ENDSCROLL and any other request are ignored.
      default: break;
    }
  }
  std::function<void(ScrollRequest, int)> onScroll_;
};

class ListView : public Peer<ListViewPeer> {
 public:
  ListView(NativeWindow& parent, std::function<void()> onSelect)
      : Peer(WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, parent),
        onSelect_(std::move(onSelect)) {
    SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  }
  void SetColumns(const std::vector<Column>& columns) override {
    Quiet quiet(*this);
    // Column 0 is deleted until the delete fails, which leaves no columns.
    while (SendMessageW(hwnd_, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      LVCOLUMNW c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH;
      c.pszText = const_cast<wchar_t*>(columns[i].title.c_str());
      c.cx = columns[i].width;
      SendMessageW(hwnd_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
    }
  }
  void SetRows(const std::vector<std::vector<std::wstring>>& rows) override {
    Quiet quiet(*this);
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
    // The first cell of each row inserts the item and later cells set subitem text, so a row with
    // no cells adds no item.
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(r);
        item.iSubItem = static_cast<int>(c);
        item.pszText = const_cast<wchar_t*>(rows[r][c].c_str());
        SendMessageW(hwnd_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
      }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  int Selected() const override {
    // Searching from -1 starts at the first item, and the result is -1 when nothing is selected.
    return static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  void SetSelected(int index) override {
    Quiet quiet(*this);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 with a zero state clears the selected and focused states from every item.
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    // A negative index leaves nothing selected.
    if (index < 0) return;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
  }
  void SetName(const std::wstring& name) override { SetWindowTextW(hwnd_, name.c_str()); }

 private:
  // The program's own changes are no selection by the user.
  struct Quiet {
    // The earlier flag is saved so nested Quiet scopes restore it correctly. The destructor
    // records the current selection as already reported, so the next user change is compared
    // against it.
    explicit Quiet(ListView& v) : view(v), was(v.quiet_) { v.quiet_ = true; }
    ~Quiet() {
      view.quiet_ = was;
      view.reported_ = view.Selected();
    }
    ListView& view;
    bool was;
  };
  void OnNotify(UINT msg, WPARAM code) override {
    // LVN_ITEMCHANGED comes several times for one change, such as deselecting the old item and
    // selecting the new one; comparing against reported_ turns these into a single callback.
    if (msg != WM_NOTIFY || static_cast<UINT>(code) != LVN_ITEMCHANGED || quiet_) return;
    const int now = Selected();
    if (now == reported_) return;
    reported_ = now;
    if (onSelect_) onSelect_();
  }
  std::function<void()> onSelect_;
  bool quiet_ = false;
  int reported_ = -1;
};

class Button : public Peer<ButtonPeer> {
 public:
  Button(NativeWindow& parent, std::function<void()> onClick)
      : Peer(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, parent), onClick_(std::move(onClick)) {}
  void SetText(const std::wstring& text) override { SetWindowTextW(hwnd_, text.c_str()); }

 private:
  // A click, Space, or Enter with the focus here (the dialog keys send IDOK from the focused control).
  void OnNotify(UINT msg, WPARAM wp) override {
    // A disabled button does not call onClick_.
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && onClick_ && IsWindowEnabled(hwnd_)) onClick_();
  }
  std::function<void()> onClick_;
};

class StaticText : public Peer<StaticTextPeer> {
 public:
  // A static control takes no tab stop and sends nothing to OnNotify.
  explicit StaticText(NativeWindow& parent) : Peer(L"STATIC", SS_LEFT, 0, parent) {}
  void SetText(const std::wstring& text) override { SetWindowTextW(hwnd_, text.c_str()); }

 private:
  void OnNotify(UINT, WPARAM) override {}
};

}  // namespace

}  // namespace win32

// Each factory returns the only owner of its control, and destroying the owner destroys the
// window.
std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int, int)> onKeyUp) {
  return std::make_unique<win32::TextBox>(parent, std::move(onKeyUp));
}

std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect) {
  return std::make_unique<win32::ListBox>(parent, std::move(onSelect));
}

std::unique_ptr<ListViewPeer> CreateListViewPeer(NativeWindow& parent, std::function<void()> onSelect) {
  // The list view class is registered once, before the first list view is made. The result is
  // ignored; if registration fails, CreateWindowExW fails in Peer and raises.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
    return win32::Comctl().init(&init) != FALSE;
  }();
  (void)registered;
  return std::make_unique<win32::ListView>(parent, std::move(onSelect));
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(NativeWindow& parent, std::function<void()> onClick) {
  return std::make_unique<win32::Button>(parent, std::move(onClick));
}

std::unique_ptr<StaticTextPeer> CreateStaticTextPeer(NativeWindow& parent) {
  return std::make_unique<win32::StaticText>(parent);
}

std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest, int)> onScroll) {
  return std::make_unique<win32::ScrollBar>(parent, std::move(onScroll));
}

}  // namespace kv
