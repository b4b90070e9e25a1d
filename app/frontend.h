// The windowed front-end (SDL2 window, OpenGL renderer, SDL2_mixer sound).
#pragma once
#include "app/options.h"

namespace velto {

/// Opens the window and plays until it is closed; with o.frames, plays that many fixed steps
/// as fast as they draw and exits, the window shown and swapped each frame, or hidden with
/// o.screenshot (the last frame is written). Returns the process exit code.
int runWindowed(const Options& o);

}  // namespace velto
