// The store scene run frame by frame, with the look-ups and the carrier's pile that the store
// tests share. Each test file derives its own fixture and adds what its area needs.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/shell/GameFacts.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ProductionPoint.h"
#include "game/goods/CarryPile.h"

namespace velto::testing {

struct StoreFixture : ::testing::Test {
  static constexpr double kFrame = 1.0 / 60.0;

  std::unique_ptr<Engine> e;
  std::vector<std::string> sounds;
  std::vector<int> haptics;

  /// Records the sounds played (only `manager`'s, when given) and the haptic pulses.
  void record(const std::string& manager = "") {
    e->addEventListener([this, manager](const Json& ev) {
      if (ev["event"] == "sound" && (manager.empty() || ev["manager"] == manager)) sounds.push_back(ev["name"]);
      if (ev["event"] == "haptic") haptics.push_back(ev["ms"]);
    });
  }
  void loadStore() { ASSERT_TRUE(e->loadSceneNow(game::scenes::StoreName)); }
  void run(int frames, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) e->frame(dt);
  }
  void runFor(double seconds) { run(static_cast<int>(seconds / kFrame + 0.5)); }
  /// Runs until `done` holds or `seconds` pass; returns whether it held.
  template <class F>
  bool runUntil(F done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      run(1);
    }
    return done();
  }
  GameObject* at(const std::string& path) {
    GameObject* o = e->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  GameObject* avatar() { return at("Player"); }
  game::CarryPile* pile() { return avatar()->get<game::CarryPile>(); }
  /// The shelf for `kind`, open or in an area still to buy.
  game::Shelf* shelf(const std::string& kind) {
    GameObject* o = e->find("Shelf " + kind);
    EXPECT_NE(o, nullptr) << kind;
    return o->get<game::Shelf>();
  }
  game::ProductionPoint* point(const std::string& kind) {
    return at("Production/ProductionPoint " + kind)->get<game::ProductionPoint>();
  }
  /// A good of `kind` put on the avatar's pile as a pick-up leaves it (the pile not yet rebuilt).
  game::Item* pickUp(const std::string& kind) {
    // The template a production point copies.
    game::Item* t = point(kind)->itemPrefabs.at(0).get();
    auto* item = e->instantiate(t->gameObject(), avatar())->get<game::Item>();
    item->goToPlayer = false;
    item->itemCollectPos = pile()->itemCollectPos;
    pile()->collectedItem.push_back(item);
    return item;
  }
  /// Puts `n` goods of `kind` on its shelf the way a carrier stocks it.
  void stock(const std::string& kind, int n) {
    for (int i = 0; i < n; ++i) shelf(kind)->Stock(*pickUp(kind), *pile());
    pile()->RebuildPile();
  }
};

}  // namespace velto::testing
