// Troop labels kept apart on the screen: overlapping badges pushed along the line between their
// middles, within the most shift and the screen, and labels clear of each other left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/board/board_label_spacing.h"

namespace {

constexpr float kSide = 42.0f;
constexpr float kWideSide = 52.0f;

CLabelSpacing Spacing(float mostShift = kSide / 2.0f)
{
  CLabelSpacing spacing;
  spacing.mostShift = mostShift;
  spacing.width = 1280.0f;
  spacing.height = 720.0f;
  return spacing;
}

// Labels of badges `kSide` wide, but for the wider ones listed by index.
std::vector<CLabelPlace> Places(const std::vector<XK::xkV2>& anchors, const std::vector<size_t>& wide = {})
{
  std::vector<CLabelPlace> places;
  for (const XK::xkV2& anchor : anchors)
    places.push_back({anchor, {-1.0f, -1.0f}, kSide / 2.0f});
  for (size_t i : wide)
    places[i].half = kWideSide / 2.0f;
  return places;
}

// The most two labels still overlap: how much closer than their badges' halves their middles lie
// on the longer axis (0 when none do).
float MostOverlap(const std::vector<CLabelPlace>& places)
{
  float most = 0.0f;
  for (size_t i = 0; i < places.size(); ++i)
    for (size_t j = i + 1; j < places.size(); ++j) {
      const float reach = std::max(std::fabs(places[j].at.x - places[i].at.x), std::fabs(places[j].at.y - places[i].at.y));
      most = std::max(most, places[i].half + places[j].half - reach);
    }
  return most;
}

struct SpacingCase {
  const char* name;
  std::vector<XK::xkV2> anchors;
  std::vector<XK::xkV2> expected;
  float mostShift = kSide / 2.0f;
  std::vector<size_t> wide = {};
};

TEST(LabelSpacing, OverlappingLabelsPartAlongTheirLineAndOthersStay)
{
  const SpacingCase cases[] = {
      {"two side by side part evenly", {{100, 100}, {130, 100}}, {{94, 100}, {136, 100}}},
      {"three in a row: the middle stays", {{100, 100}, {130, 100}, {160, 100}}, {{88, 100}, {130, 100}, {172, 100}}},
      {"diagonal neighbours part along the diagonal", {{100, 100}, {120, 120}}, {{89, 89}, {131, 131}}},
      {"at the screen's left edge the other label takes the whole way", {{10, 300}, {40, 300}}, {{10, 300}, {52, 300}}},
      {"at the bottom edge likewise", {{600, 715}, {600, 690}}, {{600, 715}, {600, 673}}},
      {"clear of each other: unchanged", {{100, 100}, {142, 100}, {100, 142}, {300, 300}},
       {{100, 100}, {142, 100}, {100, 142}, {300, 300}}},
      {"identical anchors part sideways, the first to the left", {{200, 200}, {200, 200}}, {{179, 200}, {221, 200}}},
      {"crowded beyond the bound: each moves its most shift", {{500, 500}, {510, 500}}, {{496, 500}, {514, 500}}, 4.0f},
      {"a wider badge keeps its neighbour farther off", {{100, 100}, {140, 100}}, {{96.5f, 100}, {143.5f, 100}}, kSide / 2.0f, {1}},
  };
  for (const SpacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CLabelPlace> places = Places(c.anchors, c.wide);
    xk_Board_SeparateLabels(places.data(), places.size(), Spacing(c.mostShift));
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_NEAR(places[i].at.x, c.expected[i].x, 0.5f) << "label " << i;
      EXPECT_NEAR(places[i].at.y, c.expected[i].y, 0.5f) << "label " << i;
    }
  }
}

// A dense cluster (a board's countries seen from far off, 31 to 43 pixels apart) panned and
// drawn in across the screen: the labels overlap nowhere by more than a pixel, none leaves its
// anchor by more than the most shift, a pan moves every label exactly with its anchor, and a
// small step of the camera moves the labels by a small step (no label jumps from one side of a
// neighbour to the other).
TEST(LabelSpacing, ACrowdedBoardSpreadsStablyAsTheCameraMoves)
{
  std::vector<XK::xkV2> grid;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 6; ++column)
      grid.push_back({float(column * 36 + (row % 2) * 13 + (column * 7 + row * 3) % 5), float(row * 38 + (column * 5) % 7)});
  const auto view = [&grid](float zoom, float panX) {
    std::vector<XK::xkV2> anchors;
    for (const XK::xkV2& point : grid)
      anchors.push_back({400.0f + panX + point.x * zoom, 300.0f + point.y * zoom});
    std::vector<CLabelPlace> places = Places(anchors);
    xk_Board_SeparateLabels(places.data(), places.size(), Spacing());
    return places;
  };

  const std::vector<CLabelPlace> rest = view(1.0f, 0.0f);
  EXPECT_LT(MostOverlap(rest), 1.0f);
  for (const CLabelPlace& place : rest)
    EXPECT_LE(std::hypot(place.at.x - place.anchor.x, place.at.y - place.anchor.y), kSide / 2.0f + 1e-3f);

  const std::vector<CLabelPlace> panned = view(1.0f, 123.25f);
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_NEAR(panned[i].at.x - rest[i].at.x, 123.25f, 1e-3f);
    EXPECT_NEAR(panned[i].at.y, rest[i].at.y, 1e-3f);
  }

  // Drawn in from three quarters of the size to one and a half, a hundredth at a time: the
  // anchors move at most about two pixels a step.
  std::vector<CLabelPlace> previous = view(0.75f, 0.0f);
  float mostStep = 0.0f;
  for (int step = 1; step <= 75; ++step) {
    const std::vector<CLabelPlace> now = view(0.75f + 0.01f * float(step), 0.0f);
    for (size_t i = 0; i < now.size(); ++i)
      mostStep = std::max(mostStep, std::hypot(now[i].at.x - previous[i].at.x, now[i].at.y - previous[i].at.y));
    previous = now;
  }
  EXPECT_LT(mostStep, 6.0f);
}

// Badges take the room their neighbours leave: half the distance to the nearest other anchor
// (the longer axis) less the gap, never growing and never below the least size; a badge wanted
// larger grows over its place only until it would meet a neighbour.
TEST(LabelSpacing, BadgesShrinkToTheirRoomAndGrowOnlyAsFarAsTheirNeighboursLeave)
{
  struct Case {
    const char* name;
    std::vector<XK::xkV2> anchors;
    std::vector<float> halves;
  } const cases[] = {
      {"alone: the whole badge", {{100, 100}, {400, 100}}, {21, 21}},
      {"30 apart: 14 each, the one far off whole", {{100, 100}, {130, 110}, {600, 300}}, {14, 14, 21}},
      {"diagonal: the longer axis counts", {{100, 100}, {120, 134}}, {16, 16}},
      {"too close: the least size", {{100, 100}, {108, 100}}, {12, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CLabelPlace> places = Places(c.anchors);
    xk_Board_FitLabels(places.data(), places.size(), 12.0f, 1.0f);
    for (size_t i = 0; i < places.size(); ++i)
      EXPECT_FLOAT_EQ(places[i].half, c.halves[i]) << i;
  }
  std::vector<CLabelPlace> places = Places({{100, 100}, {130, 100}, {500, 100}});
  xk_Board_FitLabels(places.data(), places.size(), 12.0f, 1.0f);
  xk_Board_SeparateLabels(places.data(), places.size(), Spacing());
  // Fitted badges need no parting: each stays at its anchor.
  EXPECT_FLOAT_EQ(MostOverlap(places), 0.0f);
  EXPECT_FLOAT_EQ(places[1].at.x, 130.0f);
  EXPECT_FLOAT_EQ(xk_Board_RoomToGrow(places.data(), places.size(), 0, 28.0f, 1.0f), 15.0f);
  EXPECT_FLOAT_EQ(xk_Board_RoomToGrow(places.data(), places.size(), 2, 42.0f, 1.0f), 42.0f);
  // Hemmed in closer than its own badge: it keeps that size.
  places[1].half = 20.0f;
  EXPECT_FLOAT_EQ(xk_Board_RoomToGrow(places.data(), places.size(), 0, 28.0f, 1.0f), 14.0f);
}

} // namespace
