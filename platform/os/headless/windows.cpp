// Headless windows and standard controls, and the input posted to them.
#include <algorithm>

#include "platform/os/headless/state.h"

namespace kv {

using namespace headless::internal;

namespace headless::internal {

State& S() {
  static State s;
  return s;
}

void HeadlessWindow::NotifyAccessible(AccessibleEvent event, int child) {
  S().announcements.push_back({handle_, event, child});
}

HeadlessWindow* Find(uint32_t handle) {
  for (HeadlessWindow* w : S().windows)
    if (w->handle() == handle) return w;
  return nullptr;
}

void Enqueue(std::function<void()> run) { S().queue.push_back({S().nextSeq++, std::move(run)}); }

void PostInput(uint32_t window, std::function<void(WindowEvents*)> deliver) {
  Enqueue([window, deliver = std::move(deliver)] {
    HeadlessWindow* w = Find(window);
    if (w && w->enabled()) deliver(w->events());
  });
}

void PostMouse(uint32_t window, Press press, int button, int x, int y,
               std::function<void(WindowEvents*, int, int)> deliver) {
  Enqueue([=, deliver = std::move(deliver)] {
    State& s = S();
    const uint32_t to = s.capture ? s.capture : window;
    HeadlessWindow* target = Find(to);
    int tx = x, ty = y;
    if (target && to != window) {
      const Point from = headless::ScreenOrigin(window), origin = target->Origin();
      tx += from.x - origin.x;
      ty += from.y - origin.y;
    }
    if (press == Press::kUp && (s.held &= ~button) == 0) s.capture = 0;
    if (!target || !target->enabled()) return;
    if (press == Press::kDown) {
      s.held |= button;
      s.capture = to;
    }
    deliver(target->events(), tx, ty);
  });
}

StandardPeer* FindStandard(uint32_t handle) {
  for (StandardPeer* c : S().standards)
    if (c->handle() == handle) return c;
  return nullptr;
}

}  // namespace headless::internal

std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& shape, WindowEvents* events) {
  return std::make_unique<HeadlessWindow>(shape, events);
}

std::unique_ptr<TextBoxPeer> CreateTextBoxPeer(NativeWindow& parent, std::function<void(int, int)> onKeyUp) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->keyUp = std::move(onKeyUp);
  return p;
}

std::unique_ptr<ListBoxPeer> CreateListBoxPeer(NativeWindow& parent, std::function<void()> onSelect) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->select = std::move(onSelect);
  return p;
}

std::unique_ptr<ScrollBarPeer> CreateVScrollBarPeer(NativeWindow& parent,
                                                    std::function<void(ScrollRequest, int)> onScroll) {
  auto p = std::make_unique<StandardPeer>(parent);
  p->scroll = std::move(onScroll);
  return p;
}

}  // namespace kv
