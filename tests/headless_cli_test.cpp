// The velto executable in headless mode answers a script: one response per command,
// events interleaved, bad options refused before any frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/json_lines.h"

namespace {

// Writes the script to a directory named after the process id, runs the executable on it through
// the shell and parses what it prints to standard output. `args` is pasted into the command line,
// so values with spaces or braces need their own shell quotes. `*status` gets the raw wait status
// and is left untouched if the pipe cannot be opened.
std::vector<nlohmann::json> runVelto(const std::string& args, const std::string& script, int* status) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velto-cli-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "script.jsonl";
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // child opens it.
  std::ofstream(file) << script;
  std::string cmd = std::string(VELTO_BINARY) + " --headless --save " + (dir / "p.db").string() + " " + args +
                    " --script " + file.string() + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::vector<nlohmann::json> lines = velto::testing::readJsonLines(p);
  *status = pclose(p);
  // Removing the database too means no run sees preferences saved by an earlier one.
  fs::remove_all(dir);
  return lines;
}

}  // namespace

TEST(HeadlessCli, AnswersEveryCommandOfAScript) {
  const std::string script =
      "{\"cmd\":\"step\",\"frames\":3,\"id\":1}\n"
      "this is not json\n"
      "{\"cmd\":\"find\",\"name\":\"Nothing here\"}\n"
      "{\"cmd\":\"pref_set\",\"key\":\"MoneyAmount\",\"int\":7}\n"
      "{\"cmd\":\"prefs\"}\n"
      "{\"cmd\":\"device\",\"network\":\"none\",\"memory_mb\":512}\n"
      "{\"cmd\":\"ads\",\"fill\":false,\"error\":\"No fill\",\"latency\":0.5,\"watch\":\"close\",\"show_error\":null}\n"
      "{\"cmd\":\"wait\",\"seconds\":0.25}\n"
      "{\"cmd\":\"quit\"}\n"
      "{\"cmd\":\"step\"}\n";  // after quit: not read
  int status = -1;
  auto lines = runVelto("--seed 4", script, &status);
  EXPECT_EQ(status, 0);
  std::vector<nlohmann::json> responses;
  for (auto& l : lines) {
    ASSERT_FALSE(l.is_discarded());
    // Events carry no "ok" key. Without them, index i is the answer to script line i + 1.
    if (l.contains("ok")) responses.push_back(l);
  }
  // Ten lines go in; the malformed second one is answered too, the one after quit is not.
  ASSERT_EQ(responses.size(), 9u);
  EXPECT_EQ(responses[0]["id"], 1);
  EXPECT_EQ(responses[0]["frame"], 3);
  EXPECT_EQ(responses[1]["ok"], false);
  EXPECT_EQ(responses[2]["paths"], nlohmann::json::array());
  EXPECT_EQ(responses[4]["prefs"]["MoneyAmount"]["value"], 7);
  for (int i : {3, 5, 6, 7, 8}) EXPECT_EQ(responses[i]["ok"], true) << i;
  EXPECT_EQ(responses[7]["frame"], 18);  // 3 + 15 frames of 1/60 s
}

TEST(HeadlessCli, BadOptionsAreRefused) {
  // Starts at 0, the opposite of what is expected, so a run that never sets it fails the check
  // below.
  int status = 0;
  auto lines = runVelto("--scene \"No Such Scene\"", "", &status);
  EXPECT_NE(status, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["ok"], false);
  EXPECT_EQ(lines[0]["error"], "no scene named \"No Such Scene\"");
  // --ads takes the ads command's object: a misspelt key is refused there too.
  lines = runVelto("--ads '{\"fil\":false}'", "", &status);
  EXPECT_NE(status, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["error"], "--ads: unknown key \"fil\"");
}

TEST(HeadlessCli, AnOverlongLineIsAnsweredAndTheRunGoesOn) {
  // 3 << 20 is 3145728 characters, three times the limit of 1048576.
  std::string script = "{\"cmd\":\"pref_set\",\"key\":\"k\",\"string\":\"" + std::string(3 << 20, 'x') + "\"}\n" +
                       "{\"cmd\":\"step\",\"id\":\"after\"}\n";
  int status = -1;
  auto lines = runVelto("", script, &status);
  EXPECT_EQ(status, 0);
  std::vector<nlohmann::json> responses;
  for (auto& l : lines)
    if (l.contains("ok")) responses.push_back(l);
  // The overlong line gets a single answer, not one for each piece of it.
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0]["error"], "line longer than 1048576 bytes");
  EXPECT_EQ(responses[1]["id"], "after");
  EXPECT_EQ(responses[1]["ok"], true);
}
