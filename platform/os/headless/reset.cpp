// The headless backend back to a fresh state: each concern's own.
#include "platform/os/headless/reset.h"

#include "platform/os/headless/dialogs.h"
#include "platform/os/headless/drivefiles.h"
#include "platform/os/headless/eventloop.h"
#include "platform/os/headless/files.h"
#include "platform/os/headless/gate.h"
#include "platform/os/headless/input.h"
#include "platform/os/headless/registrykeys.h"
#include "platform/os/headless/stick.h"
#include "platform/os/headless/system.h"
#include "platform/os/headless/window.h"

namespace kv::headless {

void Reset() {
  using namespace internal;
  // Each concern's state is reset in place through its accessor. ResetGate also lets a worker
  // thread held at the gate go, so a test that left one waiting does not leave it blocked.
  EventLoop().Reset();
  Input().Reset();
  Windows().Reset();
  TextsPrinted().clear();
  System().Reset();
  Dialogs().Reset();
  Registry().Reset();
  Files().Reset();
  Drives().Reset();
  Stick().Reset();
  ResetGate();
}

}  // namespace kv::headless
