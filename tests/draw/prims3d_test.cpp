// The 3-D helpers, solids and the debug overlay on the recording GL table.
#include "draw_fixture.h"

#include "OGL_3d.h"
#include "OGL_context.h"
#include "OGL_immediate.h"

#include <cmath>

using namespace halden_test;

namespace {

class Prims3d : public DrawTest {
protected:
    // The overlay's lists outlast a test, so they are emptied here. Purging also draws, which is
    // why it comes before the base class takes its turn.
    void TearDown() override
    {
        OGL_draw_and_purge_physics(true);
        DrawTest::TearDown();
    }
};

// Positions, normals and colours of every draw, for comparing two pictures.
std::vector<std::vector<float>> picture(const gl_recorder& gl)
{
    std::vector<std::vector<float>> out;
    for (const gl_draw& d : gl.draws()) {
        // The mode gets a row of its own ahead of the draw's vertices, so the same vertices split
        // differently between draws compare as unequal.
        out.push_back({float(d.mode)});
        for (const gl_vertex& v : d.vertices) {
            out.push_back(v.position);
            out.push_back(v.color);
        }
    }
    return out;
}

} // namespace

TEST_F(Prims3d, QuadNormalFromItsCornersAndTexturesInOrder)
{
    // The corners run clockwise seen from +z, and the expected normal points towards that viewer.
    const float a[3] = {0, 0, 0}, b[3] = {0, 1, 0}, c[3] = {1, 1, 0}, d[3] = {1, 0, 0};
    const float e[3] = {2, 2, 2}, f[3] = {4, 4, 4};   // collinear with a
    OGL_glBegin(GL_QUADS);
    OGL_3dquad(a, b, c, d);
    // Only a, e and f lie on one line; d does not. Their cross product has no length to divide by,
    // so the face gets the fixed normal 0, 1, 0 instead of a NaN.
    OGL_3dquad_st(a, e, f, d, 0.25f, 0.5f, 0.75f, 1.0f);
    OGL_glEnd();
    ASSERT_EQ(1u, rc.gl.draws().size());
    const std::vector<gl_vertex> v = emitted(rc.gl.draws()[0]);
    ASSERT_EQ(8u, v.size());
    EXPECT_EQ((std::vector<float>{0, 0, 1}), v[0].normal);
    EXPECT_EQ((std::vector<float>{0, 1, 0}), v[4].normal) << "a degenerate face";
    // The plain quad starts at 1, 1 and takes the whole texture. The other pairs its four numbers
    // as two opposite corners: 0.25, 0.5 for the first vertex and 0.75, 1 for the third.
    const std::vector<std::vector<float>> tex = {{1, 1}, {1, 0}, {0, 0}, {0, 1},
                                                 {0.25f, 0.5f}, {0.25f, 1}, {0.75f, 1}, {0.75f, 0.5f}};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(tex[i], v[i].texcoord0) << i;
}

TEST(GeoDome, LevelsMultiplyTheTrianglesByFourOnTheUnitSphere)
{
    // Level 0 has 20 faces of three vertices, 60 in all. Each level splits a face into four: 60 *
    // 4 = 240, then 240 * 4 = 960.
    const std::pair<int, size_t> cases[] = {{0, 60}, {1, 240}, {2, 960}};
    for (auto [levels, count] : cases) {
        std::vector<vec_geo_dome> v;
        init_geo_dome(v, levels);
        EXPECT_EQ(count, v.size()) << levels;
        // The midpoint of an edge lies inside the sphere, so this holds after a split only if new
        // points are pushed out to length 1.
        for (const vec_geo_dome& p : v) EXPECT_NEAR(1.0f, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1e-5f);
    }
    // An entry already in the vector has to survive at index 0, so a caller who wants just the
    // dome must pass an empty vector.
    std::vector<vec_geo_dome> v{{9, 9, 9}};
    init_geo_dome(v, 0);
    EXPECT_EQ(61u, v.size()) << "appends";
    EXPECT_EQ(-0.5257311f, v[1].x) << "the first face starts at corner 0";
    EXPECT_EQ(0.8506508f, v[2].y) << "then corner 4";
}

TEST_F(Prims3d, GeoDomeDrawsTrianglesThenTheSameVerticesAsLines)
{
    // Starting from mode 0 makes the calls below countable: the offset is set once, and one
    // disable brings the mode back to 0.
    rc.ctx.ctx.polygon_offset_mode = 0;
    OGL_geo_dome(0, 0, 0, 2);
    ASSERT_EQ(2u, rc.gl.draws().size());
    const gl_draw& tris = rc.gl.draws()[0];
    const gl_draw& lines = rc.gl.draws()[1];
    EXPECT_EQ(GLenum(GL_TRIANGLES), tris.mode);
    EXPECT_EQ(GLenum(GL_LINES), lines.mode);
    // 960 is the count init_geo_dome gives at level 2.
    EXPECT_EQ(960u, emitted(tris).size());
    EXPECT_EQ(960u, emitted(lines).size());
    EXPECT_EQ((std::vector<float>{1, 1, 1, 0.5f}), tris.vertices[0].color);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0.5f}), lines.vertices[0].color);
    const gl_vertex p = emitted(tris)[0];
    EXPECT_NEAR(2.0f, std::sqrt(p.position[0] * p.position[0] + p.position[1] * p.position[1] +
                                p.position[2] * p.position[2]), 1e-5f);
    // The radius is 2, so half the position is the unit normal.
    EXPECT_NEAR(p.position[0] / 2, p.normal[0], 1e-6f);
    EXPECT_EQ(1, rc.gl.count("glPolygonOffset"));
    EXPECT_EQ((std::vector<std::string>{gl_call("glDisable", GL_POLYGON_OFFSET_FILL)}),
              rc.gl.calls_to("glDisable"));
    EXPECT_EQ(0, rc.ctx.ctx.polygon_offset_mode);
}

TEST_F(Prims3d, DiscOfRadiusZeroCollapsesOnTheCentre)
{
    // The centre is not the origin, yet the vertices stay at 0, 0, 0: they are relative to the
    // centre, and no vertex carries its 1, 2, 3.
    OGL_disc(1, 2, 3, 0);
    ASSERT_EQ(5u, rc.gl.draws().size()) << "two fans and three strips";
    for (const gl_draw& d : rc.gl.draws())
        for (const gl_vertex& v : d.vertices) EXPECT_EQ((std::vector<float>{0, 0, 0}), v.position);
    // Thirteen ring points at 30-degree steps, the first repeated at the end, and the hub. A strip
    // joins two such rings, hence 26.
    EXPECT_EQ(13u + 1, emitted(rc.gl.draws()[0]).size());
    EXPECT_EQ(26u, emitted(rc.gl.draws()[2]).size());
}

TEST_F(Prims3d, DiscRingsRunAroundTheXAxis)
{
    OGL_disc(0, 0, 0, 10);
    const std::vector<gl_vertex> fan = emitted(rc.gl.draws()[1]);
    ASSERT_EQ(14u, fan.size());
    // The hub lies a whole radius along x. The ring around it has radius 3.8, and three 30-degree
    // steps after point 1 comes point 4, at 90 degrees.
    EXPECT_EQ((std::vector<float>{10, 0, 0}), fan[0].position);
    EXPECT_EQ((std::vector<float>{1, 0, 0}), fan[0].normal);
    EXPECT_NEAR(3.8f, fan[1].position[1], 1e-5f) << "0 degrees: up";
    EXPECT_NEAR(-3.8f, fan[4].position[2], 1e-5f) << "90 degrees: towards -z";
}

TEST_F(Prims3d, CubeSidesThenCaps)
{
    // The box is centred in x and z but stands on its given y: 2 wide makes x -1 to 1, 3 high
    // makes y 0 to 3, and 4 deep makes z -2 to 2.
    OGL_cube(0, 0, 0, 2, 3, 4, 0.1f, 0.9f, 0.2f, 0.8f);
    ASSERT_EQ(2u, rc.gl.draws().size());
    const std::vector<gl_vertex> sides = emitted(rc.gl.draws()[0]);
    // Four sides share five top and bottom pairs, the last closing on the first edge.
    ASSERT_EQ(10u, sides.size());
    EXPECT_EQ((std::vector<float>{-1, 3, -2}), sides[0].position);
    EXPECT_EQ((std::vector<float>{0.1f, 0.8f}), sides[0].texcoord0);
    EXPECT_EQ((std::vector<float>{-1, 0, -2}), sides[1].position);
    EXPECT_EQ((std::vector<float>{1, 3, 2}), sides[4].position);
    EXPECT_EQ((std::vector<float>{1, 0, 0}), sides[4].normal);
    const std::vector<gl_vertex> caps = emitted(rc.gl.draws()[1]);
    // Two quads, the top at vertices 0 to 3 and the bottom at 4 to 7.
    ASSERT_EQ(8u, caps.size());
    EXPECT_EQ((std::vector<float>{0, 1, 0}), caps[0].normal);
    EXPECT_EQ((std::vector<float>{-1, 0, 2}), caps[4].position);
    EXPECT_EQ((std::vector<float>{0, -1, 0}), caps[4].normal);
}

TEST_F(Prims3d, DrawArraysVtReadsClientMemory)
{
    // While a buffer is bound, GL takes the vertex pointer as an offset into it. A leftover
    // binding is therefore planted, and the call has to bind 0 before it can read client memory.
    rc.ctx.ctx.bound_array_buffer = 5;
    // Each vertex is x, y, s, t, so the second starts at the fifth float.
    const float v[] = {1, 2, 0.5f, 0.25f, 3, 4, 0.75f, 1};
    OGL_DrawArraysVT(v, 2, 2, GL_LINES);
    EXPECT_EQ(0u, rc.ctx.ctx.bound_array_buffer);
    EXPECT_EQ(gl_call("glBindBuffer", GL_ARRAY_BUFFER, 0), rc.gl.calls_to("glBindBuffer").at(0));
    ASSERT_EQ(1u, rc.gl.draws().size());
    const gl_draw& d = rc.gl.draws()[0];
    EXPECT_EQ((std::vector<float>{3, 4}), d.vertices[1].position);
    EXPECT_EQ((std::vector<float>{0.75f, 1}), d.vertices[1].texcoord0);
}

TEST_F(Prims3d, PhysicsOverlayRedrawsUntilPurged)
{
    const float p[3] = {1, 2, 3}, f[3] = {0, 1, 0}, q[3] = {4, 5, 6}, r[3] = {7, 8, 9};
    OGL_show_force(p, f);
    OGL_show_tri(p, q, r);
    OGL_show_cg(q);
    OGL_show_probe(r);

    OGL_draw_and_purge_physics(false);
    const auto first = picture(rc.gl);
    const std::vector<std::string> first_calls = rc.gl.calls();
    ASSERT_EQ(4u, rc.gl.draws().size()) << "lines, triangles, centres, probes";
    const gl_draw& lines = rc.gl.draws()[0];
    // Two vertices for the force and two for each of three edges. The force runs from its point 1,
    // 2, 3 to that point plus the vector, 1, 3, 3, going from green to red.
    EXPECT_EQ(8u, lines.vertices.size()) << "one force and three edges";
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), lines.vertices[0].color);
    EXPECT_EQ((std::vector<float>{1, 3, 3}), lines.vertices[1].position);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), lines.vertices[1].color);
    EXPECT_EQ((std::vector<float>{0.4f, 0.4f, 1, 1}), lines.vertices[2].color);
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.2f}), rc.gl.draws()[1].vertices[0].color);
    EXPECT_EQ((std::vector<float>{1, 0.8f, 0, 1}), rc.gl.draws()[2].vertices[0].color);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 0.9f}), rc.gl.draws()[3].vertices[0].color);
    EXPECT_TRUE(rc.gl.draws()[0].blend);

    rc.gl.clear();
    // The purge follows the drawing, so this call still shows everything and only the next one
    // finds the lists empty.
    OGL_draw_and_purge_physics(true);
    EXPECT_EQ(first, picture(rc.gl)) << "the same picture again";

    rc.gl.clear();
    OGL_draw_and_purge_physics(false);
    for (const gl_draw& d : rc.gl.draws()) EXPECT_TRUE(d.vertices.empty());
    // Even with nothing to show, the point size goes up to 4 and returns to 1, so later points are
    // not left enlarged.
    EXPECT_EQ((std::vector<std::string>{gl_call("glPointSize", 4.0f), gl_call("glPointSize", 1.0f)}),
              rc.gl.calls_to("glPointSize"));
    EXPECT_TRUE(rc.ctx.ctx.blend_enabled) << "the state is still set";
}
