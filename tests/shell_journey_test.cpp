// The executable from a fresh save, as a phone app starts: consent, splash, menu, a video
// for coins, the hexa game, Home and the menu again, every scene change in the event stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/json_lines.h"

namespace {

using Json = nlohmann::json;

// Runs the binary through the shell and collects its standard output as JSON until it ends. The
// arguments are pasted in unquoted, so a caller can add a redirection. If the pipe cannot be
// opened the result is empty, which is why callers assert on that first.
std::vector<Json> run(const std::string& args) {
  FILE* p = popen((std::string(VELTO_BINARY) + " --headless " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return {};
  std::vector<Json> lines = velto::testing::readJsonLines(p);
  // Zero means a normal exit with code 0; a crash or an error code fails here.
  EXPECT_EQ(pclose(p), 0);
  return lines;
}

}  // namespace

TEST(ShellJourney, AFreshSaveGoesThroughConsentAndTheMenuToTheHexaGameAndBack) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time off each other's save.
  fs::path save = fs::temp_directory_path() / ("velto-journey-" + std::to_string(::getpid()) + ".db");
  fs::remove(save);
  auto lines = run("--save " + save.string() + " --script " + VELTO_SOURCE_DIR "/tests/scripts/first_launch.jsonl");
  fs::remove(save);
  ASSERT_FALSE(lines.empty());

  std::vector<std::pair<std::string, int>> scenes;
  Json prefs, consent;
  for (const Json& j : lines) {
    ASSERT_FALSE(j.is_discarded());
    if (j.value("event", "") == "ready") {
      EXPECT_EQ(j["scene"], "Splash");
    }
    if (j.value("event", "") == "scene") scenes.emplace_back(j["name"], j["index"]);
    if (j.contains("ok")) {
      EXPECT_TRUE(j["ok"].get<bool>()) << j.dump();
    }
    // If a reply never comes, its variable stays null and the comparisons below fail.
    if (j.value("id", "") == "consent status") consent = j;
    if (j.value("id", "") == "saved progress") prefs = j["prefs"];
  }
  const std::vector<std::pair<std::string, int>> expected{
      {"Splash", 0}, {"MainMenu", 1}, {"Hexa_Game", 2}, {"MainMenu", 1}};
  // Compares order and count too, so a repeated scene load fails.
  EXPECT_EQ(scenes, expected);
  EXPECT_EQ(consent["status"], "obtained");
  EXPECT_EQ(consent["forms_shown"], 1);
  EXPECT_EQ(prefs["ConsentAd"]["value"], 1);
  EXPECT_EQ(prefs["MoneyAmount"]["value"], 200);
}

TEST(ShellJourney, NamingASceneStillOpensItDirectly) {
  auto lines = run("--save :memory: --scene Hexa_Game < /dev/null");
  ASSERT_FALSE(lines.empty());
  // Without this flag, output lacking a ready event would pass unchecked.
  bool ready = false;
  for (const Json& j : lines)
    if (j.value("event", "") == "ready") {
      ready = true;
      EXPECT_EQ(j["scene"], "Hexa_Game");
    }
  EXPECT_TRUE(ready);
}
