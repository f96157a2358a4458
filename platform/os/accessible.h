#pragma once
// What screen readers and other assistive technology are told about a window and the parts it
// draws itself (links on a form, for instance). The forms layer describes; the backend answers the
// system's accessibility requests with it (Active Accessibility on Windows).
#include <cstdint>
#include <string>

namespace kv {

enum class AccessibleRole { kClient, kPushButton, kLink, kStaticText };

enum AccessibleState : uint32_t {
  kAccUnavailable = 1u << 0,  // disabled
  kAccFocused = 1u << 1,
  kAccPressed = 1u << 2,
  kAccHot = 1u << 3,  // under the pointer
  kAccFocusable = 1u << 4,
  kAccLinked = 1u << 5,
  kAccInvisible = 1u << 6,
  kAccReadOnly = 1u << 7,
};

enum class AccessibleEvent { kFocus, kStateChange, kNameChange };

struct AccessibleInfo {
  AccessibleRole role = AccessibleRole::kClient;
  std::wstring name;
  uint32_t state = 0;                       // AccessibleState bits
  std::wstring defaultAction;               // empty: none
  int x = 0, y = 0, width = 0, height = 0;  // pixels of the window's client area
};

// One window as an accessible element (child 0) with the parts it shows (children 1..count, in
// reading and Tab order). A child may be a window of its own, which then describes itself too.
class AccessibleSource {
 public:
  virtual ~AccessibleSource() = default;
  virtual int AccessibleChildCount() { return 0; }
  // The handle of a child that is a window of its own, 0 for a part this window draws.
  virtual uint32_t AccessibleChildWindow(int child) { return 0; }
  virtual AccessibleInfo Describe(int child) = 0;
  // The child at a point of the client area (pixels); 0 for the window itself.
  virtual int AccessibleChildAt(int x, int y) { return 0; }
  // The child with the keyboard focus: 0 the window itself, -1 none of them.
  virtual int AccessibleFocusChild() { return -1; }
  // The default action and taking the focus run from the event loop, after the request returned.
  virtual void DoDefaultAction(int child) {}
  virtual void TakeFocus(int child) {}
};

}  // namespace kv
