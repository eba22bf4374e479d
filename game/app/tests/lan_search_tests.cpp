// The LAN search settings read from the environment's texts: what parses is taken, what does
// not is named in the error and left unset.
#include "game/app/app_lan_search.h"

#include <gtest/gtest.h>

namespace {

// Feeds pairs of search and port texts to the parser, null standing for an unset one, and compares
// the settings and error with each row, then takes an accepted address apart again to check its
// octets and port.
struct LanSearchCase {
  const char* search;
  const char* port;
  bool hasSearch;
  bool loopbackOnly;
  int port_value;  // -1: no port
  bool error;
};

TEST(LanSearchSettings, TakesWhatParsesAndNamesWhatDoesNot)
{
  // Empty texts count as unset, without an error; port 0 is a value of its own, while 65536 and
  // 70000 exceed 16 bits.
  const LanSearchCase cases[] = {
      {nullptr, nullptr, false, false, -1, false},
      {"", "", false, false, -1, false},
      {"127.0.0.1:50123", "50123", true, true, 50123, false},
      {"127.0.0.1:50123", "0", true, true, 0, false},
      {"192.168.1.255:50000", nullptr, true, false, -1, false},
      {"localhost:50000", nullptr, false, false, -1, true},
      {"127.0.0.1", nullptr, false, false, -1, true},
      {"127.0.0.1:70000", nullptr, false, false, -1, true},
      {"127.0.0.1:5x", nullptr, false, false, -1, true},
      {nullptr, "65536", false, false, -1, true},
      {nullptr, "-1", false, false, -1, true},
      {nullptr, "80 ", false, false, -1, true},
      {"bad", "bad", false, false, -1, true},
  };
  for (const LanSearchCase& c : cases) {
    // Fresh for each row, so an earlier row's error cannot carry over.
    std::string error;
    const CLanSearchSettings settings = xk_App_ParseLanSearch(c.search, c.port, &error);
    const std::string where = std::string(c.search ? c.search : "(unset)") + " / " + (c.port ? c.port : "(unset)");
    EXPECT_EQ(settings.search.has_value(), c.hasSearch) << where;
    EXPECT_EQ(settings.loopbackOnly, c.loopbackOnly) << where;
    // Widened to int so that -1 stays distinct from every real port, 0 included.
    EXPECT_EQ(settings.port ? int(*settings.port) : -1, c.port_value) << where;
    EXPECT_EQ(!error.empty(), c.error) << where << ": " << error;
  }
}

TEST(LanSearchSettings, TheSearchAddressKeepsItsPort)
{
  std::string error;
  const CLanSearchSettings settings = xk_App_ParseLanSearch("127.0.0.1:50123", nullptr, &error);
  // Stops the test here, since reading an empty optional below would be undefined.
  ASSERT_TRUE(settings.search.has_value());
  uint8_t ip[4] = {};
  uint16_t port = 0;
  ASSERT_TRUE(xk_Net_InetParts(*settings.search, ip, &port));
  EXPECT_EQ(ip[0], 127);
  EXPECT_EQ(ip[3], 1);
  // Host byte order: swapped bytes would read 52163.
  EXPECT_EQ(port, 50123);
}

} // namespace
