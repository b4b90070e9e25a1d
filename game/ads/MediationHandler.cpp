/*
 * Turns a reward call-back into a named operation on a component, and reads such a call-back from
 * JSON for automation. from() resolves path, behaviour and operation in that order and then hands
 * over to bindReward().
 */
#include "game/ads/MediationHandler.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/class_builder.h"

namespace velto::game {

// The operation is looked up by name when the reward comes, not here, so this function does not
// check that the name exists.
MediationHandler::RewardUserDelegate MediationHandler::bindReward(Component& target, std::string op) {
  return [ref = Ref<Component>(&target), op = std::move(op)] {
    if (Component* c = ref.get()) callOperation(*c, op);
  };
}

}  // namespace velto::game

namespace velto {

// A function cannot be written back as a path and name, so the output only tells whether one is
// set and cannot be fed to from().
Json FieldTraits<game::MediationHandler::RewardUserDelegate>::to(const game::MediationHandler::RewardUserDelegate& d) {
  return static_cast<bool>(d);
}

game::MediationHandler::RewardUserDelegate FieldTraits<game::MediationHandler::RewardUserDelegate>::from(
    const Json& j) {
  if (j.is_null()) return {};
  if (!j.is_object() || !j.contains("path") || !j.contains("behaviour") || !j.contains("op"))
    throw std::invalid_argument("expected a call-back {\"path\", \"behaviour\", \"op\"} or null");
  const std::string path = FieldTraits<std::string>::from(j["path"]);
  const std::string type = FieldTraits<std::string>::from(j["behaviour"]);
  const std::string op = FieldTraits<std::string>::from(j["op"]);
  GameObject* o = resolvePath(path);
  if (!o) throw std::invalid_argument("no object at " + path);
  Component* c = o->findComponent(type);
  if (!c) throw std::invalid_argument("\"" + path + "\" has no " + type);
  const OpInfo* info = c->classInfo().op(op);
  // Checked now so that a wrong name fails with the request instead of when the reward arrives. An
  // operation with one argument is refused too, as the call-back has nothing to pass.
  if (!info || info->arity != 0) throw std::invalid_argument(type + " has no operation \"" + op + "\" without arguments");
  return game::MediationHandler::bindReward(*c, op);
}

}  // namespace velto
