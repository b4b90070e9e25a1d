// Same seed and same inputs: the same run, frame for frame (scene state hash).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/shell/GameFacts.h"

using namespace velto;

namespace {

// Plays one scripted game on a fresh engine and returns a hash per recorded frame: 6 rounds of 10
// drag frames and 60 frames after release, 420 in all. The opening steps and the waits are not
// recorded.
std::vector<std::string> record(uint64_t seed) {
  Engine e(EngineConfig{.seed = seed});
  e.log.toStderr = false;
  Automation a(e, [](const Json&) {});
  e.loadSceneNow(game::scenes::HexaGameName);
  std::vector<std::string> hashes;
  auto cmd = [&](Json c) { a.handle(c); };
  cmd({{"cmd", "step"}, {"frames", 2}});
  cmd({{"cmd", "click"}, {"path", "Canvas/StartPanel/PlayButton"}});
  // The same pointer path every run: drag from each offer slot up onto the board.
  const float xs[] = {150, 270, 390};
  for (int round = 0; round < 6; ++round) {
    float x = xs[round % 3];
    cmd({{"cmd", "wait"}, {"seconds", 1.5}});
    cmd({{"cmd", "pointer"}, {"action", "down"}, {"x", x}, {"y", 190}});
    for (int i = 1; i <= 10; ++i) {
      // The drag closes in on x = 270, shifted by 20 a round so that drops land in different
      // places. In round 2 it starts from slot 390, and at i = 10 reaches 390 - 120 + 40 = 310, y
      // = 510, exactly where the pointer is released.
      cmd({{"cmd", "pointer"}, {"action", "move"}, {"x", x + (270 - x) * i / 10.0f + 20.0f * round}, {"y", 190 + 32.0f * i}});
      cmd({{"cmd", "step"}, {"frames", 1}});
      hashes.push_back(a.handle({{"cmd", "hash"}})["hash"].get<std::string>());
    }
    cmd({{"cmd", "pointer"}, {"action", "up"}, {"x", 270 + 20.0f * round}, {"y", 510}});
    for (int i = 0; i < 60; ++i) {
      cmd({{"cmd", "step"}, {"frames", 1}});
      hashes.push_back(a.handle({{"cmd", "hash"}})["hash"].get<std::string>());
    }
  }
  return hashes;
}

}  // namespace

TEST(Determinism, SameSeedAndInputsGiveTheSameRunFrameForFrame) {
  if (!SceneRegistry::find(game::scenes::HexaGameName)) GTEST_SKIP() << "the hexa scene is not built in";
  auto a = record(5), b = record(5), c = record(6);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "runs part at recorded frame " << i;
  // A different seed must change the hashes, or equal runs would prove nothing.
  EXPECT_NE(a, c);
}
