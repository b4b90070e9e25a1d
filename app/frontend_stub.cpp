// Built when the windowed front-end is not: tells the user how to run instead.
#include <cstdio>

#include "app/frontend.h"

namespace velto {

int runWindowed(const Options&) {
  std::fprintf(stderr, "velto: this build has no windowed front-end; run with --headless\n");
  return 2;
}

}  // namespace velto
