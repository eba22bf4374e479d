/*
 * Makes the player object for a local seat, and for a computer seat picks its weights file: the
 * one set for its faction, else the shared one, else kWeightsFile.
 */
#include "game/players/player_factory.h"

#include "game/players/local_ai_player.h"
#include "game/players/local_human_player.h"

CInGamePlayer* CPlayerFactory::CreateLocalHuman(CSessionPlayer* session, CGame* game) { return new CLocalHumanPlayer(session, game); }

CInGamePlayer* CPlayerFactory::CreateLocalAI(CSessionPlayer* session, CGame* game) {
  const auto seat = m_seatWeights.find(session ? session->faction : -1);
  if (seat != m_seatWeights.end()) return new CLocalAIPlayer(session, game, seat->second);
  return new CLocalAIPlayer(session, game, m_weightsFile.empty() ? CLocalAIPlayer::kWeightsFile : m_weightsFile);
}
