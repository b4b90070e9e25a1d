/*
 * Holds the scene definitions and finds them by name or build index. Each sits in its own
 * allocation, so pointers handed out survive the list growing.
 */
#include "engine/scene.h"

#include <algorithm>
#include <memory>

namespace velto {

namespace {
std::vector<std::unique_ptr<SceneDef>>& scenes() {
  static std::vector<std::unique_ptr<SceneDef>> v;
  return v;
}
}  // namespace

void SceneRegistry::add(SceneDef def) {
  // A repeated name overwrites the definition in place, so pointers handed out earlier see the new
  // one.
  for (auto& s : scenes())
    if (s->name == def.name) { *s = std::move(def); return; }
  scenes().push_back(std::make_unique<SceneDef>(std::move(def)));
}

const SceneDef* SceneRegistry::find(std::string_view name) {
  for (auto& s : scenes())
    if (s->name == name) return s.get();
  return nullptr;
}

const SceneDef* SceneRegistry::find(int idx) {
  for (auto& s : scenes())
    if (s->buildIndex == idx) return s.get();
  return nullptr;
}

std::vector<const SceneDef*> SceneRegistry::all() {
  std::vector<const SceneDef*> v;
  for (auto& s : scenes()) v.push_back(s.get());
  // Scenes sharing a build index come out in no fixed order, since std::sort is not stable.
  std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->buildIndex < b->buildIndex; });
  return v;
}

const SceneDef* SceneRegistry::first() {
  auto v = all();
  return v.empty() ? nullptr : v.front();
}

}  // namespace velto
