// Network game messages: a host or a client takes a run of messages from any member, each
// refused or applied as the rules say; a refused message changes nothing on the board.

#include <cstddef>
#include <cstdint>
#include "fuzz/fuzz_support.h"
#include "fuzz/game_fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::Fuzz::Pieces pieces(data, size);
  const uint8_t role = pieces.Byte();
  XK::Fuzz::CGameUnderTest game((role & 1) == 0, pieces.Byte());
  TestGame::CFixture& f = game.Fixture();
  const uint8_t* message = nullptr;
  size_t length = 0;
  for (int count = 0; count < 64 && pieces.Next(&message, &length); ++count) {
    const int sender = pieces.Byte() % 4;
    const std::vector<int> before = game.Board();
    if (f.Game().ReceiveDecisionMessage(sender, message, length) != 0 && game.Board() != before) __builtin_trap();
  }
  return 0;
}
