// IAccessible by hand over an AccessibleSource. Requests arrive on the user-interface thread (COM
// serves it as a single-threaded apartment), so the object needs no locking; anything that could
// run the program's own handlers is posted to the window instead of run inside the request.
#include "platform/os/win32/accessible.h"

#include <oleacc.h>

#include <string>

#include "platform/os/backend.h"
#include "platform/os/win32/systemlibrary.h"

namespace kv {
namespace win32 {

namespace {

using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using AccessibleObjectFromWindowFn = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
using SysAllocStringFn = BSTR(WINAPI*)(const OLECHAR*);

// The entry points fetched at run time. ready is set only when LresultFromObject and
// SysAllocString were found and COM could be joined. accessibleObjectFromWindow is not part of
// that test, so get_accParent checks it on its own.
struct OleFunctions {
  LresultFromObjectFn lresultFromObject = nullptr;
  AccessibleObjectFromWindowFn accessibleObjectFromWindow = nullptr;
  SysAllocStringFn sysAllocString = nullptr;
  bool ready = false;
};

// Loaded on the first request, on the user-interface thread, which then joins COM's
// single-threaded apartment (the program makes no other use of COM).
const OleFunctions& Ole() {
  // A function-local static, built once on the first call. The lambda calls CoInitializeEx on the
  // calling thread, so whichever thread asks first is the one that joins COM.
  static const OleFunctions ole = [] {
    OleFunctions o;
    const HMODULE acc = LoadSystemLibrary(L"oleacc.dll");
    const HMODULE com = LoadSystemLibrary(L"ole32.dll");
    const HMODULE aut = LoadSystemLibrary(L"oleaut32.dll");
    o.lresultFromObject = ProcOf<LresultFromObjectFn>(acc, "LresultFromObject");
    o.accessibleObjectFromWindow = ProcOf<AccessibleObjectFromWindowFn>(acc, "AccessibleObjectFromWindow");
    o.sysAllocString = ProcOf<SysAllocStringFn>(aut, "SysAllocString");
    const auto coInitializeEx = ProcOf<CoInitializeExFn>(com, "CoInitializeEx");
    // RPC_E_CHANGED_MODE means the thread was already initialised in another mode. The functions
    // still work then, so the check below counts it as ready.
    const HRESULT hr = coInitializeEx ? coInitializeEx(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
    o.ready = o.lresultFromObject && o.sysAllocString && (SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE);
    return o;
  }();
  return ole;
}

// kClient, and any value the switch does not name, falls through to ROLE_SYSTEM_CLIENT.
LONG RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kPushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::kLink: return ROLE_SYSTEM_LINK;
    case AccessibleRole::kStaticText: return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::kClient: break;
  }
  return ROLE_SYSTEM_CLIENT;
}

// Each flag is translated on its own, and bits with no entry here are dropped. For example,
// kAccFocusable | kAccFocused gives STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED.
LONG StateOf(uint32_t state) {
  LONG s = 0;
  if (state & kAccUnavailable) s |= STATE_SYSTEM_UNAVAILABLE;
  if (state & kAccFocused) s |= STATE_SYSTEM_FOCUSED;
  if (state & kAccPressed) s |= STATE_SYSTEM_PRESSED;
  if (state & kAccHot) s |= STATE_SYSTEM_HOTTRACKED;
  if (state & kAccFocusable) s |= STATE_SYSTEM_FOCUSABLE;
  if (state & kAccLinked) s |= STATE_SYSTEM_LINKED;
  if (state & kAccInvisible) s |= STATE_SYSTEM_INVISIBLE;
  if (state & kAccReadOnly) s |= STATE_SYSTEM_READONLY;
  return s;
}

}  // namespace

// One COM object over one window and its source. Child id 0 (CHILDID_SELF) is the window itself,
// and 1 to AccessibleChildCount() are its parts. It starts with one reference, which
// AccessibleAnchor holds. After Disconnect, clients that still hold references get
// RPC_E_DISCONNECTED from every call that goes through Guard.
class AccessibleObject final : public IAccessible {
 public:
  AccessibleObject(HWND hwnd, AccessibleSource* source) : hwnd_(hwnd), source_(source) {}
  void Disconnect() {
    hwnd_ = nullptr;
    source_ = nullptr;
  }

  // ---- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // All three interfaces are answered with the same pointer, because IAccessible derives from
    // IDispatch, which derives from IUnknown.
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // The destructor is private, so reaching zero here is the only way the object is destroyed.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // ---- IDispatch: callers use the IAccessible methods themselves
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // ---- IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // The parent is the system's own object for the window (OBJID_WINDOW). When that function
    // could not be loaded, the answer is S_FALSE with a null parent.
    return Guard([&](AccessibleSource&) {
      const auto fromWindow = Ole().accessibleObjectFromWindow;
      if (!fromWindow) return S_FALSE;
      return fromWindow(hwnd_, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch), reinterpret_cast<void**>(parent));
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return Guard([&](AccessibleSource& s) {
      *count = s.AccessibleChildCount();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    // Asking for self is invalid. A child with its own window is handed out as that window's
    // object. Any other child gets S_FALSE, and clients then address it by its id on this object.
    return WithChild(id, [&](AccessibleSource& s, int c) {
      if (c == CHILDID_SELF) return E_INVALIDARG;
      const uint32_t h = s.AccessibleChildWindow(c);
      *child = h ? AccessibleOfWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(h))) : nullptr;
      return *child ? S_OK : S_FALSE;  // S_FALSE: a part of this window, reached by its child id
    });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
    return Text(id, name, [](const AccessibleInfo& i) { return i.name; });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override { return Nothing(id, value); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override { return Nothing(id, text); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
    if (!role) return E_POINTER;
    role->vt = VT_EMPTY;
    return WithChild(id, [&](AccessibleSource& s, int c) {
      role->vt = VT_I4;
      role->lVal = RoleOf(s.Describe(c).role);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
    if (!state) return E_POINTER;
    state->vt = VT_EMPTY;
    return WithChild(id, [&](AccessibleSource& s, int c) {
      state->vt = VT_I4;
      state->lVal = StateOf(s.Describe(c).state);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override { return Nothing(id, help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = -1;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* keys) override { return Nothing(id, keys); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    focus->vt = VT_EMPTY;
    return Guard([&](AccessibleSource& s) {
      const int c = s.AccessibleFocusChild();
      // c may be 0, meaning the window itself has focus. A negative value or one past the count
      // answers S_FALSE.
      if (c < 0 || c > s.AccessibleChildCount()) return S_FALSE;
      return ChildVariant(s, c, focus);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    selection->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
    return Text(id, action, [](const AccessibleInfo& i) { return i.defaultAction; });
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override {
    // Only SELFLAG_TAKEFOCUS is acted on; other selection flags answer S_FALSE. The focus change
    // is posted to the window and carried out later by RunPosted, outside this request.
    return WithChild(id, [&](AccessibleSource&, int c) {
      if (!(flags & SELFLAG_TAKEFOCUS)) return S_FALSE;
      return PostMessageW(hwnd_, kAccessibleFocusMessage, static_cast<WPARAM>(c), 0) ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT id) override {
    if (!x || !y || !w || !h) return E_POINTER;
    *x = *y = *w = *h = 0;
    return WithChild(id, [&](AccessibleSource& s, int c) {
      const AccessibleInfo info = s.Describe(c);
      // Describe gives coordinates in the window's client area, and accLocation must answer in
      // screen coordinates.
      POINT origin{info.x, info.y};
      ClientToScreen(hwnd_, &origin);
      *x = origin.x;
      *y = origin.y;
      *w = info.width;
      *h = info.height;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    end->vt = VT_EMPTY;
    // Children are numbered 1 to n in order, and up, down, left and right are treated the same as
    // previous and next. With n = 3: NEXT from 3 gives 0 (S_FALSE), PREVIOUS from 2 gives 1, and
    // FIRSTCHILD from a child rather than self gives S_FALSE.
    return WithChild(start, [&](AccessibleSource& s, int c) {
      const int n = s.AccessibleChildCount();
      int to = 0;
      switch (direction) {
        case NAVDIR_FIRSTCHILD: to = c == CHILDID_SELF && n > 0 ? 1 : 0; break;
        case NAVDIR_LASTCHILD: to = c == CHILDID_SELF && n > 0 ? n : 0; break;
        case NAVDIR_NEXT:
        case NAVDIR_DOWN:
        case NAVDIR_RIGHT: to = c > 0 && c < n ? c + 1 : 0; break;
        case NAVDIR_PREVIOUS:
        case NAVDIR_UP:
        case NAVDIR_LEFT: to = c > 1 ? c - 1 : 0; break;
        default: return E_INVALIDARG;
      }
      return to ? ChildVariant(s, to, end) : S_FALSE;
    });
  }
  // A point outside the client area answers S_FALSE. A point inside it for which AccessibleChildAt
  // returns an out-of-range id, such as -1, is answered as the window itself (0).
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override {
    if (!found) return E_POINTER;
    found->vt = VT_EMPTY;
    return Guard([&](AccessibleSource& s) {
      POINT p{x, y};
      ScreenToClient(hwnd_, &p);
      RECT client{};
      GetClientRect(hwnd_, &client);
      if (!PtInRect(&client, p)) return S_FALSE;
      const int c = s.AccessibleChildAt(p.x, p.y);
      return ChildVariant(s, c >= 0 && c <= s.AccessibleChildCount() ? c : 0, found);
    });
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
    return WithChild(id, [&](AccessibleSource& s, int c) {
      const AccessibleInfo info = s.Describe(c);
      // With no default action, or a child that is unavailable, nothing is posted. Otherwise the
      // action is posted and carried out later through RunPosted.
      if (info.defaultAction.empty() || (info.state & kAccUnavailable)) return DISP_E_MEMBERNOTFOUND;
      return PostMessageW(hwnd_, kAccessibleActionMessage, static_cast<WPARAM>(c), 0) ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~AccessibleObject() = default;

  // A window that is gone answers "disconnected"; nothing thrown crosses into COM.
  template <class F>
  HRESULT Guard(F&& f) {
    // This check runs before every call that goes through Guard, so a disconnected object or a
    // destroyed window never reaches the source. Any exception becomes E_FAIL.
    if (!source_ || !hwnd_ || !IsWindow(hwnd_)) return RPC_E_DISCONNECTED;
    try {
      return f(*source_);
    } catch (...) {
      return E_FAIL;
    }
  }
  template <class F>
  HRESULT WithChild(const VARIANT& id, F&& f) {
    return Guard([&](AccessibleSource& s) {
      // Only VT_I4 ids from 0 to the current child count are accepted; any other variant type or
      // value is E_INVALIDARG.
      if (id.vt != VT_I4 || id.lVal < 0 || id.lVal > s.AccessibleChildCount()) return E_INVALIDARG;
      return f(s, static_cast<int>(id.lVal));
    });
  }
  template <class F>
  HRESULT Text(const VARIANT& id, BSTR* out, F&& pick) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return WithChild(id, [&](AccessibleSource& s, int c) {
      // Empty text answers S_FALSE with a null BSTR rather than an empty string.
      const std::wstring text = pick(s.Describe(c));
      if (text.empty()) return S_FALSE;
      *out = Ole().sysAllocString(text.c_str());
      return *out ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT Nothing(const VARIANT& id, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return WithChild(id, [](AccessibleSource&, int) { return S_FALSE; });
  }
  // A child that is a window of its own is handed out as its object, any other by its id.
  HRESULT ChildVariant(AccessibleSource& s, int child, VARIANT* out) {
    // Child 0, or a child with no window of its own, is returned as a VT_I4 id. A window child's
    // object goes out as VT_DISPATCH, carrying the reference that AccessibleOfWindow returned.
    if (child > 0)
      if (const uint32_t h = s.AccessibleChildWindow(child))
        if (IDispatch* d = AccessibleOfWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(h)))) {
          out->vt = VT_DISPATCH;
          out->pdispVal = d;
          return S_OK;
        }
    out->vt = VT_I4;
    out->lVal = child;
    return S_OK;
  }

  // The starting reference belongs to AccessibleAnchor::object_ and is given up in
  // AccessibleAnchor::Disconnect.
  LONG refs_ = 1;
  HWND hwnd_;
  AccessibleSource* source_;
};

// Only OBJID_CLIENT is answered here; anything else returns 0. LresultFromObject takes its own
// reference, so releasing the one Object added leaves only the anchor's reference.
LRESULT AccessibleAnchor::Answer(HWND hwnd, DWORD flags, LONG objectId, AccessibleSource* source) {
  if (!source || objectId != OBJID_CLIENT) return 0;
  const OleFunctions& ole = Ole();
  if (!ole.ready) return 0;
  IDispatch* object = Object(hwnd, source);
  if (!object) return 0;
  const LRESULT result = ole.lresultFromObject(__uuidof(IAccessible), flags, object);
  object->Release();
  return result > 0 ? result : 0;  // a failure's HRESULT is negative: the default answer then
}

IDispatch* AccessibleAnchor::Object(HWND hwnd, AccessibleSource* source) {
  if (!source || !Ole().ready) return nullptr;
  // The object is created once per anchor and then reused. Each call adds a reference for its
  // caller to release, while the creation reference stays with object_.
  if (!object_) object_ = new AccessibleObject(hwnd, source);
  object_->AddRef();
  return object_;
}

// Returns false only for messages that are not these two. A message is still taken as handled when
// the source is gone or the child is out of range, since the child count may have changed between
// posting and running.
bool AccessibleAnchor::RunPosted(UINT msg, int child, AccessibleSource* source) {
  if (msg != kAccessibleActionMessage && msg != kAccessibleFocusMessage) return false;
  if (!source) return true;
  if (child < 0 || child > source->AccessibleChildCount()) return true;
  if (msg == kAccessibleActionMessage)
    source->DoDefaultAction(child);
  else
    source->TakeFocus(child);
  return true;
}

// The object is cut off from the window and source before the anchor's reference is dropped.
// Clients that still hold it then get RPC_E_DISCONNECTED instead of reaching a source that no
// longer exists.
void AccessibleAnchor::Disconnect() {
  if (!object_) return;
  object_->Disconnect();
  object_->Release();
  object_ = nullptr;
}

// Any event other than a state change or a name change is sent as a focus event. A child of 0
// refers to the window itself.
void NotifyAccessibleEvent(HWND hwnd, AccessibleEvent event, int child) {
  DWORD id = EVENT_OBJECT_FOCUS;
  if (event == AccessibleEvent::kStateChange) id = EVENT_OBJECT_STATECHANGE;
  if (event == AccessibleEvent::kNameChange) id = EVENT_OBJECT_NAMECHANGE;
  NotifyWinEvent(id, hwnd, OBJID_CLIENT, child);
}

}  // namespace win32

// Returns false when SystemParametersInfoW fails, as well as when the high-contrast flag is off.
bool backend::HighContrast() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof(hc);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace kv
