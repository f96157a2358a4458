// The headless backend's test controls: posted input, the fake clock, recorded calls.
#include <algorithm>

#include "platform/os/headless/state.h"

namespace kv {

using namespace headless::internal;

// ---------------------------------------------------------------- test controls

namespace headless {

// Puts the shared state back to its start: clock at 0 with one millisecond per DoEvents pass, no
// hook, queued input, capture, held buttons, message boxes, answers or program starts, application
// folder ".", 96 dpi and language 0x0409. Tasks posted from other threads and the printed texts
// are dropped too.
void Reset() {
  State& s = S();
  s.clock = 0;
  s.autoAdvance = 1;
  s.passes = 0;
  s.clockReads = 0;
  s.ticks = 0;
  s.hook = nullptr;
  s.cursor = {};
  s.foreign.clear();
  s.queue.clear();
  s.capture = 0;
  s.held = 0;
  s.boxes.clear();
  s.answers.clear();
  s.starts.clear();
  s.failStarts = false;
  // Each registry root holds several views; only their contents are emptied, so the roots and
  // views themselves stay in place.
  for (auto& root : s.registry)
    for (auto& view : root) view.clear();
  s.windows64 = true;
  s.regFailure = RegistryFailure::kNone;
  s.appFolder = L".";
  s.failMovesTo.clear();
  s.openAnswers.clear();
  s.regError = kErrSystemAccessDenied;
  s.regFailureView.reset();
  s.quit = false;
  s.highContrast = false;
  s.announcements.clear();
  s.systemDpi = 96;
  s.windowsBeforeNoInputMethod = -1;
  s.bytesRead = 0;
  s.displayLanguage = 0x0409;
  DropPostedTasks();
  TextsPrinted().clear();
  detail::ResetDrives();
}

void SetClock(uint32_t ms) { S().clock = ms; }
void AdvanceClock(uint32_t ms) { S().clock += ms; }
void SetAutoAdvance(uint32_t msPerPass) { S().autoAdvance = msPerPass; }
int DoEventsPasses() { return S().passes; }
int ClockReads() { return S().clockReads; }
void SetDuringDoEvents(std::function<void()> hook) { S().hook = std::move(hook); }
void SetCursorPos(int x, int y) { S().cursor = {x, y}; }

uint32_t AddForeignWindow(int x, int y, int width, int height) {
  // The handle comes from stepping nextHandle by two, and the rectangle is kept in the foreign
  // list under it.
  uint32_t h = S().nextHandle += 2;
  S().foreign.push_back({h, x, y, width, height});
  return h;
}

Point ScreenOrigin(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->Origin() : Point{};
}

void PostMouseDown(uint32_t window, int button, int shift, int x, int y) {
  // PostMouse delivers to the capture window if there is one, with the position converted; a down
  // press also starts capture for that window.
  PostMouse(window, Press::kDown, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnMouseDown(button, shift, px, py); });
}
void PostMouseMove(uint32_t window, int buttons, int shift, int x, int y) {
  PostMouse(window, Press::kNone, 0, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnMouseMove(buttons, shift, px, py); });
}
void PostMouseUp(uint32_t window, int button, int shift, int x, int y) {
  PostMouse(window, Press::kUp, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnMouseUp(button, shift, px, py); });
}
void PostDoubleClick(uint32_t window, int button, int shift, int x, int y) {
  // A double click is posted as a down press, so it sets the held button and capture just as a
  // plain down press does, until a matching up arrives.
  PostMouse(window, Press::kDown, button, x, y,
            [=](WindowEvents* e, int px, int py) { e->OnDoubleClick(button, shift, px, py); });
}
void PostKeyDown(uint32_t window, int keyCode, int shift) {
  PostInput(window, [=](WindowEvents* e) { e->OnKeyDown(keyCode, shift); });
}

void PostTyping(uint32_t textBox, const std::wstring& text, int keyCode) {
  // At run time the text replaces the box's whole text, then keyUp hears the key code with shift
  // 0; a missing or disabled box ignores the typing.
  Enqueue([=] {
    StandardPeer* c = FindStandard(textBox);
    if (!c || !c->enabled()) return;
    c->text = text;
    if (c->keyUp) c->keyUp(keyCode, 0);
  });
}

void PostListPick(uint32_t listBox, int index) {
  Enqueue([=] {
    StandardPeer* c = FindStandard(listBox);
    // An index outside 0 to Count()-1, such as -1, drops the pick without touching the selection
    // or calling select.
    if (!c || !c->enabled() || index < 0 || index >= c->Count()) return;
    c->selected = index;
    if (c->select) c->select();
  });
}

void PostScroll(uint32_t scrollBar, ScrollRequest request, int position) {
  Enqueue([=] {
    StandardPeer* c = FindStandard(scrollBar);
    if (c && c->enabled() && c->scroll) c->scroll(request, position);
  });
}

std::wstring ControlText(uint32_t textBox) {
  StandardPeer* c = FindStandard(textBox);
  return c ? c->text : std::wstring();
}
std::vector<std::wstring> ListItems(uint32_t listBox) {
  StandardPeer* c = FindStandard(listBox);
  return c ? c->items : std::vector<std::wstring>();
}
int ListSelection(uint32_t listBox) {
  StandardPeer* c = FindStandard(listBox);
  return c ? c->selected : -1;
}
int ScrollPosition(uint32_t scrollBar) {
  StandardPeer* c = FindStandard(scrollBar);
  return c ? c->position : 0;
}
int ScrollMaximum(uint32_t scrollBar) {
  StandardPeer* c = FindStandard(scrollBar);
  return c ? c->maximum : 0;
}
bool IsEnabled(uint32_t window) {
  // Standard controls are looked up before windows; a handle found in neither reads as disabled.
  if (StandardPeer* c = FindStandard(window)) return c->enabled();
  HeadlessWindow* w = Find(window);
  return w && w->enabled();
}
bool IsVisible(uint32_t window) {
  // A handle found in neither list reads as hidden.
  if (StandardPeer* c = FindStandard(window)) return c->Shown();
  HeadlessWindow* w = Find(window);
  return w && w->Visible();
}
void PostMenuCommand(uint32_t window, int id) {
  PostInput(window, [id](WindowEvents* e) { e->OnMenu(id); });
}
void PostClose(uint32_t window) {
  Enqueue([window] {
    // RequestClose closes the window only if its OnCloseRequest agrees; a window already found has
    // been closed is left alone.
    if (HeadlessWindow* w = Find(window)) w->RequestClose();
  });
}

std::vector<std::vector<std::wstring>> ListRows(uint32_t listView) {
  StandardPeer* c = FindStandard(listView);
  return c ? c->rows : std::vector<std::vector<std::wstring>>();
}
std::vector<std::wstring> ListColumns(uint32_t listView) {
  StandardPeer* c = FindStandard(listView);
  return c ? c->columns : std::vector<std::wstring>();
}
void PostButtonClick(uint32_t button) {
  Enqueue([=] {
    StandardPeer* c = FindStandard(button);
    if (c && c->enabled() && c->click) c->click();
  });
}
std::map<int, std::wstring> SystemMenuItems(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->systemMenu : std::map<int, std::wstring>();
}
void PostDeviceChange() {
  Enqueue([] {
    // The loop walks a copy, since a handler may destroy windows; each one is checked against the
    // live list before it is told, and only windows without a parent (depth 0) hear the news.
    std::vector<HeadlessWindow*> windows = S().windows;
    for (HeadlessWindow* w : windows)
      if (w->Depth() == 0 && std::find(S().windows.begin(), S().windows.end(), w) != S().windows.end())
        w->events()->OnDeviceChange();
  });
}
void SetDisplayLanguage(uint16_t language) { S().displayLanguage = language; }

AccessibleSource* Accessible(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->events()->OnAccessible() : nullptr;
}

std::vector<AccessibleAnnouncement>& AccessibleAnnouncements() { return S().announcements; }

void PostAccessibleAction(uint32_t window, int child) {
  Enqueue([window, child] {
    if (HeadlessWindow* w = Find(window))
      if (AccessibleSource* source = w->events()->OnAccessible()) source->DoDefaultAction(child);
  });
}

void SetHighContrast(bool on) {
  // The flag changes at once, while the windows hear OnSystemSettingsChanged only when the queued
  // task runs at the next DoEvents.
  S().highContrast = on;
  Enqueue([] {
    std::vector<HeadlessWindow*> windows = S().windows;
    for (HeadlessWindow* w : windows)
      if (w->Depth() == 0 && std::find(S().windows.begin(), S().windows.end(), w) != S().windows.end())
        w->events()->OnSystemSettingsChanged();
  });
}

void SetSystemDpi(int dpi) { S().systemDpi = dpi; }
int WindowsBeforeNoInputMethod() { return S().windowsBeforeNoInputMethod; }

void PostDpiChanged(uint32_t window, int dpi, int x, int y, int width, int height) {
  Enqueue([=] {
    if (HeadlessWindow* w = Find(window)) w->DpiChanged(dpi, x, y, width, height);
  });
}

void PostDpiChanged(uint32_t window, int dpi) {
  Enqueue([=] {
    HeadlessWindow* w = Find(window);
    if (!w) return;
    const Bounds b = w->bounds();
    // Each side is scaled by new over old dpi with integer division: 300 x 201 at 96 dpi moved to
    // 144 gives 450 x 301 (201*144/96 = 301.5, cut to 301). OnDpiScaledSize hears this size before
    // DpiChanged applies it at the old position.
    int width = b.width * dpi / w->dpi(), height = b.height * dpi / w->dpi();
    w->events()->OnDpiScaledSize(dpi, width, height);
    w->DpiChanged(dpi, b.x, b.y, width, height);
  });
}

Bounds BoundsOf(uint32_t handle) {
  // Windows are searched before standard controls; an unknown handle gives all-zero bounds.
  if (HeadlessWindow* w = Find(handle)) return w->bounds();
  if (StandardPeer* c = FindStandard(handle)) return c->bounds;
  return {};
}

int FontDpiOf(uint32_t control) {
  StandardPeer* c = FindStandard(control);
  return c ? c->fontDpi : 0;
}

void SetApplicationFolder(const std::wstring& folder) { S().appFolder = folder; }
void FailMovesTo(const std::wstring& path) { S().failMovesTo = path; }
void QueueOpenDialogAnswer(const std::wstring& path) { S().openAnswers.push_back(path); }

uint32_t FocusedWindow() { return S().focus; }
uint64_t FileBytesRead() { return S().bytesRead; }
uint32_t CaptureWindow() { return S().capture; }

CursorKind CursorAt(uint32_t window, int x, int y) {
  HeadlessWindow* w = Find(window);
  return w ? w->events()->OnCursorQuery(x, y) : CursorKind::kDefault;
}

std::wstring WindowText(uint32_t window) {
  HeadlessWindow* w = Find(window);
  return w ? w->text() : std::wstring();
}

int TimerTicks() { return S().ticks; }

// A function-local static outside State, which is why Reset clears it by a separate call.
std::vector<std::wstring>& TextsPrinted() {
  static std::vector<std::wstring> texts;
  return texts;
}

std::vector<MessageBoxCall>& MessageBoxes() { return S().boxes; }
// Answers are queued in order for the message boxes to come.
void QueueMessageBoxAnswer(int answer) { S().answers.push_back(answer); }
std::vector<ProgramStartCall>& ProgramStarts() { return S().starts; }
void FailProgramStarts(bool fail) { S().failStarts = fail; }

}  // namespace headless

}  // namespace kv
