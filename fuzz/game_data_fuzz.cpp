// The game's data loaders, one target a loader (XK_FUZZ_LOADER picks it). Each reads the fuzz
// input as its file; the files it needs beside it are the default content's.

#include <cstddef>
#include <cstdint>
#include "fuzz/fuzz_support.h"
#include "game/rules/board.h"
#include "game/rules/card_deck.h"
#include "game/rules/faction_list.h"
#include "game/rules/map_list.h"
#include "game/rules/objective_list.h"
#include "game/rules/weights_file.h"

#include <string>
#include <vector>

namespace {

const std::string kBoard = std::string(XK_FUZZ_CONTENT) + "/Board/";

void Load(const std::string& file, const uint8_t* data, size_t size) {
  switch (XK_FUZZ_LOADER) {
    case 0: {
      CMapList list;
      list.Load(file.c_str());
      break;
    }
    case 1: {
      CBoard board;
      board.LoadMap(file.c_str(), (kBoard + "World_continents.txt").c_str());
      break;
    }
    case 2: {
      CBoard board;
      board.LoadMap((kBoard + "World.txt").c_str(), file.c_str());
      break;
    }
    case 3: {
      // The map is read once; every scenario starts from a copy of it.
      static const CBoard world = [] {
        CBoard loaded;
        loaded.LoadMap((kBoard + "World.txt").c_str(), (kBoard + "World_continents.txt").c_str());
        return loaded;
      }();
      // Read for a game of every faction a mission may seat, so no owner is refused for that.
      static const std::vector<int> players = {0, 1, 2, 3, 4, 5};
      CBoard board(world);
      if (board.GetNumContinents() > 0)
        board.LoadScenario(file.c_str(), players);
      break;
    }
    case 4: {
      CObjectiveList list;
      list.LoadAllObjectives(file.c_str());
      break;
    }
    case 5: {
      // The set file against the default pools, for the game length the first byte names.
      CObjectiveList list;
      if (list.LoadAllObjectives((kBoard + "All_objectives.txt").c_str()) == 0)
        list.LoadObjectiveSet(file.c_str(), size ? data[0] % 4 - 1 : 0);
      break;
    }
    case 6: {
      CCardDeck deck;
      if (deck.Load(file.c_str()) == 0) deck.Refill();
      break;
    }
    case 7: {
      CFactionList factions;
      factions.Load(file.c_str());
      break;
    }
    default: {
      CWeightsFile weights;
      LoadWeightsFile(file.c_str(), &weights);
      break;
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::Fuzz::Init();
  Load(XK::Fuzz::WriteFile("INPUT.TXT", data, size), data, size);
  return 0;
}
