// The 2-D primitives on the recording GL table: the vertices each shape
// emits, in order, with the panel origin and the half-pixel offset where
// they apply, the colour with its alpha snap, and the render state.
#include "draw_fixture.h"

#include "OGL_2d.h"
#include "OGL_extensions.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

using namespace halden_test;

namespace {

typedef std::vector<std::array<float, 2>> pts;

class Prims2d : public DrawTest {
protected:
    // The reference points into the recorder's list, so read it before the next rc.gl.clear() or
    // draw call. Tests that draw several times clear first, or the count of one fails.
    const gl_draw& only_draw()
    {
        EXPECT_EQ(1u, rc.gl.draws().size());
        return rc.gl.draws().back();
    }
};

// Only the first vertex is read, so this speaks for the whole draw just when the shape has one
// colour. at(0) throws on a draw without vertices, which fails the test instead of reading past
// the end.
std::array<float, 4> colour_of(const gl_draw& d)
{
    const std::vector<float>& c = d.vertices.at(0).color;
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

TEST_F(Prims2d, FillrectAddsTheOriginAndSetsThePlainBlendedState)
{
    wins.panel_x = 7;
    wins.panel_y = 9;
    // The corner is 10 + 7 = 17 and 20 + 9 = 29, and the far sides are 17 + 30 = 47 and 29 + 40 =
    // 69. Nothing is added for pixel centres. xy gives the four corners, not the six vertices that
    // two triangles take.
    OGL_fillrect(74, 0.5f, 10, 20, 30, 40);
    const gl_draw& d = only_draw();
    EXPECT_EQ(GLenum(GL_TRIANGLES), d.mode);
    EXPECT_EQ((pts{{17, 29}, {17, 69}, {47, 69}, {47, 29}}), xy(d));
    EXPECT_EQ((std::array<float, 4>{1, 0.5f, 0, 0.5f}), colour_of(d));
    EXPECT_TRUE(d.blend);
    EXPECT_FALSE(d.depth_test);
    // The context keeps its own copy of the depth flags, so both the recorded draw and that copy
    // have to say the depth test is off.
    EXPECT_EQ(0, rc.ctx.ctx.depth_write_enabled);
    EXPECT_EQ(0, rc.ctx.ctx.depth_test_enabled);
    EXPECT_NE(0u, d.program);
}

TEST_F(Prims2d, AlphaAbove099SnapsToOne)
{
    // 0.99f itself already snaps and values above 1 come down to 1, while 0.98f and 0 pass
    // unchanged.
    const std::pair<float, float> cases[] = {{0.99f, 1.0f}, {1.5f, 1.0f}, {0.98f, 0.98f}, {0.0f, 0.0f}};
    for (auto [alpha, want] : cases) {
        SCOPED_TRACE(alpha);
        rc.gl.clear();
        OGL_line(0, alpha, 0, 0, 1, 1);
        EXPECT_EQ(want, colour_of(only_draw())[3]);
    }
}

TEST_F(Prims2d, LinesAndFramesSitOnPixelCentres)
{
    wins.panel_x = 7;
    wins.panel_y = 9;
    struct row {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so each row spells out its
        // own arguments.
        void (*draw)();
        GLenum mode;
        pts want;
    };
    // With the origin at 7, 9 the frame's first corner is 10 + 7 + 0.5 = 17.5 and 20 + 9 + 0.5 =
    // 29.5. The grey rectangle gets the origin alone: 1 + 7 = 8 and 2 + 9 = 11.
    const row rows[] = {
        {"framerect: a loop", [] { OGL_framerect(0, 1, 10, 20, 30, 40, 1); }, GL_LINES,
         pts{{17.5f, 29.5f}, {17.5f, 69.5f}, {47.5f, 69.5f}, {47.5f, 29.5f}}},
        {"line", [] { OGL_line(0, 1, 1, 2, 3, 4); }, GL_LINES, pts{{8.5f, 11.5f}, {10.5f, 13.5f}}},
        {"filled triangle", [] { OGL_filltri(0, 1, 0, 0, 10, 0, 0, 10); }, GL_TRIANGLES,
         pts{{7.5f, 9.5f}, {17.5f, 9.5f}, {7.5f, 19.5f}}},
        {"grey rectangle: no half pixel", [] { OGL_grayrect(1, 2, 3, 4, 0.5f); }, GL_TRIANGLES,
         pts{{8, 11}, {8, 13}, {10, 13}, {10, 11}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.gl.clear();
        r.draw();
        EXPECT_EQ(r.mode, only_draw().mode);
        EXPECT_EQ(r.want, xy(only_draw()));
    }
}

TEST_F(Prims2d, Line3IgnoresTheOrigin)
{
    wins.panel_x = 7;
    // Neither the origin nor the half pixel may reach these points: adding the origin would turn x
    // 1 and 4 into 8 and 11. The third coordinate has to come through as well.
    OGL_line3(0, 1, 1, 2, 3, 4, 5, 6);
    const std::vector<gl_vertex> v = emitted(only_draw());
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ((std::vector<float>{1, 2, 3}), v[0].position);
    EXPECT_EQ((std::vector<float>{4, 5, 6}), v[1].position);
}

TEST_F(Prims2d, GrayrectUsesSlot12WithItsTint)
{
    // A white slot makes the product equal to the tint, so 0.5 and 0.25 in the result can only
    // come from the tint.
    colr.col_assign(12, 1, 1, 1);
    colr.tint[0] = 0.5f;
    colr.tint[1] = 0.25f;
    OGL_grayrect(0, 0, 1, 1, 0.3f);
    EXPECT_EQ((std::array<float, 4>{0.5f, 0.25f, 1, 0.3f}), colour_of(only_draw()));
}

TEST_F(Prims2d, FramecircleEmits73PointsClosingOnTheFirst)
{
    wins.panel_x = 7;
    wins.panel_y = 9;
    // Points are 5 degrees apart, 72 steps and one more to close, so index 18 is 90 degrees. The
    // first is exact: 100 + 7 + 0.5 across and 50 + 9 + 0.5 + 20 up. The closing point is compared
    // with a tolerance, since the sine of a full turn need not round to zero.
    OGL_framecircle(0, 1, 100, 50, 20);
    const gl_draw& d = only_draw();
    EXPECT_EQ(GLenum(GL_LINES), d.mode);
    const pts p = xy(d);
    ASSERT_EQ(73u, p.size());
    EXPECT_EQ((std::array<float, 2>{107.5f, 79.5f}), p[0]) << "0 degrees points up";
    EXPECT_NEAR(127.5f, p[18][0], 1e-4f) << "90 degrees points right";
    EXPECT_NEAR(59.5f, p[18][1], 1e-4f);
    EXPECT_NEAR(p[0][0], p[72][0], 1e-4f);
    EXPECT_NEAR(p[0][1], p[72][1], 1e-4f);
}

TEST_F(Prims2d, ArcStepsOneDegreeInnerThenOuter)
{
    wins.panel_x = 7;
    // Each degree gives an inner and an outer point, both ends included, so 90 to 91 makes four.
    // At 90 degrees they lie at 7 + 10 = 17 and 7 + 20 = 27, with no half pixel.
    OGL_arc(0, 0, 0, 10, 20, 90, 91);
    const gl_draw& d = only_draw();
    EXPECT_EQ(1.0f, colour_of(d)[3]);
    const pts p = xy(d);
    ASSERT_EQ(4u, p.size());
    EXPECT_NEAR(17, p[0][0], 1e-5f);
    EXPECT_NEAR(27, p[1][0], 1e-5f);
    EXPECT_NEAR(0, p[1][1], 1e-5f);
    EXPECT_NEAR(7 + 20 * std::sin(91 * 0.017453294f), p[3][0], 1e-5f);
    EXPECT_NEAR(20 * std::cos(91 * 0.017453294f), p[3][1], 1e-5f);

    // Equal angles give one pair, which spans no area; an end below the
    // start gives nothing at all: neither draws.
    for (float end : {90.0f, 89.0f}) {
        rc.gl.clear();
        OGL_arc(0, 0, 0, 10, 20, 90, end);
        // The check is on vertices, not calls: an empty draw passes just as no draw does.
        for (const gl_draw& e : rc.gl.draws()) EXPECT_TRUE(e.vertices.empty()) << end;
    }
}

TEST_F(Prims2d, FillcircleDrawsOneScanLinePerUnit)
{
    // Lines run from -radius to +radius inclusive, which makes none for -1, one for 0 and five for
    // 2.
    OGL_fillcircle(0, 1, 10, 10, -1);
    EXPECT_TRUE(rc.gl.draws().empty());

    OGL_fillcircle(0, 1, 10, 20, 0);
    ASSERT_EQ(1u, rc.gl.draws().size());
    EXPECT_EQ((pts{{10.5f, 20.5f}, {10.5f, 20.5f}}), xy(rc.gl.draws()[0]));

    rc.gl.clear();
    wins.panel_y = 100;
    OGL_fillcircle(0, 1, 10, 20, 2);
    ASSERT_EQ(5u, rc.gl.draws().size());
    // The half width of a line is the root of radius squared minus height squared: at height 1 of
    // radius 2 that is the root of 4 - 1. It is 2 at the centre line and 0 at the top and bottom,
    // where the line shrinks to a point.
    const float half1 = std::sqrt(3.0f);
    const pts want[] = {{{10.5f, 118.5f}, {10.5f, 118.5f}},
                        {{10.5f - half1, 119.5f}, {10.5f + half1, 119.5f}},
                        {{8.5f, 120.5f}, {12.5f, 120.5f}},
                        {{10.5f - half1, 121.5f}, {10.5f + half1, 121.5f}},
                        {{10.5f, 122.5f}, {10.5f, 122.5f}}};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(want[i], xy(rc.gl.draws()[i])) << i;
}

TEST_F(Prims2d, PlotBackColCoversTheWindowWhateverTheOrigin)
{
    wins.panel_x = 7;
    wins.panel_y = 9;
    wins.window_w = 640;
    wins.window_h = 480;
    colr.col_assign(43, 0.25f, 0.5f, 0.75f);
    OGL_plot_back_col();
    const gl_draw& d = only_draw();
    EXPECT_EQ((pts{{0, 0}, {0, 480}, {640, 480}, {640, 0}}), xy(d));
    EXPECT_EQ((std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}), colour_of(d));
}

TEST_F(Prims2d, RoundedShapesWriteBarePositionsStraightIntoTheBuffer)
{
    wins.panel_x = 7;   // not added
    wins.panel_y = 9;
    // These are left, bottom, right and top edges, not a corner with a size.
    const int rect[4] = {10, 20, 30, 40};   // 20 x 20, radius beyond half
    struct row {
        const char* name;
        void (*draw)(const int*, int, int, float);
        GLenum mode;
        bool inside;
    };
    const row rows[] = {
        {"border: a clamped loop", OGL_draw_rounded_border, GL_LINE_LOOP, true},
        {"box: an unclamped fan", OGL_draw_rounded_box, GL_TRIANGLE_FAN, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.gl.clear();
        r.draw(rect, 15, 74, 0.999f);
        const gl_draw& d = only_draw();
        EXPECT_EQ("glDrawArrays", d.call);
        EXPECT_EQ(r.mode, d.mode);
        EXPECT_EQ((std::array<float, 4>{1, 0.5f, 0, 1}), colour_of(d));
        EXPECT_TRUE(d.blend);
        // Four corners of eleven points each.
        ASSERT_EQ(44u, d.vertices.size());
        bool all_inside = true;
        for (const gl_vertex& v : d.vertices) {
            ASSERT_EQ(2u, v.position.size()) << "two floats a vertex";
            all_inside = all_inside && v.position[0] >= 10.5f && v.position[0] <= 29.5f &&
                         v.position[1] >= 20.5f && v.position[1] <= 39.5f;
        }
        // For the box, one vertex outside the half-pixel inset is enough to make this false; its
        // leftmost point at x 10 already is.
        EXPECT_EQ(r.inside, all_inside);
    }
    // The box's outline starts at the top-left corner's leftmost point.
    EXPECT_NEAR(10, rc.gl.draws()[0].vertices[0].position[0], 1e-5f);
    // Each row cleared the recorder, so draw 0 is now the box. Its top-left corner is centred on
    // 10 + 15 = 25 and 40 - 15 = 25, which puts the leftmost point at 10, 25 and the top one at
    // 25, 40.
    EXPECT_NEAR(25, rc.gl.draws()[0].vertices[0].position[1], 1e-5f);
    EXPECT_NEAR(25, rc.gl.draws()[0].vertices[10].position[0], 1e-5f) << "then over the top, 11 points";
    EXPECT_NEAR(40, rc.gl.draws()[0].vertices[10].position[1], 1e-5f);
}

TEST_F(Prims2d, RoundedBorderWithinItsRadiusIsTheExactOutline)
{
    const int rect[4] = {0, 0, 100, 50};
    OGL_draw_rounded_border(rect, 10, 0, 1);
    const gl_draw& d = only_draw();
    ASSERT_EQ(44u, d.vertices.size());
    // corner 3 (bottom left), its last point at -180 degrees: clamped from x 0 to 0.5
    EXPECT_EQ(0.5f, d.vertices[43].position[0]);
    EXPECT_NEAR(10, d.vertices[43].position[1], 1e-5f);
    // corner 2 (bottom right) at -45 degrees
    EXPECT_NEAR(90 + 10 * std::cos(-45 * 0.017453294f), d.vertices[27].position[0], 1e-4f);
    // Index 27 is 2 * 11 + 5, the middle of the third corner, centred on 100 - 10 = 90 and 10. It
    // lies inside the inset, so the clamp leaves it alone.
    EXPECT_NEAR(10 + 10 * std::sin(-45 * 0.017453294f), d.vertices[27].position[1], 1e-4f);
}

TEST_F(Prims2d, RoundedOutlineNearTheIntRangeKeepsItsCorners)
{
    // the corner centres are edge + radius: past INT_MAX here
    const int rect[4] = {INT_MAX - 500, INT_MIN, INT_MAX, INT_MIN + 500};
    float p[2 * OGL_rounded_points];
    OGL_rounded_outline(rect, 1000, false, p, 2);
    // Floats just below 2^31 are 128 apart and just above it 256, so no closer match can be asked
    // for.
    EXPECT_NEAR(double(INT_MAX) - 500, p[0], 256) << "the top-left corner's leftmost point";
    EXPECT_NEAR(double(INT_MIN) - 500, p[1], 256);
    // Point 21 ends the second corner, which covers points 11 to 21.
    EXPECT_NEAR(double(INT_MAX), p[2 * 21], 256) << "the top-right corner's rightmost point";
}

// ---------------------------------------------------------------------------
// Radii and angles far out or not finite: each call ends, within a bound on
// what it draws, so a loop that never ends fails at once (the shape runs in
// a child, whose draws stop it past the bound).

namespace {

constexpr int k_draw_bound = 20000;   // vertices, far past any row's shape
// Counting happens only in the forked child, so the parent's copy stays 0 and each row starts
// afresh.
int g_drawn = 0;
// The wrappers are captureless lambdas, so the entries they forward to have to live in globals.
decltype(glExt.glDrawElements) g_record_elements = nullptr;
decltype(glExt.glDrawArrays) g_record_arrays = nullptr;

void count_drawn(int n)
{
    // The sum runs over all draws, because a filled circle makes a separate short draw for each
    // line and no single call would pass the bound.
    g_drawn += n;
    if (g_drawn <= k_draw_bound) return;
    std::fprintf(stderr, "still drawing after %d vertices\n", g_drawn);
    std::_Exit(3);
}

// In the child: draws with the bound on, then says how many vertices it drew.
void draw_within_bound(void (*draw)(), const gl_recorder& gl)
{
    g_record_elements = glExt.glDrawElements;
    g_record_arrays = glExt.glDrawArrays;
    glExt.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        count_drawn(count);
        g_record_elements(mode, count, type, indices);
    };
    glExt.glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        count_drawn(count);
        g_record_arrays(mode, first, count);
    };
    draw();
    size_t drawn = 0;
    std::set<std::array<float, 2>> points;
    for (const gl_draw& d : gl.draws()) {
        drawn += emitted(d).size();
        for (const auto& p : xy(d)) points.insert(p);
    }
    std::fprintf(stderr, "drew %zu vertices at %zu points\n", drawn, points.size());
    std::_Exit(0);
}

} // namespace

TEST_F(Prims2d, FarOutOrNotFiniteRadiiAndAnglesEndWithinABound)
{
    // The fast style forks from the running test, so the child inherits the recorder and its GL
    // table.
    GTEST_FLAG_SET(death_test_style, "fast");
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        void (*draw)();
        int vertices;
        int points = -1;   // distinct positions, when the row checks them
    };
    // At 2e7 neighbouring floats are 2 apart, so adding one degree at a time to the angle would
    // repeat or skip positions. Asking for 22 distinct points catches that, where the vertex count
    // alone would not.
    const row rows[] = {
        {"fillcircle: radius 3e7", [] { OGL_fillcircle(0, 1, 0, 0, 3e7f); }, 0},
        {"fillcircle: infinite radius", [] { OGL_fillcircle(0, 1, 0, 0, inf); }, 0},
        {"fillcircle: NaN radius", [] { OGL_fillcircle(0, 1, 0, 0, nan); }, 0},
        {"fillcircle: far from the origin", [] { OGL_fillcircle(0, 1, 2e7f, -2e7f, 100); }, 201 * 2},
        {"arc: from 2e7 degrees, a degree a step", [] { OGL_arc(0, 0, 0, 10, 20, 2e7f, 2e7f + 10); }, 11 * 2, 11 * 2},
        {"arc: from minus infinity", [] { OGL_arc(0, 0, 0, 10, 20, -inf, 0); }, 0},
        {"arc: to infinity", [] { OGL_arc(0, 0, 0, 10, 20, 0, inf); }, 0},
        {"arc: NaN end", [] { OGL_arc(0, 0, 0, 10, 20, 0, nan); }, 0},
        {"arc: many turns draw the ring once", [] { OGL_arc(0, 0, 0, 10, 20, -1e30f, 1e30f); }, 361 * 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.gl.clear();
        // The text is searched for within the child's stderr, so rows without a point count leave
        // the rest of that line unchecked.
        std::string said = "drew " + std::to_string(r.vertices) + " vertices";
        if (r.points >= 0) said += " at " + std::to_string(r.points) + " points";
        EXPECT_EXIT(draw_within_bound(r.draw, rc.gl), testing::ExitedWithCode(0), said);
    }
}
