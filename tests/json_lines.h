// Reads what a child process writes as JSON lines, one value a line (a line that does not
// parse is kept as a discarded value, so a test sees it fail its checks).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velto::testing {

inline std::vector<nlohmann::json> readJsonLines(FILE* p) {
  std::vector<nlohmann::json> lines;
  char buf[1 << 16];
  std::string acc;
  while (fgets(buf, sizeof buf, p)) {
    acc += buf;
    if (!acc.empty() && acc.back() == '\n') {
      lines.push_back(nlohmann::json::parse(acc, nullptr, false));
      acc.clear();
    }
  }
  return lines;
}

}  // namespace velto::testing
