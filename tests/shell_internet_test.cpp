// The connectivity watcher: the no-internet panel and "WifiError" once per loss of the
// network, hidden again when it returns, and one watcher for the whole run; the panel is
// opaque and sits where it hides nothing of any scene.
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/hexa_board/TileStack.h"
#include "game/shell/ConnectivityWatcher.h"
#include "tests/shell_fixture.h"

using namespace velto;
using velto::testing::ShellRun;

namespace {

const std::string kPanel = "DontDestroy/InternetManager/Canvas/NoInternetPanel";

class Connectivity : public ShellRun {
 protected:
  void network(const char* kind) { cmd({{"cmd", "device"}, {"network", kind}}); }
};

}  // namespace

TEST_F(Connectivity, EachLossShowsThePanelAndPlaysWifiErrorOnce) {
  launch("Hexa_Game");
  step(2);
  EXPECT_FALSE(shown(kPanel));
  for (int loss = 1; loss <= 3; ++loss) {
    SCOPED_TRACE(loss);
    network("none");
    step(30);  // offline for half a second: once, not every frame
    EXPECT_TRUE(shown(kPanel));
    EXPECT_EQ(static_cast<int>(soundTimes("WifiError").size()), loss);
    network(loss == 2 ? "carrier" : "local");  // any kind of network counts
    step();
    EXPECT_FALSE(shown(kPanel));
  }
}

TEST_F(Connectivity, OneWatcherSurvivesSceneLoadsAndKeepsWatching) {
  launch("Splash");
  step();
  for (const char* next : {"MainMenu", "Hexa_Game", "MainMenu"}) {
    SCOPED_TRACE(next);
    cmd({{"cmd", "load_scene"}, {"name", next}});
    step(2);
    EXPECT_EQ(scene(), next);
    Json paths = cmd({{"cmd", "find"}, {"behaviour", "Oru_InternetManager"}})["paths"];
    EXPECT_EQ(paths, Json::array({"DontDestroy/InternetManager"}));
  }
  // In the menu there is no hexa sound manager: the panel, no sound.
  network("none");
  step(2);
  EXPECT_TRUE(shown(kPanel));
  EXPECT_TRUE(soundTimes("WifiError").empty());
}

namespace {

bool overlaps(Vec4 a, Vec4 b) { return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w; }
bool inside(Vec3 p, Vec4 r) { return p.x > r.x && p.x < r.x + r.z && p.y > r.y && p.y < r.y + r.w; }

}  // namespace

TEST_F(Connectivity, ThePanelIsOpaqueAndHidesNothingOfAnyScene) {
  const std::string kStore = "Velto-Store-Game Play";
  struct Case {
    const char* name;
    std::string scene;
    std::vector<std::string> clicks;
  };
  const Case cases[] = {
      {"consent panel", "Splash", {}},
      {"menu", "MainMenu", {}},
      {"game selection", "MainMenu", {"Canvas/MainMenu/PlayButton"}},
      {"privacy panel", "MainMenu", {"Canvas/MainMenu/PrivacyButton"}},
      {"hexa start panel", "Hexa_Game", {}},
      {"hexa game", "Hexa_Game", {"Canvas/StartPanel/PlayButton"}},
      {"store start panel", kStore, {}},
      {"store game", kStore, {"StartCanvas/StartPanel/Card/PlayButton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "progress.db");
    launch(c.scene);
    step(2);
    for (const std::string& b : c.clicks) click(b);
    network("none");
    wait(1);  // the hexa game's first offers are out
    if (c.scene == kStore)
      for (int i = 0; i < 5; ++i)  // every tutorial prompt, whichever is due
        if (GameObject* p = e->findPath("Canvas/GamePanel/TutorialPrompts/Prompt " + std::to_string(i))) p->setActive(true);
    step();
    ASSERT_TRUE(shown(kPanel));
    GameObject* panel = e->findPath(kPanel);
    const Vec4 r = panel->get<RectTransform>()->screenRect(e->screenSize);

    // Opaque: nothing drawn below shows through.
    EXPECT_EQ(panel->get<Image>()->color.a, 1.0f);
    // Below every canvas of the scene: its panels and windows cover it like the rest of the game.
    const int order = panel->getInParent<Canvas>()->sortOrder;
    for (Canvas* cv : e->findAll<Canvas>()) {
      if (cv->owner() == panel->parent()) continue;
      EXPECT_LT(order, cv->sortOrder) << cv->owner()->name;
    }

    // No text and no button of the scene under it, except full-screen panels that cover it.
    int checked = 0;
    auto check = [&](Component* w) {
      GameObject* o = w->owner();
      if (o == panel || o->parent() == panel) return;
      auto* rt = o->get<RectTransform>();
      if (!rt) return;
      const Vec4 wr = rt->screenRect(e->screenSize);
      if (wr.z >= e->screenSize.x && wr.w >= e->screenSize.y) return;
      ++checked;
      EXPECT_FALSE(overlaps(r, wr)) << o->path();
    };
    for (Text* t : e->findAll<Text>()) check(t);
    for (Button* b : e->findAll<Button>()) check(b);
    EXPECT_GT(checked, 3);

    if (c.name == std::string("hexa game")) {
      // The board's cells and the offered stacks stay in view.
      Camera* cam = e->mainCamera();
      int points = 0;
      for (GameObject* cell : e->findAllWithTag("GroundTile"))
        for (int k = 0; k < 7; ++k) {
          const float a = static_cast<float>(k) * 60.0f * kDeg2Rad;
          const Vec3 at = cell->position() + (k < 6 ? Vec3{0.55f * std::cos(a), 0.25f, 0.55f * std::sin(a)} : Vec3{0, 0.25f, 0});
          EXPECT_FALSE(inside(cam->worldToScreen(at, e->screenSize), r)) << cell->name;
          ++points;
        }
      for (auto* h : e->findAll<game::TileStack>()) {
        if (h->groundTile) continue;  // offered stacks only
        // From its foot on the tray to its top face, front to back.
        for (float up = 0; up <= h->yIncVal + 0.4f; up += 0.2f)
          for (float depth : {-0.5f, 0.0f, 0.5f}) {
            const Vec3 p = h->owner()->position() + Vec3{0, up, depth};
            EXPECT_FALSE(inside(cam->worldToScreen(p, e->screenSize), r)) << h->owner()->name;
            ++points;
          }
      }
      EXPECT_GT(points, 7 * 30);
    }
  }
}
