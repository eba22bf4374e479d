// Form and shape records: creation, derived data, bounds, work sizes and volumes.

#include <gtest/gtest.h>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/collision/tests/form_builders.h"
#include "engine/maths/tests/maths_test_util.h"

namespace XK {
namespace {

using Test::Near;

// Counts passed to creation and the counts expected back. Zero edges or faces ask for the
// defaults.
struct CountCase {
  const char* name;
  xkFormKind kind;
  int vertices, edges, faces;
  int wantEdges, wantFaces;
};

// The defaults are the most a triangulated hull needs: 3v - 6 edges, and 2v - 4 faces from six
// vertices up, v + 2 below that. So 8 vertices give 18 and 12, and 4 give 6 and 6. For 10925
// vertices 3v - 6 is 32769, which is cut to 32767.
TEST(FormCreate, CountsAndArrays) {
  const CountCase cases[] = {
      {"tetrahedron defaults", xkFormKind::Polyhedron, 4, 0, 0, 6, 6},
      {"cube defaults", xkFormKind::Polyhedron, 8, 0, 0, 18, 12},
      {"edge count capped", xkFormKind::Polyhedron, 10925, 0, 0, 32767, 2 * 10925 - 4},
      {"given counts kept", xkFormKind::Polygon, 8, 5, 3, 5, 3},
      {"wire frame has no faces", xkFormKind::WireFrame, 4, 2, 0, 2, 0},
      {"box kinds ignore counts", xkFormKind::Cuboid, 30, 30, 30, 12, 0},
      {"rounded", xkFormKind::RoundedPolyhedron, 6, 0, 0, 12, 8},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormTest::ShapePtr shape(xk_Shape_Create(nullptr, c.kind, c.vertices, c.edges, c.faces));
    ASSERT_NE(shape, nullptr);
    const xkForm* form = shape->forms;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->kind, c.kind);
    EXPECT_EQ(form->next, nullptr);
    // A cuboid has a record of its own with fixed counts and an edge table shared by all boxes, so
    // the polyhedron checks further down do not apply to it.
    if (c.kind == xkFormKind::Cuboid) {
      const auto* cuboid = xk_Form_As<xkCuboidForm>(form);
      EXPECT_EQ(cuboid->vertexCount, 8);
      EXPECT_EQ(cuboid->edgeCount, 12);
      EXPECT_EQ(cuboid->faceCount, 0);
      EXPECT_EQ(cuboid->edges, xk_Box_SharedEdges());
      EXPECT_EQ(cuboid->planes, nullptr);
      continue;
    }
    const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(form)->poly;
    EXPECT_EQ(poly.vertexCount, c.vertices);
    EXPECT_EQ(poly.edgeCount, c.wantEdges);
    EXPECT_EQ(poly.faceCount, c.wantFaces);
    // A wire frame has no faces and so gets no plane array; the other kinds that reach this line
    // do.
    EXPECT_EQ(poly.planes == nullptr, c.kind == xkFormKind::WireFrame);
    const bool rounded = c.kind == xkFormKind::RoundedPolyhedron;
    EXPECT_EQ(poly.edgeFaces != nullptr, rounded);
    // The 0.1 comes from creation itself, as no update has run on this shape.
    EXPECT_FLOAT_EQ(poly.radius, rounded ? 0.1f : 0.0f);
  }
}

// A negative count and one above the 16-bit limit of 32767 both give null instead of a form or
// shape.
TEST(FormCreate, BadCountsAndSizes) {
  // Cleared first, so that the code read below can only come from the failing call.
  xk_ClearLastError();
  EXPECT_EQ(xk_Form_Create(nullptr, xkFormKind::Polyhedron, -1), nullptr);
  EXPECT_EQ(xk_LastError(), ERR_INVALID_PARAMETER);
  EXPECT_EQ(xk_Shape_Create(nullptr, xkFormKind::Polyhedron, 40000), nullptr);
  EXPECT_EQ(xk_Form_GetSize(xkFormKind::Null), 0);
  // Kinds that share a record have equal sizes; the sphere, which has its own, must differ.
  EXPECT_EQ(xk_Form_GetSize(xkFormKind::AlignedCuboid), xk_Form_GetSize(xkFormKind::Polyhedron));
  EXPECT_EQ(xk_Form_GetSize(xkFormKind::RoundedPolyhedron), xk_Form_GetSize(xkFormKind::WireFrame));
  EXPECT_NE(xk_Form_GetSize(xkFormKind::Sphere), xk_Form_GetSize(xkFormKind::Polyhedron));
}

// A form created with its shape as parent goes with the shape, and a shape appended to
// another's list is walked in order.
TEST(FormCreate, FormsAreChildrenOfTheirShape) {
  // Counting live blocks shows ownership: if the freed shape left either form behind, the final
  // count would stay above this one.
  const uint64_t before = xk_Mem_HeapStats().blocksNow;
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::Null);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->forms, nullptr);
  // Being a child gives the form its lifetime only. It joins the list that queries walk when it is
  // appended, in the order of the calls.
  xkForm* first = xk_Form_Create(shape, xkFormKind::Polyhedron, 12);
  xkForm* second = xk_Form_Create(shape, xkFormKind::Sphere);
  xk_Shape_AppendForm(shape, first);
  xk_Shape_AppendForm(shape, second);
  EXPECT_EQ(shape->forms, first);
  EXPECT_EQ(first->next, second);
  EXPECT_GT(xk_Mem_HeapStats().blocksNow, before);
  xk_Shape_Free(shape);
  EXPECT_EQ(xk_Mem_HeapStats().blocksNow, before);
}

// Creation reserves room for 12 triangular faces, but the finished cube has 6, one for each flat
// side.
TEST(FormUpdate, CubeHullFacesPointOut) {
  FormTest::ShapePtr shape = FormTest::PolyShape(xkFormKind::Polygon, FormTest::BoxPoints({1, 2, 3}, {1, 1, 1}));
  const xkForm* form = shape->forms;
  EXPECT_EQ(form->kind, xkFormKind::Polyhedron);  // a solid hull makes a Polygon a Polyhedron
  const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(form)->poly;
  EXPECT_EQ(poly.vertexCount, 8);
  ASSERT_EQ(poly.faceCount, 6);
  // The cube's centre (1, 2, 3) lies one unit behind each plane. A normal pointing inwards would
  // give -1, and one not of unit length some other value.
  for (int f = 0; f < poly.faceCount; ++f)
    EXPECT_NEAR(poly.planes[f].d - (poly.planes[f].n.x * 1 + poly.planes[f].n.y * 2 + poly.planes[f].n.z * 3), 1.0f,
                1e-5f);
  EXPECT_TRUE(Near(poly.bounds.min, {0, 1, 2}, 0));
  EXPECT_TRUE(Near(poly.bounds.max, {2, 3, 4}, 0));
  EXPECT_NEAR(xk_Form_Volume(*form), 8.0f, 1e-4f);
}

// Covers the two ways a point set can fail to be solid: flat points still make a polygon, points
// on a line make nothing.
TEST(FormUpdate, FlatAndDegenerateHulls) {
  std::vector<xkV3> flat;
  // Steps of 45 degrees give a regular octagon in the plane y = 0.5.
  for (int i = 0; i < 8; ++i) flat.push_back({std::cos(i * 0.785398f), 0.5f, std::sin(i * 0.785398f)});
  FormTest::ShapePtr polygon = FormTest::PolyShape(xkFormKind::Polyhedron, flat);
  EXPECT_EQ(polygon->forms->kind, xkFormKind::Polygon);
  EXPECT_EQ(xk_Form_Volume(*polygon->forms), 0.0f);

  // A collinear cloud has no hull: the counts empty, the bounds and vertices stay.
  FormTest::ShapePtr line(xk_Shape_Create(nullptr, xkFormKind::Polyhedron, 5));
  // Filled by hand instead of through PolyShape, so that the result of the update can be read and
  // the bounds set beforehand.
  xkPolyhedron& poly = xk_Form_As<xkPolyForm>(line->forms)->poly;
  for (int i = 0; i < 5; ++i) poly.vertices[i] = {static_cast<float>(i), 0, 0};
  // Bounds that do not match the points, so that a failed update which recomputed them would be
  // noticed.
  poly.bounds = {{-9, -9, -9}, {9, 9, 9}};
  xk_ClearLastError();
  EXPECT_EQ(xk_Form_Update(line->forms), ERR_DYN_CONVEX_HULL);
  EXPECT_EQ(xk_LastError(), ERR_DYN_CONVEX_HULL);
  EXPECT_EQ(poly.edgeCount, 0);
  EXPECT_EQ(poly.faceCount, 0);
  EXPECT_TRUE(Near(poly.bounds.max, {9, 9, 9}, 0));
}

// The two edges join the same vertices in opposite directions, and both are kept: duplicates are
// not an error.
TEST(FormUpdate, WireFrameEdgesStayWithinItsVertices) {
  FormTest::ShapePtr wire = FormTest::WireFrame({{0, 0, 0}, {1, 2, 3}}, {{0, 1}, {1, 0}});
  const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(wire->forms)->poly;
  EXPECT_EQ(poly.edgeCount, 2);
  EXPECT_TRUE(Near(poly.bounds.max, {1, 2, 3}, 0));
  // Index 2 is the first one out of range for two vertices. The update must report it and empty
  // the edge list rather than keep the good edge.
  xk_Form_As<xkPolyForm>(wire->forms)->poly.edges[1].b = 2;
  EXPECT_EQ(xk_Form_Update(wire->forms), ERR_INVALID_PARAMETER);
  EXPECT_EQ(poly.edgeCount, 0);
}

// A rounded form's bounds and oriented box both include the radius, while the direction of its
// frame comes from the hull alone.
TEST(FormUpdate, RoundedBoundsAndOrientedBox) {
  // A 4 x 1 x 2 box turned 30 degrees about Y: the oriented frame follows its longest edge.
  const xkM34 turn = FormTest::Placement(0, 30, 0, {0, 0, 0});
  std::vector<xkV3> points = FormTest::BoxPoints({0, 0, 0}, {2, 0.5f, 1});
  for (xkV3& p : points) xk_M34_TransformPointInPlace(&p, turn);
  FormTest::ShapePtr shape = FormTest::PolyShape(xkFormKind::RoundedPolyhedron, points, 0.25f);
  const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(shape->forms)->poly;
  EXPECT_EQ(shape->forms->kind, xkFormKind::RoundedPolyhedron);
  // The unrounded twin gives the reference bounds. They are copied out here, as the temporary
  // shape is freed at the end of the statement.
  const xkBox hull = FormTest::PolyShape(xkFormKind::Polyhedron, points)->bounds;
  EXPECT_TRUE(Near(poly.bounds.min, {hull.min.x - 0.25f, hull.min.y - 0.25f, hull.min.z - 0.25f}, 1e-5f));
  EXPECT_TRUE(Near(poly.bounds.max, {hull.max.x + 0.25f, hull.max.y + 0.25f, hull.max.z + 0.25f}, 1e-5f));
  const xkV3 axis1 = {poly.orientedFrame.m[0][0], poly.orientedFrame.m[0][1], poly.orientedFrame.m[0][2]};
  // Compares directions by the size of the dot product, as the axis may point either way along the
  // box's long side.
  EXPECT_NEAR(std::fabs(axis1.x * turn.m[0][0] + axis1.y * turn.m[0][1] + axis1.z * turn.m[0][2]), 1.0f, 1e-5f);
  const xkV3 extent = {poly.orientedMax.x - poly.orientedMin.x, poly.orientedMax.y - poly.orientedMin.y,
                       poly.orientedMax.z - poly.orientedMin.z};
  // Each side is the full length plus the radius at both ends: 4 + 0.5, 2 + 0.5 and 1 + 0.5. The
  // axes run from the longest side to the shortest, so Y holds the box's Z length.
  EXPECT_NEAR(extent.x, 4.5f, 1e-4f);
  EXPECT_NEAR(extent.y, 2.5f, 1e-4f);
  EXPECT_NEAR(extent.z, 1.5f, 1e-4f);
}

// The quarter turn swaps the half sizes (1, 2, 3) to (2, 1, 3) around (5, 0, 0), which gives x
// from 3 to 7 and y from -1 to 1. Corner 7 goes from (1, 2) to (-2, 1) and then to (3, 1). The
// volume is 2 * 4 * 6 = 48.
TEST(FormUpdate, CuboidCornersAndBounds) {
  const xkM34 placement = FormTest::Placement(0, 0, 90, {5, 0, 0});
  FormTest::ShapePtr shape = FormTest::Cuboid({{-1, -2, -3}, {1, 2, 3}}, placement);
  const auto* cuboid = xk_Form_As<xkCuboidForm>(shape->forms);
  EXPECT_TRUE(Near(cuboid->bounds.min, {3, -1, -3}, 1e-6f));
  EXPECT_TRUE(Near(cuboid->bounds.max, {7, 1, 3}, 1e-6f));
  EXPECT_TRUE(Near(cuboid->corners[7], {3, 1, 3}, 1e-6f));  // local (1, 2, 3) turned a quarter about Z
  EXPECT_FLOAT_EQ(xk_Form_Volume(*shape->forms), 48.0f);
}

TEST(ShapeBounds, FlagsBoundsAndWorkSize) {
  FormTest::ShapePtr empty(xk_Shape_Create(nullptr, xkFormKind::Null));
  // With no forms to merge, the update must write a zero box and not leave the inverted one that
  // merging starts from.
  xk_Shape_UpdateBounds(empty.get());
  EXPECT_EQ(empty->flags, 0u);
  EXPECT_TRUE(Near(empty->bounds.min, {0, 0, 0}, 0));
  EXPECT_TRUE(Near(empty->bounds.max, {0, 0, 0}, 0));

  // A sphere, a half-space and a crushable box in one shape: the flags add up, while the
  // half-space adds nothing to the bounds.
  FormTest::ShapePtr mixed = FormTest::Sphere({0, 0, 0}, 1);
  xkForm* half = xk_Form_Create(mixed.get(), xkFormKind::HalfSpace);
  xk_Shape_AppendForm(mixed.get(), half);
  xkForm* crushable = xk_Form_Create(mixed.get(), xkFormKind::CrushableCuboid);
  xk_Shape_AppendForm(mixed.get(), crushable);
  xk_Shape_UpdateBounds(mixed.get());
  EXPECT_EQ(mixed->flags, XK_SHAPE_UNBOUNDED | XK_SHAPE_CRUSHABLE);
  EXPECT_TRUE(Near(mixed->bounds.min, {-1, -1, -1}, 0));  // the crushable's zero box is merged
  EXPECT_TRUE(Near(mixed->bounds.max, {1, 1, 1}, 0));
  EXPECT_EQ(mixed->workSize, 416);

  FormTest::ShapePtr plane = FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YPlus, 0);
  EXPECT_EQ(plane->flags, XK_SHAPE_UNBOUNDED);
  // With only unbounded forms the box stays inverted, its minimum above its maximum, unlike the
  // zero box of an empty shape. Code that reads the bounds has to look at the flag first.
  EXPECT_EQ(plane->bounds.min.x, kFloatMax);
  EXPECT_EQ(plane->bounds.max.x, -kFloatMax);
  EXPECT_EQ(plane->workSize, 0);

  FormTest::ShapePtr cube = FormTest::PolyShape(xkFormKind::Polyhedron, FormTest::BoxPoints({0, 0, 0}, {1, 1, 1}));
  // 8 and 6 are the cube's vertex and face counts, so the size is 224 + 192 = 416, the same total
  // as for the mixed shape above.
  EXPECT_EQ(cube->workSize, 28 * 8 + 32 * 6);
}

// Volumes worked out by hand. The sphere is 4/3 pi 2^3 = 33.51; the capsule's two caps make one
// sphere of 4.19, and its cylinder term adds 12.57.
TEST(Volumes, ByKind) {
  EXPECT_NEAR(xk_Form_Volume(*FormTest::Sphere({1, 1, 1}, 2)->forms), 33.510323f, 1e-4f);
  // The capsule's cylinder term is 2 pi r^2 L.
  EXPECT_NEAR(xk_Form_Volume(*FormTest::TicTac({0, 0, 0}, {0, 2, 0}, 1)->forms), 16.75516f, 1e-4f);
  EXPECT_FLOAT_EQ(xk_Form_Volume(*FormTest::AlignedCuboid({0, 0, 0}, {1, 2, 3})->forms), 6.0f);
  // A rounded polyhedron's volume leaves out the rounding.
  FormTest::ShapePtr rounded = FormTest::PolyShape(xkFormKind::RoundedPolyhedron, FormTest::BoxPoints({0, 0, 0}, {1, 2, 0.5f}));
  // The sides are twice the half sizes: 2 * 4 * 1 = 8, with nothing added for the default radius.
  EXPECT_NEAR(xk_Form_Volume(*rounded->forms), 8.0f, 1e-4f);
  // A tetrahedron, and an octahedron whose faces do not hold vertex 0.
  FormTest::ShapePtr tetra = FormTest::PolyShape(xkFormKind::Polyhedron, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}});
  // A corner tetrahedron with legs of 3: 27 / 6 = 4.5.
  EXPECT_NEAR(xk_Form_Volume(*tetra->forms), 4.5f, 1e-4f);
  FormTest::ShapePtr octa =
      FormTest::PolyShape(xkFormKind::Polyhedron, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
  EXPECT_NEAR(xk_Form_Volume(*octa->forms), 4.0f / 3.0f, 1e-5f);
}

// The two unit boxes overlap by half. Their volumes add up to 2, but their common bounds hold only
// 1.5, and that is the answer; a null shape has volume 0.
TEST(Volumes, ShapeVolumeIsCappedByItsBounds) {
  FormTest::ShapePtr shape = FormTest::AlignedCuboid({0, 0, 0}, {1, 1, 1});
  xkForm* second = xk_Form_Create(shape.get(), xkFormKind::AlignedCuboid);
  xk_Form_As<xkPolyForm>(second)->poly.bounds = {{0.5f, 0, 0}, {1.5f, 1, 1}};
  xk_Shape_AppendForm(shape.get(), second);
  xk_Shape_UpdateBounds(shape.get());
  EXPECT_FLOAT_EQ(xk_Shape_Volume(shape.get()), 1.5f);
  EXPECT_EQ(xk_Shape_Volume(nullptr), 0.0f);
}

using FormFatal = XK::Test::FatalRecorder;

// Both calls must report a fatal error and still return zero once the report comes back. The size
// query reports under the title of the create function.
TEST_F(FormFatal, UnknownKindsAndHalfSpaceVolumes) {
  EXPECT_EQ(xk_Form_GetSize(static_cast<xkFormKind>(12)), 0);
  EXPECT_EQ(title_, "xk_Form_Create");
  EXPECT_NE(message_.find("Unknown shape"), std::string::npos);
  // Emptied so that the title checked below can only come from what follows.
  title_.clear();
  EXPECT_EQ(xk_Form_Volume(*FormTest::HalfSpace({0, 1, 0}, 0)->forms), 0.0f);
  EXPECT_EQ(title_, "Shape volume");
}

}  // namespace
}  // namespace XK
