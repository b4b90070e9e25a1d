// The windowed front-end (SDL2 window, OpenGL renderer, SDL2_mixer sound).
#pragma once
#include "app/options.h"

namespace velto {

/// Opens the window and plays until it is closed; with o.screenshot, runs o.frames frames,
/// writes the last one as a PNG and exits. Returns the process exit code.
int runWindowed(const Options& o);

}  // namespace velto
