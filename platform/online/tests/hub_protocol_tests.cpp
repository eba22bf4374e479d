// The hub protocol: every kind survives a round trip, and damaged datagrams are refused whole.
#include "platform/online/hub/hub_codec.h"
#include "platform/online/hub/hub_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace XK {
namespace {

// The request number has four different bytes and neighbouring token bytes differ by 7 (1, 8, 15
// and so on), so a swapped or shifted byte shows up in the comparisons.
HubHeader TestHeader() {
  HubHeader header;
  header.request = 0x01020304;
  for (size_t i = 0; i < header.token.size(); ++i) header.token[i] = uint8_t(i * 7 + 1);
  return header;
}

// The bytes are copied out because the writer that holds them ends with this function. A refused
// write is recorded as a failure here, but the caller still gets whatever was written.
std::vector<uint8_t> RequestBytes(const HubRequestBody& body) {
  HubWriter w;
  EXPECT_TRUE(HubWriteRequest(TestHeader(), body, &w));
  return {w.Data(), w.Data() + w.Size()};
}

std::vector<uint8_t> ReplyBytes(const HubReplyBody& body) {
  HubWriter w;
  EXPECT_TRUE(HubWriteReply(TestHeader(), body, &w));
  return {w.Data(), w.Data() + w.Size()};
}

// Each optional-looking part is filled in, server fields and lobby data alike. The trailing space
// in the name matters: a parser that trimmed it would change the bytes written back.
HubLobbyRecord SomeLobby() {
  HubLobbyRecord lobby;
  lobby.id = HubLobbyId(3);
  lobby.owner = HubUserId(1);
  lobby.type = 2;
  lobby.memberCount = 2;
  lobby.memberLimit = 4;
  lobby.hasServer = true;
  lobby.serverIp = 0x0100007F;
  lobby.serverPort = 50000;
  lobby.serverId = HubUserId(1);
  lobby.data = {{"GAME_TYPE", "Classic"}, {"NAME", "Ann's Game "}};
  return lobby;
}

// One body for each request the tests walk through, all of them valid. The list request carries
// both a text and a numeric filter, and the ranges and scores include negative numbers to exercise
// the sign. The peer payload has the full permitted length, which the test of lengthened datagrams
// relies on.
std::vector<HubRequestBody> EveryRequest() {
  HubListLobbies list;
  list.filters.push_back({HubFilterKind::String, HubComparison::Equal, "GAME_TYPE", 0, "Classic"});
  list.filters.push_back({HubFilterKind::Numeric, HubComparison::EqualOrGreater, "PUBLIC_SLOTS", 1, ""});
  HubControl control;
  control.key[0] = 9;
  control.command = HubControlCommand::Invite;
  control.a = HubLobbyId(1);
  control.b = HubUserId(3);
  return {HubHello{7, "Ann"}, HubBye{}, HubKeepalive{}, HubCreateLobby{HubLobbyType::Public, 8},
          HubJoinLobby{HubLobbyId(1)}, HubLeaveLobby{HubLobbyId(1)}, HubSetLobbyData{HubLobbyId(1), "NAME", "x"},
          HubSetLobbyServer{HubLobbyId(1), 0x0100007F, 50000, HubUserId(1)}, HubSetLobbyJoinable{HubLobbyId(1), false},
          HubSetLobbyMemberLimit{HubLobbyId(1), 6}, list, HubInvite{HubLobbyId(1), HubUserId(3)},
          HubPeerSend{HubUserId(2), 0, std::string(kHubMaxPeerPayload, 'p')}, HubFindBoard{"STATS_OVERKILL"},
          HubDownloadEntries{5, HubRange::AroundUser, -4, 5}, HubUploadScore{5, HubUploadMethod::ForceUpdate, -3, {1, 2, 3}},
          control, HubWhois{{HubUserId(1), HubUserId(2)}}, HubGetLobby{HubLobbyId(4)}};
}

// The replies under test, again all valid. The lists hold two elements where possible, so an
// element that is read too long or too short misplaces the one after it. The entry's details, 7
// and -7, cover both signs.
std::vector<HubReplyBody> EveryReply() {
  HubEntry entry{HubUserId(4), 1, 1500, "Dee", {7, -7}};
  return {HubWelcome{HubUserId(1), TestHeader().token, 5000}, HubRefused{HubCode::UserBusy}, HubKeepaliveAck{},
          HubResult{HubCode::Ok, HubLobbyId(2)}, HubLobbyState{SomeLobby(), {HubUserId(1), HubUserId(2)}},
          HubLobbyList{1, 3, {SomeLobby(), SomeLobby()}}, HubInvitation{HubLobbyId(2), HubUserId(1)},
          HubPeerPacket{HubUserId(2), 3, "data"}, HubBoardFound{4, 12}, HubEntries{0, 1, 12, {entry, entry}},
          HubUploaded{HubCode::Ok, true, 2, 5}, HubControlReply{0, 2, {"user a", "user b"}},
          HubNames{{{HubUserId(1), "Ann"}}}, HubChallenge{TestHeader().token}};
}

TEST(HubProtocol, EveryKindSurvivesARoundTrip) {
  for (const HubRequestBody& body : EveryRequest()) {
    const std::vector<uint8_t> bytes = RequestBytes(body);
    // Byte 6 of the header is the kind, so a failure names the body that caused it.
    SCOPED_TRACE(int(bytes[6]));
    HubRequest parsed;
    ASSERT_TRUE(HubParseRequest(bytes.data(), bytes.size(), &parsed));
    // The index tells which alternative the variant holds; a body parsed as another kind fails
    // here before its fields are compared.
    EXPECT_EQ(parsed.body.index(), body.index());
    EXPECT_EQ(parsed.header.request, TestHeader().request);
    EXPECT_EQ(parsed.header.token, TestHeader().token);
    // Writing the parsed body again and comparing bytes checks every field that is sent, without
    // needing an equality operator on each body. RequestBytes puts in a fresh TestHeader, so this
    // line cannot notice a wrongly parsed header; the two checks above do that.
    EXPECT_EQ(RequestBytes(parsed.body), bytes);
  }
  for (const HubReplyBody& body : EveryReply()) {
    const std::vector<uint8_t> bytes = ReplyBytes(body);
    SCOPED_TRACE(int(bytes[6]));
    HubReply parsed;
    ASSERT_TRUE(HubParseReply(bytes.data(), bytes.size(), &parsed));
    EXPECT_EQ(parsed.body.index(), body.index());
    EXPECT_EQ(ReplyBytes(parsed.body), bytes);
  }
}

TEST(HubProtocol, FieldsAreLittleEndianAtTheirOffsets) {
  // All eight bytes of the id differ, so each position in the datagram identifies the byte that
  // landed there.
  const std::vector<uint8_t> bytes = RequestBytes(HubJoinLobby{0x1122334455667788ull});
  ASSERT_EQ(bytes.size(), kHubHeaderSize + 8);
  // The datagram opens with four magic letters, then the version from offset 4, the kind at 6 (5
  // is the join request) and a reserved zero at 7.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{'T', 'L', 'H', 'B', 4, 0, 5, 0}));
  EXPECT_EQ(bytes[8], 0x04);  // request number, low byte first
  // The body starts directly after the header: the id's lowest byte, 0x88, comes first and its
  // highest, 0x11, comes last, seven bytes on.
  EXPECT_EQ(bytes[kHubHeaderSize], 0x88);
  EXPECT_EQ(bytes[kHubHeaderSize + 7], 0x11);
}

TEST(HubProtocol, EveryShortenedOrLengthenedDatagramIsRefused) {
  for (const HubRequestBody& body : EveryRequest()) {
    std::vector<uint8_t> bytes = RequestBytes(body);
    SCOPED_TRACE(int(bytes[6]));
    HubRequest parsed;
    // A peer packet's payload is the rest of the datagram, so only cuts inside its fixed part fail.
    const size_t fixed = std::holds_alternative<HubPeerSend>(body) ? kHubHeaderSize + 10 : bytes.size();
    // Each length from 0 up to one byte short is tried, so a cut in the header, between fields and
    // inside a field must all be refused.
    for (size_t size = 0; size < fixed; ++size) EXPECT_FALSE(HubParseRequest(bytes.data(), size, &parsed)) << size;
    // One surplus zero must be refused as well. This holds even for the peer packet, whose payload
    // is already at its limit, so the extra byte makes it too long.
    bytes.push_back(0);
    EXPECT_FALSE(HubParseRequest(bytes.data(), bytes.size(), &parsed));
  }
  for (const HubReplyBody& body : EveryReply()) {
    const std::vector<uint8_t> bytes = ReplyBytes(body);
    HubReply parsed;
    const size_t fixed = std::holds_alternative<HubPeerPacket>(body) ? kHubHeaderSize + 10 : bytes.size();
    for (size_t size = 0; size < fixed; ++size) EXPECT_FALSE(HubParseReply(bytes.data(), size, &parsed)) << size;
  }
}

TEST(HubProtocol, DamagedFieldsAreRefused) {
  // A case starts from a written body and may then overwrite one byte. Cases that use `none` carry
  // the bad value in the body itself.
  struct Case {
    const char* name;
    HubRequestBody body;
    size_t offset;  // byte to overwrite; past the end: none
    uint8_t value;
  };
  // Larger than the datagrams written below, so the bounds check in the loop skips the overwrite.
  const size_t none = 100000;
  const size_t body = kHubHeaderSize;
  // Offsets from `body` count the fields before the target. An upload has an 8-byte board id, so
  // its method is at 8; one byte of method and four of score then put the detail count at 13. A
  // control body's command follows 16 bytes of key. When adding a field to a message, move the
  // offsets behind it.
  const Case cases[] = {
      {"magic", HubKeepalive{}, 0, 'X'},
      {"version 1", HubKeepalive{}, 4, 1},
      {"unknown kind", HubKeepalive{}, 6, 63},
      {"a reply's kind from a client", HubKeepalive{}, 6, uint8_t(HubKind::PeerPacket)},
      {"reserved byte", HubKeepalive{}, 7, 1},
      {"account 0", HubHello{0, "Ann"}, none, 0},
      {"NUL in a name", HubHello{1, "Ann"}, body + 5, 0},
      {"member limit 0", HubCreateLobby{HubLobbyType::Public, 0}, none, 0},
      {"member limit above 250", HubCreateLobby{HubLobbyType::Public, 251}, none, 0},
      {"lobby type 4", HubCreateLobby{HubLobbyType::Public, 4}, body, 4},
      {"joinable 2", HubSetLobbyJoinable{1, true}, body + 8, 2},
      {"empty key", HubSetLobbyData{1, "", "x"}, none, 0},
      {"range 3", HubDownloadEntries{1, HubRange::Global, 0, 1}, body + 8, 3},
      {"upload method 0", HubUploadScore{1, HubUploadMethod::KeepBest, 1, {}}, body + 8, 0},
      {"65 details", HubUploadScore{1, HubUploadMethod::KeepBest, 1, {}}, body + 13, 65},
      {"control command 9", HubControl{}, body + 16, 9},
      {"no whois ids", HubWhois{}, none, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubHeader header = TestHeader();
    HubWriter w;
    // The writer's answer is not asserted, since the subject is the parser: whatever bytes come
    // out must be refused.
    HubWriteRequest(header, c.body, &w);
    std::vector<uint8_t> bytes(w.Data(), w.Data() + w.Size());
    if (c.offset < bytes.size()) bytes[c.offset] = c.value;
    HubRequest parsed;
    EXPECT_FALSE(HubParseRequest(bytes.data(), bytes.size(), &parsed));
  }
}

TEST(HubProtocol, PeerPayloadsFromOneTo1200BytesOnly) {
  // Both limits are tested from either side. The writer accepts all four sizes, even the empty and
  // the oversized payload, so it is the parser that enforces the range.
  for (size_t size : {size_t(0), size_t(1), kHubMaxPeerPayload, kHubMaxPeerPayload + 1}) {
    SCOPED_TRACE(size);
    HubWriter w;
    ASSERT_TRUE(HubWriteRequest(TestHeader(), HubPeerSend{HubUserId(2), 0, std::string(size, 'x')}, &w));
    HubRequest parsed;
    EXPECT_EQ(HubParseRequest(w.Data(), w.Size(), &parsed), size >= 1 && size <= kHubMaxPeerPayload);
  }
}

TEST(HubProtocol, WriterRefusesWhatDoesNotFit) {
  HubWriter w;
  // This string is shorter than a datagram, so the refusal comes from the limit on a single string
  // and not from lack of room.
  w.Str(std::string(256, 'x'));
  EXPECT_FALSE(w.Ok());
  HubWriter full;
  // Filling the datagram to its last byte is allowed. The one byte after it turns Ok false and
  // leaves the size at the limit, so nothing is added past the end.
  full.Bytes(std::string(kHubMaxDatagram, 'x').data(), kHubMaxDatagram);
  EXPECT_TRUE(full.Ok());
  full.U8(1);
  EXPECT_FALSE(full.Ok());
  EXPECT_EQ(full.Size(), kHubMaxDatagram);
}

TEST(HubProtocol, LeadingNumber) {
  // An optional sign and the digits at the front count, and text after them is ignored. Text
  // without a leading number gives 0, and a number beyond 32 bits is clamped to the nearest limit
  // instead of wrapping.
  const std::pair<const char*, int32_t> cases[] = {
      {"", 0}, {"abc", 0}, {"12", 12}, {"3 slots", 3}, {"-4", -4}, {"+5", 5}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(HubLeadingNumber(text), number) << text;
}

} // namespace
} // namespace XK
