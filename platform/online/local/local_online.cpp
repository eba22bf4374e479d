/*
 * Runs the online services for the operating-system user. Init derives the id, name and country
 * from the account and the environment, then starts the file-backed services and sets m_started
 * last, so the accessors that test it answer null until everything is up. Overlay pages go to a
 * presenter shared by the whole process, which Shutdown leaves in place.
 */
#include "platform/online/local/local_online.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/online/local/local_services.h"
#include "platform/online/online_host.h"

namespace XK {
namespace {

// The individual-account kind in the top byte keeps local ids apart from 0 and from any
// id made of a bare account number.
constexpr uint64_t kLocalUserIdBase = uint64_t{1} << 56;

// Accounts below this id, and "nobody", belong to the system rather than to a person.
constexpr unsigned kFirstPersonUid = 1000;
constexpr unsigned kNobodyUid = 65534;

// Two ASCII letters, upper-cased; anything else is unknown.
LocalPagePresenter& PagePresenter() {
  static LocalPagePresenter presenter;
  return presenter;
}

std::string CountrySetting() {
  const char* env = std::getenv("TOLMARAN_COUNTRY");
  // The tests run left to right and stop at the first failure, so a short string is never read
  // past its terminator. "se" gives "SE"; "s" and "swe" give an empty string.
  if (!env || !std::isalpha(static_cast<unsigned char>(env[0])) || !std::isalpha(static_cast<unsigned char>(env[1])) ||
      env[2] != '\0')
    return {};
  return {static_cast<char>(std::toupper(static_cast<unsigned char>(env[0]))),
          static_cast<char>(std::toupper(static_cast<unsigned char>(env[1])))};
}

} // namespace

// The setting wins even for a system account. A full name of "Full Name,Room 4" gives "Full Name";
// one that is empty or only spaces falls through to the login name.
std::string xk_Online_LocalPersonaName(const char* setting, unsigned uid, const char* login, const char* fullName) {
  if (setting && *setting) return setting;
  if (uid < kFirstPersonUid || uid == kNobodyUid) return {};
  if (fullName) {
    const std::string name(fullName, std::strcspn(fullName, ","));
    if (name.find_first_not_of(' ') != std::string::npos) return name;
  }
  return login && *login ? login : std::string();
}

bool LocalOnline::Init(uint32_t appId) {
  m_appId = appId;
  // The addition is made in 64 bits, so the highest 32-bit user id cannot wrap to 0. User id 1000
  // becomes account 1001.
  m_userId = kLocalUserIdBase | (uint64_t{getuid()} + 1);
  // getpwuid answers null for a user without an account entry; the name can then come only from
  // the setting.
  const passwd* entry = getpwuid(getuid());
  m_persona = xk_Online_LocalPersonaName(std::getenv("TOLMARAN_PERSONA"), getuid(), entry ? entry->pw_name : nullptr,
                                         entry ? entry->pw_gecos : nullptr);
  m_country = CountrySetting();
  m_storage = xk_Online_StartLocalFiles(appId, &m_stats);
  if (!m_storage) return false;
  m_leaderboards = std::make_unique<LocalLeaderboards>(m_callbacks, m_userId, xk_Online_UserFolder() / "online" / kLocalLeaderboardsFileName);
  m_started = true;
  return true;
}

void LocalOnline::Shutdown() {
  m_started = false;
  m_storage.reset();
  m_leaderboards.reset();
  // A fresh object drops the registered handlers along with the queued events and results.
  m_callbacks = OnlineCallbacks();
}

void xk_Online_SetLocalPagePresenter(LocalPagePresenter presenter) { PagePresenter() = std::move(presenter); }

void LocalOnline::ActivateOverlay(std::string_view page) {
  // Calling an empty std::function throws, so the presenter is tested before it is called.
  if (PagePresenter() && PagePresenter()(page)) return;
  xk_Online_Log("ONLINE: [%.*s] Overlay page asked for; the local service has no overlay\n",
                static_cast<int>(page.size()), page.data());
}

} // namespace XK
