// Map features: the owner colour transition, the missile's turn and launch, the feature set's
// lumps and holders.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"
#include "game/board/board_feature_markers.h"
#include "game/board/map_feature.h"
#include "game/board/tests/feature_board_fixture.h"

namespace BoardTest {
namespace {

// Compares channel by channel with a small tolerance, since blended colours are results of float
// arithmetic and need not match to the last bit.
void ExpectColour(const XK::FloatColour& actual, const XK::FloatColour& expected)
{
  EXPECT_NEAR(actual.red, expected.red, 1e-4f);
  EXPECT_NEAR(actual.green, expected.green, 1e-4f);
  EXPECT_NEAR(actual.blue, expected.blue, 1e-4f);
  EXPECT_NEAR(actual.alpha, expected.alpha, 1e-4f);
}

// Player p's test colour, as the features' lookup gives it.
const XK::FloatColour& PlayerColour(int player)
{
  // Static storage keeps the returned references valid after the call, and one slot for each
  // player lets a test hold two colours at once. The player must be 0 to 5; the no-owner value -1
  // has no slot and is compared with kNeutralColour instead.
  static XK::FloatColour colours[6];
  FeatureTestColour(player, &colours[player]);
  return colours[player];
}

// Looks at the lump's own flag only, not at its parents, and treats a missing lump as not shown.
bool Shown(const XK::Lump* lump) { return lump && (lump->flags & XK::XK_LUMP_FLAG_ACTIVE); }

// A missile lump as the map scene has it: range, reticle and the launch's hidden part.
XK::Lump* MakeMissileLump()
{
  auto* missile = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "MISSILE");
  for (const char* name : {"W_range", "W_Reticulum", "HIDE"})
    XK::Lump_AttachAsLastChild(new XK::Lump(XK::XK_LUMP_TYPE_NULL, name), missile);
  return missile;
}

// Gives the tests a clock set by hand and a small tree, a "connections" parent with one feature
// and its part. Features made in a test body are locals, so they are destroyed before TearDown
// deletes the parent lump they were attached to.
class MapFeatureTest : public CBoardFixture {
protected:
  void SetUp() override
  {
    CBoardFixture::SetUp();
    // Features are attached to the board and take their time from it, so a test controls every
    // transition by setting this clock.
    board.SetCameraClock(&clock);
    XK::Lump_AttachAsLastChild(feature, parent);
    XK::Lump_AttachAsLastChild(new XK::Lump(XK::XK_LUMP_TYPE_NULL, "part"), feature);
  }
  void TearDown() override
  {
    delete parent;
    CBoardFixture::TearDown();
  }
  // One update that settles nothing, then one at `seconds` into the transition.
  void SampleAt(CMapFeature& f, float seconds)
  {
    // The value is the length of each following update, not a running time. That is why two
    // updates are needed to be one such step into the transition: the first does not advance it.
    clock.seconds = seconds;
    f.Update();
    f.Update();
  }

  CManualClock clock;
  XK::Lump* parent = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "connections");
  XK::Lump* feature = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "DAM1");
};

TEST_F(MapFeatureTest, ALiveOwnerChangeShowsOldFlashesNewBlendsAndSettles)
{
  // The weights do not simply rise: the old colour at 0.5 s, the new one flashed at 1.2 s, half of
  // each at 2.0 s and the new one for good at 2.6 s. Only the last sample is done.
  struct Sample {
    float seconds;
    float newWeight;  // 0 the old owner's colour, 1 the new one's
    bool done;
  } const samples[] = {{0.5f, 0.0f, false}, {1.2f, 1.0f, false}, {2.0f, 0.5f, false}, {2.6f, 1.0f, true}};
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.seconds);
    // A new part for each sample, so every transition starts from a settled owner 1. The lumps are
    // checked for the address of this part's colour, not for an equal value.
    CMapFeaturePart part;
    part.SetColourLookup(FeatureTestColour);
    part.Attach(&board, parent, feature);
    // True makes the change immediate, so a single update settles owner 1; the later call with
    // false starts the live transition being sampled.
    part.SetOwner(1, true);
    part.StartTransition();
    part.Update();
    ExpectColour(part.GetColour(), PlayerColour(1));
    part.SetOwner(2, false);
    part.StartTransition();
    SampleAt(part, sample.seconds);
    XK::FloatColour expected;
    const XK::FloatColour& from = PlayerColour(1);
    const XK::FloatColour& to = PlayerColour(2);
    // The weight belongs to the first colour passed, so the new colour goes first: 0 gives the old
    // owner's colour and 1 the new one's.
    xk_Colour_Lerp(&to, &from, sample.newWeight, &expected);
    ExpectColour(part.GetColour(), expected);
    EXPECT_EQ(part.IsDone(), sample.done);
    // The whole subtree wears the colour.
    for (XK::Lump* lump = feature; lump; lump = XK::Lump_NextInTree(lump, feature))
      EXPECT_EQ(lump->materialOverride, &part.GetColour());
  }
}

TEST_F(MapFeatureTest, GivingTheMissileAwayEndsNeutralWithoutShowingItsRange)
{
  XK::Lump* missileLump = MakeMissileLump();
  XK::Lump_AttachAsLastChild(missileLump, parent);
  CMissile missile;
  missile.SetColourLookup(FeatureTestColour);
  missile.Attach(&board, parent, missileLump);
  XK::Lump* range = XK::Lump_FindByName(missileLump, "W_range");
  // Attaching hides the range, before there is any owner.
  EXPECT_FALSE(Shown(range));
  EXPECT_FLOAT_EQ(missile.GetHeading(), CMissile::kStartHeading);

  missile.SetOwner(2, true);
  missile.StartTransition();
  missile.Refresh();
  ExpectColour(missile.GetColour(), PlayerColour(2));
  EXPECT_TRUE(Shown(range)) << "an immediate change settles, and shows the range, on its first update";

  // Owner -1 means nobody. The range was visible just before, so this change must hide it again as
  // well as turn the colour neutral.
  missile.SetOwner(-1, true);
  missile.StartTransition();
  missile.Refresh();
  ExpectColour(missile.GetColour(), XK::FloatColour(CMapFeature::kNeutralColour));
  EXPECT_FALSE(missile.IsOwned());
  EXPECT_FALSE(Shown(range)) << "no owner: the transition end does not run";
}

// The heading vector as the missile's lump turns: (0, 0, -1) turned about Y.
XK::xkV3 FacingAt(float heading)
{
  // Heading 0 faces along minus Z. Using the engine's own rotation keeps the test's sense of
  // turning the same as the lump's.
  XK::xkM34 turn;
  XK::xk_M34_SetRotationY(&turn, heading);
  XK::xkV3 f;
  XK::xk_M34_RotateVector(&f, {0.0f, 0.0f, -1.0f}, turn);
  return f;
}

TEST(MissileTurn, FarTargetsTurnAtFullRateNearOnesSlowerAndTheLastDegreeSnaps)
{
  // Over 0.01 s a target 30 degrees off gives a step of 200 * 0.01 = 2 degrees, and one 10 degrees
  // off gives 0.8. At half a degree the whole remainder is taken in one step and aimed is set, so
  // the rate column is not used there.
  struct Case {
    float offset;        // degrees from the heading to the bearing
    float expectedRate;  // degrees per second
    bool aimed;
  } const cases[] = {{30.0f, 200.0f, false}, {-30.0f, 200.0f, false}, {10.0f, 80.0f, false},
                     {-10.0f, 80.0f, false}, {0.5f, 0.0f, true},     {0.0f, 0.0f, true}};
  const float seconds = 0.01f;
  // Starting from 0 makes the negative offsets cross the point where 0 meets 360, the place where
  // a turn could go the long way round.
  for (float heading : {0.0f, 90.0f, 300.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "heading " << heading << ", offset " << c.offset);
      const XK::xkV3 missile{2.0f, 0.0f, -1.0f};
      // d = missile - target points along the bearing.
      const XK::xkV3 along = FacingAt(heading + c.offset);
      // Subtracting 3 * along puts the target so that missile - target is 3 * along, exactly on
      // the wanted bearing.
      const XK::xkV3 target{missile.x - 3.0f * along.x, 0.0f, missile.z - 3.0f * along.z};
      bool aimed = false;
      const float step = CMissile::TurnStep(missile, target, heading, seconds, &aimed);
      EXPECT_EQ(aimed, c.aimed);
      // std::remainder brings the difference into -180 to 180, so a heading a full turn away still
      // counts as a match.
      if (c.aimed) {
        // The snap lands on the bearing, whichever way round the headings wrap.
        EXPECT_NEAR(std::remainder(heading + step - (heading + c.offset), 360.0f), 0.0f, 1e-3f);
      } else {
        EXPECT_NEAR(std::fabs(step), c.expectedRate * seconds, 1e-3f);
        // The size was checked without its sign, so the product supplies the direction: a step of
        // -2 for an offset of -30 gives a positive result.
        EXPECT_GT(step * c.offset, 0.0f) << "the missile turns towards its target";
      }
      EXPECT_TRUE(std::isfinite(step));
    }
  }
}

// Runs a whole shot: a request without an owner, the turn towards the target, the wait and the
// launch.
TEST_F(MapFeatureTest, TheMissileAimsBeforeItLaunchesAndDropsAFireRequestWithoutAnOwner)
{
  XK::Lump* missileLump = MakeMissileLump();
  XK::Lump_AttachAsLastChild(missileLump, parent);
  auto* target = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "target");
  target->local.t = {4.0f, 0.0f, 4.0f};
  XK::Lump_AttachAsLastChild(target, parent);
  CMissile missile;
  missile.SetColourLookup(FeatureTestColour);
  missile.Attach(&board, parent, missileLump);
  clock.seconds = 0.05f;

  // Unowned: a fire request is dropped without a launch.
  missile.RequestFire();
  missile.Refresh();
  EXPECT_FALSE(missile.IsFireRequested());

  // The owner comes before the second request, because a refresh without an owner drops the
  // request, as just shown.
  missile.SetOwner(0, true);
  missile.StartTransition();
  missile.SetTarget(target);
  missile.RequestFire();
  // At 0.05 s a frame the limit is 20 s of turning; it keeps the test from running forever if the
  // missile never aims, and the assert after the loop reports that case.
  for (int frame = 0; frame < 400 && !missile.IsAimed(); ++frame) {
    missile.Refresh();
    // Leaves before the checks below, since they hold only for frames in which the missile is
    // still turning.
    if (missile.IsAimed())
      break;
    EXPECT_FLOAT_EQ(missile.GetWaitSeconds(), 0.75f) << "aiming holds the launch 0.75 s off";
    EXPECT_TRUE(missile.IsFireRequested()) << "no launch before the missile is aimed";
  }
  ASSERT_TRUE(missile.IsAimed());
  // Aimed: the timer runs on from 2.25 and the launch goes at 3 s.
  for (int i = 0; i < 40 && missile.IsFireRequested(); ++i)
    missile.Refresh();
  // The remaining 0.75 s takes about 15 refreshes of 0.05 s, well inside the limit of 40. The
  // launch then clears both the request and the target, so another shot needs both set again.
  EXPECT_FALSE(missile.IsFireRequested());
  EXPECT_EQ(missile.GetTarget(), nullptr);
  EXPECT_FALSE(Shown(XK::Lump_FindByName(missileLump, "HIDE"))) << "the launched part is hidden";
}

using FeatureMarkersTest = CFeatureBoardFixture;

// Loads the map first without a dam and then with one, in the same fixture, so the second load
// also has to replace the features of the first.
TEST_F(FeatureMarkersTest, FeaturesFollowTheLumpsTheMapHas)
{
  LoadFeatures(false);
  EXPECT_NE(Markers().GetMissile(), nullptr);
  EXPECT_EQ(Markers().GetDam(), nullptr);
  EXPECT_EQ(Markers().GetDamHalf(0), nullptr) << "a half without its dam is not created";
  EXPECT_EQ(Markers().GetDamHalf(1), nullptr);
  EXPECT_NE(Markers().GetTemple(), nullptr);
  EXPECT_NE(Markers().GetVolcano(), nullptr);
  // Effects the content lacks are simply absent; the restarts then do nothing.
  Markers().RestartVolcanoActivation();
  Markers().RestartDamActivation();

  LoadFeatures(true);
  EXPECT_NE(Markers().GetDam(), nullptr);
  EXPECT_NE(Markers().GetDamHalf(0), nullptr);
  EXPECT_NE(Markers().GetDamHalf(1), nullptr);
}

TEST_F(FeatureMarkersTest, AThirdBarracksTakesTheMissileAtOnceAndLosingOneKeepsItsColour)
{
  CBoard& rules = game.Board();
  for (CCountryRef ref : {CCountryRef{0, 0}, CCountryRef{0, 1}, CCountryRef{1, 0}})
    rules.GetCountryByRef(ref).SetBarracks();
  Own(0, 0, 0, 2);
  Own(0, 1, 0, 2);
  Own(1, 0, 1, 2);
  LoadFeatures(false);
  // The pointer is kept across all the rebuilds below, which change the owner of the same missile
  // object.
  CMissile* missile = Markers().GetMissile();
  Markers().Rebuild();
  EXPECT_EQ(missile->GetOwner(), -1) << "two barracks are not enough";

  // The third barracks changes hands from player 1 to player 0, which brings player 0 from two to
  // three.
  Own(1, 0, 0, 2);
  Markers().Rebuild();
  // Rebuild sets the new owner, but it takes this update to settle the change and bring the colour
  // up to date.
  Markers().Update(&game.Game());
  EXPECT_EQ(missile->GetOwner(), 0);
  EXPECT_TRUE(missile->IsDone()) << "a rebuild's change is immediate";
  ExpectColour(missile->GetColour(), PlayerColour(0));

  // Player 0 is back at two barracks. That is too few to gain the missile, yet enough to keep it
  // while nobody else has three.
  Own(1, 0, 1, 2);
  Markers().Rebuild();
  Markers().Update(&game.Game());
  EXPECT_EQ(missile->GetOwner(), 0);
  ExpectColour(missile->GetColour(), PlayerColour(0));
}

// The barracks' call hangs hidden on every barracks model from the map's load; the extra die of
// a battle shows it on the attacker's barracks only, for the effect's time, and a second call
// starts afresh.
TEST_F(FeatureMarkersTest, TheBarracksEffectCallsFromTheAttackersBarracksForAWhile)
{
  // Both scenes have to be written before LoadFeatures, since the models and their calls are put
  // on the countries during that load.
  WriteScene("Models/barracks/barracks", Group("scene_root", {Tile("hall", {-0.2f, 0, -0.2f}, {0.2f, 0.3f, 0.2f})}));
  WriteScene("Effects/barracks_activated", Group("Barracks_call", {Group("ring")}));
  CBoard& rules = game.Board();
  const CCountryRef barracks[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // The first three barracks go to player 0 and the last to player 1, so one call can show that
  // the other player's barracks stay quiet.
  for (int i = 0; i < 4; ++i) {
    rules.GetCountryByRef(barracks[i]).SetBarracks();
    Own(barracks[i].continent, barracks[i].country, i < 3 ? 0 : 1, 2);
  }
  LoadFeatures(false);
  // Searches anew each time below the country's lump and gives null when no call hangs there.
  const auto call = [this](const CCountryRef& ref) {
    return XK::Lump_FindByName(board.GetCountryRecord(ref)->lump, "Barracks_call");
  };
  for (const CCountryRef& ref : barracks) {
    ASSERT_NE(call(ref), nullptr) << "every barracks model carries its call";
    EXPECT_FALSE(Shown(call(ref)));
  }

  Markers().PlayBarracksEffect(0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Shown(call(barracks[i])), i < 3) << "barracks " << i;
    // The call's visible flag says nothing about its children, so the ring inside is checked too.
    // Barracks 3 is left out because its call is hidden anyway.
    EXPECT_TRUE(i == 3 || Shown(XK::Lump_FindByName(call(barracks[i]), "ring")));
  }
  // Each update now counts as one second. The loop stops one short of the effect's length, and the
  // single update after it reaches the end.
  clock.seconds = 1.0f;
  for (int second = 1; second < int(kFeatureEffectSeconds); ++second)
    Markers().Update(&game.Game());
  EXPECT_TRUE(Shown(call(barracks[0]))) << "still calling before its time is up";
  Markers().Update(&game.Game());
  for (const CCountryRef& ref : barracks)
    EXPECT_FALSE(Shown(call(ref)));

  // After the first effect has run out, a call for player 1 shows only that player's barracks and
  // does not bring back those of player 0.
  Markers().PlayBarracksEffect(1);
  EXPECT_TRUE(Shown(call(barracks[3])));
  EXPECT_FALSE(Shown(call(barracks[0])));
}

TEST_F(FeatureMarkersTest, TheMissileWaitIsZeroWithoutAMissile)
{
  // A marker set that was never given a map: the wait reads as 0, and the calls after it must
  // return without doing anything.
  CBoardFeatureMarkers empty;
  EXPECT_FLOAT_EQ(empty.GetMissileWaitSeconds(), 0.0f);
  empty.FireMissile();
  empty.PlayBarracksEffect(0);
  empty.RestartDamActivation();
}

} // namespace
} // namespace BoardTest
