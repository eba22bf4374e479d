// The daemon's loop on a real loopback socket: a stop asked for while datagrams wait is obeyed
// before the next one is handled, not after the whole backlog.
#include "platform/online/hub/hub_codec.h"
#include "tools/hub/hub_server.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>

namespace XK {
namespace {

TEST(HubServerLoop, AStopIsObeyedBetweenRequests) {
  XK::Test::TempDir dir;
  HubServerSettings settings;
  settings.bind.port = 0;
  settings.dataDir = dir.Path().string();
  HubServer server;
  std::string error;
  ASSERT_TRUE(server.Open(settings, &error)) << error;
  int socketError = 0;
  auto client = xk_Sockets_Posix()->OpenUdp({{127, 0, 0, 1}, 0}, &socketError);
  ASSERT_TRUE(client);
  HubWriter w;
  ASSERT_TRUE(HubWriteRequest(HubHeader{}, HubKeepalive{}, &w));
  for (int i = 0; i < 64; ++i) client->SendTo({{127, 0, 0, 1}, server.Port()}, w.Data(), w.Size());

  std::atomic<bool> stop{true};
  server.RunOnce(0.5, &stop);
  EXPECT_EQ(server.State().Counters().received, 0u) << "nothing is handled once the stop is set";
  stop = false;
  server.RunOnce(0.5, &stop);
  EXPECT_EQ(server.State().Counters().received, 64u);
}

} // namespace
} // namespace XK
