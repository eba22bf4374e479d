// The bar, poly line and poly shape parts: their scripts, the commands they queue, and point and
// texture-coordinate lists shorter than what the counts and forms ask for.
#include "engine/menu/parts/bar_part.h"
#include "engine/menu/parts/poly_part.h"
#include "engine/menu/parts/poly_shape_part.h"
#include "engine/menu/parts/tests/parts_fixture.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"

namespace XK::Test {

namespace {

// Renders bar, poly line and poly shape parts at the identity and compares the draw commands they
// queue with the points the scripts gave them. A shared image record, held by the fixture, stands
// in for a loaded texture and lets the teardown check that the parts gave their references back.
// Each draw empties the queue first, so a test sees the commands of one render only. Throughout,
// numPoints counts single numbers rather than points, so 8 means four x, y pairs.
class ShapeParts : public PartsTest {
protected:
    ShapeParts()
    {
        image = xk_Image_NewRecord("BARSTRIP");
        image->width = 16;
        image->height = 8;
    }
    ~ShapeParts() override
    {
        // Shutting down first releases the parts' references; only then can the fixture's own
        // release bring the count to 0.
        lube.Shutdown();
        xk_DrawList_Discard();
        EXPECT_EQ(xk_Image_Release(image), 0) << "the parts released their image";
    }

    // Renders the part at the identity and answers the commands it queued.
    std::vector<const DrawCommand*> Draw(CLubeMenuItemPart& part, std::uint32_t alpha = 255)
    {
        // The returned pointers refer to commands in the global list, so they must be read before
        // the next call discards it.
        xk_DrawList_Discard();
        part.Render(*xk_M23_GetIdentity(), alpha);
        return Queued();
    }

    xkImage* image = nullptr;
};

TEST_F(ShapeParts, ABarUsesThePointsItsCountNamesAndNeverMoreThanItsListHolds)
{
    CLubeMIPBar* bar = Make<CLubeMIPBar>("bar = it:create_bar()");
    ASSERT_NE(bar, nullptr);
    // The record is found although the letter case differs and an extension is given.
    EXPECT_EQ(Run("return tostring(bar:set_image('barstrip.png'))"), "true");
    EXPECT_EQ(Run("local w, h = bar:get_size() return w .. 'x' .. h"), "16x8");
    EXPECT_EQ(Run("return tostring(bar:set_image('BarStrip'))"), "true");
    EXPECT_EQ(image->referenceCount, 2) << "the same name in other letters keeps the image";
    // Eight numbers give four points. The fill width must not be zero, since without a middle
    // section the bar queues nothing.
    Run("bar:set_bar({ 0, 0, 10, 0, 20, 0, 30, 0 }) bar:set_fill_width(1) bar:set_fill_amount(1)");

    struct Case {
        int numPoints;
        int vertices;  // two per point drawn
    };
    // A count of 8 means four points and eight vertices, 4 means two points and four vertices, and
    // 0 queues no command at all.
    for (const Case c : {Case{8, 8}, Case{4, 4}, Case{0, 0}}) {
        SCOPED_TRACE(c.numPoints);
        Run("bar:set_numPoints(" + std::to_string(c.numPoints) + ")");
        const auto queued = Draw(*bar);
        // An ASSERT, because the next lines index the first command.
        ASSERT_EQ(queued.size(), c.vertices ? 1u : 0u);
        if (c.vertices) {
            EXPECT_EQ(queued[0]->data.run.vertexCount, c.vertices);
        }
    }
    // A count far past the list is cut down to the room the list has. That room is one point per
    // number given, so eight points and at most 16 vertices.
    Run("bar:set_numPoints(1000)");
    const auto clamped = Draw(*bar);
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_LE(clamped[0]->data.run.vertexCount, 16) << "eight points at most: room for one per number";
    Run("bar:set_fill_width(0) bar:set_numPoints(8)");
    EXPECT_TRUE(Draw(*bar).empty()) << "a bar without a middle section draws nothing";

    // The first number is an index from 0, so { 1, 5, 6 } changes the second point. Index 99 is
    // past the end and is ignored.
    Run("bar:set_point({ 1, 5, 6 }) bar:set_point_x({ 2, 7 }) bar:set_point_y({ 3, 9 }) bar:set_point({ 99, 1, 1 })");
    EXPECT_EQ(bar->m_points[1].x, 5.0f);
    EXPECT_EQ(bar->m_points[1].y, 6.0f);
    EXPECT_EQ(bar->m_points[2].x, 7.0f);
    EXPECT_EQ(bar->m_points[3].y, 9.0f);
    EXPECT_EQ(Run("return select('#', bar:get_point())"), "0");
    EXPECT_NE(Run("bar:set_blend_mode(4)").find("Invalid blend mode"), std::string::npos);
    EXPECT_EQ(Run("bar:set_blend_mode(1) return bar:get_blend_mode()"), "1");

    // The amount is first put back to 0, so half of the one-second change to 0.5 reads 0.25. At
    // 1100 ms it must sit exactly on 0.5.
    Run("bar:set_fill_amount(0) bar:set_fill_amount(0.5, 1, transition.linear)");
    bar->AdvanceAll(500);
    EXPECT_NEAR(bar->m_fillAmount, 0.25f, 1e-4f);
    bar->AdvanceAll(600);
    EXPECT_EQ(bar->m_fillAmount, 0.5f);
}

struct Line {
    float x0, y0, x1, y1;
};

// Keeps only the line commands, in queue order, so a filled polygon queued ahead of its debug
// sides is skipped.
std::vector<Line> Lines(const std::vector<const DrawCommand*>& queued)
{
    std::vector<Line> lines;
    for (const DrawCommand* c : queued) {
        if (c->kind == XK_DRAW_LINE)
            lines.push_back({c->data.line.x0, c->data.line.y0, c->data.line.x1, c->data.line.y1});
    }
    return lines;
}

TEST_F(ShapeParts, APolyLineDrawsItsChosenForm)
{
    struct Case {
        const char* name;
        const char* setup;
        std::vector<Line> lines;
    };
    // A plain poly line stays open, so n points give n - 1 lines, while boxes and triangles close
    // back to their first point. Without a list of points the form is built from the width and
    // height, with the triangle's tip above the base at y = -5. When both flags are set the
    // triangle wins. In the last case four numbers make room for four points; the two never given
    // stay at the origin, hence the lines ending there.
    const Case cases[] = {
        {"polyline", "p:set_poly({ 0, 0, 4, 0, 4, 4 }) p:set_numPoints(6)", {{0, 0, 4, 0}, {4, 0, 4, 4}}},
        {"one point", "p:set_poly({ 0, 0, 4, 0 }) p:set_numPoints(2)", {}},
        {"built box", "p:set_box(true) p:set_poly_width(10) p:set_poly_height(5) p:set_position(2, 3)",
         {{2, 3, 12, 3}, {12, 3, 12, 8}, {12, 8, 2, 8}, {2, 8, 2, 3}}},
        {"built triangle", "p:set_tri(true) p:set_poly_width(10) p:set_poly_height(5)",
         {{0, 0, 10, 0}, {10, 0, 5, -5}, {5, -5, 0, 0}}},
        {"both flags", "p:set_tri(true) p:set_box(true) p:set_poly({ 0, 0, 2, 0, 1, 1 }) p:set_numPoints(6)",
         {{0, 0, 2, 0}, {2, 0, 1, 1}, {1, 1, 0, 0}}},
        {"box through points", "p:set_box(true) p:set_poly({ 0, 0, 2, 0, 2, 2, 0, 2 }) p:set_numPoints(8)",
         {{0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}, {0, 2, 0, 0}}},
        {"triangle short of points", "p:set_tri(true) p:set_poly({ 0, 0 }) p:set_numPoints(6)", {}},
        {"box short of points", "p:set_box(true) p:set_poly({ 0, 0, 2 }) p:set_numPoints(8)", {}},
        {"count beyond the list", "p:set_poly({ 0, 0, 1, 0 }) p:set_numPoints(400)", {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new part for each case, so flags and points from the case before cannot carry over.
        CLubeMIPPoly* poly = Make<CLubeMIPPoly>("p = it:create_poly()");
        ASSERT_NE(poly, nullptr);
        Run("p:set_colour(10, 20, 30)");
        Run(c.setup);
        const auto queued = Draw(*poly);
        const std::vector<Line> lines = Lines(queued);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].x0, c.lines[i].x0) << i;
            EXPECT_EQ(lines[i].y0, c.lines[i].y0) << i;
            EXPECT_EQ(lines[i].x1, c.lines[i].x1) << i;
            EXPECT_EQ(lines[i].y1, c.lines[i].y1) << i;
        }
        for (const DrawCommand* command : queued) {
            // Alpha, red, green, blue from the top byte down: 10, 20 and 30 are 0A, 14 and 1E.
            EXPECT_EQ(command->data.line.colour, 0xFF0A141Eu);
            EXPECT_EQ(command->image, nullptr);
            EXPECT_EQ(command->translucent, 1);
        }
    }
}

TEST_F(ShapeParts, APolyShapeFillsItsFormWhenEveryPointHasTextureCoordinates)
{
    CLubeMIPPolyShape* shape = Make<CLubeMIPPolyShape>("s = it:create_poly_shape()");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(Run("return tostring(s:set_image('BARSTRIP'))"), "true");
    Run("s:set_box(true) s:set_poly_width(10) s:set_poly_height(5) s:set_uv({ 0, 0, 1, 0, 0, 1, 1, 1 })");
    auto queued = Draw(*shape, 128);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->kind, XK_DRAW_QUAD);
    // The expected 127 fits 128 * 255 = 32640 divided by 256 and cut down from 127.5; dividing by
    // 255 would give 128.
    EXPECT_EQ(queued[0]->data.quad.colour[0] >> 24, 127u) << "alpha 128 over a colour alpha of 255";
    // Corners 0 and 2 are diagonal opposites, so their differences give the full width and height.
    EXPECT_EQ(queued[0]->data.quad.x[2] - queued[0]->data.quad.x[0], 10.0f) << "the built box's corners";
    EXPECT_EQ(queued[0]->data.quad.y[2] - queued[0]->data.quad.y[0], 5.0f);

    // With the box flag off the listed points are used, and the form is queued as a vertex run
    // instead of a quad.
    Run("s:set_box(false) s:set_poly({ 0, 0, 8, 0, 0, 8, 8, 8 }) s:set_numPoints(8) s:set_debug_poly(true)");
    queued = Draw(*shape);
    ASSERT_EQ(queued.size(), 4u) << "the polygon and its three unclosed sides";
    EXPECT_EQ(queued[0]->kind, XK_DRAW_VERTEX_RUN);
    EXPECT_EQ(queued[0]->data.run.vertexCount, 4);
    EXPECT_EQ(Lines(queued).size(), 3u);
    // The debug sides are opaque blue, whatever the part's own colour.
    EXPECT_EQ(queued[1]->data.line.colour, 0xFF0000FFu);

    Run("s:set_uv({ 0, 0, 1 }) s:set_debug_poly(false)");
    EXPECT_TRUE(Draw(*shape).empty()) << "three texture coordinates for four points";
    // The list counts one entry per number here too: three are too few for four points but enough
    // for a triangle.
    Run("s:set_tri(true)");
    queued = Draw(*shape);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->data.run.vertexCount, 3);
}

}  // namespace

}  // namespace XK::Test
