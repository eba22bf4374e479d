// The exit handler's record steps: the ended game's results and end-of-game statistics for
// each local profile (the game's own record, game/rules/game_record.cpp).
#include "game/app/halden.h"

#include "game/rules/game.h"

void xk_App_GameRecordHooks(CHaldenHooks* hooks)
{
  hooks->recordResults = [](CHalden& app, int reason) {
    if (CGame* game = app.GetCurrentGame())
      game->RecordGameResults(reason);
  };
  hooks->recordEndStatistics = [](CHalden& app, int) {
    if (CGame* game = app.GetCurrentGame())
      game->RecordEndOfGameStatistics();
  };
}
