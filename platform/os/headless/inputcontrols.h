#pragma once
// Test controls of headless input: the pointer, and the user's mouse, keys, menu commands and close
// box, queued and dispatched by the next DoEvents (dropped for disabled windows).
#include <cstdint>

#include "platform/os/window.h"

namespace kv::headless {

// Screen position of the pointer. Windows' screen rectangles follow their bounds; top-level
// windows sit at (0, 0) unless moved.
void SetCursorPos(int x, int y);

// Mouse input goes to the window holding the capture (from a press to the last release), in its
// coordinates.
void PostMouseDown(uint32_t window, int button, int shift, int x, int y);
void PostMouseMove(uint32_t window, int buttons, int shift, int x, int y);
void PostMouseUp(uint32_t window, int button, int shift, int x, int y);
void PostDoubleClick(uint32_t window, int button, int shift, int x, int y);
void PostKeyDown(uint32_t window, int keyCode, int shift = 0);
void PostMenuCommand(uint32_t window, int id);
void PostClose(uint32_t window);  // the close box

uint32_t FocusedWindow();
uint32_t CaptureWindow();  // 0 when no window holds the mouse
CursorKind CursorAt(uint32_t window, int x, int y);

}  // namespace kv::headless
