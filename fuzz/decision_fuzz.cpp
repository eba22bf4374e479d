// Decision payloads: every kind decoded from any bytes, then put through the host's checks.
// Decoding must change nothing on the board, whatever it holds.

#include <cstddef>
#include <cstdint>
#include "fuzz/game_fuzz_board.h"
#include "game/rules/decision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  XK::Fuzz::CGameUnderTest game(true, data[1]);
  TestGame::CFixture& f = game.Fixture();
  const int kind = data[0] % (DECISION_KIND_LAST + 2);
  CGame_Decision* decision = CGame_Decision::Create(kind, &f.Player(1), &f.Board());
  if (!decision) return 0;
  const std::vector<int> before = game.Board();
  if (decision->Read(data + 2, size - 2, &f.Game())) {
    if (game.Board() != before) __builtin_trap();
    f.Game().CheckRemoteDecision(1, decision);
    uint8_t back[DECISION_MAX_PAYLOAD];
    decision->Write(back, sizeof back);
  }
  decision->Release();
  return 0;
}
