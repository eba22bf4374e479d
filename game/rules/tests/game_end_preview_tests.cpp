// The end of a game in the middle of a move after a conquest (the rules end it once the last
// enemy country falls, before its troops have moved in): the countries show the troops they
// hold, not the move's preview (a conquered country read 0 under the game-over dialog).

#include <gtest/gtest.h>

#include "game/rules/tests/test_game.h"
#include "game/state/exit_reason.h"

namespace GameEndPreviewTests {

using TestBoard::Country;

TEST(GameEnd, AMoveCutShortByTheEndLeavesNoPreview)
{
  const CCountryRef from{0, 0}, to{0, 1};
  TestGame::CFixture f(2, {{Country{{to}}, Country{{from}}}});
  f.Own(from, 0, 5);
  f.Own(to, 0, 3);
  // The conquest's preview: the troops that moved in are still counted at their source.
  f.Board().GetCountryByRef(to).SetTemporaryTroops(-3);
  f.Board().GetCountryByRef(from).SetTemporaryTroops(3);
  f.Game().EndGame(kExitGameWon);
  for (const CCountryRef& ref : {from, to})
    EXPECT_EQ(f.Board().GetCountryByRef(ref).GetTemporaryTroops(), 0);
}

} // namespace GameEndPreviewTests
