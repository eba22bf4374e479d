#pragma once
// The eight-sector table behind the keyboard and controller navigation: every candidate country
// is filed into the sector (45 degrees each, sector 0 along +x, counting towards +z) its offset
// from the selected country points into, linked neighbours ahead of the others, and a direction
// then picks the slot it points at or, when that is empty, the better of its two neighbours.
//
// Pure; any thread.

#include "engine/maths/types.h"

struct CDirectionCandidate {
  XK::xkV3 offset{};  // candidate centre minus origin (x already wrapped); tripled when unlinked
  float angle = 0.0f; // degrees / 45, in -0.5 .. 7.5
  float length = 0.0f;
  int continent = -1; // -1: the slot is empty
  int country = -1;
  int sector = 0;
  bool linked = false;

  bool IsEmpty() const { return continent < 0; }
};

// The candidate for a country at that offset from the origin.
CDirectionCandidate xk_Board_MakeDirectionCandidate(const XK::xkV3& offset, bool linked, int continent, int country);
// The sector (0-7) of a direction and its angle in sector units.
int xk_Board_DirectionSector(float dx, float dz, float* angle);

class CDirectionTable {
public:
  // Files a candidate into its sector, moving the loser of a contest to a neighbouring slot.
  void Merge(const CDirectionCandidate& candidate);
  // The candidate chosen for the direction (dx along x, dz along z), or an empty one.
  CDirectionCandidate Choose(float dx, float dz) const;
  const CDirectionCandidate& Slot(int sector) const { return m_slots[sector & 7]; }

private:
  // Offers a candidate that lost its own slot to slot n.
  void Offer(const CDirectionCandidate& candidate, int n, bool keepLinkedOccupant);

  CDirectionCandidate m_slots[8];
};
