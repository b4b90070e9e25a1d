// The connectivity watcher: the no-internet panel and "WifiError" once per loss of the
// network, hidden again when it returns, and one watcher for the whole run.
#include "game/shell/Oru_InternetManager.h"
#include "tests/shell_fixture.h"

using namespace velto;
using velto::testing::ShellRun;

namespace {

const std::string kPanel = "DontDestroy/InternetManager/Canvas/NoInternetPanel";

class Connectivity : public ShellRun {
 protected:
  void network(const char* kind) { cmd({{"cmd", "device"}, {"network", kind}}); }
  int offlineLines() const { return e->log.count("No internet connection."); }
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
    EXPECT_EQ(offlineLines(), loss);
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
  // In the menu there is no hexa sound manager: the panel and the line, no sound.
  network("none");
  step(2);
  EXPECT_TRUE(shown(kPanel));
  EXPECT_EQ(offlineLines(), 1);
  EXPECT_TRUE(soundTimes("WifiError").empty());
}
