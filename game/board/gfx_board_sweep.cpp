// The opening sweep: at the start of a game a line runs across the board from west to east and
// the countries with a city or barracks rise into the default colour as it reaches them, their
// models rising out of the ground with them; every other country stays neutral. The camera
// drifts east with it and zooms out to the whole board when it ends.

#include "game/board/gfx_board.h"

#include "engine/foundation/log/log.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/application.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/game.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSweepRate = 0.3f;       // progress per second: the sweep takes about 3.3 s
// The longest frame the sweep counts in full. The frame that loaded the game and the first drawn
// frame after it (the shaders built on first use) last seconds: counted as they came they ended
// the sweep before a player saw any of it.
constexpr float kSweepMaxFrameSeconds = 0.25f;
constexpr float kSweepCameraDrift = 2.5f; // how far east the camera drifts over the sweep
constexpr float kSweepLineStart = -9.0f;  // the line runs from x -9 to x 9
constexpr float kSweepLineLength = 18.0f;

// The sweep raises the countries with a city or barracks.
bool SweepRaises(const CBoard* rules, const CGFX_CountryRecord& record)
{
  const CCountryRef ref{record.continentIndex, record.countryIndex};
  const CCountry* country = rules && rules->IsOnBoard(ref) ? &rules->GetCountryByRef(ref) : nullptr;
  return country && record.lump && (country->IsCity() || country->HasBarracks());
}

} // namespace

bool CGFX_Board::UpdateOpeningSweep()
{
  // A paused game holds the sweep; a network game cannot pause the others, so it runs on.
  const CGame* game = CurrentGame();
  if (app && app->GetAppState() == kAppPaused && !(game && game->IsNetworkGame()))
    return sweepDone;
  // The sweep's clock starts with its first step: the frame before it was the game's load.
  const CCameraClock* clock = m_cameraClock ? m_cameraClock : CCameraClock::Engine();
  if (sweepStarted && !sweepDone) {
    sweepProgress += std::min(clock->FrameSeconds(), kSweepMaxFrameSeconds) * kSweepRate;
    sweepSeconds += clock->FrameSeconds();
    ++sweepFrames;
  }
  if (sweepProgress >= 1.0f) {
    sweepProgress = 1.0f;
    if (!sweepDone) {
      if (m_camera)
        m_camera->SnapToLump();
      ZoomOut();
      sweepDone = true;
      sweepStarted = true;
      if (sweepFrames > 0)
        xk_Log_Printf("BOARD: the opening sweep ran %d frames over %.1f s\n", sweepFrames, double(sweepSeconds));
      // Models of countries beyond the line's reach would stay sunk: every risen one stands now.
      for (CGFX_ContinentRecord& continent : continents) {
        for (CGFX_CountryRecord& record : continent.countries) {
          if (SweepRaises(GetRulesBoard(), record))
            BoardForEachFeatureScene(record.lump, [](XK::Lump* scene) { scene->local.t.y = 0.0f; });
        }
      }
    }
    return true;
  }
  sweepStarted = true;
  if (!menusRefreshed) {
    if (app)
      app->RefreshMenus();
    menusRefreshed = true;
  }
  if (m_camera)
    if (XK::Lump* lump = m_camera->GetCameraLump())
      lump->local.t.x = sweepProgress * kSweepCameraDrift + m_camera->GetStartPosition().x;

  const float line = sweepProgress * kSweepLineLength + kSweepLineStart;
  const float height = m_camera ? std::fabs(m_camera->GetPosition().y) : 0.0f;
  const CBoard* rules = GetRulesBoard();
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      if (!SweepRaises(rules, record)) {
        SetCountryColour(&record, neutralColour);
        continue;
      }
      const float dx = GetLumpPosition(record.lump).x - line;
      float f = 0.0f;
      if (std::fabs(dx) < height) {
        f = 1.0f - std::fabs(dx) / height;
        if (!record.counted) {
          ++sweepCount;
          record.counted = true;
        }
      }
      if (dx < 0.0f)
        f = 1.0f;
      // The country's feature models rise out of the ground as the line reaches them.
      BoardForEachFeatureScene(record.lump, [f](XK::Lump* scene) {
        scene->Show();
        scene->local.t.y = f - 1.0f;
      });
      XK::FloatColour colour;
      xk_Colour_Lerp(&defaultCountryColour, &neutralColour, f, &colour);
      SetCountryColour(&record, colour);
    }
  }
  return false;
}

void CGFX_Board::SkipOpeningSweep(bool ready)
{
  sweepProgress = 1.0f;
  boardReady = ready;
}
