#pragma once
// Every test control of the headless backend, for tests that work many concerns; a test of one
// concern includes that concern's header.
#include "platform/os/headless/dialogcontrols.h"
#include "platform/os/headless/drivecontrols.h"
#include "platform/os/headless/eventloopcontrols.h"
#include "platform/os/headless/filecontrols.h"
#include "platform/os/headless/inputcontrols.h"
#include "platform/os/headless/registrycontrols.h"
#include "platform/os/headless/reset.h"
#include "platform/os/headless/standardcontrols.h"
#include "platform/os/headless/stickcontrols.h"
#include "platform/os/headless/systemcontrols.h"
#include "platform/os/headless/windowcontrols.h"
