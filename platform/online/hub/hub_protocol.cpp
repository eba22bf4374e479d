/*
 * Turns the hub's messages into bytes and back, for requests and replies alike. WriteBody writes a
 * header with the body's own kind and calls the Put for its type; the parsers read the header
 * first, and ReadBody then uses the kind to choose the type whose Get reads the rest. Nothing in
 * the bytes names a field, so the Put and Get of a type must keep the same fields in the same
 * order. Limits are checked on reading, so code that fills a body must keep its counts and texts
 * within them. A number reader for text and a source of random bytes stand at the end.
 */
#include "platform/online/hub/hub_protocol.h"

#include "platform/online/hub/hub_codec.h"

#include <sys/random.h>

#include <cerrno>
#include <climits>

namespace XK {
namespace {

// One Put and one Get per body; Get checks every limit the protocol sets.
void Put(HubWriter& w, const HubHello& m) {
  w.U32(m.account);
  w.Str(m.name);
  // The secret has a fixed size, so no length is sent before it.
  w.Bytes(m.secret.data(), m.secret.size());
}
bool Get(HubReader& r, HubHello& m) {
  // Account 0 is refused, so a hello that parses names a real number.
  return r.U32(&m.account) && r.Str(&m.name, kHubMaxName) && r.Bytes(m.secret.data(), m.secret.size()) && m.account != 0;
}

// These bodies have no fields: the kind in the header says it all. Bytes after the header still
// make the message fail, through the AtEnd check in ReadBody.
void Put(HubWriter&, const HubBye&) {}
bool Get(HubReader&, HubBye&) { return true; }
void Put(HubWriter&, const HubKeepalive&) {}
bool Get(HubReader&, HubKeepalive&) { return true; }
void Put(HubWriter&, const HubKeepaliveAck&) {}
bool Get(HubReader&, HubKeepaliveAck&) { return true; }

void Put(HubWriter& w, const HubCreateLobby& m) {
  w.U8(uint8_t(m.type));
  w.U32(m.memberLimit);
}
bool Get(HubReader& r, HubCreateLobby& m) {
  uint8_t type = 0;
  // The range is checked on the raw byte before the cast, so m.type holds one of the listed types.
  // Invisible must stay the last of them for this to work.
  if (!r.U8(&type) || !r.U32(&m.memberLimit) || type > uint8_t(HubLobbyType::Invisible)) return false;
  m.type = HubLobbyType(type);
  return m.memberLimit >= 1 && m.memberLimit <= kHubMaxMembers;
}

void Put(HubWriter& w, const HubJoinLobby& m) { w.U64(m.lobby); }
bool Get(HubReader& r, HubJoinLobby& m) { return r.U64(&m.lobby); }
void Put(HubWriter& w, const HubLeaveLobby& m) { w.U64(m.lobby); }
bool Get(HubReader& r, HubLeaveLobby& m) { return r.U64(&m.lobby); }

void Put(HubWriter& w, const HubSetLobbyData& m) {
  w.U64(m.lobby);
  w.Str(m.key);
  w.Str(m.value);
}
bool Get(HubReader& r, HubSetLobbyData& m) {
  // An empty key is refused, while the value has only an upper limit.
  return r.U64(&m.lobby) && r.Str(&m.key, kHubMaxKey) && r.Str(&m.value, kHubMaxValue) && !m.key.empty();
}

void Put(HubWriter& w, const HubSetLobbyServer& m) {
  w.U64(m.lobby);
  w.U32(m.ip);
  w.U16(m.port);
  w.U64(m.server);
}
bool Get(HubReader& r, HubSetLobbyServer& m) { return r.U64(&m.lobby) && r.U32(&m.ip) && r.U16(&m.port) && r.U64(&m.server); }

void Put(HubWriter& w, const HubSetLobbyJoinable& m) {
  w.U64(m.lobby);
  w.U8(m.joinable ? 1 : 0);
}
bool Get(HubReader& r, HubSetLobbyJoinable& m) {
  uint8_t joinable = 0;
  // A flag is sent as 0 or 1, and a 2 fails the message instead of being read as true.
  if (!r.U64(&m.lobby) || !r.U8(&joinable) || joinable > 1) return false;
  m.joinable = joinable == 1;
  return true;
}

void Put(HubWriter& w, const HubSetLobbyMemberLimit& m) {
  w.U64(m.lobby);
  w.U32(m.memberLimit);
}
bool Get(HubReader& r, HubSetLobbyMemberLimit& m) {
  // The same bounds as in HubCreateLobby, so a lobby cannot be given a limit later that it could
  // not have been made with.
  return r.U64(&m.lobby) && r.U32(&m.memberLimit) && m.memberLimit >= 1 && m.memberLimit <= kHubMaxMembers;
}

void Put(HubWriter& w, const HubListLobbies& m) {
  w.U8(uint8_t(m.filters.size()));
  for (const HubFilter& f : m.filters) {
    w.U8(uint8_t(f.kind));
    w.U8(uint8_t(f.comparison));
    w.Str(f.key);
    // The kind, written first, tells the reader whether a number or a text follows.
    if (f.kind == HubFilterKind::Numeric) w.I32(f.number);
    else w.Str(f.text);
  }
  w.U16(m.maxResults);
}
bool Get(HubReader& r, HubListLobbies& m) {
  uint8_t count = 0;
  // Checked before the resize, so a bad count makes no room for filters that will not be read.
  if (!r.U8(&count) || count > kHubMaxFilters) return false;
  m.filters.resize(count);
  for (HubFilter& f : m.filters) {
    uint8_t kind = 0, comparison = 0;
    if (!r.U8(&kind) || !r.U8(&comparison) || !r.Str(&f.key, kHubMaxKey)) return false;
    // Comparisons may be negative but travel as a plain byte: -1 goes out as 255, and the cast to
    // int8_t makes it -1 again. Comparing the unsigned byte with the bounds would refuse the
    // negative ones.
    const int8_t c = int8_t(comparison);
    if (c < int8_t(HubComparison::EqualOrLess) || c > int8_t(HubComparison::NotEqual)) return false;
    f.comparison = HubComparison(c);
    if (kind == uint8_t(HubFilterKind::Numeric)) {
      f.kind = HubFilterKind::Numeric;
      if (!r.I32(&f.number)) return false;
    } else if (kind == uint8_t(HubFilterKind::String)) {
      f.kind = HubFilterKind::String;
      if (!r.Str(&f.text, kHubMaxValue)) return false;
    } else {
      // The form of the value after an unknown kind is not known, so the rest of the message
      // cannot be read either.
      return false;
    }
  }
  return r.U16(&m.maxResults);
}

void Put(HubWriter& w, const HubInvite& m) {
  w.U64(m.lobby);
  w.U64(m.to);
}
bool Get(HubReader& r, HubInvite& m) { return r.U64(&m.lobby) && r.U64(&m.to); }

void Put(HubWriter& w, const HubPeerSend& m) {
  w.U64(m.to);
  w.U8(m.channel);
  // No length is sent: the payload is whatever is left of the message, so it must stay the last
  // field.
  w.Bytes(m.payload.data(), m.payload.size());
}
bool Get(HubReader& r, HubPeerSend& m) {
  if (!r.U64(&m.to) || !r.U8(&m.channel)) return false;
  const size_t size = r.Left();
  // An empty payload is refused as well as one above the limit.
  if (size == 0 || size > kHubMaxPeerPayload) return false;
  // Copies the bytes, so the body does not depend on the received buffer. Taking the rest must
  // also bring the reader to its end, or ReadBody would refuse the message.
  m.payload.assign(r.Rest());
  return true;
}

void Put(HubWriter& w, const HubGetLobby& m) { w.U64(m.lobby); }
bool Get(HubReader& r, HubGetLobby& m) { return r.U64(&m.lobby); }

void Put(HubWriter& w, const HubFindBoard& m) { w.Str(m.name); }
bool Get(HubReader& r, HubFindBoard& m) { return r.Str(&m.name, kHubMaxBoardName); }

void Put(HubWriter& w, const HubWhois& m) {
  w.U8(uint8_t(m.users.size()));
  for (uint64_t id : m.users) w.U64(id);
}
bool Get(HubReader& r, HubWhois& m) {
  uint8_t count = 0;
  // A question about nobody is refused, unlike an empty HubNames answer below. LearnNames does not
  // send one, as it skips empty batches.
  if (!r.U8(&count) || count == 0 || count > kHubMaxWhois) return false;
  m.users.resize(count);
  for (uint64_t& id : m.users)
    if (!r.U64(&id)) return false;
  return true;
}

void Put(HubWriter& w, const HubNames& m) {
  w.U8(uint8_t(m.names.size()));
  for (const auto& [id, name] : m.names) {
    w.U64(id);
    w.Str(name);
  }
}
bool Get(HubReader& r, HubNames& m) {
  uint8_t count = 0;
  // Zero names is a proper answer, for when none of the users is known. The upper limit is that of
  // the question.
  if (!r.U8(&count) || count > kHubMaxWhois) return false;
  m.names.resize(count);
  for (auto& [id, name] : m.names)
    if (!r.U64(&id) || !r.Str(&name, kHubMaxName)) return false;
  return true;
}

void Put(HubWriter& w, const HubDownloadEntries& m) {
  w.U64(m.board);
  w.U8(uint8_t(m.range));
  w.I32(m.start);
  w.I32(m.end);
}
bool Get(HubReader& r, HubDownloadEntries& m) {
  uint8_t range = 0;
  if (!r.U64(&m.board) || !r.U8(&range) || !r.I32(&m.start) || !r.I32(&m.end)) return false;
  // Only the range is checked here; start and end keep whatever signed values were sent.
  if (range > uint8_t(HubRange::Friends)) return false;
  m.range = HubRange(range);
  return true;
}

// Shared by uploaded scores and downloaded entries, so both have the same layout: a count in one
// byte, then the numbers.
void PutDetails(HubWriter& w, const std::vector<int32_t>& details) {
  w.U8(uint8_t(details.size()));
  for (int32_t d : details) w.I32(d);
}
bool GetDetails(HubReader& r, std::vector<int32_t>& details) {
  uint8_t count = 0;
  // The count is held to the limit before the vector grows.
  if (!r.U8(&count) || count > kHubMaxDetails) return false;
  details.resize(count);
  for (int32_t& d : details)
    if (!r.I32(&d)) return false;
  return true;
}

void Put(HubWriter& w, const HubUploadScore& m) {
  w.U64(m.board);
  w.U8(uint8_t(m.method));
  w.I32(m.score);
  PutDetails(w, m.details);
}
bool Get(HubReader& r, HubUploadScore& m) {
  uint8_t method = 0;
  if (!r.U64(&m.board) || !r.U8(&method) || !r.I32(&m.score) || !GetDetails(r, m.details)) return false;
  // The two methods are compared one by one, so this does not depend on their values lying side by
  // side.
  if (method != uint8_t(HubUploadMethod::KeepBest) && method != uint8_t(HubUploadMethod::ForceUpdate)) return false;
  m.method = HubUploadMethod(method);
  return true;
}

void Put(HubWriter& w, const HubControl& m) {
  w.Bytes(m.key.data(), m.key.size());
  w.U8(uint8_t(m.command));
  w.U64(m.a);
  w.U64(m.b);
}
bool Get(HubReader& r, HubControl& m) {
  uint8_t command = 0;
  if (!r.Bytes(m.key.data(), m.key.size()) || !r.U8(&command) || !r.U64(&m.a) || !r.U64(&m.b)) return false;
  // Both ends are checked, as a value below the first command has no meaning either. A command
  // added after PruneAccounts is refused here until this bound moves with it.
  if (command < uint8_t(HubControlCommand::ListUsers) || command > uint8_t(HubControlCommand::PruneAccounts)) return false;
  m.command = HubControlCommand(command);
  return true;
}

// Replies.
bool GetCode(HubReader& r, HubCode& code) {
  uint8_t c = 0;
  // Used by the replies that carry a code. As with the commands, a code added after AccountsFull
  // fails the whole reply until the bound is moved.
  if (!r.U8(&c) || c < uint8_t(HubCode::Ok) || c > uint8_t(HubCode::AccountsFull)) return false;
  code = HubCode(c);
  return true;
}

void Put(HubWriter& w, const HubWelcome& m) {
  w.U64(m.user);
  w.Bytes(m.token.data(), m.token.size());
  w.U32(m.keepaliveMs);
}
bool Get(HubReader& r, HubWelcome& m) { return r.U64(&m.user) && r.Bytes(m.token.data(), m.token.size()) && r.U32(&m.keepaliveMs); }

void Put(HubWriter& w, const HubChallenge& m) { w.Bytes(m.challenge.data(), m.challenge.size()); }
bool Get(HubReader& r, HubChallenge& m) { return r.Bytes(m.challenge.data(), m.challenge.size()); }

void Put(HubWriter& w, const HubRefused& m) { w.U8(uint8_t(m.code)); }
bool Get(HubReader& r, HubRefused& m) { return GetCode(r, m.code); }

// For lobby calls the value is the lobby's id: HubOnline::AnswerCall takes the created or entered
// lobby from it.
void Put(HubWriter& w, const HubResult& m) {
  w.U8(uint8_t(m.code));
  w.U64(m.value);
}
bool Get(HubReader& r, HubResult& m) { return GetCode(r, m.code) && r.U64(&m.value); }

// Reads what HubWriteLobbyRecord writes, for lobby states and lobby lists alike. A new field must
// go into both at the same place.
bool GetLobbyRecord(HubReader& r, HubLobbyRecord& m) {
  uint8_t type = 0, joinable = 0, hasServer = 0, count = 0;
  if (!r.U64(&m.id) || !r.U64(&m.owner) || !r.U8(&type) || !r.U8(&joinable) || !r.U8(&m.memberCount) ||
      !r.U8(&m.memberLimit) || !r.U8(&hasServer) || !r.U32(&m.serverIp) || !r.U16(&m.serverPort) ||
      !r.U64(&m.serverId) || !r.U8(&count))
    return false;
  // The small fields are checked together once all are read, and before the count is used to size
  // the data.
  if (type > uint8_t(HubLobbyType::Invisible) || joinable > 1 || hasServer > 1 || count > kHubMaxLobbyKeys) return false;
  // Kept as a plain number in the record, unlike in HubCreateLobby, but held to the same range.
  m.type = type;
  m.joinable = joinable == 1;
  m.hasServer = hasServer == 1;
  m.data.resize(count);
  size_t total = 0;
  for (auto& [key, value] : m.data) {
    if (!r.Str(&key, kHubMaxKey) || !r.Str(&value, kHubMaxValue)) return false;
    total += key.size() + value.size();
  }
  // Keys and values also share one limit: the pair "map" and "east" adds 7 to the total. Pairs
  // that each pass their own limits can still be refused together.
  return total <= kHubMaxLobbyData;
}

void Put(HubWriter& w, const HubLobbyState& m) {
  HubWriteLobbyRecord(m.lobby, &w);
  w.U8(uint8_t(m.members.size()));
  for (uint64_t id : m.members) w.U64(id);
}
bool Get(HubReader& r, HubLobbyState& m) {
  uint8_t count = 0;
  // The member list has its own count and does not rely on memberCount in the record.
  if (!GetLobbyRecord(r, m.lobby) || !r.U8(&count) || count > kHubMaxMembers) return false;
  m.members.resize(count);
  for (uint64_t& id : m.members)
    if (!r.U64(&id)) return false;
  return true;
}

bool GetParts(HubReader& r, uint16_t& part, uint16_t& parts) {
  // Parts are numbered from 0: with 3 parts, 0, 1 and 2 pass and 3 is refused. A total of 0 is
  // refused as well, so a reply in one piece is part 0 of 1.
  return r.U16(&part) && r.U16(&parts) && parts >= 1 && part < parts;
}

void Put(HubWriter& w, const HubLobbyList& m) {
  w.U16(m.part);
  w.U16(m.parts);
  w.U8(uint8_t(m.lobbies.size()));
  for (const HubLobbyRecord& lobby : m.lobbies) HubWriteLobbyRecord(lobby, &w);
}
bool Get(HubReader& r, HubLobbyList& m) {
  uint8_t count = 0;
  if (!GetParts(r, m.part, m.parts) || !r.U8(&count)) return false;
  // The count is one byte, so at most 255 records are made before reading starts. A count larger
  // than what was sent fails at the first record that is not there.
  m.lobbies.resize(count);
  for (HubLobbyRecord& lobby : m.lobbies)
    if (!GetLobbyRecord(r, lobby)) return false;
  return true;
}

void Put(HubWriter& w, const HubInvitation& m) {
  w.U64(m.lobby);
  w.U64(m.from);
}
bool Get(HubReader& r, HubInvitation& m) { return r.U64(&m.lobby) && r.U64(&m.from); }

// Laid out like HubPeerSend, with the sender in the place of the receiver; here too the payload is
// what is left of the message.
void Put(HubWriter& w, const HubPeerPacket& m) {
  w.U64(m.from);
  w.U8(m.channel);
  w.Bytes(m.payload.data(), m.payload.size());
}
bool Get(HubReader& r, HubPeerPacket& m) {
  if (!r.U64(&m.from) || !r.U8(&m.channel)) return false;
  const size_t size = r.Left();
  // The same bounds as for HubPeerSend, so a payload that is accepted for sending also fits on the
  // way out.
  if (size == 0 || size > kHubMaxPeerPayload) return false;
  m.payload.assign(r.Rest());
  return true;
}

void Put(HubWriter& w, const HubBoardFound& m) {
  w.U64(m.board);
  w.I32(m.entryCount);
}
bool Get(HubReader& r, HubBoardFound& m) { return r.U64(&m.board) && r.I32(&m.entryCount); }

void Put(HubWriter& w, const HubEntries& m) {
  w.U16(m.part);
  w.U16(m.parts);
  // The number of entries on the whole board, while the byte after it counts those in this part.
  w.I32(m.boardEntries);
  w.U8(uint8_t(m.entries.size()));
  for (const HubEntry& e : m.entries) HubWriteEntry(e, &w);
}
bool Get(HubReader& r, HubEntries& m) {
  uint8_t count = 0;
  // A negative boardEntries passes here; HubOnline::AnswerCall turns it into a failed download.
  if (!GetParts(r, m.part, m.parts) || !r.I32(&m.boardEntries) || !r.U8(&count)) return false;
  m.entries.resize(count);
  for (HubEntry& e : m.entries)
    if (!r.U64(&e.user) || !r.I32(&e.rank) || !r.I32(&e.score) || !r.Str(&e.name, kHubMaxName) || !GetDetails(r, e.details))
      return false;
  return true;
}

void Put(HubWriter& w, const HubUploaded& m) {
  w.U8(uint8_t(m.code));
  w.U8(m.changed ? 1 : 0);
  w.I32(m.rank);
  w.I32(m.previousRank);
}
bool Get(HubReader& r, HubUploaded& m) {
  uint8_t changed = 0;
  // The code is held to the known ones and the flag to 0 or 1 before the ranks are read.
  if (!GetCode(r, m.code) || !r.U8(&changed) || changed > 1 || !r.I32(&m.rank) || !r.I32(&m.previousRank)) return false;
  m.changed = changed == 1;
  return true;
}

void Put(HubWriter& w, const HubControlReply& m) {
  w.U16(m.part);
  w.U16(m.parts);
  w.U8(uint8_t(m.lines.size()));
  for (const std::string& line : m.lines) w.Str(line);
}
bool Get(HubReader& r, HubControlReply& m) {
  uint8_t count = 0;
  if (!GetParts(r, m.part, m.parts) || !r.U8(&count)) return false;
  m.lines.resize(count);
  for (std::string& line : m.lines)
    if (!r.Str(&line, kHubMaxLine)) return false;
  return true;
}

void PutHeader(HubWriter& w, HubKind kind, const HubHeader& h) {
  w.U32(kHubMagic);
  w.U16(kHubVersion);
  // The kind comes from the body's type and not from h.kind, so header and body cannot disagree.
  w.U8(uint8_t(kind));
  // A reserved byte: GetHeader refuses a message in which it is not 0.
  w.U8(0);
  w.U32(h.request);
  w.Bytes(h.token.data(), h.token.size());
}

bool GetHeader(HubReader& r, HubHeader& h) {
  uint32_t magic = 0;
  uint16_t version = 0;
  uint8_t kind = 0, reserved = 0;
  if (!r.U32(&magic) || !r.U16(&version) || !r.U8(&kind) || !r.U8(&reserved) || !r.U32(&h.request) ||
      !r.Bytes(h.token.data(), h.token.size()))
    return false;
  // Messages of another protocol or version stop here, before their kind or body is looked at.
  if (magic != kHubMagic || version != kHubVersion || reserved != 0) return false;
  // The kind is not checked here. A number that fits no type of the expected variant makes
  // ReadBody fail.
  h.kind = HubKind(kind);
  return true;
}

template <typename Body>
bool WriteBody(const HubHeader& header, const Body& body, HubWriter* out) {
  return std::visit(
      [&](const auto& m) {
        PutHeader(*out, m.kKind, header);
        Put(*out, m);
        // The writer is asked once, after header and body, instead of after each field. On false
        // the bytes are not a message to send.
        return out->Ok();
      },
      body);
}

// Tries each alternative of the variant whose kind matches the header's.
template <typename Body, size_t I = 0>
bool ReadBody(HubKind kind, HubReader& r, Body& body) {
  // The end of the recursion: no type in the variant has this kind.
  if constexpr (I == std::variant_size_v<Body>) {
    return false;
  } else {
    using Alternative = std::variant_alternative_t<I, Body>;
    // The first type with the kind is taken, so two types in one variant must not share a kind.
    if (Alternative::kKind != kind) return ReadBody<Body, I + 1>(kind, r, body);
    Alternative m;
    // Bytes left over after the last field fail the message, so a body that is too long is refused
    // just like one cut short.
    if (!Get(r, m) || !r.AtEnd()) return false;
    // Read into a local first, so body keeps its former value unless the whole message was good.
    body = std::move(m);
    return true;
  }
}

} // namespace

// Keep the order in step with GetLobbyRecord, which reads these fields back one after another.
void HubWriteLobbyRecord(const HubLobbyRecord& m, HubWriter* out) {
  HubWriter& w = *out;
  w.U64(m.id);
  w.U64(m.owner);
  w.U8(m.type);
  w.U8(m.joinable ? 1 : 0);
  w.U8(m.memberCount);
  w.U8(m.memberLimit);
  w.U8(m.hasServer ? 1 : 0);
  w.U32(m.serverIp);
  w.U16(m.serverPort);
  w.U64(m.serverId);
  // The count is sent in one byte, and the reader takes at most kHubMaxLobbyKeys pairs.
  w.U8(uint8_t(m.data.size()));
  for (const auto& [key, value] : m.data) {
    w.Str(key);
    w.Str(value);
  }
}

// Read back field by field in the Get of HubEntries, which must follow any change made here.
void HubWriteEntry(const HubEntry& e, HubWriter* out) {
  out->U64(e.user);
  out->I32(e.rank);
  out->I32(e.score);
  out->Str(e.name);
  PutDetails(*out, e.details);
}

bool HubWriteRequest(const HubHeader& header, const HubRequestBody& body, HubWriter* out) {
  return WriteBody(header, body, out);
}

bool HubWriteReply(const HubHeader& header, const HubReplyBody& body, HubWriter* out) {
  return WriteBody(header, body, out);
}

// Only the types in the request variant are tried. On false the header in *out may already be
// overwritten, while its body is untouched, so use neither.
bool HubParseRequest(const void* data, size_t size, HubRequest* out) {
  HubReader r(data, size);
  return GetHeader(r, out->header) && ReadBody(out->header.kind, r, out->body);
}

bool HubParseReply(const void* data, size_t size, HubReply* out) {
  HubReader r(data, size);
  return GetHeader(r, out->header) && ReadBody(out->header.kind, r, out->body);
}

// Reads an optional sign and the digits after it, and stops at the first other character: "12abc"
// gives 12, "-7" gives -7. Text without leading digits gives 0, and so does " 5", as spaces are
// not skipped.
int32_t HubLeadingNumber(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at 2147483648 keeps a long row of digits from overflowing int64_t. It is
    // one above INT32_MAX so that a negative number can still reach INT32_MIN.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  // "9999999999" is held at 2147483648 and gives 2147483647 here, while "-9999999999" becomes
  // exactly INT32_MIN.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

bool HubFillRandom(HubToken* out) {
  size_t filled = 0;
  // getrandom may give fewer bytes than asked for, so the loop goes on from the first byte still
  // missing.
  while (filled < out->size()) {
    const ssize_t got = getrandom(out->data() + filled, out->size() - filled, 0);
    if (got < 0) {
      // A signal broke in before any bytes came: filled is unchanged and the same request is made
      // again.
      if (errno == EINTR) continue;
      // The token may be partly filled by now, so it must not be used after false.
      return false;
    }
    filled += size_t(got);
  }
  return true;
}

} // namespace XK
