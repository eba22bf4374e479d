#pragma once
// Start-up, shut-down and the small utilities of the online services: the callback pump,
// the user's id, name, log-on state and region, the overlay, and a lobby named on the
// command line. The application starts the services first thing, before the engine.
//
// Without running services (start-up failed, or not yet made) every query answers its
// offline value: not logged on, user id 0, region 16, the name left unchanged, and the
// overlay does nothing.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace XK {

// The service could not be started (the application shows "STEAM_REQUIRED" and ends).
inline constexpr int kOnlineStartupFailed = 277;

// Region numbers of the user's country.
inline constexpr int kRegionUnknown = 16;

using OverlayHook = void (*)(bool open);
// The changed user's 64-bit id as its low and high halves, and the change flags.
using PersonaChangeHook = void (*)(uint32_t userIdLow, uint32_t userIdHigh, uint32_t changeFlags);

// The holder of the utility callbacks (overlay opened or closed, a persona changed) and the
// application's hooks for them; one lives from start-up to shut-down. A hook not
// installed is skipped.
class CUtility {
public:
  CUtility();
  ~CUtility();
  CUtility(const CUtility&) = delete;
  CUtility& operator=(const CUtility&) = delete;

  OverlayHook overlayHook = nullptr;
  PersonaChangeHook personaHook = nullptr;

private:
  int m_overlayCallback = 0;
  int m_personaCallback = 0;
};

// A lobby id named on the command line ("+connect_lobby <id>"); 0 when none.
extern uint64_t g_CommandLineLobby;

} // namespace XK

// Starts the online services for `appId` with the chosen backend (online_backend.h), makes
// the utility holder and reads "+connect_lobby" from the command line (null: none).
// 0, or kOnlineStartupFailed when the services cannot start.
int xk_Steam_Startup(uint32_t appId, const char* commandLine);
// Frees the utility holder (its callbacks unregistered) and shuts the services down.
void xk_Steam_Shutdown();
// Delivers the services' queued events (the hooks' included); once per frame.
void xk_Steam_RunCallbacks();

// Sets g_CommandLineLobby from "+connect_lobby <decimal id>"; empties it when the switch is
// missing. The id comes from outside: one that is missing, not a whole decimal number or not a
// lobby's id is logged and refused (false, g_CommandLineLobby empty). Null reads as an empty
// command line.
bool xk_Steam_ParseConnectLobby(const char* commandLine);
// The lobby id that decimal text names; 0 when the text is not a whole decimal number, does not
// fit 64 bits or is no lobby's id.
uint64_t xk_Steam_LobbyIdFromText(std::string_view text);

void xk_Steam_SetOverlayHook(XK::OverlayHook hook);
void xk_Steam_SetPersonaChangeHook(XK::PersonaChangeHook hook);

bool xk_Steam_IsLoggedOn();
// The user's 64-bit id (0 without the services), and its low 32 bits.
uint64_t xk_Steam_GetLocalUserId();
uint32_t xk_Steam_GetLocalAccountId();
// Writes the persona name as 8-bit text (characters above 255 become 0xA4) into *out;
// leaves it unchanged without the services or when the name is empty.
void xk_Steam_GetPersonaName(std::string* out);
// UTF-8 text as 8-bit text: characters above 255 become 0xA4, broken sequences are dropped.
std::string xk_Steam_NarrowText(std::string_view utf8);
// Opens overlay page 0 to 6 (5: achievements, 6: lobby invitation); other numbers do nothing.
void xk_Steam_ActivateOverlay(int page);
// The region number of the user's country (kRegionUnknown when unknown).
int xk_Steam_GetRegion();
// The region number of a two-letter country; kRegionUnknown for any other text.
int xk_Steam_RegionOfCountry(std::string_view country);
