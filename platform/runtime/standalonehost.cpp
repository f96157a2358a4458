/*
 * Creates the host's top-level window at the given pixel size, sending its events to the host's
 * own WindowEvents member.
 */
#include "platform/runtime/standalonehost.h"

namespace kv {

StandaloneHost::StandaloneHost(int widthPx, int heightPx) : font(MakeFont(L"MS Sans Serif", 8.25)) {
  WindowSpec shape;
  shape.topLevel = true;
  shape.width = widthPx;
  shape.height = heightPx;
  window_ = CreateNativeWindow(shape, &events_);
}

StandaloneHost::~StandaloneHost() = default;

}  // namespace kv
