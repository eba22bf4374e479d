#pragma once
// The stand-ins through which a game runs without a display: an application that keeps the exit
// reason, the pacing scale, the engine clock and the shared network seed; a board presentation
// that shows every event at once (so none is ever pending); and an in-process network game that
// connects a host and its clients through message queues.

#include <cstdint>
#include <deque>
#include <vector>

#include "game/rules/game_services.h"

class CHeadlessApplication : public CLocalGameApplication {
public:
  // In a network game the shared random steps run from this seed and store the generator's
  // state back into it, so machines that take the same steps draw the same numbers.
  void SetSharedSeed(uint32_t seed, bool networkGame) {
    m_sharedSeed = seed;
    m_networkGame = networkGame;
  }
  void RestoreRandomSeed() override;
  void SaveRandomSeed() override;

private:
  uint32_t m_sharedSeed = 1;
  bool m_networkGame = false;
};

// The network of one test or run: every machine's messages go through it.
class CLoopbackNetwork;

class CLoopbackNetworkGame : public INetworkGame {
public:
  CLoopbackNetworkGame(CLoopbackNetwork& network, int member, bool host) : m_network(network), m_member(member), m_host(host) {}
  bool IsHost() const override { return m_host; }
  bool IsClient() const override { return !m_host; }
  int SendDecision(const std::vector<uint8_t>& message) override;
  int GetHostMemberId() const override;
  int GetLocalMemberId() const override { return m_member; }

private:
  CLoopbackNetwork& m_network;
  int m_member;
  bool m_host;
};

class CLoopbackNetwork {
public:
  static constexpr int kHostMember = 0;

  struct CMessage {
    int from = -1;
    int to = -1;
    std::vector<uint8_t> bytes;
  };

  // From the host to every other member; from a client to the host.
  void Send(int from, const std::vector<uint8_t>& message);
  void AddMember(int member) { m_members.push_back(member); }
  // Takes the next message waiting for a member; false when none waits.
  bool Receive(int member, CMessage& out);
  // Puts a message on the wire as if a member had sent it (tests of hostile machines).
  void Inject(CMessage message) { m_queue.push_back(std::move(message)); }

private:
  std::vector<int> m_members;
  std::deque<CMessage> m_queue;
};
