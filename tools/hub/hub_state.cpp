/*
 * Turns request datagrams into changes of sessions and lobbies and into replies sent through the
 * IHubSender. Receive parses a datagram, passes Hello and Control on to their own checks, matches
 * other requests to a session by token and endpoint, and hands them to Dispatch. Hello enters a
 * session in the session, token and endpoint maps and in the admission counts, and DropSession
 * takes it out of all of them, so the two must change together. Expire has to be called regularly
 * to drop silent users, with a `now` from the same clock as the one given to Receive.
 */
#include "tools/hub/hub_state.h"

#include "engine/foundation/files/sha256.h"
#include "platform/online/hub/hub_codec.h"
#include "tools/hub/hub_leaderboards.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace XK {
namespace {

bool SameEndpoint(const SocketEndpoint& a, const SocketEndpoint& b) {
  return a.port == b.port && std::equal(a.ip, a.ip + 4, b.ip);
}

// A challenge answers for its window and the next: between 30 and 60 s.
constexpr double kChallengeWindowSeconds = 30.0;

uint64_t EndpointKey(const SocketEndpoint& e) {
  return uint64_t(e.ip[0]) << 40 | uint64_t(e.ip[1]) << 32 | uint64_t(e.ip[2]) << 24 | uint64_t(e.ip[3]) << 16 | e.port;
}

// The code point of the well-formed UTF-8 sequence at text[i] and its length; length 0 when the
// bytes there are not one (a stray continuation, an overlong form, a surrogate, past U+10FFFF).
std::pair<uint32_t, size_t> DecodeUtf8(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return i + k < text.size() ? uint8_t(text[i + k]) : uint8_t(0); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return {0, 0};
  // Masks off the length bits of the lead byte; each continuation then adds six bits: C3 A9 gives
  // 3, then 3 << 6 | 0x29 = 0xE9.
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {0, 0};
    code = code << 6 | (byte(k) & 0x3F);
  }
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

// C0, DEL, C1, the line and paragraph separators and the bidirectional controls.
bool IsControl(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Format characters (general category Cf): invisible, or changing how the text around them is
// shown, so two names that differ only in them look alike.
bool IsFormat(uint32_t code) {
  static constexpr std::pair<uint32_t, uint32_t> kRanges[] = {
      {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},   {0x70F, 0x70F},
      {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F}, {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& [first, last] : kRanges)
    if (code >= first && code <= last) return true;
  return false;
}

// The text with every byte that is not part of well-formed UTF-8 made '?', and every character
// `replace` picks made `replacement(code)`.
template <typename Pick, typename Replacement>
std::string Clean(const std::string& text, Pick replace, Replacement replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto [code, length] = DecodeUtf8(text, i);
    // Only one byte is skipped, so decoding picks up again at the next character: the surrogate ED
    // A0 80 becomes three '?', and valid text after it is kept.
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (replace(code)) out += replacement(code);
    else out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string EndpointText(const SocketEndpoint& e) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", e.ip[0], e.ip[1], e.ip[2], e.ip[3], e.port);
  return text;
}

std::string IdText(uint64_t id) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
  return text;
}

bool Compare(int order, HubComparison comparison) {
  switch (comparison) {
    case HubComparison::EqualOrLess: return order <= 0;
    case HubComparison::Less: return order < 0;
    case HubComparison::Equal: return order == 0;
    case HubComparison::Greater: return order > 0;
    case HubComparison::EqualOrGreater: return order >= 0;
    case HubComparison::NotEqual: return order != 0;
  }
  return false;
}

// Cuts `items` into groups whose encoded records, after `fixed` bytes of header and prefix, fit
// one datagram each. Always at least one group, so an empty list is still answered.
template <typename Item, typename Encode>
std::vector<std::vector<Item>> SplitIntoParts(const std::vector<Item>& items, size_t fixed, Encode encode) {
  std::vector<std::vector<Item>> parts(1);
  size_t used = fixed;
  for (const Item& item : items) {
    HubWriter scratch;
    encode(item, &scratch);
    const size_t size = scratch.Size();
    // A group also closes at 255 items, however small they are: 300 records that would fit one
    // datagram become groups of 255 and 45. Order is kept, so the parts joined in sequence give
    // the list back.
    if (used + size > kHubMaxDatagram || parts.back().size() == 255) {
      parts.emplace_back();
      used = fixed;
    }
    parts.back().push_back(item);
    used += size;
  }
  return parts;
}

} // namespace

HubToken HubRandomToken() {
  HubToken token{};
  if (!HubFillRandom(&token)) {
    // No random source means no safe tokens: the hub must not run without one.
    std::perror("tolmaran-hub: getrandom");
    std::abort();
  }
  return token;
}

// For text shown to the operator: a control or format character stays visible as its code, so
// U+202E prints as <U+202E>. The longest escape, <U+10FFFF>, is 10 characters and fits the buffer.
std::string HubPrintable(const std::string& text) {
  return Clean(text, [](uint32_t code) { return IsControl(code) || IsFormat(code); },
               [](uint32_t code) {
                 char escaped[16];
                 std::snprintf(escaped, sizeof escaped, "<U+%04X>", static_cast<unsigned>(code));
                 return std::string(escaped);
               });
}

std::string HubSafeName(const std::string& text) {
  return Clean(text, IsControl, [](uint32_t) { return std::string("?"); });
}

// Cuts by bytes, and the indent of later pieces counts towards `width`, which must be above 4.
// With width 10, 20 ASCII bytes become pieces of 10, 6 and 4, the last two indented. An empty line
// gives one empty piece.
std::vector<std::string> HubWrapLine(const std::string& line, size_t width) {
  constexpr const char* kIndent = "    ";
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < line.size()) {
    const std::string prefix = pieces.empty() ? "" : kIndent;
    size_t end = std::min(line.size(), start + width - prefix.size());
    // Never inside a character; a piece keeps at least one byte, so the loop always moves on.
    while (end < line.size() && end > start + 1 && (uint8_t(line[end]) & 0xC0) == 0x80) --end;
    pieces.push_back(prefix + line.substr(start, end - start));
    start = end;
  }
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

// `boards` may be null: accounts then live in m_accounts and are lost with the process, and there
// are no leaderboards. The challenge key is new for each HubState, so challenges from an earlier
// run no longer match and the client is handed another.
HubState::HubState(const HubSettings& settings, HubLeaderboards* boards, IHubSender* sender)
    : m_settings(settings), m_boards(boards), m_sender(sender), m_admission(settings.admission), m_challengeKey(HubRandomToken()) {}

// Hashes the secret key, the sender's address and port and the window number, and keeps the first
// bytes of the digest. As the result can be computed again from those, the hub stores nothing for
// a sender that has not yet shown it receives at its address.
HubToken HubState::Challenge(const SocketEndpoint& from, int64_t window) const {
  Sha256 context;
  xk_Sha256_Init(&context);
  xk_Sha256_Update(&context, m_challengeKey.data(), m_challengeKey.size());
  uint8_t bytes[14] = {from.ip[0], from.ip[1], from.ip[2], from.ip[3], uint8_t(from.port), uint8_t(from.port >> 8)};
  for (int i = 0; i < 8; ++i) bytes[6 + i] = uint8_t(uint64_t(window) >> (8 * i));
  xk_Sha256_Update(&context, bytes, sizeof bytes);
  uint8_t digest[32];
  xk_Sha256_Final(&context, digest);
  HubToken challenge;
  std::copy(digest, digest + challenge.size(), challenge.begin());
  return challenge;
}

// With 30 s windows, a challenge made at 31 s belongs to window 1 and is accepted until window 2
// ends at 90 s; one made at 59 s ends at the same moment. Both candidates are compared over their
// full length, so the time taken does not tell how many bytes matched.
bool HubState::EchoesChallenge(const SocketEndpoint& from, const HubToken& token, double now) const {
  const auto window = int64_t(now / kChallengeWindowSeconds);
  uint8_t current = 0, last = 0;
  const HubToken a = Challenge(from, window), b = Challenge(from, window - 1);
  for (size_t i = 0; i < token.size(); ++i) {
    current |= uint8_t(token[i] ^ a[i]);
    last |= uint8_t(token[i] ^ b[i]);
  }
  return current == 0 || last == 0;
}

// Claim times are stored with the accounts and must make sense after a restart, which `now` does
// not: HubServer counts it from its own start. The setting replaces the system clock when given.
int64_t HubState::WallClock() const {
  return m_settings.wallClock ? m_settings.wallClock() : int64_t(std::time(nullptr));
}

size_t HubState::AccountCount() const { return m_boards ? m_boards->AccountCount() : m_accounts.size(); }

// Spares the account from PruneAccounts. Called on a log-on to an existing account and on a score
// upload, so a first log-on alone does not count as use.
void HubState::MarkUsed(uint64_t user) {
  if (m_boards) m_boards->MarkAccountUsed(user);
  else if (const auto it = m_accounts.find(user); it != m_accounts.end()) it->second.used = true;
}

size_t HubState::PruneAccounts(uint64_t days) {
  // The cap of 1048576 days keeps the product with 86400 far inside int64_t, whatever number the
  // operator sends; 30 days gives 2592000 seconds.
  const int64_t before = WallClock() - int64_t(std::min<uint64_t>(days, 1u << 20)) * 86400;
  std::set<uint64_t> live;
  for (const auto& [user, session] : m_sessions) live.insert(user);
  if (m_boards) return m_boards->PruneUnusedAccounts(before, live);
  size_t pruned = 0;
  for (auto it = m_accounts.begin(); it != m_accounts.end();) {
    if (!it->second.used && it->second.claimed < before && !live.count(it->first)) {
      it = m_accounts.erase(it);
      ++pruned;
    } else {
      ++it;
    }
  }
  return pruned;
}

void HubState::SendReply(const SocketEndpoint& to, uint32_t request, const HubReplyBody& body, bool relayed, const HubToken& token) {
  HubHeader header;
  header.request = request;
  header.token = token;
  HubWriter w;
  if (HubWriteReply(header, body, &w)) m_sender->Send(to, w.Data(), w.Size(), relayed);
}

// Sends the answer to a request and, given a session, keeps its bytes first. Receive sends these
// bytes again when the same request number returns, so a client whose answer was lost can repeat a
// CreateLobby without making a second lobby. Only the last such answer is kept; a reply that
// cannot be encoded is neither kept nor sent.
void HubState::Answer(const SocketEndpoint& to, const HubHeader& request, const HubReplyBody& body, Session* session) {
  HubHeader header;
  header.request = request.request;
  HubWriter w;
  if (!HubWriteReply(header, body, &w)) return;
  if (session) {
    session->lastRequest = request.request;
    session->lastAnswer.assign(w.Data(), w.Data() + w.Size());
  }
  m_sender->Send(to, w.Data(), w.Size(), false);
}

void HubState::SendLines(const SocketEndpoint& to, uint32_t request, const std::vector<std::string>& lines) {
  std::vector<std::string> wrapped;
  for (const std::string& line : lines)
    for (std::string& piece : HubWrapLine(line, kHubMaxLine)) wrapped.push_back(std::move(piece));
  const auto parts = SplitIntoParts(wrapped, kHubHeaderSize + 5, [](const std::string& line, HubWriter* w) { w->Str(line); });
  for (size_t i = 0; i < parts.size(); ++i)
    SendReply(to, request, HubControlReply{uint16_t(i), uint16_t(parts.size()), parts[i]});
}

HubState::Session* HubState::FindUser(uint64_t user) {
  auto it = m_sessions.find(user);
  return it == m_sessions.end() ? nullptr : &it->second;
}

void HubState::Receive(const SocketEndpoint& from, const void* data, size_t size, double now) {
  ++m_counters.received;
  HubRequest request;
  if (!HubParseRequest(data, size, &request)) {
    ++m_counters.malformed;
    return;
  }
  if (const auto* hello = std::get_if<HubHello>(&request.body)) {
    Hello(from, request.header, *hello, now);
    return;
  }
  if (const auto* control = std::get_if<HubControl>(&request.body)) {
    Control(from, request.header, *control, now);
    return;
  }
  const auto token = m_tokens.find(request.header.token);
  Session* session = token == m_tokens.end() ? nullptr : FindUser(token->second);
  // A token counts only from the endpoint its session was made at; from another address or port it
  // is refused like an unknown one.
  if (!session || !SameEndpoint(session->endpoint, from)) {
    ++m_counters.unauthenticated;
    // The refusal names the token it refused (the sender's own), so a client knows which of its
    // sessions the hub has forgotten.
    SendReply(from, request.header.request, HubRefused{HubCode::NoSuchUser}, false, request.header.token);
    return;
  }
  // Set before the repeat check, so repeats and relayed packets hold off Expire too. TakeLapse and
  // the invitation limit use it as the current time.
  session->lastHeard = now;
  // Number 0 is never replayed. Requests answered by SendReply do not touch lastRequest, so a
  // keepalive between a request and its repeat does not lose the stored answer.
  if (request.header.request != 0 && request.header.request == session->lastRequest && !session->lastAnswer.empty()) {
    m_sender->Send(from, session->lastAnswer.data(), session->lastAnswer.size(), false);
    return;
  }
  Dispatch(*session, request.header, request.body);
}

// Claim stands last among the checks because it stores an account: a log-on refused earlier for
// its endpoint, a full hub or its address leaves none behind. The session is made only after every
// check has passed.
void HubState::Hello(const SocketEndpoint& from, const HubHeader& header, const HubHello& hello, double now) {
  // A missing or outdated challenge gets a new one before any account or session is looked up; the
  // client repeats its Hello with it as the token.
  if (!EchoesChallenge(from, header.token, now)) {
    ++m_counters.challenged;
    SendReply(from, header.request, HubChallenge{Challenge(from, int64_t(now / kChallengeWindowSeconds))});
    return;
  }
  const uint64_t user = HubUserId(hello.account);
  auto refuse = [&](HubCode code) { SendReply(from, header.request, HubRefused{code}); };
  const auto welcome = [&](const Session& session) {
    // The last value is a third of the timeout in milliseconds: 15 s gives 5000. A client that
    // speaks that often is dropped only after about three silent turns.
    SendReply(from, header.request, HubWelcome{user, session.token, uint32_t(m_settings.timeoutSeconds * 1000 / 3)});
  };
  HubAccountKey key;
  const bool known = FindAccount(user, &key);
  // An existing session is judged before the capacity checks, so a full hub still repeats a lost
  // welcome. From another endpoint the user is busy until the old session says Bye or expires.
  if (Session* held = FindUser(user)) {
    // The same client asking again (its welcome was lost) gets the same session back.
    if (!SameEndpoint(held->endpoint, from)) return refuse(HubCode::UserBusy);
    if (!known || !HubSecretMatches(key, hello.secret)) return refuse(HubCode::WrongSecret);
    held->lastHeard = now;
    return welcome(*held);
  }
  if (m_endpoints.count(EndpointKey(from))) return refuse(HubCode::EndpointBusy);
  if (known && !HubSecretMatches(key, hello.secret)) return refuse(HubCode::WrongSecret);
  // Accounts made by their own Hello leave the known players' share free.
  const size_t newAccountPlaces = m_settings.maxUsers - m_settings.maxUsers * std::min<size_t>(m_settings.knownSharePercent, 100) / 100;
  // With 10 places and 25 percent for known players, the share rounds down to 2 and new accounts
  // may hold 8; a known player may take any of the 10. The cap at 100 percent keeps the
  // subtraction from wrapping.
  if (m_sessions.size() >= m_settings.maxUsers || (!known && m_newAccountSessions >= newAccountPlaces))
    return refuse(HubCode::HubFull);
  if (!m_admission.MayHoldSession(from, known)) return refuse(HubCode::AddressBusy);
  if (known) MarkUsed(user);
  else if (const HubCode code = Claim(user, hello.secret, from, now); code != HubCode::Ok) return refuse(code);
  Session& session = m_sessions[user];
  session.user = user;
  session.token = HubRandomToken();
  session.endpoint = from;
  session.name = HubSafeName(hello.name);
  session.lastHeard = now;
  // Remembered for the session's whole life although the account now exists, because DropSession
  // must give back the same kind of place that was taken here.
  session.newAccount = !known;
  m_newAccountSessions += !known;
  m_tokens[session.token] = user;
  m_endpoints[EndpointKey(from)] = user;
  m_admission.SessionStarted(from, known);
  if (m_boards) m_boards->SetUserName(user, session.name);
  welcome(session);
}

// Takes the user's lapse out of the lobby whether or not it is still in time, so it serves once.
// True only when the user was away for at most lapsedPlaceSeconds: with 60, a lapse at 100 s
// counts until 160 s.
bool HubState::TakeLapse(const Session& session, Lobby& lobby, Lapse* lapse) {
  const auto it = lobby.lapsed.find(session.user);
  if (it == lobby.lapsed.end()) return false;
  *lapse = it->second;
  lobby.lapsed.erase(it);
  return session.lastHeard - lapse->since <= m_settings.lapsedPlaceSeconds;
}

bool HubState::FindAccount(uint64_t user, HubAccountKey* key) const {
  if (m_boards) return m_boards->AccountKey(user, key);
  const auto it = m_accounts.find(user);
  if (it == m_accounts.end()) return false;
  *key = it->second.key;
  return true;
}

// Ties the account to the first secret that logs on with it. Only a stored account is reported to
// Claimed, so a failed write uses up no allowance.
HubCode HubState::Claim(uint64_t user, const HubToken& secret, const SocketEndpoint& from, double now) {
  // The allowances first: a storm is turned away without counting the accounts.
  if (!m_admission.MayClaim(from, now)) {
    ++m_counters.claimsRefused;
    return HubCode::SlowDown;
  }
  if (m_settings.maxAccounts && AccountCount() >= m_settings.maxAccounts) {
    ++m_counters.claimsRefused;
    return HubCode::AccountsFull;
  }
  const HubAccountKey key = HubMakeAccountKey(secret);
  if (m_boards) {
    if (!m_boards->SetAccountKey(user, key, WallClock())) return HubCode::Failed;
  } else {
    m_accounts[user] = StoredAccount{key, WallClock(), false};
  }
  m_admission.Claimed(from, now);
  return HubCode::Ok;
}

// Needs both the control key and a loopback address, 127.x.x.x; a request lacking either gets no
// answer at all, only a count.
void HubState::Control(const SocketEndpoint& from, const HubHeader& header, const HubControl& control, double now) {
  // The key is compared in full whatever its first bytes, so timing tells nothing of it.
  uint8_t difference = 0;
  for (size_t i = 0; i < control.key.size(); ++i) difference |= uint8_t(control.key[i] ^ m_settings.controlKey[i]);
  if (difference != 0 || from.ip[0] != 127) {
    ++m_counters.unauthenticated;
    return;
  }
  std::vector<std::string> lines;
  switch (control.command) {
    case HubControlCommand::ListUsers: lines = DescribeUsers(now); break;
    case HubControlCommand::ListLobbies: lines = DescribeLobbies(); break;
    case HubControlCommand::Invite: {
      const HubResult result = Invite(0, control.a, control.b);
      lines.push_back(result.code == HubCode::Ok          ? "invitation sent"
                      : result.code == HubCode::NoSuchUser ? "no such user logged on"
                                                           : "no such lobby");
      break;
    }
    case HubControlCommand::AddFriends:
      lines.push_back(HubIsUserId(control.a) && HubIsUserId(control.b) && m_boards && m_boards->AddFriends(control.a, control.b)
                          ? "friends added"
                          : "friends not added");
      break;
    case HubControlCommand::PruneAccounts: {
      const size_t pruned = PruneAccounts(control.a);
      lines.push_back("pruned " + std::to_string(pruned) + " accounts unused for " +
                      std::to_string(control.a) + " days since their first log-on; " + std::to_string(AccountCount()) +
                      " kept");
      break;
    }
  }
  SendLines(from, header.request, lines);
}

// Requests that change a lobby, invite or upload are answered through Answer with the session, so
// a repeat is not carried out twice; lists, names and keepalives use SendReply and are simply done
// again. DropSession destroys what `session` refers to, so the Bye branch must not touch it
// afterwards.
void HubState::Dispatch(Session& session, const HubHeader& header, const HubRequestBody& body) {
  const SocketEndpoint to = session.endpoint;
  if (std::holds_alternative<HubBye>(body)) {
    DropSession(session.user);
  } else if (std::holds_alternative<HubKeepalive>(body)) {
    SendReply(to, header.request, HubKeepaliveAck{});
  } else if (const auto* m = std::get_if<HubCreateLobby>(&body)) {
    Answer(to, header, CreateLobby(session, *m), &session);
  } else if (const auto* m = std::get_if<HubJoinLobby>(&body)) {
    Answer(to, header, JoinLobby(session, m->lobby), &session);
  } else if (const auto* m = std::get_if<HubLeaveLobby>(&body)) {
    Answer(to, header, LeaveLobby(session, m->lobby), &session);
  } else if (const auto* m = std::get_if<HubSetLobbyData>(&body)) {
    Answer(to, header, SetData(session, *m), &session);
  } else if (const auto* m = std::get_if<HubSetLobbyServer>(&body)) {
    HubResult result{};
    if (Lobby* lobby = OwnedLobby(session, m->lobby, &result.code)) {
      lobby->hasServer = true;
      lobby->serverIp = m->ip;
      lobby->serverPort = m->port;
      lobby->serverId = m->server;
      PushLobbyState(*lobby);
    }
    Answer(to, header, result, &session);
  } else if (const auto* m = std::get_if<HubSetLobbyJoinable>(&body)) {
    HubResult result{};
    if (Lobby* lobby = OwnedLobby(session, m->lobby, &result.code)) {
      lobby->joinable = m->joinable;
      PushLobbyState(*lobby);
    }
    Answer(to, header, result, &session);
  } else if (const auto* m = std::get_if<HubSetLobbyMemberLimit>(&body)) {
    HubResult result{};
    if (Lobby* lobby = OwnedLobby(session, m->lobby, &result.code)) {
      // A limit below the present number removes nobody: with 4 members and a limit of 2,
      // JoinLobby refuses newcomers until fewer than 2 are left.
      lobby->memberLimit = m->memberLimit;
      PushLobbyState(*lobby);
    }
    Answer(to, header, result, &session);
  } else if (const auto* m = std::get_if<HubListLobbies>(&body)) {
    ListLobbies(session, header, *m);
  } else if (const auto* m = std::get_if<HubGetLobby>(&body)) {
    HubLobbyList list;
    if (const auto found = m_lobbies.find(m->lobby); found != m_lobbies.end() && MayEnter(session, found->second))
      list.lobbies.push_back(Record(found->second));
    SendReply(to, header.request, list);
  } else if (const auto* m = std::get_if<HubInvite>(&body)) {
    HubResult result{};
    // Membership is tested first, so an invitation to a lobby the user is not in does not use up
    // the allowance.
    if (session.lobby != m->lobby) result.code = HubCode::NotMember;
    else if (!MayInvite(session, session.lastHeard)) result = {HubCode::SlowDown, m->lobby};
    else result = Invite(session.user, m->lobby, m->to);
    Answer(to, header, result, &session);
  } else if (const auto* m = std::get_if<HubPeerSend>(&body)) {
    Relay(session, *m);
  } else if (const auto* m = std::get_if<HubFindBoard>(&body)) {
    const uint64_t board = m_boards ? m_boards->FindBoard(m->name) : 0;
    Answer(to, header, HubBoardFound{board, board ? m_boards->EntryCount(board) : 0}, &session);
  } else if (const auto* m = std::get_if<HubWhois>(&body)) {
    HubNames names;
    for (uint64_t user : m->users) {
      if (const Session* known = FindUser(user)) names.names.emplace_back(user, known->name);
      else if (std::string name; m_boards && m_boards->UserName(user, &name)) names.names.emplace_back(user, name);
    }
    SendReply(to, header.request, names);
  } else if (const auto* m = std::get_if<HubDownloadEntries>(&body)) {
    Download(session, header, *m);
  } else if (const auto* m = std::get_if<HubUploadScore>(&body)) {
    HubUploaded uploaded;
    uploaded.code = HubCode::NoSuchBoard;
    // A ranked game's result is held to one per game (hub_game_results.h).
    int32_t score = m->score;
    RankedResult result;
    // Details that hold no ranked result go straight to Store. Otherwise Settle decides and may
    // change `score` through its pointer, so the upload uses the local copy, not the request's.
    const HubGameResults::Verdict verdict =
        ReadRankedResult(m->details, &result) ? m_results.Settle(m->board, session.user, result, &score) : HubGameResults::Verdict::Store;
    if (verdict == HubGameResults::Verdict::NotPlayer) uploaded.code = HubCode::NotMember;
    else if (verdict == HubGameResults::Verdict::Refuse) uploaded.code = HubCode::Ok;
    else if (m_boards) uploaded = m_boards->Upload(m->board, session.user, m->method, score, m->details);
    MarkUsed(session.user);
    Answer(to, header, uploaded, &session);
  }
}

// A session is in one lobby at most, so the old one is left first. The state push goes out before
// the Answer that carries the new id, so the client may see the lobby's state first.
HubResult HubState::CreateLobby(Session& session, const HubCreateLobby& request) {
  if (session.lobby) RemoveFromLobby(session.user, session.lobby);
  Lobby lobby;
  lobby.id = HubLobbyId(m_nextLobby++);
  lobby.owner = session.user;
  lobby.type = request.type;
  lobby.memberLimit = request.memberLimit;
  lobby.members.push_back(session.user);
  session.lobby = lobby.id;
  const uint64_t id = lobby.id;
  m_results.NoteMember(id, session.user);
  PushLobbyState(m_lobbies.emplace(id, std::move(lobby)).first->second);
  return {HubCode::Ok, id};
}

HubResult HubState::JoinLobby(Session& session, uint64_t id) {
  auto it = m_lobbies.find(id);
  if (it == m_lobbies.end()) return {HubCode::NoSuchLobby, id};
  Lobby& lobby = it->second;
  // Joining the lobby one is already in succeeds without a change or a push. It also means the
  // lobby left below is a different one, so erasing that when empty cannot take away the one being
  // joined.
  if (session.lobby == id) return {HubCode::Ok, id};
  // A member lost to silence that asks for its place back soon enough comes back as it was: its
  // game goes on whether or not the lobby still takes new members.
  Lapse lapse;
  const bool back = TakeLapse(session, lobby, &lapse);
  // A timely return skips both the joinable flag and the invitation test, but not the member limit
  // that follows.
  if (!back && (!lobby.joinable || !MayEnter(session, lobby))) return {HubCode::NotJoinable, id};
  if (lobby.members.size() >= lobby.memberLimit) return {HubCode::LobbyFull, id};
  // Done after the last refusal, so a failed join leaves the user in its old lobby.
  if (session.lobby) RemoveFromLobby(session.user, session.lobby);
  lobby.members.push_back(session.user);
  // RemoveFromLobby had passed the ownership on when the owner fell silent; it is handed back
  // here.
  if (back && lapse.owner) lobby.owner = session.user;
  session.lobby = id;
  m_results.NoteMember(id, session.user);
  PushLobbyState(lobby);
  return {HubCode::Ok, id};
}

HubResult HubState::LeaveLobby(Session& session, uint64_t lobby) {
  if (session.lobby != lobby) return {HubCode::NotMember, lobby};
  RemoveFromLobby(session.user, lobby);
  return {HubCode::Ok, lobby};
}

HubState::Lobby* HubState::OwnedLobby(const Session& session, uint64_t id, HubCode* code) {
  auto it = m_lobbies.find(id);
  if (it == m_lobbies.end()) {
    *code = HubCode::NoSuchLobby;
    return nullptr;
  }
  if (it->second.owner != session.user) {
    *code = HubCode::NotOwner;
    return nullptr;
  }
  *code = HubCode::Ok;
  return &it->second;
}

// dataBytes holds the summed lengths of keys and values: changing map=dust (7 bytes) to map=forest
// gives 7 - 7 + 3 + 6 = 9. An empty value deletes the key. Both limits are tested before anything
// is changed, so a refused request leaves the data as it was.
HubResult HubState::SetData(Session& session, const HubSetLobbyData& request) {
  HubResult result{HubCode::Ok, request.lobby};
  Lobby* lobby = OwnedLobby(session, request.lobby, &result.code);
  if (!lobby) return result;
  auto it = lobby->data.find(request.key);
  const size_t old = it == lobby->data.end() ? 0 : it->first.size() + it->second.size();
  if (request.value.empty()) {
    if (it != lobby->data.end()) lobby->data.erase(it);
    lobby->dataBytes -= old;
  } else {
    const size_t grown = lobby->dataBytes - old + request.key.size() + request.value.size();
    const size_t keys = lobby->data.size() + (it == lobby->data.end() ? 1 : 0);
    if (grown > kHubMaxLobbyData || keys > kHubMaxLobbyKeys) {
      result.code = HubCode::TooMuchData;
      return result;
    }
    lobby->data[request.key] = request.value;
    lobby->dataBytes = grown;
  }
  PushLobbyState(*lobby);
  return result;
}

// Lobbies of the other types let in members and invited users alone. An Invisible one admits
// whoever knows its id, though ListLobbies leaves it out. Invitations stay in `invited` after they
// are used.
bool HubState::MayEnter(const Session& session, const Lobby& lobby) {
  if (lobby.type == HubLobbyType::Public || lobby.type == HubLobbyType::Invisible) return true;
  return std::find(lobby.members.begin(), lobby.members.end(), session.user) != lobby.members.end() ||
         lobby.invited.count(session.user) > 0;
}

// Counts invitations in windows, each opened by the first one after the last window ran out. With
// a limit of 5, the sixth in a window is dropped and logged and the seventh only dropped, as the
// counter passes 5 once.
bool HubState::MayInvite(Session& session, double now) {
  if (now - session.invitationWindow >= m_settings.invitationWindowSeconds) {
    session.invitationWindow = now;
    session.invitationsSent = 0;
  }
  if (session.invitationsSent < m_settings.invitationsPerWindow) {
    ++session.invitationsSent;
    return true;
  }
  ++m_counters.invitationsDropped;
  // Logged once a window: a flood of invitations is no flood of lines.
  if (session.invitationsSent++ == m_settings.invitationsPerWindow)
    std::fprintf(stderr, "tolmaran-hub: user %s sends invitations faster than %u in %.0f s; the rest are dropped\n",
                 IdText(session.user).c_str(), m_settings.invitationsPerWindow, m_settings.invitationWindowSeconds);
  return false;
}

// The permission is recorded before the push, so a user whose invitation packet was lost can still
// join by id. Nothing is recorded for a user who is not logged on.
HubResult HubState::Invite(uint64_t from, uint64_t lobby, uint64_t to) {
  const auto found = m_lobbies.find(lobby);
  if (found == m_lobbies.end()) return {HubCode::NoSuchLobby, lobby};
  Session* target = FindUser(to);
  if (!target) return {HubCode::NoSuchUser, lobby};
  found->second.invited.insert(to);
  SendReply(target->endpoint, 0, HubInvitation{lobby, from});
  return {HubCode::Ok, lobby};
}

void HubState::Relay(const Session& session, const HubPeerSend& request) {
  // Only between members of one lobby: nobody else can fill a user's queues.
  Session* target = FindUser(request.to);
  // The test for 0 is needed: two users in no lobby both have 0 and would otherwise count as being
  // together.
  if (!target || session.lobby == 0 || target->lobby != session.lobby) {
    ++m_counters.undeliverable;
    return;
  }
  ++m_counters.relayed;
  SendReply(target->endpoint, 0, HubPeerPacket{session.user, request.channel, request.payload}, true);
}

HubLobbyRecord HubState::Record(const Lobby& lobby) const {
  HubLobbyRecord record;
  record.id = lobby.id;
  record.owner = lobby.owner;
  record.type = uint8_t(lobby.type);
  record.joinable = lobby.joinable;
  record.memberCount = uint8_t(lobby.members.size());
  record.memberLimit = uint8_t(lobby.memberLimit);
  record.hasServer = lobby.hasServer;
  record.serverIp = lobby.serverIp;
  record.serverPort = lobby.serverPort;
  record.serverId = lobby.serverId;
  record.data.assign(lobby.data.begin(), lobby.data.end());
  return record;
}

// Sends the whole state, not the change, to each member, the one who caused it included. Pushes
// carry request number 0 and are not repeated, so a lost one is made good by the next.
void HubState::PushLobbyState(const Lobby& lobby) {
  const HubLobbyState state{Record(lobby), lobby.members};
  for (uint64_t member : lobby.members)
    if (Session* session = FindUser(member)) SendReply(session->endpoint, 0, state);
}

void HubState::ListLobbies(const Session& session, const HubHeader& header, const HubListLobbies& request) {
  std::vector<HubLobbyRecord> found;
  for (const auto& entry : m_lobbies) {
    const Lobby& lobby = entry.second;
    if (found.size() >= request.maxResults) break;
    if (lobby.type != HubLobbyType::Public || !lobby.joinable || lobby.members.size() >= lobby.memberLimit) continue;
    // A missing key reads as "" (and so as the number 0).
    const bool matches = std::all_of(request.filters.begin(), request.filters.end(), [&](const HubFilter& f) {
      const auto found = lobby.data.find(f.key);
      const std::string value = found == lobby.data.end() ? std::string() : found->second;
      if (f.kind == HubFilterKind::Numeric) {
        const int32_t number = HubLeadingNumber(value);
        // Compared rather than subtracted, since the difference of two int32_t values can
        // overflow. A value of 3 against a filter of 5 gives -1, so Less matches.
        return Compare(number < f.number ? -1 : number > f.number ? 1 : 0, f.comparison);
      }
      // Text is ordered character by character, so "10" comes before "9".
      return Compare(value.compare(f.text), f.comparison);
    });
    if (matches) found.push_back(Record(lobby));
  }
  const auto parts = SplitIntoParts(found, kHubHeaderSize + 5, HubWriteLobbyRecord);
  for (size_t i = 0; i < parts.size(); ++i)
    SendReply(session.endpoint, header.request, HubLobbyList{uint16_t(i), uint16_t(parts.size()), parts[i]});
}

void HubState::Download(const Session& session, const HubHeader& header, const HubDownloadEntries& request) {
  std::vector<HubEntry> entries;
  // A total of -1 marks a download that failed; a range without entries gives one empty part with
  // the board's count.
  if (!m_boards || !m_boards->Download(request.board, session.user, request.range, request.start, request.end, &entries)) {
    SendReply(session.endpoint, header.request, HubEntries{0, 1, -1, {}});
    return;
  }
  const int32_t total = m_boards->EntryCount(request.board);
  const auto parts = SplitIntoParts(entries, kHubHeaderSize + 9, HubWriteEntry);
  for (size_t i = 0; i < parts.size(); ++i)
    SendReply(session.endpoint, header.request, HubEntries{uint16_t(i), uint16_t(parts.size()), total, parts[i]});
}

// `id` must stay a value: callers hand in session.lobby, which the first line sets to 0.
void HubState::RemoveFromLobby(uint64_t user, uint64_t id) {
  if (Session* session = FindUser(user); session && session->lobby == id) session->lobby = 0;
  auto it = m_lobbies.find(id);
  if (it == m_lobbies.end()) return;
  Lobby& lobby = it->second;
  std::erase(lobby.members, user);
  if (lobby.members.empty()) {
    m_lobbies.erase(it);
    return;
  }
  // Members are kept in joining order, so the one who has been in longest takes over.
  if (lobby.owner == user) lobby.owner = lobby.members.front();
  PushLobbyState(lobby);
}

// The session is erased last, since its token, endpoint and newAccount flag are needed to undo the
// rest. A user without a session is ignored.
void HubState::DropSession(uint64_t user) {
  Session* session = FindUser(user);
  if (!session) return;
  if (session->lobby) RemoveFromLobby(user, session->lobby);
  m_tokens.erase(session->token);
  m_endpoints.erase(EndpointKey(session->endpoint));
  m_admission.SessionEnded(session->endpoint, !session->newAccount);
  m_newAccountSessions -= session->newAccount;
  m_sessions.erase(user);
}

void HubState::Expire(double now) {
  // Collected first because DropSession erases from m_sessions, which would upset the loop over
  // it. Exactly timeoutSeconds of silence is still allowed.
  std::vector<uint64_t> silent;
  for (const auto& [user, session] : m_sessions)
    if (now - session.lastHeard > m_settings.timeoutSeconds) silent.push_back(user);
  for (uint64_t user : silent) {
    ++m_counters.expired;
    // A member lost to silence (a program that stalled) may ask for its place back, so its
    // game's packets are relayed again.
    if (const Session* session = FindUser(user); session && session->lobby)
      if (auto lobby = m_lobbies.find(session->lobby); lobby != m_lobbies.end())
        lobby->second.lapsed[user] = Lapse{now, lobby->second.owner == user};
    // Must follow the lapse record: it passes the ownership on and takes the user out of the
    // lobby, after which neither could be read.
    DropSession(user);
  }
  for (auto& [id, lobby] : m_lobbies)
    std::erase_if(lobby.lapsed, [&](const auto& entry) { return now - entry.second.since > m_settings.lapsedPlaceSeconds; });
  m_admission.Forget(now);
}

std::vector<uint64_t> HubState::LobbyMembers(uint64_t lobby) const {
  auto it = m_lobbies.find(lobby);
  return it == m_lobbies.end() ? std::vector<uint64_t>() : it->second.members;
}

std::vector<std::string> HubState::DescribeUsers(double now) const {
  std::vector<std::string> lines;
  for (const auto& [user, session] : m_sessions) {
    char idle[32];
    std::snprintf(idle, sizeof idle, "%.1f", now - session.lastHeard);
    lines.push_back("user " + IdText(user) + " account " + std::to_string(uint32_t(user)) + " \"" + HubPrintable(session.name) + "\" at " +
                    EndpointText(session.endpoint) + " lobby " + (session.lobby ? IdText(session.lobby) : "-") +
                    " idle " + idle + "s");
  }
  if (lines.empty()) lines.push_back("no users");
  lines.push_back(std::to_string(m_sessions.size()) + " of " + std::to_string(m_settings.maxUsers) + " sessions, " +
                  std::to_string(m_newAccountSessions) + " of them of accounts made by their own log-on; records kept: " +
                  std::to_string(m_admission.AddressRecords()) + " by address, " +
                  std::to_string(m_admission.BlockRecords()) + " by address block");
  return lines;
}

std::vector<std::string> HubState::DescribeLobbies() const {
  // Indexed by the value of HubLobbyType, so the order must follow the enum and a new type needs a
  // name here.
  static const char* const kTypes[] = {"private", "friends-only", "public", "invisible"};
  std::vector<std::string> lines;
  for (const auto& [id, lobby] : m_lobbies) {
    lines.push_back("lobby " + IdText(id) + " " + kTypes[uint8_t(lobby.type)] + " owner " + IdText(lobby.owner) +
                    " members " + std::to_string(lobby.members.size()) + "/" + std::to_string(lobby.memberLimit) +
                    (lobby.joinable ? " joinable" : " closed"));
    std::string members = "  in it:";
    for (uint64_t member : LobbyMembers(id)) members += " " + IdText(member);
    lines.push_back(members);
    for (const auto& [key, value] : lobby.data) lines.push_back("  " + HubPrintable(key) + "=" + HubPrintable(value));
  }
  if (lines.empty()) lines.push_back("no lobbies");
  return lines;
}

} // namespace XK
