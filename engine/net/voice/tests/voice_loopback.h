// Two machines of one session in one process, each with a voice chat and both players: machine 0
// owns player 0 and talks into the capture it is given, machine 1 owns player 1 and has no
// microphone. The raw link is a loopback: a sent packet waits in the inbox until Deliver hands it
// to its receiver. Shared by the voice tests and the voice benchmark.
#pragma once

#include "engine/net/tests/net_test_support.h"
#include "engine/net/voice/steam_voice_chat.h"
#include "platform/audio/capture.h"

#include <deque>
#include <memory>
#include <vector>

namespace XK::VoiceTest {

class VoiceLoopback {
 public:
  struct Packet {
    size_t from;
    NetAddress to;
    std::vector<uint8_t> bytes;
    int frame;
  };

  // Creates both machines' players and voice chats; false when a player cannot be created.
  bool Connect(std::unique_ptr<IAudioCapture> talker, float (*frameSeconds)()) {
    for (size_t i = 0; i < 2; ++i) {
      peers[i] = {this, i};
      for (int owner = 0; owner < 2; ++owner) {
        NetPlayer* p = nullptr;
        if (xk_DD_CreatePlayer(net[i], owner, &p) != 0) return false;
        p->member = net.Member(i, size_t(owner));
        p->flags = size_t(owner) == i ? NET_PLAYER_LOCAL : 0;
        p->voice[0] = 1;
        p->noVoice = 0;
      }
      VoiceChatDesc desc;
      desc.net = net[i];
      desc.link = Link(i);
      desc.frameSeconds = frameSeconds;
      desc.capture = i == 0 ? std::move(talker) : xk_Audio_CreateNullCapture(kVoiceSampleRate);
      chat[i] = xk_VoiceChat_Create(std::move(desc));
      for (int id = 0; id < 2; ++id) chat[i]->AddPlayer(Player(i, id));
    }
    return true;
  }

  // The machine's raw send into the loopback.
  VoiceRawLink Link(size_t machine) { return {&VoiceLoopback::SendRaw, &peers[machine]}; }

  NetPlayer* Player(size_t machine, int id) {
    NetPlayer* p = nullptr;
    xk_DD_FindPlayer(net[machine], id, &p);
    return p;
  }

  // Hands the machine every packet waiting for it.
  void Deliver(size_t machine) {
    const NetAddress self = net.link.AddressOf(net[machine]);
    for (auto it = inbox.begin(); it != inbox.end();) {
      if (!xk_Net_AddressEqual(it->to, self)) {
        ++it;
        continue;
      }
      NetPacket packet{};
      packet.data = it->bytes.data();
      packet.size = uint32_t(it->bytes.size());
      packet.source = net.link.AddressOf(net[it->from]);
      chat[machine]->ReceiveVoice(packet);
      it = inbox.erase(it);
    }
  }

  nettest::SimNet net{2};
  std::unique_ptr<Steam_VoiceChat> chat[2];
  std::vector<Packet> sent;  // every packet, stamped with the frame it was sent in
  std::deque<Packet> inbox;
  int frame = 0;

 private:
  struct Peer {
    VoiceLoopback* pair;
    size_t index;
  };

  static int SendRaw(void* provider, const NetAddress& to, const uint8_t* data, uint32_t size) {
    auto* peer = static_cast<Peer*>(provider);
    VoiceLoopback& pair = *peer->pair;
    pair.sent.push_back({peer->index, to, std::vector<uint8_t>(data, data + size), pair.frame});
    pair.inbox.push_back(pair.sent.back());
    return 0;
  }

  Peer peers[2];
};

}  // namespace XK::VoiceTest
