// The textured quads on the recording GL table: corners in order with the
// texture coordinate set before each, the panel origin, the alpha snap, the
// render state and which texture unit 0 draws with.
#include "draw_fixture.h"

#include "texture_table_guard.h"

#include "OGL_2d.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"

using namespace halden_test;

namespace {

// Pairs of x and y or of s and t, one for each emitted vertex.
typedef std::vector<std::array<float, 2>> pts;

class TexturedQuad : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The guard is made before the sheet enters the texture table, and TearDown drops it
        // before the base fixture, in reverse order of set-up.
        table = std::make_unique<texture_table_guard>();
        // a 2 x 2 texture in manual slot 451, as the interface sheet sits
        auto* px = static_cast<unsigned char*>(std::malloc(16));
        // Sixteen bytes are 2 x 2 texels of four channels, all white.
        std::fill(px, px + 16, 255);
        ASSERT_EQ(451, tman.load_texture_mem_idx(451, 0x2, px, 2, 2, 1, "sheet"));
        sheet = tman.fetch_ref(451)->gl_name;
        // Forgets the upload's calls, so only_draw() sees nothing but the quad under test.
        rc.gl.clear();
    }
    void TearDown() override
    {
        table.reset();
        DrawTest::TearDown();
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. The reference points
    // into the recorder, so it must be read before the next clear().
    const gl_draw& only_draw()
    {
        EXPECT_EQ(1u, rc.gl.draws().size());
        return rc.gl.draws().back();
    }
    static pts st(const gl_draw& d)
    {
        pts out;
        for (const gl_vertex& v : emitted(d)) out.push_back({v.texcoord0[0], v.texcoord0[1]});
        return out;
    }

    std::unique_ptr<texture_table_guard> table;
    unsigned sheet = 0;
};

} // namespace

TEST_F(TexturedQuad, CornersInArgumentOrderEachWithItsTextureCoordinate)
{
    // The panel origin is added to each corner: (1, 2) becomes (101, 52).
    wins.panel_x = 100;
    wins.panel_y = 50;
    OGL_2dquad(451, 69, 1, 1, 2, 0.1f, 0.2f, 3, 4, 0.3f, 0.4f, 5, 6, 0.5f, 0.6f, 7, 8, 0.7f, 0.8f, 1, ogl_al_blend);
    const gl_draw& d = only_draw();
    EXPECT_EQ(GLenum(GL_TRIANGLES), d.mode);
    EXPECT_EQ((pts{{101, 52}, {103, 54}, {105, 56}, {107, 58}}), xy(d));
    EXPECT_EQ((pts{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}), st(d));
    EXPECT_EQ(sheet, d.textures_2d[0]);
    EXPECT_TRUE(d.blend);
    EXPECT_FALSE(d.depth_test);
    EXPECT_EQ(0, rc.ctx.ctx.depth_write_enabled);
    // the last corner's coordinate stays current
    EXPECT_EQ(0.7f, rc.ctx.ctx.cur_texcoord[0]);
    EXPECT_EQ(0.8f, rc.ctx.ctx.cur_texcoord[1]);
}

TEST_F(TexturedQuad, RectangleFormRunsFromTheLowerLeftClockwise)
{
    wins.panel_x = 10;
    wins.panel_y = 20;
    // The corner (5, 6) plus the origin gives (15, 26), and the size 18 x 12 puts the opposite
    // corner at (33, 38). The texture rectangle works alike: 0.25 + 0.125 = 0.375 and 0.5 + 0.0625
    // = 0.5625, binary fractions that compare exactly.
    OGL_2dquad_d(451, 69, 1, 5, 6, 0.25f, 0.5f, 18, 12, 0.125f, 0.0625f, ogl_al_opaque);
    const gl_draw& d = only_draw();
    EXPECT_EQ((pts{{15, 26}, {15, 38}, {33, 38}, {33, 26}}), xy(d));
    EXPECT_EQ((pts{{0.25f, 0.5f}, {0.25f, 0.5625f}, {0.375f, 0.5625f}, {0.375f, 0.5f}}), st(d));
    EXPECT_FALSE(d.blend) << "alpha mode 0 draws opaque";
    EXPECT_EQ(sheet, d.textures_2d[0]);
}

TEST_F(TexturedQuad, AlphaAbove099DrawsOpaqueInTheSlotsColour)
{
    // Pairs of the alpha passed and the alpha expected. 0.99f itself already becomes 1, 0.98
    // passes unchanged, and 2 comes out as 1.
    const std::pair<float, float> cases[] = {{0.99f, 1.0f}, {0.98f, 0.98f}, {2.0f, 1.0f}};
    for (auto [alpha, want] : cases) {
        SCOPED_TRACE(alpha);
        rc.gl.clear();
        OGL_2dquad_d(451, 74, alpha, 0, 0, 0, 0, 1, 1, 1, 1, ogl_al_blend);
        const std::vector<float>& c = only_draw().vertices.at(0).color;
        EXPECT_EQ((std::vector<float>{1, 0.5f, 0, want}), c);
    }
}

TEST_F(TexturedQuad, RefZeroOrBelowBindsNothing)
{
    for (int ref : {0, -3}) {
        SCOPED_TRACE(ref);
        rc.gl.clear();
        glExt.glBindTexture(GL_TEXTURE_2D, 77);   // what unit 0 holds beforehand
        // Clears the log but not the binding: texture 77 stays on unit 0, so a count of zero below
        // means that the quad itself bound nothing.
        rc.gl.clear();
        OGL_2dquad(ref, 69, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, ogl_al_blend);
        EXPECT_EQ(0, rc.gl.count("glBindTexture"));
        EXPECT_EQ(77u, only_draw().textures_2d[0]);
    }
}
