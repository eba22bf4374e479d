#pragma once
// What the board view draws of one country: the colour it gives the country's land, the
// feature models standing on it, its airfield, its freeze, a crypt's awakening and its troop
// badge as the last label pass left them. A view built again over the same game (a saved game's load) draws each
// country the same as the view that watched the game.

struct CGFX_CountryRecord;
class CGFX_Board_PC;

struct CBoardCountryDraw {
  int red = 0, green = 0, blue = 0;  // the land's colour in 1/100ths
  int modelsShown = 0;               // feature models (city, capital, barracks...) shown and standing on the ground
  bool airfield = false;             // its airfield models stand on it
  bool frozen = false;               // the frozen effect stands on it
  bool awake = false;                // a crypt's awakening glows on it
  bool badge = false;                // the last label pass drew its troop badge
  int figure = 0;                    // the troops its badge shows
  bool operator==(const CBoardCountryDraw&) const = default;
};

CBoardCountryDraw BoardCountryDraw(const CGFX_Board_PC& board, const CGFX_CountryRecord& record);
