// The Windows API as this layer includes it: the console and file functions and the command line's
// splitting, without the rest of what windows.h would bring in, and without its min and max macros.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, whose types it needs.
#include <shellapi.h>
