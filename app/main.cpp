#include <cstdio>
#include <iostream>

#include "app/frontend.h"
#include "app/headless.h"
#include "app/replay.h"
#include "engine/prefs.h"

int main(int argc, char** argv) {
  velto::Options o;
  std::string error;
  if (!velto::parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "velto: %s\nvelto --help lists the options.\n", error.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(velto::usageText(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("velto %s\n", velto::kVersion);
    return 0;
  }
  // A replay keeps its saved progress in memory: no save file is involved.
  if (o.replay && o.headless) return velto::runReplayHeadless(o, std::cout);
  // Refused before the store opens: it must never move or replace what is not its file.
  if (auto why = velto::Prefs::unusablePath(o.savePath.value_or(velto::Prefs::defaultPath()))) {
    std::fprintf(stderr, "velto: cannot keep saved progress there: %s\n", why->c_str());
    return 2;
  }
  if (o.replay) return velto::runWindowed(o);
  if (o.headless) return velto::runHeadless(o, std::cin, std::cout);
  return velto::runWindowed(o);
}
