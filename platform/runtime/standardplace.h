#pragma once
#include <optional>

#include "platform/gfx/picture.h"
#include "platform/os/peers.h"
#include "platform/os/window.h"

namespace kv {

// Where a standard control sits, in twips, and its font: applied at the parent's resolution.
struct StandardPlace {
  NativeWindow* parent;
  double left, top, width, height;
  std::optional<Font> font;
  void Apply(StandardControlPeer& peer) const;
};

}  // namespace kv
