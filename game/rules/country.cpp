/*
 * Keeps a country's troops, owner, tallies and links, and translates feature names to EMapFeature
 * and back. Troop counts are capped at kMaxTroops. Closing a link leaves m_links as it is and
 * notes the link in m_closedLinks, so opening it again restores its old position. The border
 * distance is found by walking the links of other countries through the board.
 */
#include "game/rules/country.h"

#include "game/rules/board.h"

#include "engine/foundation/core/asserts.h"

#include <algorithm>
#include <iterator>
#include <vector>
#include <strings.h>

namespace {

// The position in this table is the enum value, so the order must follow EMapFeature; the assert
// below checks only the length.
constexpr const char* kFeatureNames[] = {
  "CITY", "BARRACKS", "TARGET_ZONE", "REFINERY", "CRYPT", "ORE_MINE", "MINERAL_MINE",
  "DAM1", "DAM2", "FLOOD_PLANE", "TEMPLE_FIRE", "TEMPLE_WATER", "TEMPLE_EARTH", "LAVA_PLANE",
};
static_assert(std::size(kFeatureNames) == static_cast<size_t>(EMapFeature::Count));

} // namespace

const char* GetMapFeatureName(EMapFeature feature)
{
  return kFeatureNames[static_cast<int>(feature)];
}

// Upper and lower case are treated alike; for an unknown name *feature is left unset.
bool FindMapFeature(const char* name, EMapFeature* feature)
{
  for (int i = 0; i < static_cast<int>(EMapFeature::Count); ++i) {
    if (strcasecmp(name, kFeatureNames[i]) == 0) {
      *feature = static_cast<EMapFeature>(i);
      return true;
    }
  }
  return false;
}

void CCountry::SetTroops(int count, int player)
{
  m_owner = player;
  m_troops = std::min(count, kMaxTroops);
  // Runs last, so whatever Empty sets wins over the assignments above.
  if (count <= 0)
    Empty();
}

int CCountry::AddTroops(int count, int player)
{
  // The troops already there pass to the player as well: 3 troops plus 2 for another owner make 5
  // of the new owner's, cap permitting.
  m_owner = player;
  // Sum in 64 bits so that a huge addition cannot wrap before the clamp.
  const long long total = static_cast<long long>(m_troops) + count;
  if (total < 0)
    Empty();
  else
    m_troops = static_cast<int>(std::min<long long>(total, kMaxTroops));
  return m_troops;
}

int CCountry::RemoveTroops(int count)
{
  // Removing 5 from 3 gives -2 and empties the country. A negative count adds troops, which is why
  // the cap applies here too.
  const long long total = static_cast<long long>(m_troops) - count;
  if (total <= 0)
    Empty();
  else
    m_troops = static_cast<int>(std::min<long long>(total, kMaxTroops));
  return m_troops;
}

void CCountry::PlaceCapital(int player)
{
  m_capital = true;
  m_capitalOwner = player;
}

void CCountry::SetFrozen(bool frozen, int player)
{
  m_frozen = frozen;
  m_frozenBy = player;
}

void CCountry::AddMineralTally(int count)
{
  // Saved before the addition: a tally of 4 with 3 added leaves 4 as the previous value and 7 as
  // the current one.
  m_previousMineralTally = m_mineralTally;
  m_mineralTally += count;
}

void CCountry::AddOreTally(int count)
{
  m_previousOreTally = m_oreTally;
  m_oreTally += count;
}

int CCountry::GetNumLinks(bool includeClosed) const
{
  const int count = static_cast<int>(m_links.size());
  if (includeClosed)
    return count;
  // Counts the links found closed and does not subtract the size of m_closedLinks, since CloseLink
  // also accepts a reference that is no link of this country.
  return count - static_cast<int>(std::count_if(m_links.begin(), m_links.end(),
                                                [this](const CCountryRef& link) { return IsLinkClosed(link); }));
}

CCountryRef CCountry::GetLink(int n, bool includeClosed) const
{
  XK_ASSERT(n >= 0 && n < GetNumLinks(includeClosed));
  for (const CCountryRef& link : m_links) {
    if (!includeClosed && IsLinkClosed(link))
      continue;
    // n counts only links that pass the filter: with links A, B, C and B closed, n = 1 gives C, or
    // B when closed ones are included.
    if (n-- == 0)
      return link;
  }
  return {};
}

bool CCountry::IsLinkClosed(const CCountryRef& link) const
{
  return std::find(m_closedLinks.begin(), m_closedLinks.end(), link) != m_closedLinks.end();
}

// Closed links still count as links here.
bool CCountry::IsLinkedTo(int continentIndex, int countryIndex) const
{
  return std::find(m_links.begin(), m_links.end(), CCountryRef(continentIndex, countryIndex)) != m_links.end();
}

void CCountry::CloseLink(const CCountryRef& ref)
{
  // Keeping each reference at most once lets OpenLink reopen a link by erasing a single entry.
  // Only this country's side changes; the link back belongs to the other country.
  if (!IsLinkClosed(ref))
    m_closedLinks.push_back(ref);
}

void CCountry::OpenLink(const CCountryRef& ref)
{
  const auto found = std::find(m_closedLinks.begin(), m_closedLinks.end(), ref);
  if (found != m_closedLinks.end())
    m_closedLinks.erase(found);
}

// Searches breadth first, so the first country met on another continent is the nearest: a direct
// neighbour there gives 1, one country in between gives 2. Owners play no part and closed links
// are followed too. If no other continent can be reached the result is kNoBorder.
int CCountry::UpdateBorderDistance(const CBoard& board)
{
  struct Step { const CCountry* country; int distance; };
  std::vector<CCountryRef> seen{GetRef()};
  std::vector<Step> queue{{this, 0}};
  m_borderDistance = kNoBorder;
  for (size_t head = 0; head < queue.size(); ++head) {
    // Copied, not referenced, because push_back below may move the queue's storage while the step
    // is still in use.
    const Step step = queue[head];
    for (const CCountryRef& link : step.country->m_links) {
      const CCountry* next = board.FindCountry(link);
      if (!next || std::find(seen.begin(), seen.end(), link) != seen.end())
        continue;
      if (next->m_continent != m_continent) {
        m_borderDistance = step.distance + 1;
        return m_borderDistance;
      }
      seen.push_back(link);
      queue.push_back({next, step.distance + 1});
    }
  }
  return m_borderDistance;
}

// Copies field by field, so a new member reaches the copy only if it gets a line here.
void CCountry::CopyFrom(const CCountry& source)
{
  m_index = source.m_index;
  m_nameId = source.m_nameId;
  m_links = source.m_links;
  m_closedLinks = source.m_closedLinks;
  m_continent = source.m_continent;
  m_troops = source.m_troops;
  m_owner = source.m_owner;
  m_previousOwner = source.m_previousOwner;
  m_capital = source.m_capital;
  m_capitalOwner = source.m_capitalOwner;
  m_airfield = source.m_airfield;
  m_features = source.m_features;
  m_mineralTally = source.m_mineralTally;
  m_previousMineralTally = source.m_previousMineralTally;
  m_oreTally = source.m_oreTally;
  m_previousOreTally = source.m_previousOreTally;
  m_frozen = source.m_frozen;
  m_cryptAwake = source.m_cryptAwake;
  m_borderDistance = source.m_borderDistance;
}

void CCountry::Define(int index, int continent, std::string nameId, std::vector<CCountryRef> links)
{
  m_index = index;
  m_continent = continent;
  m_nameId = std::move(nameId);
  m_links = std::move(links);
  // Closures made against the former links must not carry over to the new list.
  m_closedLinks.clear();
  ClearMarks();
}
