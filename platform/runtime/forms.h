#pragma once
// The forms run time as the system uses it: forms, labels, user controls, drawing surfaces, timers,
// message boxes and the application object. Portable: all OS work goes through platform/os/backend.h.
// One class per header; this one names them all.
#include "platform/base/errors.h"
#include "platform/os/apptitle.h"
#include "platform/os/backend.h"
#include "platform/runtime/controlhost.h"
#include "platform/runtime/designinput.h"
#include "platform/runtime/drawingsurface.h"
#include "platform/runtime/focusrectangle.h"
#include "platform/runtime/form.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/label.h"
#include "platform/runtime/msgbox.h"
#include "platform/runtime/pressguard.h"
#include "platform/runtime/standalonehost.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/usercontrol.h"
