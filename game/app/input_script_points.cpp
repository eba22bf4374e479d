#include "game/app/input_script_points.h"

#include "game/app/input_script_objectives.h"

#include "game/board/board_country_draw.h"
#include "game/board/board_feature_markers.h"
#include "game/board/board_hud_fit.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/map_feature.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

#include "engine/maths/matrix23.h"
#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"
#include "engine/menu/lube.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/menu_item_part.h"
#include "engine/menu/menu_stack.h"
#include "engine/render/viewport.h"
#include "engine/script/lua_host.h"
#include "engine/script/lua_state.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>

namespace {

// Rings of samples around the projected centre, for countries whose box centre falls outside
// their own shape (a crescent, a country wrapped round a lake) or under a feature model.
constexpr int kSearchRings = 6;
constexpr float kRingStep = 6.0f;   // pixels between rings
constexpr int kRingSamples = 12;
// The choices' scores: a country's troops (at most 65535) or how few it has, raised for a
// country on the aimed objective's path and, above that, for a source the camera shows.
constexpr int kTroopsCeiling = 1000000;
constexpr int kAimBonus = 100000;
// A target that leaves the winning troops facing the enemy: above any difference of troops, below
// the aim.
constexpr int kFrontBonus = 70000;
constexpr int kShownBonus = 1000000;
// An attacker that outnumbers an enemy neighbour comes before every other; without one, only a
// country of this many troops attacks (two dice), so a stand-off of stacks still ends.
constexpr int kOddsBonus = 10000000;
constexpr int kStackTroops = 3;

bool PicksCountry(CGFX_Board_PC* board, XK::xkV2 point, int continent, int country)
{
  const CGFX_CountryRecord* record = board->PickRecord(point);
  return record && record->continentIndex == continent && record->countryIndex == country;
}

bool OnScreen(const XK::Viewport* viewport, XK::xkV2 point)
{
  return point.x >= 0.0f && point.y >= 0.0f && point.x < float(viewport->width) && point.y < float(viewport->height);
}

// The centre of a country's copy: the country itself (0), then its wrap copies one map width
// to the left (1) and to the right (2).
XK::xkV3 WrapCopyCentre(const CGFX_Board& board, const CGFX_CountryRecord& record, int copy)
{
  const float shifts[3] = {0.0f, -board.mapWidth, board.mapWidth};
  return {record.centre.x + shifts[copy], record.centre.y, record.centre.z};
}

// Whether the country has a neighbour through an open link that passes the test.
bool HasNeighbour(const CBoard& board, const CCountry& country, const std::function<bool(const CCountry&)>& test)
{
  for (const CCountryRef& link : country.GetLinks()) {
    const CCountry* other = board.FindCountry(link);
    if (other && country.IsLinkOpen(link) && test(*other))
      return true;
  }
  return false;
}

// The first country in board order with the best score; `score` answers < 0 to leave one out.
const CCountry* BestCountry(const CBoard& board, const std::function<int(const CCountry&)>& score)
{
  const CCountry* best = nullptr;
  int bestScore = -1;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries()) {
      const int value = score(country);
      if (value > bestScore) {
        best = &country;
        bestScore = value;
      }
    }
  return best;
}

// How many steps through the player's own countries (open links) each of them lies from one
// that faces an enemy: 0 on the front; a country cut off from every front is left out.
std::map<const CCountry*, int> StepsToTheFront(const CBoard& board, int player)
{
  const auto enemy = [player](const CCountry& c) { return c.GetOwner() >= 0 && c.GetOwner() != player; };
  std::map<const CCountry*, int> steps;
  std::deque<const CCountry*> queue;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.GetOwner() == player && HasNeighbour(board, country, enemy)) {
        steps[&country] = 0;
        queue.push_back(&country);
      }
  while (!queue.empty()) {
    const CCountry* from = queue.front();
    queue.pop_front();
    for (const CCountryRef& link : from->GetLinks()) {
      const CCountry* next = board.FindCountry(link);
      if (next && from->IsLinkOpen(link) && next->GetOwner() == player && steps.emplace(next, steps[from] + 1).second)
        queue.push_back(next);
    }
  }
  return steps;
}

} // namespace

const CCountry* xk_InputScript_ActionSource(const CGame& game)
{
  const CInGamePlayer* player = game.GetCurrentPlayer();
  if (!player)
    return nullptr;
  CCountryRef source;
  if (player->GetTurnState() == TURNSTATE_ATTACK && player->HasSelectedCountry())
    source = player->GetSelectedCountry();
  else if (player->HasMoveSource())
    source = player->GetPendingMove()->GetFrom();
  return source.IsValid() ? game.GetBoard().FindCountry(source) : nullptr;
}

bool xk_InputScript_ChooseCountry(const CGame& game, const CCountry* selected, const std::string& role, int* continent,
                                  int* country, const std::function<bool(const CCountry&)>& shown)
{
  const CInGamePlayer* player = game.GetCurrentPlayer();
  if (!player)
    return false;
  const CBoard& board = game.GetBoard();
  const int me = player->GetIndex();
  // An attack's or a move's targets are the source's neighbours: once the source is chosen the
  // board selects its first target, whose own neighbours the source may not reach.
  if (const CCountry* source = xk_InputScript_ActionSource(game); source && (role == "target" || role == "move_to" || role == "far"))
    selected = source;
  const auto enemy = [me](const CCountry& c) { return c.GetOwner() >= 0 && c.GetOwner() != me; };
  const auto mine = [me](const CCountry& c) { return c.GetOwner() == me; };
  // The countries the objective the play aims at asks for: the attacks go for them, the
  // reinforcements and the move bring troops up to them.
  const std::vector<const CCountry*> aimed = xk_InputScript_ObjectiveTargets(game, *player);
  const auto isAimed = [&aimed](const CCountry& c) { return std::find(aimed.begin(), aimed.end(), &c) != aimed.end(); };
  const auto bordersAimed = [&](const CCountry& c) { return HasNeighbour(board, c, [&](const CCountry& n) { return enemy(n) && isAimed(n); }); };
  // An enemy neighbour (an aimed one) with fewer troops than the country has, so an attack
  // from it may take one.
  const auto outnumbers = [&](const CCountry& c) {
    return HasNeighbour(board, c, [&](const CCountry& n) { return enemy(n) && n.GetTroops() < c.GetTroops(); });
  };
  const auto outnumbersAimed = [&](const CCountry& c) {
    return HasNeighbour(board, c, [&](const CCountry& n) { return enemy(n) && isAimed(n) && n.GetTroops() < c.GetTroops(); });
  };
  // An own country that faces an enemy, where troops brought up serve, and whether a move may
  // take troops from one country to another (through the player's own countries, or to a
  // neighbour in Classic).
  const auto facesEnemy = [&](const CCountry& c) { return mine(c) && HasNeighbour(board, c, enemy); };
  const auto movable = [&](const CCountry& from, const CCountry& to) {
    return &from != &to && board.IsMovePossible(from.GetRef(), to.GetRef(), me);
  };
  const auto aimBonus = [](bool aims) { return aims ? kAimBonus : 0; };
  // The steps from an own country to the front (-1: cut off from it), for the moves only.
  std::map<const CCountry*, int> steps;
  if (role == "move_to" || role == "move_from")
    steps = StepsToTheFront(board, me);
  const auto frontSteps = [&steps](const CCountry& c) {
    const auto found = steps.find(&c);
    return found == steps.end() ? -1 : found->second;
  };
  const auto nearerTheFront = [&](const CCountry& c, const CCountry& than) { return frontSteps(c) >= 0 && frontSteps(c) < frontSteps(than); };
  // The selected country's neighbour of the wanted side, the fewest troops first.
  const auto weakestNeighbour = [&](const std::function<bool(const CCountry&)>& side, const std::function<bool(const CCountry&)>& aims) {
    return [&, side, aims](const CCountry& c) {
      if (!selected || !side(c) || !HasNeighbour(board, c, [selected](const CCountry& n) { return &n == selected; }))
        return -1;
      return kTroopsCeiling - c.GetTroops() + aimBonus(aims(c));
    };
  };
  // A source the camera shows comes before a stronger one it has left (a battle's framing
  // keeps the camera close): a player picks what it sees.
  const auto shownBonus = [&shown](const CCountry& c) { return shown && shown(c) ? kShownBonus : 0; };
  const CCountry* chosen = nullptr;
  if (role == "own")
    chosen = BestCountry(board, [&](const CCountry& c) { return mine(c) ? c.GetTroops() : -1; });
  else if (role == "front")
    chosen = BestCountry(board, [&](const CCountry& c) {
      return mine(c) && HasNeighbour(board, c, enemy) ? c.GetTroops() + aimBonus(bordersAimed(c)) : -1;
    });
  else if (role == "target") {
    // The weakest enemy neighbour; among those the source outnumbers, one that borders other
    // enemy countries first: the troops that move in after a win face the enemy again, so a
    // stack that advances does not end its run where it can attack no more.
    const auto keepsTheFront = [&](const CCountry& c) { return selected && selected->GetTroops() > 2 * c.GetTroops() && HasNeighbour(board, c, enemy); };
    const auto weakest = weakestNeighbour(enemy, [&](const CCountry& c) { return isAimed(c) && c.GetTroops() < selected->GetTroops(); });
    chosen = BestCountry(board, [&](const CCountry& c) {
      const int score = weakest(c);
      return score < 0 ? -1 : score + (keepsTheFront(c) ? kFrontBonus : 0);
    });
  }
  else if (role == "move_to")
    // The strongest front the source reaches, the aimed front first: the troops join the stack
    // that attacks next. A move that reaches no front (a Classic move goes to a neighbour) goes
    // to the country nearest the front, nearer than the source: troops deep behind it come up a
    // step a turn instead of waiting there.
    chosen = BestCountry(board, [&](const CCountry& c) {
      if (!selected || !mine(c) || !movable(*selected, c))
        return -1;
      if (facesEnemy(c))
        return kTroopsCeiling + c.GetTroops() + aimBonus(bordersAimed(c));
      return nearerTheFront(c, *selected) ? kTroopsCeiling - frontSteps(c) : -1;
    });
  else if (role == "attacker")
    chosen = BestCountry(board, [&](const CCountry& c) {
      if (!mine(c) || c.GetTroops() <= 1 || !HasNeighbour(board, c, enemy) || (!outnumbers(c) && c.GetTroops() < kStackTroops))
        return -1;
      return c.GetTroops() + shownBonus(c) + aimBonus(outnumbersAimed(c)) + (outnumbers(c) ? kOddsBonus : 0);
    });
  else if (role == "strong_attacker")
    chosen = BestCountry(board, [&](const CCountry& c) { return mine(c) && c.GetTroops() > 1 && outnumbers(c) ? c.GetTroops() : -1; });
  else if (role == "move_from") {
    chosen = BestCountry(board, [&](const CCountry& c) {
      // A country behind the front brings its troops up to a country that faces an enemy, the
      // aimed front first; a country on the front keeps its own.
      if (!mine(c) || c.GetTroops() <= 1 || HasNeighbour(board, c, enemy))
        return -1;
      const CCountry* front = BestCountry(board, [&](const CCountry& f) { return facesEnemy(f) && movable(c, f) ? aimBonus(bordersAimed(f)) : -1; });
      if (front)
        return c.GetTroops() + shownBonus(c) + aimBonus(bordersAimed(*front));
      const bool forward = BestCountry(board, [&](const CCountry& f) { return mine(f) && movable(c, f) && nearerTheFront(f, c) ? 0 : -1; });
      return forward ? c.GetTroops() + shownBonus(c) : -1;
    });
    // With nothing behind the front, a front country that outnumbers none of its enemies sends
    // its troops to another front, where they may attack next turn.
    if (!chosen)
      chosen = BestCountry(board, [&](const CCountry& c) {
        if (!facesEnemy(c) || c.GetTroops() <= 1 || outnumbers(c))
          return -1;
        const CCountry* front = BestCountry(board, [&](const CCountry& f) { return facesEnemy(f) && movable(c, f) ? 0 : -1; });
        return front ? c.GetTroops() + shownBonus(c) : -1;
      });
  }
  else if (role == "airfield_site")
    chosen = BestCountry(board, [&](const CCountry& c) { return mine(c) && !c.HasAirfield() ? c.GetTroops() : -1; });
  else if (role == "enemy")
    chosen = BestCountry(board, [&](const CCountry& c) {
      return enemy(c) && board.CountPlayerCountries(c.GetOwner()) > 1 ? c.GetTroops() : -1;
    });
  else if (role == "empty")
    chosen = BestCountry(board, [](const CCountry& c) { return c.GetOwner() < 0 ? 0 : -1; });
  else if (role == "idle")
    chosen = BestCountry(board, [&](const CCountry& c) {
      return mine(c) && (c.GetTroops() <= 1 || !HasNeighbour(board, c, enemy)) ? shownBonus(c) : -1;
    });
  else if (role == "far")
    chosen = BestCountry(board, [&](const CCountry& c) {
      return selected && enemy(c) && !HasNeighbour(board, c, [selected](const CCountry& n) { return &n == selected; }) ? shownBonus(c) : -1;
    });
  if (!chosen)
    return false;
  *continent = chosen->GetRef().continent;
  *country = chosen->GetRef().country;
  return true;
}

namespace {

// Calls `visit(viewport, centre)` with the screen centre of each copy of the country the view
// projects (one copy, or three on a wrapping map) until it answers true; false when none did or
// the board shows no such country.
template <typename Visit>
bool AnyCopyCentre(CGFX_Board* board, int continent, int country, Visit visit)
{
  XK::xkM44 worldToClip;
  const XK::Viewport* viewport = board ? board->GetViewport() : nullptr;
  const CGFX_CountryRecord* record = board ? board->GetCountryRecord(continent, country) : nullptr;
  if (!record || !viewport || !board->GetViewProjection(&worldToClip))
    return false;
  for (int copy = 0; copy < (board->CopiesShown() ? 3 : 1); ++copy) {
    XK::xkV2 centre;
    if (board->ProjectToScreen(&centre, WrapCopyCentre(*board, *record, copy), worldToClip) && visit(viewport, centre))
      return true;
  }
  return false;
}

} // namespace

bool xk_InputScript_CountryOnScreen(CGFX_Board* board, int continent, int country)
{
  return AnyCopyCentre(board, continent, country,
                       [](const XK::Viewport* viewport, const XK::xkV2& centre) { return OnScreen(viewport, centre); });
}

bool xk_InputScript_CountryPoint(CGFX_Board_PC* board, int continent, int country, int* x, int* y,
                                 const std::function<bool(int x, int y)>& covered)
{
  const auto usable = [&](XK::xkV2 point) {
    return PicksCountry(board, point, continent, country) && !(covered && covered(int(point.x), int(point.y)));
  };
  for (const CGFX_Board_PC::LabelPoint& label : board ? board->labelPoints : std::vector<CGFX_Board_PC::LabelPoint>{})
    if (label.continent == continent && label.country == country && usable({label.x, label.y})) {
      *x = int(label.x);
      *y = int(label.y);
      return true;
    }
  return AnyCopyCentre(board, continent, country, [&](const XK::Viewport* viewport, const XK::xkV2& centre) {
    for (int ring = 0; ring <= kSearchRings; ++ring) {
      const int samples = ring == 0 ? 1 : kRingSamples;
      for (int sample = 0; sample < samples; ++sample) {
        const float angle = 6.2831853f * float(sample) / float(samples);
        const XK::xkV2 point{centre.x + std::cos(angle) * kRingStep * float(ring),
                             centre.y + std::sin(angle) * kRingStep * float(ring)};
        if (OnScreen(viewport, point) && usable(point)) {
          *x = int(point.x);
          *y = int(point.y);
          return true;
        }
      }
    }
    return false;
  });
}

namespace {

// A point in an item's own space, then the menu's space, the canvas and the screen (the
// pointer's: the program has one window, screen 0).
XK::xkV2 ItemPointOnScreen(XK::CLube* menus, XK::CLubeMenu* menu, XK::CLubeMenuItem& item, XK::xkV2 point)
{
  XK::xk_M23_TransformPointInPlace(&point, item.Root().LocalTransform());
  XK::xk_M23_TransformPointInPlace(&point, menu->GetTransform(nullptr));
  XK::xk_M23_TransformPointInPlace(&point, menus->GetScreenTransform(0));
  return point;
}

XK::CLubeMenu* FocusMenu(XK::CLube* menus)
{
  XK::CLubeMenuStack* stack = menus ? menus->CurrentStack() : nullptr;
  return stack ? stack->GetActiveFocus() : nullptr;
}

} // namespace

namespace {

// "land X0 Y0 X1 Y1 panel PX PY copies N": the pixels the map's own land spans (every country's
// box, as drawn), the turn panel's left edge and foot, and how many country copies beside the
// map are drawn in the window.
std::string LandLine(CGFX_Board_PC& board)
{
  XK::xkM44 worldToClip;
  const XK::Viewport* viewport = board.GetViewport();
  if (!viewport || !board.GetViewProjection(&worldToClip))
    return "";
  const float width = float(viewport->width), height = float(viewport->height);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  int copies = 0;
  for (CGFX_ContinentRecord& continent : board.continents)
    for (CGFX_CountryRecord& record : continent.countries) {
      XK::xkBox box;
      if (!board.GetCountryBounds(record.lump, &box))
        continue;
      for (const float shift : {0.0f, board.mapWidth, -board.mapWidth}) {
        if (shift != 0.0f && !board.CopiesShown())
          continue;
        float cx0 = 1e9f, cy0 = 1e9f, cx1 = -1e9f, cy1 = -1e9f;
        for (const float x : {box.min.x, box.max.x})
          for (const float y : {box.min.y, box.max.y})
            for (const float z : {box.min.z, box.max.z}) {
              XK::xkV2 p;
              if (board.ProjectToScreen(&p, {x + shift, y, z}, worldToClip))
                cx0 = std::min(cx0, p.x), cy0 = std::min(cy0, p.y), cx1 = std::max(cx1, p.x), cy1 = std::max(cy1, p.y);
            }
        if (shift == 0.0f)
          x0 = std::min(x0, cx0), y0 = std::min(y0, cy0), x1 = std::max(x1, cx1), y1 = std::max(y1, cy1);
        else
          copies += cx1 > 0.0f && cx0 < width && cy1 > 0.0f && cy0 < height;
      }
    }
  const CBoardFreePart free = CBoardFreePart::ForWindow(width, height);
  return "land " + std::to_string(int(x0)) + " " + std::to_string(int(y0)) + " " + std::to_string(int(x1)) + " " +
         std::to_string(int(y1)) + " panel " + std::to_string(int(free.beside.x1)) + " " + std::to_string(int(free.below.y0)) +
         " copies " + std::to_string(copies) + "\n";
}

} // namespace

std::string xk_InputScript_BoardViewLines(CGFX_Board_PC& board)
{
  // A model stands on the country whose lump is its nearest such ancestor (the wrap copies hang
  // below the country's lump).
  std::map<const XK::Lump*, std::pair<int, int>> countries;
  for (int c = 0; c < board.continentCount; ++c)
    for (int k = 0; k < board.continents[size_t(c)].countryCount; ++k)
      if (const CGFX_CountryRecord* record = board.GetCountryRecord(c, k); record && record->lump)
        countries[record->lump] = {c, k};
  std::map<std::pair<int, int>, std::array<int, 2>> models;
  const std::vector<XK::Lump*>* lists[2] = {&board.capitalModels, &board.cityModels};
  for (int kind = 0; kind < 2; ++kind)
    for (const XK::Lump* model : *lists[kind])
      for (const XK::Lump* up = model ? model->parent : nullptr; up; up = up->parent)
        if (const auto found = countries.find(up); found != countries.end()) {
          ++models[found->second][size_t(kind)];
          break;
        }
  std::string lines;
  for (const auto& [lump, ref] : countries) {
    const CGFX_CountryRecord* record = board.GetCountryRecord(ref.first, ref.second);
    const std::array<int, 2> count = models[ref];
    lines += "view " + std::to_string(ref.first) + " " + std::to_string(ref.second) + " " + std::to_string(record->counter.shown) + " " +
             std::to_string(count[0]) + " " + std::to_string(count[1]) + "\n";
    const CBoardCountryDraw d = BoardCountryDraw(board, *record);
    lines += "draw " + std::to_string(ref.first) + " " + std::to_string(ref.second) + " " + std::to_string(d.red) + " " +
             std::to_string(d.green) + " " + std::to_string(d.blue) + " " + std::to_string(d.modelsShown) + " " +
             std::to_string(int(d.airfield)) + " " + std::to_string(int(d.frozen)) + " " + std::to_string(int(d.badge)) + " " +
             std::to_string(d.figure) + " " + std::to_string(int(d.awake)) + "\n";
  }
  if (const CBoardFeatureMarkers* markers = board.GetFeatureMarkers()) {
    const std::pair<const char*, const CMapFeature*> sites[] = {
        {"missile", markers->GetMissile()}, {"dam", markers->GetDam()}, {"temple", markers->GetTemple()}};
    for (const auto& [name, site] : sites)
      if (site)
        lines += std::string("site ") + name + " " + std::to_string(site->GetOwner()) + "\n";
  }
  for (const CGFX_Board_PC::PlannedLabel& label : board.plannedLabels)
    if (label.layer > 0 && label.grow > 1.0f)
      lines += "grown " + std::to_string(label.record->continentIndex) + " " + std::to_string(label.record->countryIndex) + "\n";
  lines += LandLine(board);
  if (const CGFX_Dice* dice = board.GetDice())
    for (int slot = 0; slot < CGFX_Dice::kSlots; ++slot)
      if (const CGFX_Die* die = dice->dieSlots[slot].get(); die && die->rollPlayback && die->IsOnTable())
        lines += "die " + std::to_string(slot) + " " + std::to_string(xk_RB2_GetInstanceTime(die->rollPlayback)) + " " +
                 std::to_string(die->rollPlayback->animation ? die->rollPlayback->animation->duration : 0.0f) + "\n";
  return lines;
}

std::string xk_InputScript_FocusScreen(XK::CLube* menus)
{
  XK::CLubeMenu* menu = FocusMenu(menus);
  const char* name = menu ? menu->GetName() : nullptr;
  return name ? name : "";
}

namespace {

// Runs a snippet of the menu host with the screen's name and the row's number as its arguments;
// returns its first result as a flag and puts its second, if any, in `text`. False and an empty
// text when the menus have no host or the snippet fails; the host's stack is left as it was.
bool RunRowSnippet(XK::CLube* menus, const char* snippet, const std::string& screen, int row,
    std::string* text)
{
  text->clear();
  XK::CLua* host = menus ? menus->GetMenuHost() : nullptr;
  if (!host)
    return false;
  lua_State* L = host->GetState().GetLuaState();
  const int top = lua_gettop(L);
  bool flag = false;
  if (luaL_loadstring(L, snippet) == 0) {
    lua_pushstring(L, screen.c_str());
    lua_pushinteger(L, row);
    if (lua_pcall(L, 2, 2, 0) == 0) {
      flag = lua_toboolean(L, -2);
      const char* result = lua_tostring(L, -1);
      *text = result ? result : "";
    }
  }
  lua_settop(L, top);
  return flag;
}

// Whether a front-end row (`Screens`, fe_look.lua) is a choice, and the text it shows as its
// value: a choice's value, a line's value or a paragraph's text.
bool RowValue(XK::CLube* menus, const std::string& screen, int row, std::string* value)
{
  static const char* const kValue =
      "local name, n = ...\n"
      "local row = Screens and Screens[name] and Screens[name].rows[n]\n"
      "if row == nil then return false, '' end\n"
      "if row.values then return true, tostring(fe_choice_text(row)) end\n"
      "local value = row.value or row.label\n"
      "if type(value) == 'function' then value = value() end\n"
      "return false, value ~= nil and tostring(value) or ''\n";
  return RunRowSnippet(menus, kValue, screen, row, value);
}

// The text at a row's left: its label function's, or its text key's.
std::string RowLabel(XK::CLube* menus, const std::string& screen, int row)
{
  static const char* const kLabel =
      "local name, n = ...\n"
      "local row = Screens and Screens[name] and Screens[name].rows[n]\n"
      "if row == nil then return false, '' end\n"
      "if row.label then return false, tostring(row.label()) end\n"
      "return false, row.key and tostring(tr(row.key)) or ''\n";
  std::string label;
  RunRowSnippet(menus, kLabel, screen, row, &label);
  return label;
}

// A choice's parts: its value (child 2) between "<" (child 3) and ">" (child 4), fe_look.lua.
constexpr size_t kArrowBack = 3;
constexpr size_t kArrowOn = 4;

// The window pixel at the middle of an item's child part across, the item's middle down.
XK::xkV2 PartMiddle(XK::CLube* menus, XK::CLubeMenu* menu, XK::CLubeMenuItem& item, size_t child)
{
  const XK::CLubeMenuItemPart& part = *item.Root().Children()[child];
  const float middle = part.m_position.x - part.m_origin.x + part.m_size.x * 0.5f;
  return ItemPointOnScreen(menus, menu, item, {middle, item.Root().m_size.y * 0.5f});
}

// The focused screen's visible item for row `row` of screen `screen`; null otherwise.
XK::CLubeMenuItem* ShownRow(XK::CLube* menus, const std::string& screen, int row, XK::CLubeMenu** menu)
{
  *menu = FocusMenu(menus);
  const char* name = *menu ? (*menu)->GetName() : nullptr;
  if (!name || screen != name)
    return nullptr;
  XK::CLubeMenuItem* item = (*menu)->FindItemById(row);
  return item && item->Root().m_visible ? item : nullptr;
}

} // namespace

bool xk_InputScript_RowPoint(XK::CLube* menus, const std::string& screen, int row, int* x, int* y)
{
  XK::CLubeMenu* menu = nullptr;
  XK::CLubeMenuItem* item = ShownRow(menus, screen, row, &menu);
  if (!item)
    return false;
  std::string value;
  const XK::CLubeMenuItemPart& root = item->Root();
  // A choice is clicked on its ">": its middle may lie under a long value's "<".
  const XK::xkV2 point = RowValue(menus, screen, row, &value) && root.Children().size() > kArrowOn
                             ? PartMiddle(menus, menu, *item, kArrowOn)
                             : ItemPointOnScreen(menus, menu, *item, {root.m_size.x * 0.5f, root.m_size.y * 0.5f});
  *x = int(std::lround(point.x));
  *y = int(std::lround(point.y));
  return true;
}

bool xk_InputScript_RowReport(XK::CLube* menus, const std::string& screen, int row, std::string* report)
{
  int x = 0, y = 0;
  if (!xk_InputScript_RowPoint(menus, screen, row, &x, &y))
    return false;
  XK::CLubeMenu* menu = nullptr;
  XK::CLubeMenuItem* item = ShownRow(menus, screen, row, &menu);
  std::string value;
  const bool choice = RowValue(menus, screen, row, &value);
  *report = "row " + std::to_string(x) + " " + std::to_string(y) + "\n";
  if (choice && item->Root().Children().size() > kArrowOn) {
    const std::pair<const char*, size_t> arrows[2] = {{"back", kArrowBack}, {"on", kArrowOn}};
    for (const auto& [name, child] : arrows) {
      const XK::xkV2 point = PartMiddle(menus, menu, *item, child);
      *report += std::string(name) + " " + std::to_string(std::lround(point.x)) + " " + std::to_string(std::lround(point.y)) + "\n";
    }
  }
  *report += "value " + value + "\n";
  *report += "label " + RowLabel(menus, screen, row) + "\n";
  return true;
}

bool xk_InputScript_RowReady(XK::CLube* menus, const std::string& screen, int row)
{
  int x = 0, y = 0;
  if (!xk_InputScript_RowPoint(menus, screen, row, &x, &y))
    return false;
  // The front end keeps a screen's rows in `Screens` (fe_look.lua), each with its own functions:
  // a row that takes the focus is ready once it is shown and enabled, an info line once it
  // shows a value (a lobby's seat line: the faction of the player sitting there).
  static const char* const kReady =
      "local name, n = ...\n"
      "local screen = Screens and Screens[name]\n"
      "local row = screen and screen.rows and screen.rows[n]\n"
      "if row == nil or (row.shown ~= nil and row.shown() == false) then return false end\n"
      "if row.info then\n"
      "  local value = row.value\n"
      "  if type(value) == 'function' then value = value() end\n"
      "  return value ~= nil and value ~= ''\n"
      "end\n"
      "return row.enabled == nil or row.enabled() ~= false\n";
  std::string unused;
  return RunRowSnippet(menus, kReady, screen, row, &unused);
}

bool xk_InputScript_MenuCovers(XK::CLube* menus, int x, int y)
{
  XK::CLubeMenuStack* stack = menus ? menus->CurrentStack() : nullptr;
  if (!stack)
    return false;
  // The focused screen and the others active on the stack, as the stack passes the pointer on;
  // each entry a click would press is taken to the screen the way its row's point is.
  for (XK::CLubeMenu* menu : stack->Menus()) {
    if (!menu || !(menu == stack->GetActiveFocus() || menu->m_activeInStack))
      continue;
    for (XK::CLubeMenuItem* item : menu->Items()) {
      if (!item || !item->IsFocusable())
        continue;
      const XK::xkV2 from = ItemPointOnScreen(menus, menu, *item, {0.0f, 0.0f});
      const XK::xkV2 to = ItemPointOnScreen(menus, menu, *item, item->Root().m_size);
      if (float(x) >= std::min(from.x, to.x) && float(x) <= std::max(from.x, to.x) && float(y) >= std::min(from.y, to.y) &&
          float(y) <= std::max(from.y, to.y))
        return true;
    }
  }
  return false;
}
