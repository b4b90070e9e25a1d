/*
 * Forwards messages through Engine::current(), so callers need no engine reference.
 */
#include "game/ads/Logging.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace velto::game {

void Logging::Log(std::string_view message) {
  if (Engine* e = Engine::current()) e->log.debug(message);
}

}  // namespace velto::game
