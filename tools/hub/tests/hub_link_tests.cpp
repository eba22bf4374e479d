// The test link of relayed packets: seeded loss and duplication at their rates, a fixed delay,
// and the same draws for the same seed.
#include "tools/hub/hub_link.h"

#include <gtest/gtest.h>

#include <vector>

namespace XK {
namespace {

// Submits 10,000 one-byte packets (their number's low byte) at time 0 and flushes at `flushAt`.
std::vector<uint8_t> SendThrough(const HubLinkSettings& settings, double flushAt, size_t* beforeFlush = nullptr) {
  HubLink link(settings);
  std::vector<uint8_t> out;
  const HubLink::SendFunction send = [&](const SocketEndpoint&, const uint8_t* data, size_t) { out.push_back(data[0]); };
  for (int i = 0; i < 10000; ++i) {
    const uint8_t byte = uint8_t(i);
    link.Submit({{127, 0, 0, 1}, 1}, &byte, 1, 0.0, send);
  }
  if (beforeFlush) *beforeFlush = out.size();
  link.Flush(flushAt, send);
  return out;
}

TEST(HubLink, LossAndDuplicationHitTheirRatesAndRepeatWithTheSeed) {
  struct Case {
    const char* name;
    HubLinkSettings settings;
    double expected;  // delivered per packet
  };
  const Case cases[] = {
      {"off", {0.0, 0.0, 0.0, 1}, 1.0},
      {"20% loss", {0.2, 0.0, 0.0, 7}, 0.8},
      {"10% duplicates", {0.0, 0.1, 0.0, 7}, 1.1},
      {"both", {0.2, 0.1, 0.0, 3}, 0.88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> out = SendThrough(c.settings, 0.0);
    EXPECT_NEAR(double(out.size()) / 10000.0, c.expected, 0.015);
    EXPECT_EQ(SendThrough(c.settings, 0.0), out) << "the same seed drops the same packets";
  }
  EXPECT_NE(SendThrough({0.2, 0.0, 0.0, 7}, 0.0), SendThrough({0.2, 0.0, 0.0, 8}, 0.0));
}

TEST(HubLink, DelayedPacketsWaitTheirTimeInOrder) {
  HubLinkSettings settings{0.0, 0.0, 0.25, 1};
  size_t early = 0;
  EXPECT_TRUE(SendThrough(settings, 0.2, &early).empty());
  EXPECT_EQ(early, 0u);
  const std::vector<uint8_t> out = SendThrough(settings, 0.25);
  ASSERT_EQ(out.size(), 10000u);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], uint8_t(i));
  HubLink link(settings);
  EXPECT_LT(link.NextDue(), 0.0);
  const uint8_t byte = 1;
  link.Submit({{127, 0, 0, 1}, 1}, &byte, 1, 2.0, [](const SocketEndpoint&, const uint8_t*, size_t) {});
  EXPECT_DOUBLE_EQ(link.NextDue(), 2.25);
}

} // namespace
} // namespace XK
