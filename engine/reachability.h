// The network a device reaches (the engine's start-up settings name it; Device keeps it).
#pragma once
#include <string>

namespace velto {

enum class Reachability { None, Carrier, Local };
const char* reachabilityName(Reachability r);
/// Reads "none", "carrier" or "local" (as reachabilityName writes them); false otherwise.
bool parseReachability(const std::string& s, Reachability& out);

}  // namespace velto
