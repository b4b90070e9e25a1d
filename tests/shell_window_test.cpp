// The consent SDK's form in the window: a real click on its CONSENT button dismisses it,
// records the choice, and reaches nothing below it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/consent_sdk.h"
#include "engine/prefs.h"
#include "game/shell/GameFacts.h"

#include "tests/window_tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowEnv = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ";

using namespace window_tools;

bool haveFrontend() { return window_tools::haveFrontend(kWindowEnv); }

}  // namespace

TEST(ShellWindow, AClickOnTheConsentFormsButtonDismissesIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "timed against real X events; runs in the plain build";
#endif
  if (!haveTool("xvfb-run") || !haveTool("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-consent-window-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path save = dir / "progress.db", script = dir / "click.sh";
  // The form's CONSENT button on a 540 x 960 window (top-left origin for xdotool): the
  // card is 600 high around the middle, the button 120 above its foot.
  std::ofstream(script) << "set -e\n"
                        << "VELTO_LOG_STDERR=0 " << VELTO_BINARY << " --save " << save << " &\npid=$!\n"
                        << "win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velto$' | head -1)\n"
                        << "sleep 2.5\n"
                        << "xdotool mousemove --window $win 270 625 mousedown 1; sleep 0.2; xdotool mouseup 1\n"
                        << "sleep 0.5\nkill -TERM $pid\nwait $pid\n";
  std::string cmd = std::string(kWindowEnv) + "xvfb-run -a -s '-screen 0 1280x1024x24' bash " + script.string() +
                    " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "the windowed run failed";
  {
    velto::Prefs prefs(save.string());
    EXPECT_EQ(prefs.getInt(velto::consent::kStoredStatusKey, 0), static_cast<int>(velto::consent::ConsentStatus::Obtained));
    EXPECT_FALSE(prefs.hasKey(velto::game::keys::ConsentAd));  // the panel below got no press
  }
  fs::remove_all(dir);
}
