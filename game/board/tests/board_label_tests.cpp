// Troop labels: the owner cross-fade's timing, and labels of countries behind the camera left
// out rather than projected through a non-positive w.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/board/tests/board_input_fixture.h"
#include "game/board/tests/board_scenes.h"
#include "game/rules/decision.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

TEST(TroopLabelFade, TheNewOwnerFadesInOverItsDurationFromTheFirstFrame)
{
  struct Case {
    const char* name;
    float duration;
    float at;        // seconds of fading when the alpha is read
    float expected;  // the new owner's alpha
  } const cases[] = {
      {"owner change, first frame", 0.6f, 0.1f, std::sin(15.0f * 3.14159265f / 180.0f)},
      {"owner change, half way", 0.6f, 0.3f, 0.70710678f},
      {"owner change, done", 0.6f, 0.6f, 1.0f},
      {"owner change, long after", 0.6f, 2.0f, 1.0f},
      {"capture zoom, half way", 2.4f, 1.2f, 0.70710678f},
      {"capture zoom, done", 2.4f, 2.4f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float timer = -1.0f;
    float alpha = 0.0f;
    const int frames = int(std::lround(c.at / 0.1f));
    for (int frame = 0; frame < frames; ++frame)
      alpha = xk_Board_LabelFade(&timer, false, true, true, c.duration, 0.1f);
    EXPECT_NEAR(alpha, c.expected, 1e-4f);
    EXPECT_LE(timer, c.duration);
  }
}

TEST(TroopLabelFade, ActiveShowsThePreviousOwnerAndTheEndOfTheFadeResetsTheTimer)
{
  float timer = 0.3f;
  // Only active (the spread has not begun): the previous owner's icon alone.
  EXPECT_FLOAT_EQ(xk_Board_LabelFade(&timer, true, false, true, 0.6f, 0.1f), 0.0f);
  EXPECT_FLOAT_EQ(timer, -1.0f);
  // No previous owner, or neither state: the owner in full.
  EXPECT_FLOAT_EQ(xk_Board_LabelFade(&timer, true, true, false, 0.6f, 0.1f), 1.0f);
  timer = -1.0f;
  EXPECT_FLOAT_EQ(xk_Board_LabelFade(&timer, false, false, true, 0.6f, 0.1f), 1.0f);
  EXPECT_FLOAT_EQ(timer, -1.0f);
}

// The contrast ratio of two colours (1 to 21, by their relative luminance).
double ContrastRatio(uint32_t a, uint32_t b)
{
  const auto luminance = [](uint32_t argb) {
    const auto channel = [argb](int shift) {
      const double v = double((argb >> shift) & 0xFF) / 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The digits read on the badge whatever the owner's colour: the ink on the plate has at least
// the contrast of small text (7:1), and the ratio itself is the usual one (21:1 at most).
TEST(TroopLabelDigits, TheInkReadsOnThePlate)
{
  EXPECT_GE(ContrastRatio(kTroopLabelInk, kTroopLabelPlate), 7.0);
  EXPECT_NEAR(ContrastRatio(0xFFFFFFFFu, 0xFF000000u), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0xFF808080u, 0xFF808080u), 1.0, 1e-9);
}

class TroopLabelBoardTest : public CBoardInputFixture {};

TEST_F(TroopLabelBoardTest, CountriesBehindTheCameraGetNoLabel)
{
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < (c == 0 ? 2 : 3); ++k)
      Own(c, k, 1, 2);
  }
  Load(WriteStandardMap("maps/label_map"));
  game.Game().SetCurrentPlayer(&game.Player(1));
  game.Player(1).SetTurnState(TURNSTATE_REINFORCE);
  board.DrawCountryLabels(&game.Board(), nullptr);
  EXPECT_EQ(board.labelsDrawn, 5);

  // Standing among the countries at x 3.5 and looking along +x: the two countries behind the
  // camera (x 1 and 3) would be mirrored into view; only the three ahead are labelled.
  XK::xkM34& m = view.lump->local;
  m.m[0][0] = 0, m.m[0][1] = 0, m.m[0][2] = -1;
  m.m[1][0] = 0, m.m[1][1] = 1, m.m[1][2] = 0;
  m.m[2][0] = 1, m.m[2][1] = 0, m.m[2][2] = 0;
  m.t = {3.5f, 0.6f, 1.0f};
  view.lump->world = m;
  board.DrawCountryLabels(&game.Board(), nullptr);
  EXPECT_EQ(board.labelsDrawn, 3);
}

// Every country keeps its number in each step the player reads the board in, dimmed countries
// included: a move's source chosen (the countries it cannot reach dim), an airfield or a capture
// being placed (the countries it does not apply to dim).
TEST_F(TroopLabelBoardTest, EveryCountryKeepsItsNumberInEveryStep)
{
  Own(0, 0, 0, 3);
  Own(0, 1, 0, 4);
  for (int k = 0; k < 3; ++k)
    Own(1, k, 1, 2);
  Load(WriteStandardMap("maps/steps_map"));
  struct Case {
    const char* name;
    int state;
    bool moveChosen;
  } const cases[] = {{"move, source chosen", TURNSTATE_MOVE, true},
                     {"airfield", TURNSTATE_PLACE_AIRFIELD, false},
                     {"capture", TURNSTATE_SELECT_CAPTURE_TERRITORY, false},
                     {"reinforce", TURNSTATE_REINFORCE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(c.state);
    if (c.moveChosen)
      Human().BeginMove()->SetFromCountry({0, 1});
    board.SelectCountry(board.GetCountryRecord(0, 1));
    board.DrawCountryLabels(&game.Board(), nullptr);
    EXPECT_EQ(board.labelsDrawn, 5);
  }
}

// An airfield goes with its country: once a conquest or a capture has taken the airfield away,
// the next label pass takes its three models off the board. While an airfield is placed, the
// local human's own selected country shows one as a preview until the selection moves on.
TEST_F(TroopLabelBoardTest, AnAirfieldLeavesTheBoardWithItsCountry)
{
  WriteScene("Models/airfield/airfield", Tile("runway", {-0.2f, 0, -0.2f}, {0.2f, 0.1f, 0.2f}));
  const CCountryRef from{0, 0}, airfield{0, 1};
  const auto conquer = [this, from, airfield] {
    auto* attack = static_cast<CGame_DecisionAttack*>(CGame_Decision::Create(DECISION_ATTACK, &game.Player(0), &game.Board()));
    attack->SetFirstCountry(from);
    attack->SetSecondCountry(airfield);
    attack->SetDefender(&game.Player(1));
    CDiceRecord& dice = attack->EnsureDiceRecord();
    dice.Reset();
    dice.defenderLosses = 1;
    dice.rolled = true;
    EXPECT_TRUE(game.Rules().FinishBattle(game.Game(), *attack, game.Board()));
    attack->Release();
  };
  const auto capture = [this, airfield] {
    auto* decision = static_cast<CGame_DecisionCaptureTerritory*>(
        CGame_Decision::Create(DECISION_CAPTURE_TERRITORY, &game.Player(0), &game.Board()));
    decision->SetCountry(airfield);
    game.Rules().ApplyCaptureTerritory(*decision, game.Board());
    decision->Release();
  };
  struct Case {
    const char* name;
    std::function<void()> takeOver;
  } const cases[] = {{"conquered", conquer}, {"captured", capture}};
  Load(WriteStandardMap("maps/airfield_map"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Own(0, 0, 0, 4);
    Own(0, 1, 1, 1);
    Own(1, 0, 1, 2);
    Own(1, 1, 1, 2);
    Own(1, 2, 1, 2);
    game.Board().GetCountryByRef(airfield).SetAirfield();
    Play(TURNSTATE_ATTACK);
    CGFX_CountryRecord* record = board.GetCountryRecord(airfield);
    ASSERT_NE(record, nullptr);
    board.DrawCountryLabels(&game.Board(), nullptr);
    ASSERT_TRUE(record->hasAirfield) << "the map's airfield stands on its country";
    XK::Lump* models[3] = {record->airfieldModels[0], record->airfieldModels[1], record->airfieldModels[2]};
    for (XK::Lump* model : models) {
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->parent, record->lump);
    }
    // The models serving the wrap copies stand a map width aside: the country's bounds (what a
    // zoom onto it frames) stay its own.
    XK::xkBox own{}, served{};
    ASSERT_TRUE(board.GetCountryBounds(record->lump, &own));
    models[1]->local.t.x += 40.0f;
    models[2]->local.t.x -= 40.0f;
    ASSERT_TRUE(board.GetCountryBounds(record->lump, &served));
    models[1]->local.t.x -= 40.0f;
    models[2]->local.t.x += 40.0f;
    EXPECT_FLOAT_EQ(served.max.x - served.min.x, own.max.x - own.min.x);

    c.takeOver();
    ASSERT_EQ(game.Board().GetOwnerAtRef(airfield), 0);
    board.DrawCountryLabels(&game.Board(), nullptr);
    EXPECT_FALSE(record->hasAirfield);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(record->airfieldModels[i], nullptr);
      EXPECT_EQ(models[i]->parent, nullptr) << "model " << i << " is off the board";
    }
  }

  // Placing an airfield: the human's own selected country previews one; another does not.
  Play(TURNSTATE_PLACE_AIRFIELD);
  board.SelectCountry(board.GetCountryRecord(airfield));
  board.DrawCountryLabels(&game.Board(), nullptr);
  EXPECT_TRUE(board.GetCountryRecord(airfield)->hasAirfield) << "the preview";
  board.SelectCountry(board.GetCountryRecord(1, 0));
  board.DrawCountryLabels(&game.Board(), nullptr);
  EXPECT_FALSE(board.GetCountryRecord(airfield)->hasAirfield) << "the preview goes with the selection";
  EXPECT_FALSE(board.GetCountryRecord(1, 0)->hasAirfield) << "not the human's country";
}

} // namespace
} // namespace BoardTest
