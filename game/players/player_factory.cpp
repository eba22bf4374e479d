#include "game/players/player_factory.h"

#include "game/players/local_human_player.h"

CInGamePlayer* CPlayerFactory::CreateLocalHuman(CSessionPlayer* session, CGame* game) { return new CLocalHumanPlayer(session, game); }

CInGamePlayer* CPlayerFactory::CreateLocalAI(CSessionPlayer*, CGame*) { return nullptr; }
