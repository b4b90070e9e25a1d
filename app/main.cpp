#include <cstdio>
#include <iostream>

#include "app/frontend.h"
#include "app/headless.h"

int main(int argc, char** argv) {
  velto::Options o;
  std::string error;
  if (!velto::parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "velto: %s\n%s", error.c_str(), velto::usageText());
    return 2;
  }
  if (o.help) {
    std::fputs(velto::usageText(), stdout);
    return 0;
  }
  if (o.headless) return velto::runHeadless(o, std::cin, std::cout);
  return velto::runWindowed(o);
}
