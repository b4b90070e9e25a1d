// Simulated phone services: only web addresses reach the browser; pulses become events.
#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace velto;

TEST(Device, OpensOnlyWebAddressesAndReportsPulses) {
  Engine e;
  e.log.toStderr = false;
  e.log.keep = true;
  std::vector<Json> events;
  e.addEventListener([&](const Json& j) { events.push_back(j); });
  struct Case { const char* url; bool accepted; };
  const Case cases[] = {
      {"https://example.org/app", true},
      {"HTTP://example.org", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://example.org/a b", false},   // a space could split an argument elsewhere
      {"https://example.org/\n--flag", false},
      {"", false},
  };
  for (const Case& c : cases) {
    events.clear();
    EXPECT_EQ(e.device.openUrl(c.url), c.accepted) << c.url;
    EXPECT_EQ(events.size(), c.accepted ? 1u : 0u) << c.url;
    if (c.accepted) {
      EXPECT_EQ(events[0]["url"], c.url);
    }
  }
  EXPECT_EQ(e.log.count("refused to open address \"javascript:alert(1)\": only http and https addresses are opened"), 1);
  events.clear();
  e.device.vibrate(50);
  e.device.vibrate(0);  // no pulse
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "haptic");
  EXPECT_EQ(events[0]["ms"], 50);
}
