// The battle dice drawn headless at 1280 x 720 on the World board: a throw mid-flight and at
// rest (shots "dice_gl_throw.png" and "dice_gl_rest.png" beside the test binary, to be looked
// at), and each die at rest seen from straight above ("dice_gl_top_<slot>.png"): its pips stand
// out from the face around them and their count reads the value the die shows; the markers on
// their dice ("dice_gl_markers.png"), killed losers bursting ("dice_gl_markers_death.png") and
// the win effect's sparks drawn from the winner to the loser ("dice_gl_win.png").
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/random/random.h"
#include "engine/foundation/time/clock.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/maths/matrix.h"
#include "engine/physics/rb2.h"
#include "engine/render/text/font.h"
#include "engine/scene/lump.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/board.h"
#include "game/board/gfx_dice.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/faction_list.h"
#include "game/rules/game_session.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"
#include "testsupport/temp_dir.h"

namespace BoardGl {
namespace {

float Luminance(const Picture& picture, int x, int y)
{
  float rgb[3];
  picture.At(x, y, rgb);
  return 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
}

// Whether a pixel's colour differs by more than a tenth in any channel between the pictures.
bool ColourChanged(const Picture& a, const Picture& b, int x, int y)
{
  float ca[3], cb[3];
  a.At(x, y, ca);
  b.At(x, y, cb);
  for (int c = 0; c < 3; ++c)
    if (std::fabs(ca[c] - cb[c]) > 0.1f)
      return true;
  return false;
}

// The pips inside a square of the picture: pixels that differ from the face's median luminance
// by more than `threshold`, gathered into 4-connected regions of at least `minimum` pixels.
struct PipRegions {
  int count = 0;
  float weakestContrast = 1.0f;
};
PipRegions FindPips(const Picture& picture, int cx, int cy, int half, float threshold, int minimum)
{
  std::vector<float> values;
  for (int y = cy - half; y <= cy + half; ++y)
    for (int x = cx - half; x <= cx + half; ++x)
      values.push_back(Luminance(picture, x, y));
  std::vector<float> sorted = values;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const float face = sorted[sorted.size() / 2];
  const int side = 2 * half + 1;
  std::vector<int> label(values.size(), 0);
  PipRegions found;
  for (size_t start = 0; start < values.size(); ++start) {
    if (label[start] || std::fabs(values[start] - face) <= threshold)
      continue;
    std::vector<size_t> stack = {start};
    label[start] = 1;
    int size = 0;
    float sum = 0.0f;
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      ++size;
      sum += values[at];
      const int x = int(at % size_t(side)), y = int(at / size_t(side));
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= side || n[1] >= side)
          continue;
        const size_t i = size_t(n[1] * side + n[0]);
        if (!label[i] && std::fabs(values[i] - face) > threshold) {
          label[i] = 1;
          stack.push_back(i);
        }
      }
    }
    if (size < minimum)
      continue;
    ++found.count;
    found.weakestContrast = std::fmin(found.weakestContrast, std::fabs(sum / float(size) - face));
  }
  return found;
}

class DiceGlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_stage = new Stage((s_userDir.Path() / "user").string()); }
  static void TearDownTestSuite()
  {
    delete s_stage;
    s_stage = nullptr;
  }
  void SetUp() override
  {
    if (!s_stage->Ok())
      GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
    XK::ApplicationInfo* info = xk_DataPath_GetInstance();
    ASSERT_NE(info, nullptr);
    // Data paths are taken from the stage's folder (the board content's parent).
    const std::string relative = std::filesystem::relative(XK_DICE_VIEW_DATA, std::filesystem::current_path()).string();
    xk_DataPath_AddPath(info, XK::kDataPaths, relative.c_str(), 2, 1.0f);
    xk_DiskPath_ForgetAll();
    const std::string factions = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Factions/factions.txt";
    ASSERT_EQ(m_factions.Load(factions.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(LoadBoardWithDice(nullptr));
    // The dice at their own size, as the zoomed-in camera shows them (from higher up they grow).
    XK::xkM34& root = m_board->GetDiceRoot()->local;
    const XK::xkV3 at = root.t;
    const float grown = std::hypot(root.m[0][0], root.m[0][1], root.m[0][2]);
    XK::xkM34 shrink;
    XK::xk_M34_SetScale(&shrink, 1.0f / grown, 1.0f / grown, 1.0f / grown);
    XK::xk_M34_MulInPlace(&root, shrink);
    root.t = at;
  }
  void TearDown() override
  {
    if (s_stage)
      s_stage->ReleaseBoard();
  }

  // The World board for the game given (none: no labels), its dice loaded and their root placed
  // in front of the camera.
  void LoadBoardWithDice(CGame* game)
  {
    m_board = s_stage->LoadBoard("World", game);
    ASSERT_NE(m_board, nullptr);
    m_board->LoadDice(m_factions, false);
    const CGFX_Dice& dice = *m_board->GetDice();
    ASSERT_NE(dice.GetSet(0), nullptr);
    ASSERT_NE(dice.GetSet(0)->diceModel, nullptr) << "the dice content did not load from " << XK_DICE_VIEW_DATA;
    for (int r = 0; r < kDiceRecordings; ++r) ASSERT_NE(dice.rollAnims[r], nullptr) << r;
    ASSERT_NE(dice.slideAnim, nullptr);
    ASSERT_GT(dice.positions[0][0][0].m[0][0], 0.0f);
    m_board->PlaceDiceRoot();
    ASSERT_NE(m_board->GetDiceRoot(), nullptr);
  }

  // Throws both sides of the record and holds every roll at `time` (seconds, clamped to its end).
  void ThrowAndHold(float time)
  {
    CGFX_Dice& dice = *m_board->GetDice();
    dice.ThrowAttacker(m_board->GetDiceRoot(), &m_attack);
    dice.ThrowDefender(m_board->GetDiceRoot(), &m_attack);
    for (auto& die : dice.dieSlots) {
      if (!die->rollPlayback || !die->IsOnTable())
        continue;
      xk_RB2_SetInstanceSpeed(die->rollPlayback, 0.0f);
      xk_RB2_SetInstanceTime(die->rollPlayback, time);
    }
  }
  void SetRecord(std::vector<int> attacker, std::vector<int> defender)
  {
    CDiceRecord& r = m_attack.EnsureDiceRecord();
    r.Reset();
    for (size_t i = 0; i < attacker.size(); ++i) r.attackerDice[i] = attacker[i];
    for (size_t i = 0; i < defender.size(); ++i) r.defenderDice[i] = defender[i];
    r.attackerDiceRolled = int(attacker.size());
    r.defenderDiceRolled = int(defender.size());
  }
  static std::string Shot(const std::string& name) { return std::string(XK_BOARD_GL_SHOTS) + "/dice_gl_" + name + ".png"; }
  // Puts the camera close over the table, looking down at it as the board's camera does; returns
  // the camera's matrix to put back.
  XK::xkM34 LookCloseAtTable()
  {
    XK::Lump* camera = m_board->GetCamera()->GetCameraLump();
    const XK::xkM34 saved = camera->local;
    // A frame brings the root's world place up to date: it was placed after the last one.
    EXPECT_TRUE(s_stage->Frame());
    const XK::xkV3 table = m_board->GetDiceRoot()->world.t;
    XK::xk_M34_SetRotationX(&camera->local, 55.0f);
    camera->local.t = {table.x, table.y + 1.47f, table.z - 1.03f};
    return saved;
  }
  // Effects run on the engine's frame time: a stepped one (0.05 s a frame), so a shot shows them
  // the same time in however slowly the frames draw. The frames are stepped, then one is drawn
  // into the picture on the same clock (a real-time frame after slow steps would age the effects
  // by however long the steps took).
  static bool StepEngineFramesAndDraw(int frames, Picture* picture, const std::string& shot)
  {
    XK::ReplayClock steps;
    steps.playingBack = true;
    steps.values[3] = steps.values[4] = steps.values[5] = 0.05f;
    XK::xk_Time_SetReplayClock(&steps);
    for (int i = 0; i < frames; ++i) {
      steps.values[1] = steps.values[0];
      steps.values[0] += 0.05f;
      s_stage->Step();
    }
    steps.values[1] = steps.values[0];
    steps.values[0] += 0.05f;
    const bool drawn = s_stage->Frame(picture, shot);
    XK::xk_Time_SetReplayClock(nullptr);
    return drawn;
  }
  // Pixels whose luminance differs by more than 0.1 between the pictures, in a square round a
  // point of the world.
  static int ChangedAround(const Picture& a, const Picture& b, const XK::xkV3& at, int half)
  {
    XK::xkV2 centre;
    EXPECT_TRUE(s_stage->Project(at, &centre));
    int changed = 0;
    for (int y = int(centre.y) - half; y <= int(centre.y) + half; ++y)
      for (int x = int(centre.x) - half; x <= int(centre.x) + half; ++x)
        changed += std::fabs(Luminance(a, x, y) - Luminance(b, x, y)) > 0.1f;
    return changed;
  }

  static XK::Test::TempDir s_userDir;
  static Stage* s_stage;
  CGFX_Board_PC* m_board = nullptr;
  CFactionList m_factions;
  CGame_DecisionAttack m_attack{nullptr};
};

XK::Test::TempDir DiceGlTest::s_userDir;
Stage* DiceGlTest::s_stage = nullptr;

TEST_F(DiceGlTest, AThrowIsDrawnMidFlightAndAtRest)
{
  SetRecord({6, 5, 3}, {4, 2});
  const XK::xkV3 root = m_board->GetDiceRoot()->local.t;
  XK::xkV2 centre;
  ASSERT_TRUE(s_stage->Project(root, &centre));
  Picture empty;
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&empty));
  for (const auto& [name, time] : {std::pair{"throw", 0.25f}, std::pair{"rest", 10.0f}}) {
    SCOPED_TRACE(name);
    ThrowAndHold(time);
    Picture picture;
    ASSERT_TRUE(s_stage->Frame());
    ASSERT_TRUE(s_stage->Frame(&picture, Shot(name)));
    // The dice change the picture round the dice root.
    int changed = 0;
    for (int y = int(centre.y) - 120; y < int(centre.y) + 120; y += 2)
      for (int x = int(centre.x) - 200; x < int(centre.x) + 200; x += 2)
        changed += std::fabs(Luminance(picture, x, y) - Luminance(empty, x, y)) > 0.1f;
    EXPECT_GT(changed, 100);
  }
  m_board->GetDice()->HideAll();
}

// Seen from twice the zoomed-in height the dice are twice as large, so they look the same size;
// from lower down they keep their own size.
TEST_F(DiceGlTest, TheDiceGrowWithTheCamerasHeight)
{
  XK::Lump* camera = m_board->GetCamera()->GetCameraLump();
  const float in = m_board->GetCamera()->GetZoomedInHeight();
  for (const auto& [height, scale] : {std::pair{2.0f * in, 2.0f}, std::pair{in, 1.0f}, std::pair{0.5f * in, 1.0f}}) {
    camera->local.t.y = height;
    m_board->PlaceDiceRoot();
    const XK::xkM34& root = m_board->GetDiceRoot()->local;
    EXPECT_NEAR(std::hypot(root.m[0][0], root.m[0][1], root.m[0][2]), scale, 1e-4f) << height;
    EXPECT_NEAR(std::hypot(root.m[1][0], root.m[1][1], root.m[1][2]), scale, 1e-4f) << height;
  }
}

TEST_F(DiceGlTest, EachDieAtRestSeenFromAboveReadsItsValueByItsPips)
{
  SetRecord({6, 5, 3}, {4, 2, 1});
  ThrowAndHold(10.0f);
  ASSERT_TRUE(s_stage->Frame());
  XK::Lump* camera = m_board->GetCamera()->GetCameraLump();
  const XK::xkM34 saved = camera->local;
  const struct {
    int slot, value;
  } kDice[] = {{0, 6}, {1, 5}, {2, 3}, {12, 4}, {13, 2}, {14, 1}};
  for (const auto& d : kDice) {
    SCOPED_TRACE(d.slot);
    const CGFX_Die& die = *m_board->GetDice()->dieSlots[d.slot];
    const XK::xkV3 top = die.rollFace->world.t;
    XK::xk_M34_SetRotationX(&camera->local, 90.0f);
    camera->local.t = {top.x, top.y + 1.5f, top.z};
    Picture picture;
    ASSERT_TRUE(s_stage->Frame());
    ASSERT_TRUE(s_stage->Frame(&picture, Shot("top_" + std::to_string(d.slot))));
    XK::xkV2 centre, corner;
    ASSERT_TRUE(s_stage->Project(top, &centre));
    // Half the flat part of the top face (side 0.3 less its rounded edges), on the picture.
    ASSERT_TRUE(s_stage->Project({top.x + 0.11f, top.y + 0.15f, top.z}, &corner));
    const int half = int(std::fabs(corner.x - centre.x));
    ASSERT_GT(half, 20) << "the die is too small on the picture to count its pips";
    const PipRegions pips = FindPips(picture, int(centre.x), int(centre.y), half, 0.25f, half * half / 200);
    EXPECT_EQ(pips.count, d.value);
    EXPECT_GT(pips.weakestContrast, 0.35f);
  }
  camera->local = saved;
  m_board->GetDice()->HideAll();
}

// The markers ride on their dice (the plus-one on the attacker's raised highest die, the
// attacker's reward die and the defender's barracks die) and the killed losers burst into their
// sets' death effects: shot "dice_gl_markers_death.png".
TEST_F(DiceGlTest, MarkersRideTheirDiceAndKilledLosersBurst)
{
  CGFX_Dice& dice = *m_board->GetDice();
  for (const XK::Lump* marker : {dice.plusOne, dice.plusOneDefender, dice.bonusModels[1], dice.bonusModels[2],
                                 dice.bonusModels[3]})
    ASSERT_NE(marker, nullptr) << "board_builder writes the dice markers";
  for (int f = 0; f < m_factions.GetNumFactions(); ++f)
    ASSERT_NE(dice.GetSet(m_factions.GetAt(f)->GetId())->deathEffect, nullptr) << "dice_pack writes every death effect";

  SetRecord({6, 5, 3}, {4, 2});
  CDiceRecord& r = m_attack.EnsureDiceRecord();
  r.attackerAirfield = true;
  r.attackerExtraDie = 3;
  r.attackerExtraKind = 1;
  r.defenderExtraDie = 2;
  r.defenderExtraKind = 3;
  ThrowAndHold(10.0f);
  const XK::xkM34 saved = LookCloseAtTable();
  EXPECT_EQ(dice.plusOne->parent, dice.dieSlots[0]->rollPivot);
  EXPECT_EQ(dice.bonusModels[1]->parent, dice.dieSlots[2]->rollPivot);
  EXPECT_EQ(dice.bonusModels[3]->parent, dice.dieSlots[13]->rollPivot);
  Picture marked;
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&marked, Shot("markers")));

  dice.ShowResults(&m_attack, m_board->GetDiceRoot());
  ASSERT_FALSE(dice.losers.empty());
  // The bursts' shards fly where the dice draw them: a seeded draw tests the same burst each run.
  xk_Random_SetSeed(9);
  for (int n = 0; n < int(dice.losers.size()); ++n)
    dice.KillLoser(n);
  // A fifth of a second into the bursts.
  Picture burst;
  ASSERT_TRUE(StepEngineFramesAndDraw(4, &burst, Shot("markers_death")));
  for (const int slot : dice.losers) {
    SCOPED_TRACE(slot);
    const CGFX_Die& die = *dice.dieSlots[slot];
    ASSERT_NE(die.deathCopy, nullptr);
    // Above the die's top (0.3 high), where the dead die's own colours do not reach.
    const XK::xkV3 at = die.deathCopy->world.t;
    XK::xkV2 low, high;
    ASSERT_TRUE(s_stage->Project({at.x - 0.3f, at.y + 0.33f, at.z}, &low));
    ASSERT_TRUE(s_stage->Project({at.x + 0.3f, at.y + 0.6f, at.z}, &high));
    int changed = 0;
    for (int y = int(high.y); y < int(low.y); ++y)
      for (int x = int(low.x); x < int(high.x); ++x)
        changed += ColourChanged(burst, marked, x, y);
    // A dark die's dust over the deep sea is a set's colour over navy rather than a brighter
    // patch, so the colour is compared, not the luminance: a few hundred pixels show the burst.
    EXPECT_GT(changed, 300) << "shards and dust over the killed die";
  }
  m_board->GetCamera()->GetCameraLump()->local = saved;
  dice.HideAll();
}

// The win effect of a compared pair stands on the winning die and its sparks are drawn over to
// the losing one: more of them gather over the loser than over the winner's far side, where they
// would spread as much without the pull. Shot "dice_gl_win.png".
TEST_F(DiceGlTest, TheWinEffectsSparksAreDrawnFromTheWinnerToTheLoser)
{
  CGFX_Dice& dice = *m_board->GetDice();
  ASSERT_NE(dice.winEffects[0], nullptr) << "board_builder writes the win effect";
  SetRecord({5}, {2});
  ThrowAndHold(10.0f);
  const XK::xkM34 saved = LookCloseAtTable();
  Picture before;
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&before));
  // The sparks' spread is random: one sequence, so the picture is the same on every run.
  xk_Random_SetSeed(7);
  dice.ShowResults(&m_attack, m_board->GetDiceRoot());
  ASSERT_EQ(dice.comparedPairs, 1);
  ASSERT_EQ(dice.losers, std::vector<int>{12});
  EXPECT_EQ(dice.winEffects[0]->parent, m_board->GetDiceRoot());
  EXPECT_EQ(dice.winEffects[1]->parent, nullptr) << "one pair, one effect";
  Picture after;
  ASSERT_TRUE(StepEngineFramesAndDraw(16, &after, Shot("win")));
  const XK::xkM34& table = m_board->GetDiceRoot()->world;
  XK::xkV3 winner, loser;
  XK::xk_M34_TransformPoint(&winner, dice.dieSlots[0]->throwPosition, table);
  XK::xk_M34_TransformPoint(&loser, dice.dieSlots[12]->throwPosition, table);
  // Halfway over to the loser, and as far beyond the winner on the other side; both above the
  // dice.
  const XK::xkV3 towards{winner.x + 0.5f * (loser.x - winner.x), winner.y + 0.4f, winner.z + 0.5f * (loser.z - winner.z)};
  const XK::xkV3 away{winner.x - 0.5f * (loser.x - winner.x), winner.y + 0.4f, winner.z - 0.5f * (loser.z - winner.z)};
  const int near = ChangedAround(before, after, towards, 30);
  const int far = ChangedAround(before, after, away, 30);
  EXPECT_GT(near, 150) << "sparks over the losing die";
  EXPECT_GT(near, 3 * far) << "drawn towards the loser, not sprayed round the winner (" << far << " away)";
  m_board->GetCamera()->GetCameraLump()->local = saved;
  dice.HideAll();
}

// A throw that lands on a troop badge is drawn over it, and once the dice leave the table the
// badge is seen again: the labels are 2D, drawn after the board's 3D pass, so the dice are drawn
// in a pass of their own after them. Shot "dice_gl_over_badge.png".
TEST_F(DiceGlTest, ThrownDiceAreDrawnOverTheBadgesAndTheBadgesComeBackOnceTheyAreCleared)
{
  const std::filesystem::path boards = std::filesystem::path(XK_CONTENT_DIR) / "DATA_CORE/DATA_ALL_PLATFORMS/Board";
  TestGame::CFixture game(3, {});
  CBoard& rules = game.Board();
  ASSERT_TRUE(game.LoadAndDeal(boards / "World.txt", boards / "World_continents.txt"));
  game.Player(0).SetTurnState(TURNSTATE_ATTACK);
  s_stage->ReleaseBoard();
  ASSERT_NO_FATAL_FAILURE(LoadBoardWithDice(&game.Game()));
  CGFX_Dice& dice = *m_board->GetDice();

  // The board with its labels, then without them (the countries keep the colours the label
  // pass gave them).
  Picture bare, labelled;
  s_stage->DrawLabelsOf(&rules, XK::xk_Font_GetDefault());
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&labelled));
  ASSERT_GT(m_board->labelsDrawn, 0);
  s_stage->DrawLabelsOf(nullptr, nullptr);
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&bare));
  s_stage->DrawLabelsOf(&rules, XK::xk_Font_GetDefault());

  // The dice at rest, moved so that the attacker's first die stands on the drawn badge nearest
  // to it.
  SetRecord({6, 5, 3}, {4, 2});
  ThrowAndHold(10.0f);
  ASSERT_TRUE(s_stage->Frame());
  const CGFX_Die& die = *dice.dieSlots[0];
  XK::xkV2 dieAt;
  ASSERT_TRUE(s_stage->Project(die.rollFace->world.t, &dieAt));
  const CGFX_Board_PC::PlannedLabel* badge = nullptr;
  XK::xkV2 badgeAt{};
  for (size_t i = 0; i < m_board->plannedLabels.size() && i < m_board->labelPlaces.size(); ++i) {
    const CGFX_Board_PC::PlannedLabel& label = m_board->plannedLabels[i];
    const XK::xkV2 at = m_board->labelPlaces[i].at;
    if (label.layer != 1 || at.x < 100.0f || at.y < 100.0f || at.x > kWidth - 100.0f || at.y > kHeight - 100.0f)
      continue;
    if (!badge || std::hypot(at.x - dieAt.x, at.y - dieAt.y) < std::hypot(badgeAt.x - dieAt.x, badgeAt.y - dieAt.y)) {
      badge = &label;
      badgeAt = at;
    }
  }
  ASSERT_NE(badge, nullptr);
  const float half = badge->half;
  ASSERT_GT(half, 8.0f);
  // A pixel step on the table near the die, to carry the die's picture onto the badge's.
  const XK::xkV3 face = die.rollFace->world.t;
  XK::xkV2 stepX, stepZ;
  ASSERT_TRUE(s_stage->Project({face.x + 0.1f, face.y, face.z}, &stepX));
  ASSERT_TRUE(s_stage->Project({face.x, face.y, face.z + 0.1f}, &stepZ));
  const float ax = (stepX.x - dieAt.x) / 0.1f, ay = (stepX.y - dieAt.y) / 0.1f;
  const float bx = (stepZ.x - dieAt.x) / 0.1f, by = (stepZ.y - dieAt.y) / 0.1f;
  const float det = ax * by - bx * ay;
  ASSERT_NE(det, 0.0f);
  const float dx = badgeAt.x - dieAt.x, dy = badgeAt.y - dieAt.y;
  XK::xkV3& root = m_board->GetDiceRoot()->local.t;
  root.x += (dx * by - bx * dy) / det;
  root.z += (ax * dy - dx * ay) / det;

  Picture diceOnly, both;
  s_stage->DrawLabelsOf(nullptr, nullptr);
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&diceOnly));
  s_stage->DrawLabelsOf(&rules, XK::xk_Font_GetDefault());
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&both, Shot("over_badge")));
  ASSERT_TRUE(s_stage->Project(die.rollFace->world.t, &dieAt));
  EXPECT_LT(std::hypot(dieAt.x - badgeAt.x, dieAt.y - badgeAt.y), half / 2.0f) << "the die does not stand on the badge";

  // Round the die's middle, within the badge: where the badge shows on the labelled board and
  // the die on the board without labels, the picture with both shows the die.
  int compared = 0, dieSeen = 0, badgeSeen = 0;
  const int reach = int(half * 0.6f);
  for (int y = int(badgeAt.y) - reach; y <= int(badgeAt.y) + reach; ++y) {
    for (int x = int(badgeAt.x) - reach; x <= int(badgeAt.x) + reach; ++x) {
      if (!ColourChanged(labelled, bare, x, y) || !ColourChanged(diceOnly, bare, x, y) ||
          !ColourChanged(labelled, diceOnly, x, y))
        continue;
      ++compared;
      dieSeen += !ColourChanged(both, diceOnly, x, y);
      badgeSeen += !ColourChanged(both, labelled, x, y);
    }
  }
  ASSERT_GT(compared, 40) << "too little of the die over the badge to tell which is drawn on top";
  EXPECT_GT(dieSeen, compared * 9 / 10) << "the badge hides the die (" << badgeSeen << " of " << compared << " pixels)";
  EXPECT_FALSE(m_board->GetDiceRoot()->flags & XK::XK_LUMP_FLAG_DRAWING_2D) << "the dice's own pass has run";

  // The dice leave the table: the badge is drawn again where they stood, and nothing more of
  // the dice is drawn over the labels.
  dice.HideAll();
  Picture cleared;
  ASSERT_TRUE(s_stage->Frame());
  ASSERT_TRUE(s_stage->Frame(&cleared));
  int badgePixels = 0, badgeBack = 0;
  for (int y = int(badgeAt.y) - reach; y <= int(badgeAt.y) + reach; ++y) {
    for (int x = int(badgeAt.x) - reach; x <= int(badgeAt.x) + reach; ++x) {
      if (!ColourChanged(labelled, bare, x, y))
        continue;
      ++badgePixels;
      badgeBack += !ColourChanged(cleared, labelled, x, y);
    }
  }
  ASSERT_GT(badgePixels, 40);
  EXPECT_GT(badgeBack, badgePixels * 9 / 10);
}

} // namespace
} // namespace BoardGl
