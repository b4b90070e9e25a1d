// The ad service's debug log.
#pragma once
#include <string_view>

#include "engine/log.h"

namespace velto::game {

class Logging {
 public:
  /// Writes one debug line to the running engine's log (dropped when no engine runs).
  static void Log(std::string_view message);
};

}  // namespace velto::game
