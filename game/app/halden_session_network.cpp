// The application's answers to the session list: the attached network game's, or the offline
// defaults while none is attached.
#include "game/app/halden.h"

// With no network game attached, && stops before the pointer is used and the answer is false.
// PrepareSessionPlayers then leaves the seats in their order instead of sorting them.
bool CHalden::IsSessionAvailable() const
{
  return m_sessionNetwork && m_sessionNetwork->IsSessionAvailable();
}

bool CHalden::IsHost() const
{
  return m_sessionNetwork && m_sessionNetwork->IsHost();
}

// Host and client are both false while nothing is attached, so a false here does not make this
// machine the host.
bool CHalden::IsClient() const
{
  return m_sessionNetwork && m_sessionNetwork->IsClient();
}

// This request and those below it return nothing: with no network game attached they are dropped
// without a log line, and nothing is kept for a game attached later.
void CHalden::SetupLocalPlayers()
{
  if (m_sessionNetwork)
    m_sessionNetwork->SetupLocalPlayers();
}

void CHalden::DetachNetPlayer(CSessionPlayerEntry& entry)
{
  if (m_sessionNetwork)
    m_sessionNetwork->DetachNetPlayer(entry);
}

void CHalden::AddToLobbyDataInt(const char* key, int delta)
{
  if (m_sessionNetwork)
    m_sessionNetwork->AddToLobbyDataInt(key, delta);
}

void CHalden::SendStatus(const CSessionPlayerEntry& entry)
{
  if (m_sessionNetwork)
    m_sessionNetwork->SendStatus(entry);
}

void CHalden::SendRealFaction(const CSessionPlayerEntry& entry)
{
  if (m_sessionNetwork)
    m_sessionNetwork->SendRealFaction(entry);
}

void CHalden::SendPlayerInfoTo(CSessionPlayerEntry& entry)
{
  if (m_sessionNetwork)
    m_sessionNetwork->SendPlayerInfoTo(entry);
}

void CHalden::SendPlayerInfo(const CSessionPlayerEntry& entry, int faction)
{
  if (m_sessionNetwork)
    m_sessionNetwork->SendPlayerInfo(entry, faction);
}

void CHalden::SendPlayerValue(const CSessionPlayerEntry& entry, int value)
{
  if (m_sessionNetwork)
    m_sessionNetwork->SendPlayerValue(entry, value);
}

void CHalden::WriteSessionSettings(const std::string& text)
{
  if (m_sessionNetwork)
    m_sessionNetwork->WriteSessionSettings(text);
}

void CHalden::RefreshMenus()
{
  if (m_sessionNetwork)
    m_sessionNetwork->RefreshMenus();
}
