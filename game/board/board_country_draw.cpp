/*
 * Reads back, from the live scene and the board's label list, what one country shows, and packs it
 * into a value that can be compared with ==.
 */
#include "game/board/board_country_draw.h"

#include <cmath>

#include "engine/scene/lump.h"
#include "game/board/board_asset_names.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"

CBoardCountryDraw BoardCountryDraw(const CGFX_Board_PC& board, const CGFX_CountryRecord& record)
{
  CBoardCountryDraw d;
  // Rounding to hundredths turns 0.504 into 50, so tiny float differences rarely make two views
  // unequal.
  d.red = int(std::lround(record.colour.red * 100.0f));
  d.green = int(std::lround(record.colour.green * 100.0f));
  d.blue = int(std::lround(record.colour.blue * 100.0f));
  // A model stands once its rise from below the board (the opening sweep's) is over.
  BoardForEachFeatureScene(record.lump, [&d](XK::Lump* scene) {
    d.modelsShown += (scene->flags & XK::XK_LUMP_FLAG_ACTIVE) && std::fabs(scene->local.t.y) < 1e-4f;
  });
  // Null entries are skipped, and a model counts only while it hangs directly under this country's
  // lump.
  for (const XK::Lump* model : record.airfieldModels)
    d.airfield |= model && model->parent == record.lump && (model->flags & XK::XK_LUMP_FLAG_ACTIVE);
  d.frozen = record.lump && XK::Lump_FindByName(record.lump, kBoardFrozenEffectCopy) != nullptr;
  BoardForEachFeatureScene(record.lump, [&d](XK::Lump* scene) {
    const XK::Lump* horror = XK::Lump_FindByName(scene, kBoardCryptHorrorName);
    d.awake |= horror && (horror->flags & XK::XK_LUMP_FLAG_ACTIVE);
  });
  // Labels are matched by the record's address, so pass the board's own record; a copy would never
  // have a badge.
  for (const CGFX_Board_PC::PlannedLabel& label : board.plannedLabels)
    d.badge |= label.record == &record && label.layer > 0;
  d.figure = record.counter.shown;
  return d;
}
