/*
 * Answers questions about the map and changes it by walking continents and their countries. Most
 * queries hand a small test to CountIf or a visitor to ForEachCountry, while neighbour queries go
 * through ForEachOpenNeighbour, which sees open links alone. Positions given as references pass
 * through FindCountry, whose null result turns into a neutral answer or no change. Link state is
 * stored on both countries of a link, so freezing, thawing and the dam update write both ends.
 * Values such as border distances, hostile neighbour counts and the dam link are stored results,
 * renewed when their update method is called.
 */
#include "game/rules/board.h"

#include <algorithm>
#include <array>
#include <deque>
#include <strings.h>

namespace {

// Sizes the table in CountPlayersOnBoard, which accepts owner indices 0 to 5.
constexpr int kMaxPlayers = 6;

} // namespace

// The walk cannot be cut short: a return inside a visitor ends the work for that country and the
// next one follows. Searches built on it therefore keep the last match.
template <typename Visit> void CBoard::ForEachCountry(Visit visit) const
{
  for (const CContinent& continent : m_continents)
    for (const CCountry& country : continent.GetCountries())
      visit(country);
}

template <typename Visit> void CBoard::ForEachCountry(Visit visit)
{
  for (CContinent& continent : m_continents)
    for (CCountry& country : continent.GetCountries())
      visit(country);
}

// Whether a link is open is read from this country's side alone, which is why code that closes a
// link must do so at both ends. Links that name no country of the board are skipped.
template <typename Visit> void CBoard::ForEachOpenNeighbour(const CCountry& country, Visit visit) const
{
  for (const CCountryRef& link : country.GetLinks())
    if (!country.IsLinkClosed(link))
      if (const CCountry* neighbour = FindCountry(link))
        visit(*neighbour);
}

// AnyOf is built on this too, so a yes or no question also tests every country, and the test
// should have no side effects.
template <typename Test> int CBoard::CountIf(Test test) const
{
  int count = 0;
  ForEachCountry([&](const CCountry& country) { count += test(country) ? 1 : 0; });
  return count;
}

const CCountry* CBoard::FindCountry(const CCountryRef& ref) const
{
  // The continent index must be proved valid before it is used to reach the continent whose
  // country count bounds the second index. Negative values in either part give null.
  if (ref.continent < 0 || ref.continent >= GetNumContinents())
    return nullptr;
  const CContinent& continent = m_continents[ref.continent];
  if (ref.country < 0 || ref.country >= continent.GetNumCountries())
    return nullptr;
  return &continent.GetCountry(ref.country);
}

// Casting const away is allowed here because this overload runs on a board that is not const.
// Sharing the lookup keeps the range rules in one place.
CCountry* CBoard::FindCountry(const CCountryRef& ref)
{
  return const_cast<CCountry*>(static_cast<const CBoard*>(this)->FindCountry(ref));
}

int CBoard::GetTroopsAtRef(const CCountryRef& ref) const
{
  const CCountry* country = FindCountry(ref);
  return country ? country->GetTroops() : 0;
}

int CBoard::GetOwnerAtRef(const CCountryRef& ref) const
{
  const CCountry* country = FindCountry(ref);
  return country ? country->GetOwner() : -1;
}

int CBoard::AddTroopsAt(const CCountryRef& ref, int player, int count)
{
  CCountry* country = FindCountry(ref);
  return country ? country->AddTroops(count, player) : 0;
}

void CBoard::SetCityAt(int continent, int country, bool city)
{
  if (CCountry* found = FindCountry({continent, country}))
    found->SetCity(city);
}

void CBoard::ClearMapFeatures()
{
  ForEachCountry([](CCountry& country) { country.ClearFeatures(); });
  m_volcano = false;
}

void CBoard::SetBarracksAt(int continent, int country)
{
  if (CCountry* found = FindCountry({continent, country}))
    found->SetBarracks();
}

void CBoard::SetTargetZoneAt(int continent, int country)
{
  if (CCountry* found = FindCountry({continent, country}))
    found->SetTargetZone();
}

// The owner is asked to record the capital before the country is touched, so a refusal leaves the
// board unchanged. A board without an owner places the capital with no record of it.
bool CBoard::PlaceCapitalAt(int continent, int country, int player)
{
  CCountry* found = FindCountry({continent, country});
  if (!found || (m_owner && !m_owner->RecordPlayerCapital(player, found->GetRef())))
    return false;
  found->PlaceCapital(player);
  return true;
}

bool CBoard::AreLinked(const CCountryRef& a, const CCountryRef& b) const
{
  // The link list of b is searched for a, so a link listed by a alone does not count.
  const CCountry* country = FindCountry(b);
  return country && country->IsLinkedToRef(a);
}

bool CBoard::IsMovePossible(const CCountryRef& from, const CCountryRef& to, int player) const
{
  const CCountry* source = FindCountry(from);
  if (!source || !IsOnBoard(to))
    return false;
  // The Classic answer depends on the source's link list alone: the player's ownership and closed
  // links play no part in it.
  if (m_owner && m_owner->IsClassicGame())
    return source->IsLinkedToRef(to);

  // Breadth first over open links through the player's countries.
  std::vector<CCountryRef> reached{from};
  std::deque<const CCountry*> queue{source};
  while (!queue.empty()) {
    const CCountry* front = queue.front();
    queue.pop_front();
    for (const CCountryRef& link : front->GetLinks()) {
      if (front->IsLinkClosed(link))
        continue;
      const CCountry* neighbour = FindCountry(link);
      // Ownership is tested before the destination is compared, so a destination held by someone
      // else is not accepted. With A linked to B and B to C, a move from A to C succeeds if the
      // player holds B and C, and fails if B is an opponent's.
      if (!neighbour || neighbour->GetOwner() != player)
        continue;
      if (link == to)
        return true;
      // Without this check two linked countries would queue each other forever whenever the
      // destination cannot be reached.
      if (std::find(reached.begin(), reached.end(), link) == reached.end()) {
        reached.push_back(link);
        queue.push_back(neighbour);
      }
    }
  }
  return false;
}

// An airfield in the country itself counts, as does one in a neighbour over an open link, provided
// the player owns the country it stands in. A closed link cuts off the neighbour's support.
bool CBoard::HasAirfieldSupport(int player, const CCountryRef& ref) const
{
  const CCountry* country = FindCountry(ref);
  if (!country)
    return false;
  bool supported = country->GetOwner() == player && country->HasAirfield();
  ForEachOpenNeighbour(*country, [&](const CCountry& neighbour) {
    supported |= neighbour.GetOwner() == player && neighbour.HasAirfield();
  });
  return supported;
}

// Takes the largest single stack, not the sum: with enemy neighbours of 3 and 7 troops and a
// friendly one of 12, the result is 7. Countries without an owner count as enemy too.
int CBoard::GetStrongestEnemyNeighbour(const CCountry* country, int player) const
{
  int strongest = 0;
  if (country)
    ForEachOpenNeighbour(*country, [&](const CCountry& neighbour) {
      if (neighbour.GetOwner() != player)
        strongest = std::max(strongest, neighbour.GetTroops());
    });
  return strongest;
}

int CBoard::CountFriendlyNeighbourTroops(const CCountry* country, int player) const
{
  int total = 0;
  if (country)
    ForEachOpenNeighbour(*country, [&](const CCountry& neighbour) {
      if (neighbour.GetOwner() == player)
        total += neighbour.GetTroops();
    });
  return total;
}

// Starts from true and looks for a counterexample, so a country whose links are all closed, as
// after FreezeCountry, counts as interior. The owner of the country itself is not looked at.
bool CBoard::IsInterior(const CCountry* country, int player) const
{
  bool interior = true;
  if (country)
    ForEachOpenNeighbour(*country, [&](const CCountry& neighbour) { interior &= neighbour.GetOwner() == player; });
  return interior;
}

int CBoard::CountCountries() const { return CountIf([](const CCountry&) { return true; }); }
int CBoard::CountEmptyCountries() const { return CountIf([](const CCountry& c) { return c.GetTroops() == 0; }); }
int CBoard::CountCapitals() const { return CountIf([](const CCountry& c) { return c.IsCapital(); }); }
int CBoard::CountCities() const { return CountIf([](const CCountry& c) { return c.IsCity(); }); }
int CBoard::CountCrypts() const { return CountIf([](const CCountry& c) { return c.HasCrypt(); }); }
int CBoard::CountRefineries() const { return CountIf([](const CCountry& c) { return c.HasRefinery(); }); }
int CBoard::CountMineralMines() const { return CountIf([](const CCountry& c) { return c.HasMineralMine(); }); }
int CBoard::CountOreMines() const { return CountIf([](const CCountry& c) { return c.HasOreMine(); }); }
int CBoard::CountBarracks() const { return CountIf([](const CCountry& c) { return c.HasBarracks(); }); }

int CBoard::CountPlayerCrypts(int player) const
{
  return CountIf([player](const CCountry& c) { return c.HasCrypt() && c.GetOwner() == player; });
}

int CBoard::CountPlayerRefineries(int player) const
{
  return CountIf([player](const CCountry& c) { return c.HasRefinery() && c.GetOwner() == player; });
}

int CBoard::CountPlayerMineralMines(int player) const
{
  return CountIf([player](const CCountry& c) { return c.HasMineralMine() && c.GetOwner() == player; });
}

int CBoard::CountPlayerOreMines(int player) const
{
  return CountIf([player](const CCountry& c) { return c.HasOreMine() && c.GetOwner() == player; });
}

int CBoard::CountPlayerBarracks(int player) const
{
  return CountIf([player](const CCountry& c) { return c.HasBarracks() && c.GetOwner() == player; });
}

// Countries without troops are left out even if they carry the player's index. GetPlayerSummary
// goes by owner alone, so the two counts can differ while countries stand empty.
int CBoard::CountPlayerCountries(int player) const
{
  return CountIf([player](const CCountry& c) { return c.GetTroops() > 0 && c.GetOwner() == player; });
}

int CBoard::CountPlayerCities(int player) const
{
  return CountIf([player](const CCountry& c) { return c.IsCity() && c.GetTroops() != 0 && c.GetOwner() == player; });
}

int CBoard::CountPlayerContinents(int player) const
{
  return static_cast<int>(std::count_if(m_continents.begin(), m_continents.end(),
                                        [player](const CContinent& c) { return c.IsHeldBy(player); }));
}

int CBoard::CountPlayerTroops(int player) const
{
  int total = 0;
  ForEachCountry([&](const CCountry& c) { total += c.GetOwner() == player ? c.GetTroops() : 0; });
  return total;
}

int CBoard::CountPlayerTroopsInContinent(int continent, int player) const
{
  return GetContinent(continent).CountPlayerTroops(player);
}

bool CBoard::PlayerHoldsContinent(int continent, int player) const
{
  return GetContinent(continent).IsHeldBy(player);
}

// The current owner is compared with the player the capital was placed for, so a player holding
// their own capital and two captured ones gets 2.
int CBoard::CountPlayerEnemyCapitals(int player) const
{
  return CountIf([player](const CCountry& c) {
    return c.IsCapital() && c.GetOwner() == player && c.GetCapitalOwner() != player;
  });
}

bool CBoard::PlayerHoldsOwnCapital(int player) const
{
  return AnyOf([player](const CCountry& c) {
    return c.IsCapital() && c.GetCapitalOwner() == player && c.GetOwner() == player;
  });
}

// Searches by the player the capital was placed for, so it is still found after an opponent has
// taken it.
CCountryRef CBoard::FindPlayerCapital(int player) const
{
  CCountryRef found;
  ForEachCountry([&](const CCountry& c) {
    if (c.IsCapital() && c.GetCapitalOwner() == player)
      found = c.GetRef();
  });
  return found;
}

// Searches by current owner, so the result may be a captured capital rather than the player's own.
CCountryRef CBoard::FindCapitalHeldBy(int player) const
{
  CCountryRef found;
  ForEachCountry([&](const CCountry& c) {
    if (c.IsCapital() && c.GetOwner() == player)
      found = c.GetRef();
  });
  return found;
}

bool CBoard::PlayerHoldsFirstDam(int player) const
{
  return AnyOf([player](const CCountry& c) { return c.HasFirstDam() && c.GetOwner() == player; });
}

bool CBoard::PlayerHoldsSecondDam(int player) const
{
  return AnyOf([player](const CCountry& c) { return c.HasSecondDam() && c.GetOwner() == player; });
}

// Counts countries, not dams, so the player needs two separate dam countries; one country carrying
// both features would count once.
bool CBoard::PlayerHoldsBothDams(int player) const
{
  return CountIf([player](const CCountry& c) {
    return (c.HasFirstDam() || c.HasSecondDam()) && c.GetOwner() == player;
  }) > 1;
}

bool CBoard::PlayerHoldsFireTemple(int player) const
{
  return AnyOf([player](const CCountry& c) { return c.HasFireTemple() && c.GetOwner() == player; });
}

bool CBoard::PlayerHoldsEarthTemple(int player) const
{
  return AnyOf([player](const CCountry& c) { return c.HasEarthTemple() && c.GetOwner() == player; });
}

bool CBoard::PlayerHoldsWaterTemple(int player) const
{
  return AnyOf([player](const CCountry& c) { return c.HasWaterTemple() && c.GetOwner() == player; });
}

bool CBoard::PlayerHoldsAllTemples(int player) const
{
  return CountIf([player](const CCountry& c) { return c.HasTemple() && c.GetOwner() == player; }) > 2;
}

// The continent bonus is added once per held continent, outside the country loop. Holding a
// continent of 4 countries with 1 city and a bonus of 5 gives countries 4, cities 1 and
// continentBonus 5.
CPlayerSummary CBoard::GetPlayerSummary(int player) const
{
  CPlayerSummary summary;
  for (const CContinent& continent : m_continents) {
    if (continent.IsHeldBy(player))
      summary.continentBonus += continent.GetBonus();
    for (const CCountry& country : continent.GetCountries()) {
      if (country.GetOwner() != player)
        continue;
      ++summary.countries;
      summary.cities += country.IsCity() ? 1 : 0;
      summary.capitals += country.IsCapital() ? 1 : 0;
    }
  }
  return summary;
}

int CBoard::CountPlayersOnBoard() const
{
  std::array<bool, kMaxPlayers> present{};
  ForEachCountry([&](const CCountry& c) {
    // The owner is range checked before it indexes the table, which also leaves out an owner of
    // -1. Occupied countries owned by 0, 0, 3 and -1 give a result of 2.
    if (c.GetTroops() > 0 && c.GetOwner() >= 0 && c.GetOwner() < kMaxPlayers)
      present[c.GetOwner()] = true;
  });
  return static_cast<int>(std::count(present.begin(), present.end(), true));
}

// The owner's word that setup is running is enough by itself. Otherwise a single country without
// troops makes setup incomplete, while a board with no countries counts as complete.
bool CBoard::IsSetupIncomplete() const
{
  if (m_owner && m_owner->IsSettingUpBoard())
    return true;
  return AnyOf([](const CCountry& c) { return c.GetTroops() < 1; });
}

CContinent* CBoard::FindContinentByName(const std::string& nameId)
{
  for (CContinent& continent : m_continents)
    if (strcasecmp(continent.GetNameId().c_str(), nameId.c_str()) == 0)
      return &continent;
  return nullptr;
}

void CBoard::SaveTroopsAtTurnStart()
{
  ForEachCountry([](CCountry& country) { country.SaveTroopsAtTurnStart(); });
}

void CBoard::ClearCountryCounters()
{
  ForEachCountry([](CCountry& country) { country.ResetRepelCount(); });
}

void CBoard::ClearPreviewTroops()
{
  ForEachCountry([](CCountry& country) { country.SetTemporaryTroops(0); });
}

void CBoard::ClearCountryMarks()
{
  ForEachCountry([](CCountry& country) { country.ClearMarks(); });
}

// Stores a count on each country, comparing owners over open links. The stored value goes stale
// when an owner changes or a link opens or closes, so this must run again before it is relied on.
void CBoard::UpdateHostileNeighbourCounts()
{
  ForEachCountry([this](CCountry& country) {
    int hostile = 0;
    ForEachOpenNeighbour(country, [&](const CCountry& neighbour) { hostile += neighbour.GetOwner() != country.GetOwner(); });
    country.SetHostileNeighbourCount(hostile);
  });
}

// Records who froze the country, which ThawCountriesFrozenBy later uses to find it, and then cuts
// it off from its neighbours.
void CBoard::FreezeCountry(const CCountryRef& ref, int player)
{
  CCountry* country = FindCountry(ref);
  if (!country)
    return;
  country->SetFrozen(true, player);
  CloseCountryLinks(ref);
}

void CBoard::CloseCountryLinks(const CCountryRef& ref)
{
  CCountry* country = FindCountry(ref);
  if (!country)
    return;
  for (const CCountryRef& link : country->GetLinks()) {
    // The neighbour's end is closed as well, since searches starting from the neighbour consult
    // the neighbour's own link state.
    if (CCountry* neighbour = FindCountry(link))
      neighbour->CloseLink(ref);
    country->CloseLink(link);
  }
}

// Reopens links and leaves the frozen mark alone; clearing that mark is the job of
// ThawCountriesFrozenBy.
void CBoard::UnfreezeCountry(const CCountryRef& ref)
{
  CCountry* country = FindCountry(ref);
  if (!country)
    return;
  for (const CCountryRef& link : country->GetLinks()) {
    if (CCountry* neighbour = FindCountry(link))
      neighbour->OpenLink(ref);
    country->OpenLink(link);
  }
}

void CBoard::ThawCountriesFrozenBy(int player)
{
  ForEachCountry([&](CCountry& country) {
    if (!country.IsFrozen() || country.GetFrozenBy() != player)
      return;
    // The mark is cleared and the links are opened before the owner is told, so the callback finds
    // the country already thawed.
    country.SetFrozen(false, -1);
    UnfreezeCountry(country.GetRef());
    if (m_owner)
      m_owner->OnCountryThawed(country.GetRef());
  });
}

void CBoard::WakeCryptsOf(int player)
{
  ForEachCountry([&](CCountry& country) {
    if (country.HasCrypt() && country.GetOwner() == player)
      country.SetCryptAwake(true);
  });
}

// Compares the two owners, so it must run again after either dam country changes hands. Equal
// owners open the link, which includes the case where both are -1. If either dam is absent from
// the map nothing is changed.
void CBoard::UpdateDamLink()
{
  CCountry* first = nullptr;
  CCountry* second = nullptr;
  ForEachCountry([&](CCountry& country) {
    if (country.HasFirstDam())
      first = &country;
    else if (country.HasSecondDam())
      second = &country;
  });
  if (!first || !second)
    return;
  if (first->GetOwner() == second->GetOwner()) {
    first->OpenLink(second->GetRef());
    second->OpenLink(first->GetRef());
  } else {
    first->CloseLink(second->GetRef());
    second->CloseLink(first->GetRef());
  }
}

void CBoard::LeaveOneTroopWhere(bool (CCountry::*hasFeature)() const)
{
  ForEachCountry([&](CCountry& country) {
    // A country with 7 troops loses 6 and keeps 1. The test for at least 2 also keeps an empty
    // country from being asked to remove -1 troops.
    if ((country.*hasFeature)() && country.GetTroops() >= 2)
      country.RemoveTroops(country.GetTroops() - 1);
  });
}

void CBoard::FloodPlains()
{
  LeaveOneTroopWhere(&CCountry::IsFloodPlain);
}

void CBoard::EruptLavaPlains()
{
  LeaveOneTroopWhere(&CCountry::IsLavaPlain);
}

// The two member pointers pick the kind of mine and its matching tally, so they must be passed as
// a pair. Mines with 5, 1 and 0 troops yield 4, 0 and 0, a total of 4. The troops stay in place,
// and a second call adds the same yield to the tallies again.
int CBoard::Harvest(int player, bool (CCountry::*hasMine)() const, void (CCountry::*addTally)(int))
{
  int total = 0;
  ForEachCountry([&](CCountry& country) {
    if (!(country.*hasMine)() || country.GetOwner() != player)
      return;
    // An owned mine with no troops (set up with 0 troops) yields nothing rather than -1.
    const int yield = std::max(country.GetTroops() - 1, 0);
    (country.*addTally)(yield);
    total += yield;
  });
  return total;
}

int CBoard::HarvestMineralMines(int player)
{
  return Harvest(player, &CCountry::HasMineralMine, &CCountry::AddMineralTally);
}

int CBoard::HarvestOreMines(int player)
{
  return Harvest(player, &CCountry::HasOreMine, &CCountry::AddOreTally);
}

void CBoard::CopyFrom(const CBoard& source)
{
  // The continents are rebuilt only when their number differs; otherwise the existing objects are
  // reused and filled in place. Rebuilding invalidates pointers to countries of this board.
  if (m_continents.size() != source.m_continents.size())
    m_continents.assign(source.m_continents.size(), CContinent());
  for (size_t i = 0; i < m_continents.size(); ++i)
    m_continents[i].CopyFrom(source.m_continents[i]);
  // The owner pointer is shared, not duplicated, so an operation on the copy that calls its owner
  // reaches the same object as the source does.
  m_owner = source.m_owner;
}

void CBoard::UpdateBorderDistances()
{
  ForEachCountry([this](CCountry& country) { country.UpdateBorderDistance(*this); });
}

void CBoard::SetContinents(std::vector<CContinent> continents)
{
  m_continents = std::move(continents);
  // Both the volcano flag and the border distances are worked out from the new continents, so they
  // have to follow the move. Any earlier flag is overwritten.
  m_volcano = AnyOf([](const CCountry& c) { return c.IsLavaPlain(); });
  UpdateBorderDistances();
}
