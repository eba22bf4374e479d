// Troop counters that roll a country's shown troops towards its real number, the right button's
// pan tracking, the click start, the nearest wrap copy of a named lump and small view queries.

#include "game/board/gfx_board.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_device.h"
#include "engine/maths/matrix44.h"
#include "engine/maths/matrix.h"
#include "engine/render/draw_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/application.h"
#include "game/board/board_camera_driver.h"
#include "game/board/board_input.h"
#include "game/board/board_projection.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"
#include "game/rules/turn_state.h"

namespace {

// Special-zoom sequences whose events hold the rules back (the missile's, 2, and 12, 19, 20 and
// 24 show without waiting).
constexpr int kWaitingSequences[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 21, 22};
// The flood and the eruption both delay each country's count by its distance from a named lump on
// the map.
constexpr int kFloodSequence = 1;
constexpr int kEruptionSequence = 5;
constexpr int kCaptureSequence = 20;

// In these states UpdateTroopCounters sets the shown number directly, with no rolling.
bool CountsAtOnce(int turnState)
{
  return turnState == TURNSTATE_REINFORCE || turnState == TURNSTATE_REWARD_STARTING_MOVE ||
         turnState == TURNSTATE_MOVE || turnState == TURNSTATE_REWARD_ADDITIONAL_MOVE ||
         turnState == TURNSTATE_MOVE_AFTER_ATTACK;
}

} // namespace

// Starts from the number on show, so a change in mid-roll does not jump: a counter passing 7 on
// its way to 10 that is sent to 3 counts down from 7.
void xk_Board_RetargetCounter(CTroopCounter* counter, int target, float delay, float duration)
{
  counter->start = counter->shown;
  counter->target = target;
  counter->steps = 0;
  counter->elapsed = 0.0f;
  counter->delay = delay;
  counter->duration = duration;
}

// Moves the shown number by at most one troop per call until the time is up, when it jumps to the
// target. The steps come faster as time runs on.
void xk_Board_StepCounter(CTroopCounter* counter, float seconds, bool finish)
{
  if (counter->shown == counter->target)
    return;
  // A delay at or past the duration leaves no time to count in: the number jumps once the
  // delay has passed (the plain threshold divided by zero or a negative span there).
  const float span = counter->duration - counter->delay;
  const float end = std::max(counter->duration, counter->delay);
  if (finish || counter->elapsed >= end) {
    counter->shown = counter->target;
    return;
  }
  if (span > 0.0f) {
    // With no delay and a duration of 3, the first step comes at 0 seconds, the second at 0.75,
    // the third at 1.2 and the fourth at 1.5. Before the delay has passed, steps is 0 and the
    // threshold equals the delay, so nothing moves.
    const float threshold =
        counter->delay + float(counter->steps) * (1.0f - (counter->elapsed - counter->delay) / span);
    if (counter->elapsed >= threshold)
      ++counter->steps;
  }
  // Clamped to the target, since steps may run past it for a small change.
  if (counter->target > counter->start)
    counter->shown = std::min(counter->target, counter->start + counter->steps);
  else
    counter->shown = std::max(counter->target, counter->start - counter->steps);
  // Time is added last, so the first call after a retarget is judged at zero elapsed seconds.
  counter->elapsed += seconds;
}

// Compares each country's troops with its counter's target, retargets on a change and steps the
// counter once. Call it once per frame, as each call adds a frame's time.
void CGFX_Board::UpdateTroopCounters(bool immediate)
{
  CBoard* board = GetRulesBoard();
  if (!board)
    return;
  const bool atOnce = immediate || CountsAtOnce(GetCurrentTurnState());
  const bool finish = app && app->IsSkippingAITurn();
  const float seconds = Clock()->PreviousFrameSeconds();
  XK::Lump* dam = nullptr;
  XK::Lump* volcano = nullptr;
  if (mapModel && specialZoomSequence == kFloodSequence)
    dam = XK::Lump_FindByName(mapModel, "dam");
  if (mapModel && specialZoomSequence == kEruptionSequence)
    volcano = XK::Lump_FindByName(mapModel, "volcano");
  // The smaller count is used for continents and countries, so neither the board's records nor the
  // rules' board is indexed past its end.
  const int continentTotal = std::min(continentCount, board->GetNumContinents());
  for (int c = 0; c < continentTotal; ++c) {
    CGFX_ContinentRecord& continent = continents[size_t(c)];
    const int countryTotal = std::min(continent.countryCount, int(board->GetContinent(c).GetNumCountries()));
    for (int k = 0; k < countryTotal; ++k) {
      CGFX_CountryRecord& record = continent.countries[size_t(k)];
      const CCountry& country = board->GetCountry(c, k);
      int value = country.GetTroops() + country.GetTemporaryTroops();
      // The capture sequence keeps the conquered country empty until its owner's colour spreads.
      if (specialZoomSequence == kCaptureSequence && specialZoomTimer < 3.8f && record.colourLocked)
        value = 0;
      CTroopCounter& counter = record.counter;
      if (atOnce) {
        // Writes a settled counter, so no half-finished roll resumes when the turn state changes.
        counter = CTroopCounter{value, value, value, 0, 0.0f, 0.0f, 0.0f};
        continue;
      }
      // Retargeting only on a change keeps the elapsed time; doing it every frame would restart
      // the roll for ever.
      if (value != counter.target) {
        float delay = 0.0f, duration = 3.0f;
        XK::Lump* source = specialZoomSequence == kFloodSequence ? dam : volcano;
        if (source && (specialZoomSequence == kFloodSequence || specialZoomSequence == kEruptionSequence)) {
          const XK::xkV3 at = BoardWorldPosition(source);
          const XK::xkV3 d{record.centre.x - at.x, record.centre.y - at.y, record.centre.z - at.z};
          // Countries further from the source start later. In a flood, distance 4 gives a delay of
          // 7 and one second of counting before 8; distance 6 gives a delay of 9, past the
          // duration, so the number jumps at 9 seconds.
          delay = (specialZoomSequence == kFloodSequence ? 3.0f : 2.0f) + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
          duration = 8.0f;
        } else if (specialZoomSequence == kCaptureSequence) {
          // In the capture sequence a count falling to zero waits a second and ends at 3; other
          // changes start at once and end at 2.
          delay = value < 1 ? 1.0f : 0.0f;
          duration = value < 1 ? 3.0f : 2.0f;
        }
        xk_Board_RetargetCounter(&counter, value, delay, duration);
      }
      xk_Board_StepCounter(&counter, seconds, finish);
    }
  }
}

// specialZoomEvents is indexed by sequence number, so it must reach at least the largest entry of
// the list, 22.
bool CGFX_Board::HasPendingFeatureEvent() const
{
  for (int sequence : kWaitingSequences) {
    if (specialZoomEvents[sequence])
      return true;
  }
  return false;
}

// Called with the button up or down, it tracks the press, whether it has become a drag, and the
// movement handed to the camera driver.
void CGFX_Board::UpdateRightButtonPan()
{
  CBoardInput& input = Input();
  if (!input.IsKeyDown(XK::kKeyMouseRight)) {
    // panTravelled is not cleared here, so after the release it still tells a drag from a click,
    // until the next press resets it.
    panHeld = panMoved = panDragActive = false;
    return;
  }
  if (!panHeld) {
    panHeld = true;
    panTravelled = false;
    panPress = pointerPosition;
    // Starting from the press position makes the first movement zero instead of a jump from an old
    // pointer position.
    pointerPrevious = pointerPosition;
  }
  // The travel counts wherever the view may not pan: a drag of the right button is no click,
  // which would drop a chosen source.
  const bool away = std::fabs(pointerPosition.x - panPress.x) > 10.0f || std::fabs(pointerPosition.y - panPress.y) > 10.0f;
  // Once set it stays set for this press, even if the pointer comes back within 10 units of where
  // it began.
  panTravelled = panTravelled || away;
  if (IsPanLocked())
    return;
  // The movement is taken before pointerPrevious is brought up to date; the other way round it
  // would always be zero.
  if (m_cameraDriver)
    m_cameraDriver->pointerDelta = {pointerPosition.x - pointerPrevious.x, pointerPosition.y - pointerPrevious.y};
  pointerPrevious = pointerPosition;
  panMoved = true;
  if (away && GetCameraState() == kCameraStateResting)
    panDragActive = true;
}

// Looks for the named lump in the three side-by-side copies of the connections and returns the one
// whose shifted x lies nearest the highlighted country, or the camera if none is highlighted.
XK::Lump* CGFX_Board::FindNearestCopy(const char* name, float* x)
{
  XK::Lump* found[3] = {leftConnections ? XK::Lump_FindByName(leftConnections, name) : nullptr,
                        connections ? XK::Lump_FindByName(connections, name) : nullptr,
                        rightConnections ? XK::Lump_FindByName(rightConnections, name) : nullptr};
  float reference = 0.0f;
  if (highlightedLump) {
    reference = highlightedLump->world.t.x;
  } else if (XK::Viewport* viewport = GetViewport(); viewport && viewport->camera) {
    reference = viewport->camera->world.t.x;
  }
  // With home at 0 and a map 20 wide, a lump at x 9 stands at -11, 9 and 29; for a reference of
  // -10 the left copy wins at distance 1.
  const float offsets[3] = {homeTargetX - mapWidth, homeTargetX, homeTargetX + mapWidth};
  XK::Lump* best = nullptr;
  float bestX = 0.0f, bestDistance = 100.0f;
  for (int i = 0; i < 3; ++i) {
    if (!found[i])
      continue;
    const float shifted = found[i]->world.t.x + offsets[i];
    const float distance = std::fabs(shifted - reference);
    // Copies 100 or more units away are not considered, and on a tie the earlier one in the list
    // is kept.
    if (distance < bestDistance) {
      best = found[i];
      bestX = shifted;
      bestDistance = distance;
    }
  }
  // With no copy in range the left one is returned, which may be null, and x is not written.
  // Callers should give x a value beforehand.
  if (!best)
    return found[0];
  *x = bestX;
  return best;
}

bool CGFX_Board::IsNotSpecialZoom() const { return GetCurrentTurnState() != TURNSTATE_SPECIAL_ZOOM; }

bool CGFX_Board::GetAttackerLabelPosition(int* x, int* y) const
{
  *x = attackerLabelX;
  *y = attackerLabelY;
  return true;
}

bool CGFX_Board::GetSourceLabelPosition(int* x, int* y) const
{
  *x = sourceLabelX;
  *y = sourceLabelY;
  return true;
}

void CGFX_Board::MakeViewportCurrent()
{
  if (gfx)
    gfx->MakeViewportCurrent();
}

// Combines the scene, camera and projection matrices into one. Without a viewport, camera or scene
// it returns false and leaves out unwritten.
bool CGFX_Board::GetViewProjection(XK::xkM44* out) const
{
  XK::Viewport* viewport = GetViewport();
  if (!viewport || !viewport->camera || !viewport->scene)
    return false;
  // Scene space to world, world to the camera, the camera to clip space.
  XK::xkM34 toCamera;
  XK::xk_M34_Invert(&toCamera, viewport->camera->world);
  XK::xkM34 sceneToCamera;
  XK::xk_M34_Mul(&sceneToCamera, viewport->scene->world, toCamera);
  XK::xkM44 projection;
  XK::xk_Viewport_ComputeProjection(&projection, viewport);
  XK::xk_M34_MulM44ToM44(out, sceneToCamera, projection);
  return true;
}

bool CGFX_Board::ProjectToScreen(XK::xkV2* out, const XK::xkV3& point, const XK::xkM44& worldToClip) const
{
  XK::Viewport* viewport = GetViewport();
  if (!viewport)
    return false;
  // The viewport's pixel size is passed along so that the result is in screen pixels; whether the
  // point can be projected is ProjectBoardPoint's answer.
  return ProjectBoardPoint(worldToClip, point, float(viewport->width), float(viewport->height), out);
}
