#pragma once
// What a backend provides, by concern: native windows, standard controls, the event loop and timers,
// message boxes and dialogs, program start and system settings, the registry, and files. Exactly
// one backend is linked into a binary: platform/os/win32 (Windows and Wine) or platform/os/headless
// (deterministic, for tests). This header names them all, for callers that use many.
#include "platform/os/dialogs.h"
#include "platform/os/eventloop.h"
#include "platform/os/files.h"
#include "platform/os/peers.h"
#include "platform/os/registry.h"
#include "platform/os/system.h"
#include "platform/os/window.h"
