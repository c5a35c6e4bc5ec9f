// The window-system layer: the platform's own headers on Windows, and the
// recording stand-in everywhere else, so the same code builds for both.
#ifndef BRENNIK_WIN_SERVICES_H
#define BRENNIK_WIN_SERVICES_H

#ifdef _WIN32
#include <windows.h>
#else
#include "win/standin/standin.h"
#endif

#endif
