/*
 * Reads a short run of numbers in strict order: the set's number, a count, then that many floats.
 * They gather in a local object that is moved to the caller only after the last one parses.
 */
#include "game/rules/weights_file.h"

#include "game/rules/game_data_local.h"

#include "engine/foundation/core/error.h"

namespace {

constexpr int kMaxWeights = 4096;  // far above any network the computer players build

} // namespace

int LoadWeightsFile(const char* file, CWeightsFile* out, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the weights file");
  CWeightsFile loaded;
  int count = 0;
  if (!GameData::ReadInts(reader.get(), &loaded.setId, 1))
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "does not start with the weight set's number");
  // Checked before the count sizes the vector, so a negative or huge number in the file cannot ask
  // for an enormous allocation. 0 passes and gives an empty set.
  if (!GameData::ReadInts(reader.get(), &count, 1) || count < 0 || count > kMaxWeights)
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "needs a weight count from 0 to " + std::to_string(kMaxWeights));
  loaded.weights.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Messages count weights from 1, so index 0 is reported as weight 1.
    if (!GameData::ParseFloat(GameData::ReadValue(reader.get()), &loaded.weights[i]))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file,
                            "weight " + std::to_string(i + 1) + " of " + std::to_string(count) + " is missing or not a number");
  }
  *out = std::move(loaded);
  return 0;
}
