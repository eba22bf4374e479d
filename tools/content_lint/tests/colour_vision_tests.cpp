/*
 * Tests the colour distance behind the owner colour check, first against reference values, then
 * with pairs that one vision separates and another confuses, and last on the shipped factions. The
 * shipped test prints each closest pair before it judges it, so a passing run also shows how much
 * room is left.
 */
#include "tools/content_lint/colour_vision.h"

#include "game/rules/faction_list.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Scales 0 to 255 down to 0 to 1: 51 becomes 0.2.
CRgb Bytes(int red, int green, int blue) { return {red / 255.0f, green / 255.0f, blue / 255.0f}; }

TEST(ColourVision, DifferenceMatchesPublishedPairs)
{
  // Reference pairs of the CIEDE2000 formula's published test data.
  struct Pair {
    CLab a, b;
    float difference;
  };
  const Pair pairs[] = {
      {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425f},
      {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492f},
      {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644f},
  };
  for (const Pair& p : pairs)
    EXPECT_NEAR(xk_ColourVision_Difference(p.a, p.b), p.difference, 1e-3f);
  // White is L* 100 to every vision.
  for (CColourVision vision : kColourVisions)
    EXPECT_NEAR(xk_ColourVision_Lab({1, 1, 1}, vision)[0], 100.0f, 0.5f) << xk_ColourVision_Name(vision);
}

TEST(ColourVision, RedBesideGreenIsApartOnlyToNormalVision)
{
  const std::vector<CRgb> pair{Bytes(196, 40, 40), Bytes(40, 160, 70)};
  // With two colours in the list the closest pair is the pair itself, so this is simply their
  // distance. The gap between the limits 30 and 12 leaves room for small changes in the formula.
  EXPECT_GT(xk_ColourVision_ClosestPair(pair, CColourVision::Normal).distance, 30.0f);
  EXPECT_LT(xk_ColourVision_ClosestPair(pair, CColourVision::Deuteranopia).distance, 12.0f);
  // Blue beside yellow is what the tritanope confuses, not the red-green blind.
  const std::vector<CRgb> blueYellow{Bytes(80, 140, 230), Bytes(120, 210, 120)};
  // Only the order of the two distances is tested, not their size.
  EXPECT_LT(xk_ColourVision_ClosestPair(blueYellow, CColourVision::Tritanopia).distance,
            xk_ColourVision_ClosestPair(blueYellow, CColourVision::Deuteranopia).distance);
}

// The shipped owner colours (and the neutral one), with the closest pair under each vision.
TEST(ColourVision, ShippedOwnerColoursStayApartToEveryVision)
{
  CFactionList factions;
  ASSERT_EQ(factions.Load(XK_FACTIONS_FILE), 0);
  std::vector<CRgb> colours;
  // Takes every faction, playable or not, in list order, so the printed pair numbers are positions
  // in the faction list.
  for (int i = 0; i < factions.GetNumFactions(); ++i) {
    const CFactionColour& c = factions.GetAt(i)->GetFirstColour();
    colours.push_back({c.red, c.green, c.blue});
  }
  for (CColourVision vision : kColourVisions) {
    const CColourPairDistance closest = xk_ColourVision_ClosestPair(colours, vision);
    std::printf("owner colours, %s: closest pair %d-%d, CIEDE2000 %.1f\n", xk_ColourVision_Name(vision), closest.first,
                closest.second, closest.distance);
    // A new or changed owner colour must stay at least 15 from every other one under each vision,
    // not just the normal one.
    EXPECT_GE(closest.distance, 15.0f) << xk_ColourVision_Name(vision);
  }
}

} // namespace
