#pragma once
// The hub state driven in-process: a sender that keeps what the hub sent, and users that log on
// from endpoints of their own.

#include "platform/online/hub/hub_codec.h"
#include "tools/hub/hub_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace XK::HubTest {

struct Sent {
  SocketEndpoint to;
  HubReply reply;
  bool relayed;
};

class RecordingSender : public IHubSender {
public:
  void Send(const SocketEndpoint& to, const uint8_t* data, size_t size, bool relayed) override {
    Sent sent{to, {}, relayed};
    EXPECT_TRUE(HubParseReply(data, size, &sent.reply)) << "the hub sent a datagram that does not parse";
    log.push_back(std::move(sent));
  }
  // Everything sent to the endpoint since the last call for it.
  std::vector<HubReply> TakeFor(const SocketEndpoint& to) {
    std::vector<HubReply> out;
    std::vector<Sent> rest;
    for (Sent& sent : log) {
      if (sent.to.port == to.port && std::equal(to.ip, to.ip + 4, sent.to.ip)) out.push_back(std::move(sent.reply));
      else rest.push_back(std::move(sent));
    }
    log = std::move(rest);
    return out;
  }
  std::vector<Sent> log;
};

inline SocketEndpoint Loopback(uint16_t port) { return {{127, 0, 0, 1}, port}; }

// The secret an account's own client holds in the tests.
inline HubToken SecretOf(uint32_t account) { return HubToken{uint8_t(account), 0x5E}; }

struct User {
  SocketEndpoint endpoint;
  uint64_t id = 0;
  HubToken token{};
  uint32_t nextRequest = 1;
};

class HubFixture : public ::testing::Test {
public:
  explicit HubFixture(HubLeaderboards* boards = nullptr, const HubSettings& settings = MakeSettings())
      : state(settings, boards, &sender) {}

  static HubSettings MakeSettings() {
    HubSettings settings;
    settings.timeoutSeconds = 15.0;
    settings.controlKey[0] = 0x5A;
    // The rules' tests log everyone on from 127.0.0.1 with accounts of their own.
    settings.admission.maxSessionsPerAddress = settings.admission.maxSessionsPerBlock = settings.maxUsers;
    settings.admission.addressClaims.seconds = settings.admission.blockClaims.seconds = 0;
    settings.admission.hubClaims.seconds = 0;
    return settings;
  }

  // Sends a request as the user; returns what came back to the user. A Hello answered with a
  // challenge is sent again with it, as the game's client does (`echo`).
  std::vector<HubReply> Ask(User& user, const HubRequestBody& body, double now = 1.0, uint32_t request = 0,
                            bool echo = true) {
    HubHeader header;
    header.request = request ? request : user.nextRequest++;
    header.token = user.token;
    HubWriter w;
    EXPECT_TRUE(HubWriteRequest(header, body, &w));
    state.Receive(user.endpoint, w.Data(), w.Size(), now);
    std::vector<HubReply> replies = sender.TakeFor(user.endpoint);
    const auto* challenge = replies.size() == 1 ? std::get_if<HubChallenge>(&replies[0].body) : nullptr;
    if (!echo || !challenge || !std::holds_alternative<HubHello>(body)) return replies;
    header.token = challenge->challenge;
    HubWriter again;
    EXPECT_TRUE(HubWriteRequest(header, body, &again));
    state.Receive(user.endpoint, again.Data(), again.Size(), now);
    return sender.TakeFor(user.endpoint);
  }

  User LogOn(uint32_t account, const char* name, double now = 1.0) { return LogOnFrom(Loopback(uint16_t(40000 + account)), account, name, now); }
  User LogOnFrom(const SocketEndpoint& from, uint32_t account, const char* name, double now = 1.0) {
    User user;
    user.endpoint = from;
    const auto replies = Ask(user, HubHello{account, name, SecretOf(account)}, now);
    EXPECT_EQ(replies.size(), 1u);
    if (const auto* welcome = replies.empty() ? nullptr : std::get_if<HubWelcome>(&replies[0].body)) {
      user.id = welcome->user;
      user.token = welcome->token;
    }
    return user;
  }

  // The Result of a request, ignoring lobby-state pushes that came with it.
  HubResult ResultOf(User& user, const HubRequestBody& body, double now = 1.0) {
    for (const HubReply& reply : Ask(user, body, now))
      if (const auto* result = std::get_if<HubResult>(&reply.body)) return *result;
    ADD_FAILURE() << "no result";
    return {HubCode::Failed, 0};
  }

  RecordingSender sender;
  HubState state;
};

} // namespace XK::HubTest
