#pragma once
// The skin graphics module: the busy flags and cooperative wait, the key colour and keyed copy,
// the smooth copy, nine-piece stretching and the theme file reader. Sources include the one they use.
#include "skin/keycolour.h"
#include "skin/smoothstretch.h"
#include "skin/stretchskin.h"
#include "skin/themefile.h"
#include "skin/waitbusy.h"
