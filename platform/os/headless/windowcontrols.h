#pragma once
// Test controls of headless windows: where they are and what they show, foreign windows above
// them, moves between displays, and what they tell assistive technology.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os/accessible.h"
#include "platform/os/window.h"

namespace kv::headless {

// A foreign window covering a screen rectangle, above ours; returns its handle.
uint32_t AddForeignWindow(int x, int y, int width, int height);
Point ScreenOrigin(uint32_t window);
// The system paints the window now: it hears the part of its client area its parents leave showing.
void Paint(uint32_t window);
std::wstring WindowText(uint32_t window);
// Every text printed with DrawTextAt since Reset, in order.
std::vector<std::wstring>& TextsPrinted();
// Windows and standard controls alike; visible means it and every parent are shown.
bool IsEnabled(uint32_t window);
bool IsVisible(uint32_t window);
// A top-level window's system menu items added by the program, by id.
std::map<int, std::wstring> SystemMenuItems(uint32_t window);

// Where a window or standard control is, in pixels of its parent (top level: client size at 0, 0
// unless moved).
struct Bounds {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Bounds& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
Bounds BoundsOf(uint32_t handle);

// A move of a top-level window to a display of another resolution, with the bounds the system
// suggests.
void PostDpiChanged(uint32_t window, int dpi, int x, int y, int width, int height);
// The same with the size the window asks for at that resolution (else its size scaled), as the
// system finds it for a window that takes part in the move.
void PostDpiChanged(uint32_t window, int dpi);

// Assistive technology: what a window describes (nullptr: nothing), the announcements made, and a
// screen reader's request for a default action, run by the next DoEvents as the system posts it.
AccessibleSource* Accessible(uint32_t window);
struct AccessibleAnnouncement {
  uint32_t window;
  AccessibleEvent event;
  int child;
};
std::vector<AccessibleAnnouncement>& AccessibleAnnouncements();
void PostAccessibleAction(uint32_t window, int child);

}  // namespace kv::headless
