#pragma once
// The HUD's pure mappings: script objective ids and panel slots to positions in the active
// objective list, the turn phase the HUD shows a local human, which action button it shows,
// the bounds of its troop selector and the point-in-convex-polygon test of its hot areas.
// No game state is read here: the HUD object gathers the inputs and these decide, so each
// mapping is testable as a table. Any thread.

#include <cstdint>

namespace HudMap {

// The objective panel lists at most this many active objectives.
constexpr int kObjectiveSlots = 8;

// Position in the active objective list named by a script objective id: 0..4 name positions
// 3..7 (the minor objectives), 5..7 positions 0..2 (the major ones). Any negative id is "no
// objective" (-1); an id past 7 maps past the list and the caller refuses it.
int ObjectivePositionFromId(int id);
// The objective panel's slots: minor slots 1..4 and 5..8 name positions 0..3 (any other slot
// is taken as a position itself); major slot s names position s + 3.
int MinorSlotPosition(int slot);
int MajorSlotPosition(int slot);

// The phase of a local human's turn state: 0 none, 1 set-up or territory choice, 2 trade or
// reinforce, 3 attack, 4 move, 5 reward move, 6 airfield.
int HumanPhase(int turnState);

// What the HUD's action button shows for the current player.
struct ButtonInput {
  bool localHuman = false;
  int turnState = 0;
  bool moveHasSource = false;      // the pending move has a valid source
  bool hasSelectedCountry = false; // the player has selected a country (attack states)
};
int HudButtonToShow(const ButtonInput& in);

// The troop selector's lowest value and range. Results below 1 are raised to 1.
struct TroopInput {
  bool localHuman = false;
  int turnState = 0;
  bool hasCurrentCountry = false;
  int currentTroops = 0;          // troops of the current country
  int currentTroopsAtStart = 0;   // its troops when the reinforcement phase began
  int reinforcementsLeft = 0;
  bool hasPendingMove = false;
  int moveSourceTroops = 0;       // troops of the pending move's source country
};
uint32_t TroopMin(const TroopInput& in);
uint32_t TroopRange(const TroopInput& in);

// Whether q lies inside (or on) the convex polygon of `count` corners (x, y pairs), wound
// either way. An edge through q takes the previous edge's side; fewer than 3 corners contain
// nothing.
bool PointInConvexPolygon(const float (*corners)[2], int count, float qx, float qy);
// The HUD scripts' rotated-rectangle query: corners (x, y), (x + w cos a, y + w sin a),
// (x + w cos a - h sin a, y + w sin a - h cos a), (x + h sin a, y + h cos a), angle a in
// degrees, with the fourth corner as the point tested.
bool RotatedRectangleQuery(float x, float y, float w, float h, float angleDegrees);

} // namespace HudMap
