// The HUD's marks on countries: flashing, dimming and greying out, the feature flashes and the
// feature queries behind them. They only set the records' bytes; the per-frame looks and the
// labels show them.

#include "game/board/gfx_board.h"
#include "game/rules/board.h"

namespace {

// Valid kinds run from 1 to 17; 0 is left for GetCountryFeature to return when it finds nothing.
constexpr int kFeatureKindCount = 18;

// The country test of a feature kind; kinds the board does not flash by (airfield, flood and
// lava plains, target zone, the single dams, the single temples) answer false.
bool HasFeatureKind(const CCountry& country, int kind)
{
  switch (kind) {
  case 1: return country.HasBarracks();
  case 2: return country.HasCrypt();
  case 4: return country.HasMineralMine();
  case 5: return country.HasRefinery();
  case 6: return country.HasOreMine();
  case 10: return country.HasFirstDam() || country.HasSecondDam();
  case 13: return country.IsCity();
  case 14: return country.HasTemple();
  default: return false;
  }
}

} // namespace

// Visits each record even when the rules have no country for it, so visitors must test the country
// pointer for null before using it.
void CGFX_Board::ForEachCountry(const std::function<void(CGFX_CountryRecord&, CCountry*)>& visit)
{
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries)
      visit(record, GetCountry(record.continentIndex, record.countryIndex));
  }
}

void CGFX_Board::ClearFlashes()
{
  // Greyed-out countries, the continents' own flashing flags, singleHighlight and flashTimer are
  // left as they are.
  ForEachCountry([](CGFX_CountryRecord& record, CCountry*) { record.flashed = record.dimmed = false; });
  flashStyle = 3;
  namedContinent = -1;
}

void CGFX_Board::FlashContinentCountries(int continent, bool on)
{
  if (continent < 0 || continent >= continentCount)
    return;
  // Only this continent's records change; flashes set elsewhere stay until something clears them.
  for (CGFX_CountryRecord& record : continents[size_t(continent)].countries)
    record.flashed = on;
  flashStyle = 2;
}

void CGFX_Board::SetCountryHighlight(int continent, int country, bool on)
{
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  if (!record)
    return;
  record->flashed = on;
  // Follows the last call, whichever country it named, and FlashFeatureCountries resets it.
  // Flashes on other countries are not cleared here.
  singleHighlight = on;
  if (on)
    flashTimer = 0.0f;
  flashStyle = 2;
}

void CGFX_Board::GreyOutAll(bool on)
{
  ForEachCountry([on](CGFX_CountryRecord& record, CCountry*) { record.greyedOut = on; });
}

void CGFX_Board::GreyOutCountriesNotOwnedBy(int player, bool on)
{
  // The player's own countries, and records without a rules country, keep whatever grey state they
  // had. Calling with the same player and false undoes the greying as long as no owner has
  // changed.
  ForEachCountry([player, on](CGFX_CountryRecord& record, CCountry* country) {
    if (country && country->GetOwner() != player)
      record.greyedOut = on;
  });
}

// Adds to the flashes already set: calling it for player 1 and then player 2 leaves the countries
// of both flashing. The timer restarts only when switching on, so switching off does not disturb
// flashes still running.
void CGFX_Board::FlashCountriesOfPlayer(int player, bool on)
{
  ForEachCountry([player, on](CGFX_CountryRecord& record, CCountry* country) {
    if (country && country->GetOwner() == player)
      record.flashed = on;
  });
  if (on)
    flashTimer = 0.0f;
  flashStyle = 0;
}

void CGFX_Board::FlashCapitalsOfPlayer(int player, bool on)
{
  // The player's other countries are not touched, so a flash set on them earlier goes on beside
  // the capitals.
  ForEachCountry([player, on](CGFX_CountryRecord& record, CCountry* country) {
    if (country && country->GetOwner() == player && country->IsCapital())
      record.flashed = on;
  });
  if (on)
    flashTimer = 0.0f;
  flashStyle = 1;
}

void CGFX_Board::FlashContinent(int continent)
{
  // Marks the continent itself rather than its countries' records, so ClearFlashes does not undo
  // it.
  if (continent >= 0 && continent < continentCount)
    continents[size_t(continent)].flashing = true;
}

// Rewrites both marks on every record, unlike the player flashes, so nothing from an earlier call
// remains. With cities switched on, a city ends flashed and undimmed, and any other country
// unflashed and dimmed. A record without a rules country counts as one of the others.
void CGFX_Board::FlashFeatureCountries(const std::function<bool(const CCountry&)>& has, bool on, bool dimOthers)
{
  ForEachCountry([&](CGFX_CountryRecord& record, CCountry* country) {
    if (country && has(*country)) {
      record.flashed = on;
      record.dimmed = false;
    } else {
      record.flashed = false;
      record.dimmed = dimOthers;
    }
  });
  singleHighlight = false;
  flashStyle = 3;
}

void CGFX_Board::FlashCapitalCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.IsCapital(); }, on, true); }
void CGFX_Board::FlashCityCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.IsCity(); }, on, true); }
// The lava plains stand out on their own: the other countries stay undimmed.
void CGFX_Board::FlashLavaPlainCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.IsLavaPlain(); }, on, false); }
void CGFX_Board::FlashTempleCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.HasTemple(); }, on, true); }
void CGFX_Board::FlashDamCountries(bool on)
{
  FlashFeatureCountries([](const CCountry& c) { return c.HasFirstDam() || c.HasSecondDam(); }, on, true);
}
void CGFX_Board::FlashRefineryCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.HasRefinery(); }, on, true); }
void CGFX_Board::FlashMineralMineCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.HasMineralMine(); }, on, true); }
void CGFX_Board::FlashOreMineCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.HasOreMine(); }, on, true); }
void CGFX_Board::FlashCryptCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.HasCrypt(); }, on, true); }
void CGFX_Board::FlashBarracksCountries(bool on) { FlashFeatureCountries([](const CCountry& c) { return c.HasBarracks(); }, on, true); }

bool CGFX_Board::CountryHasFeature(int continent, int country, int kind) const
{
  const CCountry* found = GetCountry(continent, country);
  // An unknown country or a kind outside 1 to 17 answers false, as does a kind that HasFeatureKind
  // does not list.
  return found && kind > 0 && kind < kFeatureKindCount && HasFeatureKind(*found, kind);
}

int CGFX_Board::GetCountryFeature(int continent, int country) const
{
  // The order is the priority, since a country may have several features: a city with a crypt
  // answers 13, and one with both a refinery and a mineral mine answers 5.
  for (int kind : {13, 1, 2, 6, 5, 4, 10, 14}) {
    if (CountryHasFeature(continent, country, kind))
      return kind;
  }
  return 0;
}

// Appends to the list without clearing it and returns only the number added: a list of two that
// gains three holds five, and the result is 3. A negative owner accepts countries of any owner;
// without a rules board the result is 0.
int CGFX_Board::CollectFeatureCountries(std::vector<CCountryRef>* out, int kind, int owner) const
{
  const CBoard* board = GetRulesBoard();
  int found = 0;
  for (int c = 0; board && c < board->GetNumContinents(); ++c) {
    for (int k = 0; k < board->GetContinent(c).GetNumCountries(); ++k) {
      if (!CountryHasFeature(c, k, kind) || (owner >= 0 && board->GetOwner(c, k) != owner))
        continue;
      out->push_back({c, k});
      ++found;
    }
  }
  return found;
}

bool CGFX_Board::IsContinentOwnedBy(int continent, int player) const
{
  const CBoard* board = GetRulesBoard();
  if (!board || continent < 0 || continent >= board->GetNumContinents())
    return false;
  // The first country with another owner settles the answer. A continent with no countries would
  // count as owned by any player.
  for (int k = 0; k < board->GetContinent(continent).GetNumCountries(); ++k) {
    if (board->GetOwner(continent, k) != player)
      return false;
  }
  return true;
}
