#pragma once
// Where the input script's player-like clicks land: the screen point of a country on the board
// and of a row of an open menu screen, both in back-buffer pixels (the pointer's space). They
// ask the board and the menu system the same way a pointer would find them, so a script names
// what it clicks instead of a pixel that moves with the camera or the layout.
// Main thread, after the frame's render (the board's picks read the drawn frame's matrices).

#include <functional>
#include <string>

class CCountry;
class CGFX_Board;
class CGFX_Board_PC;
namespace XK {
class CLube;
}

// A pixel where a press acts on the country (continent, country), or a wrap copy of it, and that
// `covered` (when given) does not reject: its troop badge, as a player presses the number, else
// a point of its land that no other badge covers; false while the board shows no such country
// (not loaded, behind the camera, off the screen, covered).
bool xk_InputScript_CountryPoint(CGFX_Board_PC* board, int continent, int country, int* x, int* y,
                                 const std::function<bool(int x, int y)>& covered = {});

// Whether the board's view holds the centre of the country (continent, country).
bool xk_InputScript_CountryOnScreen(CGFX_Board* board, int continent, int country);

// Whether an entry of a menu on the current stack that a click would press lies under the
// back-buffer pixel (the HUD's panel over the board): a click there goes to the menu.
bool xk_InputScript_MenuCovers(XK::CLube* menus, int x, int y);

// Where click_row clicks row `row` (its item id) of the screen named `screen`: its middle, or a
// choice's ">" (a click on "<" steps back); while that screen has the focus and the row shows,
// false otherwise.
bool xk_InputScript_RowPoint(XK::CLube* menus, const std::string& screen, int row, int* x, int* y);

// The report of point_row on row `row` of the focused screen `screen`: "row X Y" (the point above),
// for a choice "back X Y" and "on X Y" (the middles of its "<" and ">" arrows), then "value
// TEXT" (what the row shows as its value, or a paragraph's text, in 8-bit characters); false
// while the row does not show.
bool xk_InputScript_RowReport(XK::CLube* menus, const std::string& screen, int row, std::string* report);

// Whether row `row` of the screen named `screen`, which has the focus, shows and is ready: a
// row that takes the focus when the front end enables it, an info line when it shows a value.
bool xk_InputScript_RowReady(XK::CLube* menus, const std::string& screen, int row);

// The name of the menu screen that has the focus, or "" for none.
std::string xk_InputScript_FocusScreen(XK::CLube* menus);

// What the board view shows of each country and of the map's sites, one line each: "view C N L
// A B" (the troops its label shows, the capital and city models standing on it and its wrap
// copies), "draw C N R G B M A F S T W" (as board_country_draw.h gives it: the land's colour in
// 1/100ths, the feature models shown and standing, 1 or 0 for its airfield, its freeze and its
// badge drawn in the last frame, the troops the badge shows, and 1 or 0 for a crypt's
// awakening glowing on it), "grown C N" for each troop
// badge drawn that the pass wants larger than the others (the selection, a source, a pulsing
// label; it grows as far as its neighbours leave room), "site NAME OWNER" for the missile, the dam and the temple (-1: nobody's), and "die
// SLOT SECONDS" for each battle die rolling on the table (how far its roll has played).
std::string xk_InputScript_BoardViewLines(CGFX_Board_PC& board);

class CGame;

// The country the game's current player would pick for a role of the input script's
// click_country (see input_script.h): "own", "front", "target", "move_to", "empty", and for the
// play_game command "attacker" (an own country with troops to attack with and an enemy
// neighbour it outnumbers, the most troops first; without one, a country of three troops or more
// that has an enemy neighbour), "strong_attacker" (an own country that outnumbers an enemy
// neighbour, the most troops first), "move_from" (an own country with troops to spare behind
// the front: no enemy neighbour, and a move reaches a country that has one or, failing that, one
// nearer the front),
// "airfield_site" (an own country without an airfield, the most troops first), "enemy" (an
// enemy country whose owner holds more than one, the most troops first), "idle" (an own country
// that cannot attack: a single troop, or no enemy neighbour) and "far" (an enemy country that is
// not a neighbour of the selected one, or of the source); "idle" and "far" take one that `shown`
// accepts first;
// `selected` is the board's selected country (null for none); "target", "move_to" and "far" look
// from the current player's attack or move source instead while it has one. "attacker" and
// "move_from" take a country that `shown` (when given) accepts before any other. Next come the
// countries that serve the objective the play aims at (input_script_objectives.h): a "front"
// or an "attacker" next to one of its countries (the attacker with more troops than it), a
// "target" that is one (with fewer troops than the source), a "move_to" next to one and a
// "move_from" that reaches such a "move_to". After the aim, a "target" the source outnumbers
// more than twice over that borders other enemy countries comes before a weaker one that does
// not, so the troops that advance after a win can attack again. A "move_to" faces an enemy, the
// strongest such country the move reaches first, or, where the move reaches none, lies nearer
// the front than the source (the nearest first), so a move brings troops up towards the front
// and never takes them from it. False when no country fits.
bool xk_InputScript_ChooseCountry(const CGame& game, const CCountry* selected, const std::string& role, int* continent,
                                  int* country, const std::function<bool(const CCountry&)>& shown = {});

// The current player's attack source (its selected country in the attack) or move source (its
// pending move's origin); null while it has none.
const CCountry* xk_InputScript_ActionSource(const CGame& game);
