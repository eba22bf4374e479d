/*
 * Starts and stops the online services for the program and answers its questions about user, name,
 * region and lobby. xk_Steam_Startup starts the backend, then builds the CUtility that forwards
 * backend events to the program's hooks; xk_Steam_RunCallbacks delivers the queued events. The
 * queries fetch the running backend on each call and fall back to a neutral result when it or the
 * interface they need is absent.
 */
#include "platform/online/online_startup.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/core/utf8.h"
#include "platform/online/online.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"

namespace XK {

uint64_t g_CommandLineLobby = 0;

namespace {

std::unique_ptr<CUtility> g_utility;

struct CountryRegion {
  const char* country;
  int region;
};

// Two countries may share a region: KP and KR both give 12, AU and NZ both give 15.
constexpr CountryRegion kCountryRegions[] = {
    {"GB", 1}, {"IE", 2}, {"US", 3}, {"FR", 4}, {"DE", 5},  {"ES", 6},  {"IT", 7},  {"NL", 8},
    {"PT", 9}, {"JP", 10}, {"CN", 11}, {"KP", 12}, {"KR", 12}, {"AU", 15}, {"NZ", 15}, {"RU", 17},
};

// xk_Steam_ActivateOverlay indexes this table with the caller's page number, so the order matters:
// page 0 is "Friends" and page 6 is "LobbyInvite".
constexpr const char* kOverlayPages[] = {
    "Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements", "LobbyInvite",
};

} // namespace

CUtility::CUtility() {
  IOnline* online = xk_Online_Get();
  if (!online) return;
  m_overlayCallback = online->Callbacks().RegisterCallback(OnlineEventKind::OverlayActivated, [this](const OnlineEvent& e) {
    if (overlayHook) overlayHook(e.active);
  });
  m_personaCallback = online->Callbacks().RegisterCallback(OnlineEventKind::PersonaStateChange, [this](const OnlineEvent& e) {
    // The 64-bit user id is handed over in two halves, low 32 bits first.
    if (personaHook) personaHook(static_cast<uint32_t>(e.userId), static_cast<uint32_t>(e.userId >> 32), e.changeFlags);
  });
}

// The registered handlers capture this, so they have to go while the backend that holds them still
// runs. That is why g_utility is reset before xk_Online_Stop, both at shutdown and on a second
// start-up.
CUtility::~CUtility() {
  IOnline* online = xk_Online_Get();
  if (!online) return;
  online->Callbacks().UnregisterCallback(m_personaCallback);
  online->Callbacks().UnregisterCallback(m_overlayCallback);
}

} // namespace XK

using namespace XK;

int xk_Steam_Startup(uint32_t appId, const char* commandLine) {
  g_utility.reset();  // a second start-up replaces the services and the holder with them
  // Comes before the start because a sim backend takes the user number when it is created. The
  // result is ignored: without a valid switch the number stays as it was.
  xk_Online_ParseUserSwitch(commandLine);
  if (!xk_Online_Start(appId)) return kOnlineStartupFailed;
  g_utility = std::make_unique<CUtility>();
  xk_Steam_ParseConnectLobby(commandLine);
  return 0;
}

void xk_Steam_Shutdown() {
  g_utility.reset();
  xk_Online_Stop();
}

void xk_Steam_RunCallbacks() {
  if (IOnline* online = xk_Online_Get()) online->Callbacks().Run();
}

uint64_t xk_Steam_LobbyIdFromText(std::string_view text) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused
  // before conversion.
  if (text.empty() || text.size() > 20) return 0;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  const std::string digits(text);
  // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // reject a good id. Twenty digits can still overflow, as 99999999999999999999 does.
  errno = 0;
  const unsigned long long id = std::strtoull(digits.c_str(), nullptr, 10);
  if (errno == ERANGE || !OnlineIsLobbyId(id) || !xk_Online_IsValidId(id)) return 0;
  return id;
}

bool xk_Steam_ParseConnectLobby(const char* commandLine) {
  static constexpr const char kSwitch[] = "+connect_lobby";
  // Cleared first, so a missing or bad switch leaves no lobby from an earlier command line. A
  // missing switch still counts as success.
  g_CommandLineLobby = 0;
  const char* at = commandLine ? std::strstr(commandLine, kSwitch) : nullptr;
  if (!at) return true;
  const char* text = at + sizeof kSwitch - 1;
  if (*text != ' ') {
    xk_Online_Log("ONLINE: +connect_lobby needs a lobby id\n");
    return false;
  }
  ++text;
  const std::string_view word(text, std::strcspn(text, " \t"));
  g_CommandLineLobby = xk_Steam_LobbyIdFromText(word);
  if (g_CommandLineLobby == 0) {
    xk_Online_Log("ONLINE: +connect_lobby [%.*s] is not a lobby id\n", static_cast<int>(word.size()), word.data());
    return false;
  }
  return true;
}

void xk_Steam_SetOverlayHook(OverlayHook hook) {
  // The hook is stored in the CUtility, so one set before start-up is dropped, and after a second
  // start-up it has to be set again.
  if (g_utility) g_utility->overlayHook = hook;
}

void xk_Steam_SetPersonaChangeHook(PersonaChangeHook hook) {
  if (g_utility) g_utility->personaHook = hook;
}

bool xk_Steam_IsLoggedOn() {
  IOnline* online = xk_Online_Get();
  IOnlineUser* user = online ? online->User() : nullptr;
  return user && user->LoggedOn();
}

uint64_t xk_Steam_GetLocalUserId() {
  IOnline* online = xk_Online_Get();
  IOnlineUser* user = online ? online->User() : nullptr;
  return user ? user->GetUserId() : 0;
}

// Keeps the low 32 bits of the user id, the part xk_Online_IsValidId reads as the account; 0 when
// there is no user.
uint32_t xk_Steam_GetLocalAccountId() { return static_cast<uint32_t>(xk_Steam_GetLocalUserId()); }

// Leaves the caller's text unchanged when there is no friends interface or the name is empty, so a
// default can be put in first.
void xk_Steam_GetPersonaName(std::string* out) {
  IOnline* online = xk_Online_Get();
  IOnlineFriends* friends = online ? online->Friends() : nullptr;
  if (!friends) return;
  const std::string name = friends->GetPersonaName();
  if (name.empty()) return;
  *out = xk_Steam_NarrowText(name);
}

// Turns each code point into one byte: U+00E9 becomes 0xE9, while anything above 255, such as
// U+20AC, becomes 0xA4. The loop relies on the decoder moving the cursor forward on each call,
// broken sequences included.
std::string xk_Steam_NarrowText(std::string_view utf8) {
  std::string narrow;
  const auto* cursor = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto* end = cursor + utf8.size();
  while (cursor < end) {
    const uint32_t c = xk_Utf8_Decode(&cursor, end);
    if (c == 0) continue;  // a broken sequence is dropped, never a terminator inside the text
    narrow.push_back(static_cast<char>(c > 255 ? 0xA4 : c));
  }
  return narrow;
}

void xk_Steam_ActivateOverlay(int page) {
  IOnline* online = xk_Online_Get();
  IOnlineFriends* friends = online ? online->Friends() : nullptr;
  if (!friends || page < 0 || page >= static_cast<int>(std::size(kOverlayPages))) return;
  friends->ActivateOverlay(kOverlayPages[page]);
}

// The match is exact and case-sensitive: "GB" gives 1, "gb" gives kRegionUnknown.
int xk_Steam_RegionOfCountry(std::string_view country) {
  for (const CountryRegion& entry : kCountryRegions) {
    if (country == entry.country) return entry.region;
  }
  return kRegionUnknown;
}

int xk_Steam_GetRegion() {
  IOnline* online = xk_Online_Get();
  IOnlineUtils* utils = online ? online->Utils() : nullptr;
  return utils ? xk_Steam_RegionOfCountry(utils->GetIpCountry()) : kRegionUnknown;
}
