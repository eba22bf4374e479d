/*
 * Files candidate countries by compass sector and picks one for a pressed direction. Candidates
 * are built first, with an angle and a weighted length, then merged one by one into eight slots,
 * and Choose reads the result. A slot may hold a guest whose own sector is another one, and both
 * merging and choosing treat such guests as weaker claims. Since contests depend on who is already
 * there, the order of merging can change the outcome.
 */
#include "game/board/board_direction.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

// Degrees to sector units, with the wrap that keeps sector 0 whole (-22.5 .. 22.5 degrees).
float SectorAngle(float z, float x)
{
  // atan2 gives -180 to 180, so straight down -z is -90, which becomes 270 and then 6.0 sector
  // units.
  float degrees = std::atan2(z, x) * kRadiansToDegrees;
  if (degrees < -22.5f)
    degrees += 360.0f;
  if (degrees > 337.5f)
    degrees -= 360.0f;
  return degrees / 45.0f;
}

// Rounds to the nearest sector: 3.6 gives 4. The clamp keeps an angle of exactly 7.5 in sector 7
// instead of 8.
int SectorOf(float angle) { return std::clamp(int(angle + 0.5f), 0, 7); }

// Angular distance in sector units around the circle.
float AngleDistance(float a, float b)
{
  // The short way round: 7.3 and 0.2 differ by 7.1, which becomes 0.9.
  const float d = std::fabs(a - b);
  return d > 4.0f ? 8.0f - d : d;
}

bool Displaced(const CDirectionCandidate& c, int slot) { return c.sector != slot; }

} // namespace

CDirectionCandidate xk_Board_MakeDirectionCandidate(const XK::xkV3& offset, bool linked, int continent, int country)
{
  CDirectionCandidate c;
  c.offset = offset;
  c.angle = SectorAngle(offset.z, offset.x);
  c.sector = SectorOf(c.angle);
  c.linked = linked;
  c.continent = continent;
  c.country = country;
  // Unlinked countries count three times as far: a neighbour wins over a stranger.
  if (!linked)
    c.offset = {offset.x * 3.0f, offset.y * 3.0f, offset.z * 3.0f};
  // The length includes height, though the angle ignores it.
  c.length = std::sqrt(c.offset.x * c.offset.x + c.offset.y * c.offset.y + c.offset.z * c.offset.z);
  return c;
}

int xk_Board_DirectionSector(float dx, float dz, float* angle)
{
  *angle = SectorAngle(dz, dx);
  return SectorOf(*angle);
}

void CDirectionTable::Merge(const CDirectionCandidate& candidate)
{
  const int s = candidate.sector;
  CDirectionCandidate& occupant = m_slots[s];
  // A guest yields to a newcomer less than twice its length and is dropped: a guest at 5 yields to
  // 9 but not to 10.
  if (occupant.IsEmpty() || (Displaced(occupant, s) && 2.0f * occupant.length > candidate.length)) {
    occupant = candidate;
    return;
  }
  if (candidate.linked && occupant.linked) {
    // Two neighbours share the sector: the mean angle picks the side, and the one nearer that side
    // moves. In slot 2, angles 2.1 and 2.4 average 2.25, so 2.4 goes to slot 3. Adding 8 before
    // the modulo turns -1 into 7.
    const float mean = 0.5f * (candidate.angle + occupant.angle);
    const int n = ((mean < float(s) ? s - 1 : s + 1) + 8) % 8;
    CDirectionCandidate leaving = candidate;
    if (AngleDistance(occupant.angle, float(n)) < AngleDistance(candidate.angle, float(n))) {
      leaving = occupant;
      occupant = candidate;
    }
    Offer(leaving, n, false);
    return;
  }
  bool candidateWins;
  // A lead of more than 2 in length decides; otherwise the angle nearer the sector's centre wins.
  if (occupant.length > candidate.length + 2.0f)
    candidateWins = true;
  else if (candidate.length > occupant.length + 2.0f)
    candidateWins = false;
  else
    candidateWins = AngleDistance(candidate.angle, float(s)) < AngleDistance(occupant.angle, float(s));
  const int n = ((candidate.angle < float(s) ? s - 1 : s + 1) + 8) % 8;
  CDirectionCandidate loser = candidate;
  if (candidateWins) {
    loser = occupant;
    occupant = candidate;
  }
  Offer(loser, n, true);
}

void CDirectionTable::Offer(const CDirectionCandidate& candidate, int n, bool keepLinkedOccupant)
{
  // There is no further move: whoever loses here leaves the table, so a merge touches at most two
  // slots.
  CDirectionCandidate& slot = m_slots[n];
  if (slot.IsEmpty()) {
    slot = candidate;
  } else if (slot.linked) {
    if (!keepLinkedOccupant && AngleDistance(candidate.angle, float(n)) < AngleDistance(slot.angle, float(n)))
      slot = candidate;
  } else if (candidate.length < slot.length) {
    slot = candidate;
  }
}

CDirectionCandidate CDirectionTable::Choose(float dx, float dz) const
{
  float direction = 0.0f;
  const int t = xk_Board_DirectionSector(dx, dz, &direction);
  const int l = (t + 7) % 8, r = (t + 1) % 8;
  CDirectionCandidate ahead = m_slots[t];
  const CDirectionCandidate& left = m_slots[l];
  const CDirectionCandidate& right = m_slots[r];
  if (!ahead.IsEmpty() && !ahead.linked) {
    // A shorter linked neighbour just beside the direction beats a stranger straight ahead.
    if ((!left.IsEmpty() && left.linked && left.length < ahead.length && left.angle > float(l) - 0.2f) ||
        (!right.IsEmpty() && right.linked && right.length < ahead.length && right.angle < float(r) + 0.2f))
      ahead = CDirectionCandidate{};
  }
  if (!ahead.IsEmpty())
    return ahead;
  if (left.IsEmpty() || right.IsEmpty()) {
    const int taken = right.IsEmpty() ? l : r;
    const CDirectionCandidate& c = m_slots[taken];
    // A lone side slot is refused when it holds an unlinked guest, which really lies in another
    // direction.
    if (c.IsEmpty() || (Displaced(c, taken) && !c.linked))
      return CDirectionCandidate{};
    return c;
  }
  float leftValue, rightValue;
  if (left.linked && right.linked) {
    // The lower value wins, weighing turn against distance: 0.5 off at length 16 scores 2.0 and
    // loses to 0.9 off at length 4, which scores 1.8. A tie goes left.
    leftValue = AngleDistance(left.angle, direction) * std::sqrt(left.length);
    rightValue = AngleDistance(right.angle, direction) * std::sqrt(right.length);
  } else {
    constexpr float kFar = 1000000.0f;
    leftValue = Displaced(left, l) && !left.linked ? kFar : left.length;
    rightValue = Displaced(right, r) && !right.linked ? kFar : right.length;
    if (leftValue == kFar && rightValue == kFar)
      return CDirectionCandidate{};
  }
  return leftValue > rightValue ? right : left;
}
