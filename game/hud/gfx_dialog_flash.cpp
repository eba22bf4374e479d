// The flash and grey-out rows: each checks its argument count (the scripts' error texts are
// fixed), pops its integers then its boolean, and hands the request to the board.
#include "game/hud/gfx_dialog.h"

namespace {
// Turns each script row into one call of the board's Flash. A row only chooses its error text, how
// many integers come before the boolean, the effect, and the offset for the first integer;
// FlashRow does the checking and popping for all of them. These texts are not tied to the count by
// the compiler, so a row whose arguments change needs both altered together.
constexpr const char kCountryArgs[] = "requires (continentid, countryid, bool) ";
constexpr const char kContinentArgs[] = "requires (continentId, effectTime) ";
constexpr const char kEffectArgs[] = "requires (effectTime) ";
constexpr const char kBoolArgs[] = "requires (bool) ";
constexpr const char kPlayerArgs[] = "requires (playerId, bool) ";
} // namespace

// The integers count must stay between 0 and 2, because the local array holds two values. The
// offset applies to the first integer only.
int CGFX_Dialog::FlashRow(IStack& stream, const char* message, int integers, EHudFlash what, int firstOffset)
{
  // The extra 1 is the boolean: a country row expects 2 + 1 = 3 arguments. The test comes before
  // the pops, while the whole argument list is still on the stream.
  if (stream.Size() != integers + 1) stream.Error("%s", message);
  // Integers a row does not take stay 0, so a row with only a boolean hands the board 0 and 0.
  int32_t values[2] = {0, 0};
  for (int i = 0; i < integers; ++i) stream.PopS32(values[i]);
  bool on = false;
  stream.PopBool(on);
  // With offset -1, continent id 4 reaches the board as 3; with offset 0, the country pair (2, 7)
  // arrives unchanged.
  Board().Flash(what, values[0] + firstOffset, values[1], on);
  return 0;
}

// Country pairs are 0-based as the board takes them; continent and player ids are 1-based.
int CGFX_Dialog::flash_country(IStack& s) { return FlashRow(s, kCountryArgs, 2, EHudFlash::Country, 0); }
int CGFX_Dialog::flash_country_by_id(IStack& s) { return FlashRow(s, kCountryArgs, 2, EHudFlash::CountryHighlight, 0); }
int CGFX_Dialog::flash_continent(IStack& s) { return FlashRow(s, kContinentArgs, 1, EHudFlash::ContinentCountries, -1); }
int CGFX_Dialog::flash_continent_objective(IStack& s) { return FlashRow(s, kContinentArgs, 1, EHudFlash::ContinentObjective, -1); }
int CGFX_Dialog::grey_out_all_countries(IStack& s) { return FlashRow(s, kEffectArgs, 0, EHudFlash::GreyOutAll, 0); }
int CGFX_Dialog::grey_out_countries_not_owned_by_player(IStack& s) { return FlashRow(s, kPlayerArgs, 1, EHudFlash::GreyOutNotOwnedBy, -1); }
int CGFX_Dialog::flash_all_countries_with_capitals_owned_by_player(IStack& s) { return FlashRow(s, kPlayerArgs, 1, EHudFlash::CapitalsOfPlayer, -1); }
int CGFX_Dialog::flash_all_countries_with_cities_owned_by_player(IStack& s) { return FlashRow(s, kPlayerArgs, 1, EHudFlash::CountriesOfPlayer, -1); }
int CGFX_Dialog::flash_all_countries_with_capitals(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Capitals, 0); }
int CGFX_Dialog::flash_all_countries_with_cities(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Cities, 0); }
int CGFX_Dialog::flash_all_countries_with_crypts(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Crypts, 0); }
int CGFX_Dialog::flash_all_countries_with_barracks(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Barracks, 0); }
int CGFX_Dialog::flash_all_countries_with_mines(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::MineralMines, 0); }
// Script names and board names differ here: energy selects OreMines, solar selects Refineries, and
// mines selects MineralMines.
int CGFX_Dialog::flash_all_countries_with_energy(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::OreMines, 0); }
int CGFX_Dialog::flash_all_countries_with_solar(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Refineries, 0); }
int CGFX_Dialog::flash_all_countries_with_dam(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Dams, 0); }
int CGFX_Dialog::flash_all_countries_with_temple(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Temples, 0); }
int CGFX_Dialog::flash_all_countries_with_volc(IStack& s) { return FlashRow(s, kBoolArgs, 0, EHudFlash::Volcanoes, 0); }

int CGFX_Dialog::de_flash(IStack&)
{
  // Takes no arguments, so it calls the board directly and skips FlashRow's count check.
  Board().Flash(EHudFlash::ClearAll, 0, 0, false);
  return 0;
}
