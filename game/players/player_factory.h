#pragma once
// CPlayerFactory: makes the in-game players of the seats that live above the rules. A local
// human seat gets a CLocalHumanPlayer; computer seats are not made here yet (the game then seats
// a plain player whose decisions must come from elsewhere).

#include "game/rules/game.h"

class CPlayerFactory : public IPlayerFactory {
public:
  CInGamePlayer* CreateLocalHuman(CSessionPlayer* session, CGame* game) override;
  CInGamePlayer* CreateLocalAI(CSessionPlayer* session, CGame* game) override;
};
