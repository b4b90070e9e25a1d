// The scene registry: every scene has a build index, a name and a builder function under
// scenes/ that creates its objects and templates. Builders register themselves:
//
//   static const velto::SceneRegistrar reg{{"Hexa_Game", 2, &buildHexaGame}};
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

class Engine;

struct SceneDef {
  std::string name;
  int buildIndex = -1;
  /// Creates the scene's objects; they go live (creation moments) when it returns.
  std::function<void(Engine&)> build;
};

class SceneRegistry {
 public:
  static void add(SceneDef def);
  static const SceneDef* find(std::string_view name);
  static const SceneDef* find(int buildIndex);
  /// All scenes by build index.
  static std::vector<const SceneDef*> all();
  /// The scene the app starts with: the lowest build index.
  static const SceneDef* first();
};

struct SceneRegistrar {
  explicit SceneRegistrar(SceneDef def) { SceneRegistry::add(std::move(def)); }
};

}  // namespace velto
