#pragma once
// The hub protocol: what the `hub` online backend and the daemon tolmaran-hub say to each other
// over one UDP socket each. Every datagram starts with the same 28-byte header, little-endian:
//
//   offset 0  u32  magic kHubMagic
//          4  u16  version kHubVersion
//          6  u8   kind (HubKind)
//          7  u8   reserved, 0
//          8  u32  request number: the client's, echoed in the hub's answer; 0 in pushes
//         12  16B  session token (client to hub; in Hello the challenge the hub sent, else zero;
//                  from the hub zero, but in a NoSuchUser refusal: the token it refused)
//
// then the body of that kind. Strings are a u8 length and that many bytes, never a NUL; numbers
// are little-endian. A datagram whose header, body or length does not match its kind exactly is
// refused whole (HubParseRequest / HubParseReply answer false).
//
// Identity: the hub gives each logged-on user a 64-bit id made from the account number the user
// asked for, once the Hello's secret matches the one the account was first used with, and a
// random session token. A Hello is first answered with a Challenge only: the hub weighs a Hello
// (and holds a session or an account for it) only once it echoes the challenge in its token, so
// a sender that cannot receive at the address it gives takes nothing. Every request but Hello
// carries the session token; the hub acts
// only on a known token coming from the endpoint that logged on, and stamps relayed packets with
// that session's id, so a client cannot speak for another user.
//
// Threads: the functions here are pure and may be called from any thread.

#include "platform/online/online.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace XK {

inline constexpr uint32_t kHubMagic = 0x42484C54;  // "TLHB" in file order
// 4: a client logs on again only when a refusal names its own token, and asks for its lapsed
// lobby place back itself; invitations are rate-limited per sender.
inline constexpr uint16_t kHubVersion = 4;
inline constexpr size_t kHubHeaderSize = 28;
// Relayed packets fit one Ethernet frame; only the state of a large lobby is longer.
inline constexpr size_t kHubMaxDatagram = 4096;
// The largest peer packet the relay carries (the game's datagram limit).
inline constexpr size_t kHubMaxPeerPayload = 1200;
inline constexpr size_t kHubTokenSize = 16;
inline constexpr size_t kHubMaxName = 64;
inline constexpr size_t kHubMaxKey = 255;
inline constexpr size_t kHubMaxBoardName = 128;
inline constexpr size_t kHubMaxWhois = 32;
inline constexpr size_t kHubMaxValue = 255;
// Keys and values of one lobby together, so a lobby with its members fits one datagram.
inline constexpr size_t kHubMaxLobbyData = 1200;
inline constexpr size_t kHubMaxLobbyKeys = 32;
inline constexpr uint32_t kHubMaxMembers = 250;
inline constexpr size_t kHubMaxFilters = 16;
inline constexpr size_t kHubMaxDetails = 64;
// The most entries one download answers.
inline constexpr int32_t kHubMaxEntries = 100;
inline constexpr size_t kHubMaxLine = 255;

using HubToken = std::array<uint8_t, kHubTokenSize>;

// Ids are the online layer's: OnlineUserId(account) for the users, OnlineLobbyId(n) for lobbies.
inline constexpr uint64_t HubUserId(uint32_t account) { return OnlineUserId(account); }
inline constexpr uint64_t HubLobbyId(uint32_t number) { return OnlineLobbyId(number); }
inline constexpr bool HubIsUserId(uint64_t id) { return (id >> 32) == (OnlineUserId(0) >> 32) && uint32_t(id) != 0; }
inline constexpr bool HubIsLobbyId(uint64_t id) { return (id >> 32) == (OnlineLobbyId(0) >> 32) && uint32_t(id) != 0; }

enum class HubKind : uint8_t {
  // Client to hub.
  Hello = 1,
  Bye,
  Keepalive,
  CreateLobby,
  JoinLobby,
  LeaveLobby,
  SetLobbyData,
  SetLobbyServer,
  SetLobbyJoinable,
  SetLobbyMemberLimit,
  ListLobbies,
  Invite,
  PeerSend,
  FindBoard,
  DownloadEntries,
  UploadScore,
  Control,
  Whois,
  GetLobby,
  // Hub to client.
  Welcome = 64,
  Refused,
  KeepaliveAck,
  Result,
  LobbyState,
  LobbyList,
  Invitation,
  PeerPacket,
  BoardFound,
  Entries,
  Uploaded,
  ControlReply,
  Names,
  Challenge,
};

// Outcomes in Result, Uploaded and Refused.
enum class HubCode : uint8_t {
  Ok = 1,
  NoSuchLobby,
  NotJoinable,
  LobbyFull,
  NotOwner,
  NotMember,
  TooMuchData,
  NoSuchUser,
  NoSuchBoard,
  UserBusy,       // Hello for an account that another live session holds
  HubFull,
  BadRequest,
  Failed,         // the hub could not do it (storage error)
  WrongSecret,    // Hello with a secret that is not the one the account was first used with
  EndpointBusy,   // Hello for another account from an endpoint that already holds a session
  AddressBusy,    // Hello from an address or address block that holds as many sessions as the hub allows one
  SlowDown,       // Hello for a new account when its address, its block or the hub made new ones too fast;
                  // an invitation past its sender's allowance
  AccountsFull,   // Hello for a new account when the hub keeps as many as its operator allows
};

// Lobby visibility, as the creator asks for it; only public lobbies are listed.
enum class HubLobbyType : uint8_t { Private = 0, FriendsOnly = 1, Public = 2, Invisible = 3 };

// Comparisons of list filters: the lobby's value against the filter's.
enum class HubComparison : int8_t {
  EqualOrLess = -2,
  Less = -1,
  Equal = 0,
  Greater = 1,
  EqualOrGreater = 2,
  NotEqual = 3,
};

enum class HubFilterKind : uint8_t { Numeric = 1, String = 2 };

enum class HubRange : uint8_t { Global = 0, AroundUser = 1, Friends = 2 };

enum class HubUploadMethod : uint8_t { KeepBest = 1, ForceUpdate = 2 };

enum class HubControlCommand : uint8_t { ListUsers = 1, ListLobbies = 2, Invite = 3, AddFriends = 4, PruneAccounts = 5 };

struct HubHeader {
  HubKind kind = HubKind::Keepalive;
  uint32_t request = 0;
  HubToken token{};
};

// Requests.
// The secret is the account's password: the first Hello of an account sets it, every later one
// must carry the same (the hub keeps only a salted hash of it).
struct HubHello {
  static constexpr HubKind kKind = HubKind::Hello;
  uint32_t account = 0;
  std::string name;
  HubToken secret{};
};
struct HubBye {
  static constexpr HubKind kKind = HubKind::Bye;
};
struct HubKeepalive {
  static constexpr HubKind kKind = HubKind::Keepalive;
};
struct HubCreateLobby {
  static constexpr HubKind kKind = HubKind::CreateLobby;
  HubLobbyType type = HubLobbyType::Public;
  uint32_t memberLimit = 0;
};
struct HubJoinLobby {
  static constexpr HubKind kKind = HubKind::JoinLobby;
  uint64_t lobby = 0;
};
struct HubLeaveLobby {
  static constexpr HubKind kKind = HubKind::LeaveLobby;
  uint64_t lobby = 0;
};
// An empty value removes the key.
struct HubSetLobbyData {
  static constexpr HubKind kKind = HubKind::SetLobbyData;
  uint64_t lobby = 0;
  std::string key;
  std::string value;
};
struct HubSetLobbyServer {
  static constexpr HubKind kKind = HubKind::SetLobbyServer;
  uint64_t lobby = 0;
  uint32_t ip = 0;  // as the owner gives it; the hub only stores it
  uint16_t port = 0;
  uint64_t server = 0;
};
struct HubSetLobbyJoinable {
  static constexpr HubKind kKind = HubKind::SetLobbyJoinable;
  uint64_t lobby = 0;
  bool joinable = true;
};
struct HubSetLobbyMemberLimit {
  static constexpr HubKind kKind = HubKind::SetLobbyMemberLimit;
  uint64_t lobby = 0;
  uint32_t memberLimit = 0;
};
struct HubFilter {
  HubFilterKind kind = HubFilterKind::String;
  HubComparison comparison = HubComparison::Equal;
  std::string key;
  int32_t number = 0;   // numeric filters
  std::string text;     // string filters
};
struct HubListLobbies {
  static constexpr HubKind kKind = HubKind::ListLobbies;
  std::vector<HubFilter> filters;
  uint16_t maxResults = 50;
};
struct HubInvite {
  static constexpr HubKind kKind = HubKind::Invite;
  uint64_t lobby = 0;
  uint64_t to = 0;
};
struct HubPeerSend {
  static constexpr HubKind kKind = HubKind::PeerSend;
  uint64_t to = 0;
  uint8_t channel = 0;
  std::string payload;  // 1 to kHubMaxPeerPayload bytes
};
// Finds the board of that name among those the hub keeps.
struct HubFindBoard {
  static constexpr HubKind kKind = HubKind::FindBoard;
  std::string name;
};
struct HubDownloadEntries {
  static constexpr HubKind kKind = HubKind::DownloadEntries;
  uint64_t board = 0;
  HubRange range = HubRange::Global;
  int32_t start = 0;
  int32_t end = 0;
};
struct HubUploadScore {
  static constexpr HubKind kKind = HubKind::UploadScore;
  uint64_t board = 0;
  HubUploadMethod method = HubUploadMethod::KeepBest;
  int32_t score = 0;
  std::vector<int32_t> details;
};
struct HubControl {
  static constexpr HubKind kKind = HubKind::Control;
  HubToken key{};
  HubControlCommand command = HubControlCommand::ListUsers;
  uint64_t a = 0;  // Invite: lobby; AddFriends: first user id; PruneAccounts: days
  uint64_t b = 0;  // Invite: user id; AddFriends: second user id
};

// The names users logged on with (or last did), for ids the client has met.
struct HubWhois {
  static constexpr HubKind kKind = HubKind::Whois;
  std::vector<uint64_t> users;  // 1 to kHubMaxWhois
};

// One lobby's record by id, whatever its type (an invitation names a lobby no list showed):
// answered with a LobbyList of that lobby alone, or of none when there is no such lobby.
struct HubGetLobby {
  static constexpr HubKind kKind = HubKind::GetLobby;
  uint64_t lobby = 0;
};

using HubRequestBody = std::variant<HubHello, HubBye, HubKeepalive, HubCreateLobby, HubJoinLobby, HubLeaveLobby,
                                    HubSetLobbyData, HubSetLobbyServer, HubSetLobbyJoinable, HubSetLobbyMemberLimit,
                                    HubListLobbies, HubInvite, HubPeerSend, HubFindBoard, HubDownloadEntries,
                                    HubUploadScore, HubControl, HubWhois, HubGetLobby>;

struct HubRequest {
  HubHeader header;
  HubRequestBody body;
};

// Replies and pushes.
struct HubWelcome {
  static constexpr HubKind kKind = HubKind::Welcome;
  uint64_t user = 0;
  HubToken token{};
  uint32_t keepaliveMs = 0;  // how often the hub wants to hear from the client
};
// The answer to a Hello that did not echo a challenge: the Hello is to be sent again with this
// in its header's token.
struct HubChallenge {
  static constexpr HubKind kKind = HubKind::Challenge;
  HubToken challenge{};
};
struct HubRefused {
  static constexpr HubKind kKind = HubKind::Refused;
  HubCode code = HubCode::BadRequest;
};
struct HubKeepaliveAck {
  static constexpr HubKind kKind = HubKind::KeepaliveAck;
};
struct HubResult {
  static constexpr HubKind kKind = HubKind::Result;
  HubCode code = HubCode::Ok;
  uint64_t value = 0;  // CreateLobby and JoinLobby: the lobby
};
struct HubLobbyRecord {
  uint64_t id = 0;
  uint64_t owner = 0;
  uint8_t type = 0;
  bool joinable = true;
  uint8_t memberCount = 0;
  uint8_t memberLimit = 0;
  bool hasServer = false;
  uint32_t serverIp = 0;
  uint16_t serverPort = 0;
  uint64_t serverId = 0;
  std::vector<std::pair<std::string, std::string>> data;  // in key order
};
struct HubLobbyState {
  static constexpr HubKind kKind = HubKind::LobbyState;
  HubLobbyRecord lobby;
  std::vector<uint64_t> members;  // in order of joining; the first is not always the owner
};
struct HubLobbyList {
  static constexpr HubKind kKind = HubKind::LobbyList;
  uint16_t part = 0;
  uint16_t parts = 1;
  std::vector<HubLobbyRecord> lobbies;
};
struct HubInvitation {
  static constexpr HubKind kKind = HubKind::Invitation;
  uint64_t lobby = 0;
  uint64_t from = 0;  // 0: sent by the hub's operator
};
struct HubPeerPacket {
  static constexpr HubKind kKind = HubKind::PeerPacket;
  uint64_t from = 0;
  uint8_t channel = 0;
  std::string payload;
};
struct HubBoardFound {
  static constexpr HubKind kKind = HubKind::BoardFound;
  uint64_t board = 0;  // 0: no such board
  int32_t entryCount = 0;
};
struct HubEntry {
  uint64_t user = 0;
  int32_t rank = 0;
  int32_t score = 0;
  std::string name;
  std::vector<int32_t> details;
};
struct HubEntries {
  static constexpr HubKind kKind = HubKind::Entries;
  uint16_t part = 0;
  uint16_t parts = 1;
  int32_t boardEntries = 0;
  std::vector<HubEntry> entries;
};
struct HubUploaded {
  static constexpr HubKind kKind = HubKind::Uploaded;
  HubCode code = HubCode::Ok;
  bool changed = false;
  int32_t rank = 0;
  int32_t previousRank = 0;  // 0: no earlier entry
};
struct HubControlReply {
  static constexpr HubKind kKind = HubKind::ControlReply;
  uint16_t part = 0;
  uint16_t parts = 1;
  std::vector<std::string> lines;
};

// Only the users the hub knows a name for.
struct HubNames {
  static constexpr HubKind kKind = HubKind::Names;
  std::vector<std::pair<uint64_t, std::string>> names;
};

using HubReplyBody = std::variant<HubWelcome, HubRefused, HubKeepaliveAck, HubResult, HubLobbyState, HubLobbyList,
                                  HubInvitation, HubPeerPacket, HubBoardFound, HubEntries, HubUploaded,
                                  HubControlReply, HubNames, HubChallenge>;

struct HubReply {
  HubHeader header;
  HubReplyBody body;
};

class HubWriter;
class HubReader;

// Writes header and body (the kind comes from the body). False when it does not fit a datagram
// or a field is out of its limits; then nothing should be sent.
bool HubWriteRequest(const HubHeader& header, const HubRequestBody& body, HubWriter* out);
bool HubWriteReply(const HubHeader& header, const HubReplyBody& body, HubWriter* out);

// Parses one whole datagram; false (and *out unspecified) when anything is wrong with it.
bool HubParseRequest(const void* data, size_t size, HubRequest* out);
bool HubParseReply(const void* data, size_t size, HubReply* out);

// Pieces the multipart writers share: the encoded size of one record, so a list can be cut into
// datagrams that each hold whole records.
void HubWriteLobbyRecord(const HubLobbyRecord& lobby, HubWriter* out);
void HubWriteEntry(const HubEntry& entry, HubWriter* out);

// Fills the token from the system's random source; false when there is none.
bool HubFillRandom(HubToken* out);

// The leading decimal number of a text (after an optional sign); 0 when there is none. Values
// beyond int32 saturate.
int32_t HubLeadingNumber(const std::string& text);

} // namespace XK
