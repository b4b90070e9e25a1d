/*
 * Keeps the list of class tables and runs their operations by name. Classes are added during
 * static initialisation and found by linear search. A call looks its operation up in the
 * component's own table; an unknown name or a std::exception becomes a null result, logged when an
 * engine is current.
 */
#include "engine/registry.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"

namespace velto {

namespace {
// A function-local static is built by the first add, whatever order the source files initialise
// in.
std::vector<const ClassInfo*>& classes() {
  static std::vector<const ClassInfo*> v;
  return v;
}
}  // namespace

uint32_t nextClassIndex() {
  static uint32_t next = 0;  // classes register during static initialisation, one thread
  return next++;
}

const ClassInfo* ClassRegistry::find(std::string_view name) {
  for (auto* c : classes())
    if (c->name == name) return c;
  return nullptr;
}

void ClassRegistry::add(const ClassInfo* info) {
  if (!find(info->name)) classes().push_back(info);
}

std::vector<const ClassInfo*> ClassRegistry::all() {
  std::vector<const ClassInfo*> v = classes();
  std::sort(v.begin(), v.end(), [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });
  return v;
}

namespace {
std::string boundText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}
}  // namespace

std::string rangeError(const Json& j, Range r) {
  if (j.is_number()) {
    double d = j.get<double>();
    // The isfinite test matters when a bound is itself infinite: infinity would otherwise pass.
    if (std::isfinite(d) && d >= r.lo && d <= r.hi) return {};
    return "must be from " + boundText(r.lo) + " to " + boundText(r.hi);
  }
  // Nested lists recurse and the first bad number decides: [1, [2, 11]] against 0 to 10 gives
  // "must be from 0 to 10".
  if (j.is_array())
    for (auto& e : j)
      if (std::string err = rangeError(e, r); !err.empty()) return err;
  return {};
}

const Json& noArguments() {
  static const Json none = Json::array();
  return none;
}

Json callOperation(Component& c, std::string_view op, const Json& args) {
  const OpInfo* info = c.classInfo().op(op);
  Engine* e = Engine::current();
  if (!info) {
    if (e) e->log.error(c.classInfo().name + " has no operation \"" + std::string(op) + "\"");
    return nullptr;
  }
  try {
    // Anything but an array, null included, counts as no arguments.
    return info->call(c, args.is_array() ? args : noArguments());
  } catch (const std::exception& ex) {
    if (e) e->log.error(c.classInfo().name + "." + std::string(op) + ": " + ex.what());
    return nullptr;
  }
}

}  // namespace velto
