/*
 * Tests how contacts enter a body's short list for the solver and how that list is cut down
 * afterwards. Contacts are offered one at a time, and the count returned by one call is passed to
 * the next; on the way they may be merged, refused, or sorted by fraction into at most four rows.
 * Trimming then works on a list already in order and returns how many leading rows to keep.
 */
#include "engine/physics/dynamics/collision/contact_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {
namespace {

struct Body {
  xkShape shape{};
  xkDynObject object{};
  // The object points at the shape beside it, so a copied Body would still refer to the original's
  // shape. The identity pose makes local and world positions the same.
  Body() {
    shape.bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    object.shape = &shape;
    object.dynamicsMatrix = *xk_M34_GetIdentity();
  }
};

struct Offer {
  float fraction;
  xkV3 point, normal;
};

// Offers the contacts in turn to an empty world list; returns the count.
int Fill(Body& body, xkConstraintRow* list, std::initializer_list<Offer> offers, int32_t kind = 1) {
  // Starting from 0 makes rows left in the list by an earlier fill irrelevant.
  int count = 0;
  for (const Offer& o : offers) count = xk_PhysWorld_AddContact(list, o.fraction, o.point, o.normal, count, &body.object, kind, nullptr, nullptr);
  return count;
}

TEST(ContactLists, NearbyWorldContactsMergeByDistanceAndNormal) {
  // The tilted normal has unit length, and its cosine with `up` is its y, 0.99.
  const xkV3 up = {0, 1, 0}, tilted = {0.141067f, 0.99f, 0}, down = {0, -1, 0};
  struct Case {
    const char* name;
    Offer first, second;
    int count;
    float firstFraction;
  };
  // Whichever contact comes first, one row with the smaller fraction, 0.3, remains when the two
  // merge. At 0.05 apart equal normals keep both rows, while opposite normals leave only the
  // earlier contact.
  const Case cases[] = {
      {"0.02 apart, cosine 0.99, later", {0.3f, {0, 0, 0}, up}, {0.5f, {0.02f, 0, 0}, tilted}, 1, 0.3f},
      {"0.02 apart, cosine 0.99, earlier", {0.5f, {0, 0, 0}, up}, {0.3f, {0.02f, 0, 0}, tilted}, 1, 0.3f},
      {"0.05 apart, same normal", {0.3f, {0, 0, 0}, up}, {0.5f, {0.05f, 0, 0}, up}, 2, 0.3f},
      {"0.05 apart, opposite normals", {0.5f, {0, 0, 0}, up}, {0.3f, {0.05f, 0, 0}, down}, 1, 0.3f},
  };
  for (const Case& c : cases) {
    Body body;
    xkConstraintRow list[4] = {};
    EXPECT_EQ(Fill(body, list, {c.first, c.second}), c.count) << c.name;
    EXPECT_EQ(list[0].fraction, c.firstFraction) << c.name;
    EXPECT_EQ(list[0].bodyB, nullptr);
  }
}

TEST(ContactLists, AFullListKeepsTheEarliestFour) {
  Body body;
  xkConstraintRow list[4] = {};
  const xkV3 up = {0, 1, 0};
  // The points lie 0.2 apart, too far to merge, and are offered out of order to show the sorting.
  int count = Fill(body, list, {{0.4f, {0, 0, 0}, up}, {0.1f, {0.2f, 0, 0}, up}, {0.3f, {0.4f, 0, 0}, up}, {0.2f, {0.6f, 0, 0}, up}});
  ASSERT_EQ(count, 4);
  EXPECT_EQ(list[0].fraction, 0.1f);
  EXPECT_EQ(list[3].fraction, 0.4f);
  count = xk_PhysWorld_AddContact(list, 0.9f, {0.8f, 0, 0}, up, count, &body.object, 1, nullptr, nullptr);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(list[3].fraction, 0.4f);
  // 0.05 goes to the front and pushes 0.4 off the end, leaving 0.05, 0.1, 0.2 and 0.3.
  count = xk_PhysWorld_AddContact(list, 0.05f, {-0.2f, 0, 0}, up, count, &body.object, 1, nullptr, nullptr);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(list[0].fraction, 0.05f);
  EXPECT_EQ(list[3].fraction, 0.3f);
  // Not a number: never enters, whether the list is full or not.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(xk_PhysWorld_AddContact(list, nan, {0, 0.3f, 0}, up, count, &body.object, 1, nullptr, nullptr), 4);
  EXPECT_EQ(xk_PhysWorld_AddContact(list, nan, {0, 0.3f, 0}, up, 2, &body.object, 1, nullptr, nullptr), 2);
  // A count of 2 leaves room, so it is the huge fraction itself that is refused.
  EXPECT_EQ(xk_PhysWorld_AddContact(list, 250.0f, {0, 0.3f, 0}, up, 2, &body.object, 1, nullptr, nullptr), 2);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(list[i].fraction)) << i;
}

TEST(ContactLists, AJointToTheWorldOrALockedTranslationHoldsItsContacts) {
  Body body;
  xkDynJoint joint{};
  joint.translationalKind = 3;
  joint.anchorOnBody = {0, 0.5f, 0};
  body.object.worldJoint = &joint;
  xkConstraintRow list[4] = {};
  // The pivot cube reaches 1.1 from the anchor in every axis.
  EXPECT_EQ(Fill(body, list, {{0.1f, {0, -0.5f, 0}, {0, 1, 0}}, {0.2f, {1.0f, 1.5f, 0}, {0, 1, 0}}}), 0);
  // Here the offset is -1.2, past the reach, so the contact is accepted.
  EXPECT_EQ(Fill(body, list, {{0.1f, {0, -0.7f, 0}, {0, 1, 0}}}), 1);
  // With this flag set, the joint no longer holds back a contact inside its cube.
  body.object.physicsFlags2 = 1;
  EXPECT_EQ(Fill(body, list, {{0.1f, {0, -0.5f, 0}, {0, 1, 0}}}), 1);
  body.object.worldJoint = nullptr;
  body.object.physicsFlags = XK_PHYS_TRANSLATION_LOCKED;
  // The joint is gone and `physicsFlags2` is still 1, so the translation lock alone refuses the
  // contact.
  EXPECT_EQ(Fill(body, list, {{0.1f, {0, -0.5f, 0}, {0, 1, 0}}}), 0);
}

TEST(ContactLists, TrimKeepsTheLeadingCoherentGroup) {
  Body body;
  xkConstraintRow list[4] = {};
  const xkV3 up = {0, 1, 0};
  struct Case {
    int32_t kinds[3];
    float fractions[3];
    xkV3 lastNormal;
    int kept;
  };
  // A row of another kind is cut at 0.4, which is 0.2 after the first, but kept at 0.28. A row of
  // the same kind stays even at 0.4, unless its normal turns away from the others, as the sideways
  // one does.
  const Case cases[] = {
      {{1, 1, 3}, {0.2f, 0.25f, 0.4f}, up, 2},
      {{1, 1, 1}, {0.2f, 0.25f, 0.4f}, up, 3},
      {{1, 3, 3}, {0.2f, 0.25f, 0.28f}, up, 3},
      {{1, 1, 1}, {0.2f, 0.25f, 0.4f}, {1, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      list[i].kind = c.kinds[i];
      list[i].fraction = c.fractions[i];
      list[i].directionA = i == 2 ? c.lastNormal : up;
    }
    EXPECT_EQ(xk_PhysWorld_TrimContacts(list, 3), c.kept);
  }
  EXPECT_EQ(xk_PhysWorld_TrimContacts(list, 0), 0);
}

}  // namespace
}  // namespace XK
