// City paths: an A* search over one player's countries between two cities, and the blink that
// shows the path found.
#include "game/board/gfx_board.h"

#include <cmath>
#include <vector>

#include "game/rules/board.h"

namespace {

// One country's node of the search. The nodes live in the search, not on the rules' countries,
// so that a search never disturbs a board another thread reads.
struct CPathPathNode {
  CCountryRef country{-1, -1};
  int parent = -1;  // index into the node list, -1 for the start
  float f = 0.0f, g = 0.0f, h = 0.0f;
  bool closed = false;
};

float PathDistance(const XK::xkV3& a, const XK::xkV3& b)
{
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

bool CGFX_Board::FindOwnPath(const CCountryRef& from, const CCountryRef& to, int owner)
{
  CBoard* board = GetRulesBoard();
  CGFX_CountryRecord* goalRecord = GetCountryRecord(to);
  if (!board || !GetCountryRecord(from) || !goalRecord || !board->IsOnBoard(from) || !board->IsOnBoard(to))
    return false;
  const XK::xkV3 goal = goalRecord->centre;
  std::vector<CPathPathNode> nodes;
  nodes.push_back({from, -1, 100000.0f, 0.0f, 100000.0f, false});
  auto find = [&nodes](const CCountryRef& ref) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].country == ref)
        return int(i);
    }
    return -1;
  };
  int reached = -1;
  for (;;) {
    int best = -1;
    for (size_t i = 0; i < nodes.size(); ++i) {
      // On equal f the later node wins.
      if (!nodes[i].closed && (best < 0 || nodes[i].f <= nodes[size_t(best)].f))
        best = int(i);
    }
    if (best < 0)
      break;
    nodes[size_t(best)].closed = true;
    if (nodes[size_t(best)].country == to) {
      reached = best;
      break;
    }
    const CCountryRef here = nodes[size_t(best)].country;
    const XK::xkV3 hereCentre = GetCountryRecord(here)->centre;
    const CCountry& country = board->GetCountryByRef(here);
    for (int n = 0; n < country.GetNumLinks(false); ++n) {
      const CCountryRef link = country.GetLink(n, false);
      CGFX_CountryRecord* record = GetCountryRecord(link);
      if (!record || !board->IsOnBoard(link) || board->GetCountryByRef(link).GetOwner() != owner)
        continue;
      const float g = nodes[size_t(best)].g + PathDistance(hereCentre, record->centre);
      const int known = find(link);
      if (known >= 0 && nodes[size_t(known)].closed)
        continue;
      if (known < 0) {
        const float h = PathDistance(record->centre, goal);
        nodes.push_back({link, best, g + h, g, h, false});
      } else if (g < nodes[size_t(known)].g) {
        CPathPathNode& node = nodes[size_t(known)];
        node.parent = best;
        node.g = g;
        node.h = PathDistance(record->centre, goal);
        node.f = node.g + node.h;
      }
    }
  }
  if (reached < 0)
    return false;
  for (int i = reached; i >= 0; i = nodes[size_t(i)].parent)
    pathRecords.push_back(GetCountryRecord(nodes[size_t(i)].country));
  return true;
}

void CGFX_Board::FlashPath(float t, int n, float start, float end)
{
  // Without blinks or time to blink in there is no step; the path stays as it is.
  if (n <= 0 || !(end > start))
    return;
  const float step = (end - start) / float(2 * n);
  if (t < start + step) {
    pathBlink = true;
    pathBlinkCount = 1;
  } else if (t >= end) {
    pathBlink = false;
    pathBlinkCount = 0;
  }
  for (CGFX_CountryRecord* record : pathRecords) {
    if (record)
      record->flashed = pathBlink;
  }
  if (pathBlinkCount > 0 && t > start + float(pathBlinkCount) * step) {
    ++pathBlinkCount;
    pathBlink = !pathBlink;
  }
}
