#pragma once
// The forms run time's standard controls: picture boxes (with windows of their own, or windowless
// ones drawn by the picture box that holds them), a text box, a file list box, a vertical scroll
// bar, a list view and a push button. Positions and sizes in twips, at their parent window's twips per pixel.
// One class per header; this one names them all.
#include "platform/os/backend.h"
#include "platform/runtime/commandbutton.h"
#include "platform/runtime/filelistbox.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/listview.h"
#include "platform/runtime/picturebox.h"
#include "platform/runtime/standardplace.h"
#include "platform/runtime/textbox.h"
#include "platform/runtime/vscrollbar.h"
#include "platform/runtime/windowlesspicturearray.h"
#include "platform/runtime/windowlesspicturebox.h"
