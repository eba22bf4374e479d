// The cost of a save and of a load's record work on a mid-game board: capturing the running
// game and encoding it, and decoding and checking a record against a loaded game.
#include <benchmark/benchmark.h>

#include "game/save/save_record.h"
#include "game/save/save_record_capture.h"
#include "game/save/save_record_restore.h"
#include "game/save/tests/save_test_games.h"

namespace {

struct MidGame {
  std::unique_ptr<CHeadlessGame> game = SaveTestGames::PlayToSavableMoment(SaveTestGames::Options(1, GAMETYPE_COMMAND_ROOM, 4, 41), 0.5f);
};

MidGame& Shared()
{
  static MidGame mid;
  return mid;
}

} // namespace

static void BM_CaptureAndEncode(benchmark::State& state)
{
  CGameRevised& game = Shared().game->GetGame();
  CSaveRecord record;
  uint8_t bytes[CSaveRecord::kSize];
  for (auto _ : state) {
    CaptureSaveRecord(game, true, &record);
    EncodeSaveRecord(record, bytes);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_CaptureAndEncode);

static void BM_DecodeAndCheck(benchmark::State& state)
{
  CGameRevised& game = Shared().game->GetGame();
  CSaveRecord record;
  CaptureSaveRecord(game, true, &record);
  uint8_t bytes[CSaveRecord::kSize];
  EncodeSaveRecord(record, bytes);
  for (auto _ : state) {
    CSaveRecord read;
    DecodeSaveRecord(bytes, sizeof bytes, &read);
    benchmark::DoNotOptimize(CheckSaveRecord(read, game));
  }
}
BENCHMARK(BM_DecodeAndCheck);
