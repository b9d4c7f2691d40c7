// Decorators on the recording GL table: what the flat backgrounds fill, the
// blur's borrowed framebuffers, the rounded clip's corner fans, and the
// textured background's placement. (Their order around the subtree is a
// draw-walk test; what the rounded clip leaves on the screen, an Xvfb one.)
#include "theme_fixture.h"

#include "../draw/draw_fixture.h"   // emitted()

#include "gui_decorators.h"
#include "gui_widget.h"

#include "OGL_framebuffer.h"

#include <array>
#include <memory>

using namespace halden_test;
using namespace widgets_test;

namespace {

// Calls each decorator's draw_before() and draw_after() by hand, with no subtree drawn in between,
// then reads the recorded GL draws: vertices, indices, textures, depth state and colour mask. The
// second argument is the opacity and the third the visible rectangle. The masking decorators have
// to be called in pairs, because draw_before() switches depth testing on in ctx and draw_after()
// switches it off again.
typedef std::array<float, 2> pt;

class Decorators : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        w.set_bounds(10, 20, 110, 70);
    }
    gui_widget w{nullptr, 0};
    // Smaller than the bounds of w on all four sides, so the coordinates of a draw tell which of
    // the two rectangles it followed.
    const int visible[4] = {40, 30, 100, 60};
};

} // namespace

TEST_F(Decorators, FlatBackgroundsFillTheWholeBounds)
{
    gui_decorator_solid_bkgnd solid(&w, 52, 0.5f);
    solid.draw_before(&ctx, 0.5f, visible);
    solid.draw_after(&ctx, 0.5f, visible);
    const gl_draw& d = drawn().back();
    EXPECT_EQ(GLenum(GL_TRIANGLE_FAN), d.mode);
    std::vector<pt> corners;
    for (const gl_vertex& v : d.vertices) corners.push_back({v.position[0], v.position[1]});
    EXPECT_EQ((std::vector<pt>{{10, 20}, {10, 70}, {110, 70}, {110, 20}}), corners);
    // The decorator's own 0.5 times the 0.5 handed to draw_before().
    EXPECT_FLOAT_EQ(0.25f, d.vertices[0].color[3]);
    EXPECT_EQ(tman.fetch_ref(tman_ref_white)->gl_name, d.textures_2d[0]);

    rc.gl.clear();
    gui_decorator_tex_bkgnd tex(&w, "knob.png", 0.5f, pos_end, pos_start);
    tex.draw_before(&ctx, 0.5f, visible);
    const gl_draw& t = drawn().back();
    float left = 1e9f, bottom = 1e9f;
    for (const gl_vertex& v : t.vertices) {
        left = std::min(left, v.position[0]);
        bottom = std::min(bottom, v.position[1]);
    }
    // The right edge of w is 110, which leaves 30 for the width of the picture.
    EXPECT_EQ(80, left) << "placed at the right";
    EXPECT_EQ(20, bottom) << "and at the bottom";
    EXPECT_FLOAT_EQ(0.25f, t.vertices[0].color[3]);
}

TEST_F(Decorators, ABlurBorrowsTwoWorkBuffersAndGivesThemBack)
{
    int n = 0;
    gui_decorator_blur none(&w, 0, 0);
    none.draw_before(&ctx, 1, visible);
    none.draw_after(&ctx, 1, visible);
    gui_fbo_library(n);
    EXPECT_EQ(0, n) << "amounts of 0 borrow nothing";

    // The first amount is for draw_before() and the second for draw_after(), so the 0 leaves the
    // library empty until the subtree is done.
    gui_decorator_blur after_only(&w, 0, 3);
    after_only.draw_before(&ctx, 1, visible);
    gui_fbo_library(n);
    EXPECT_EQ(0, n);
    // Serves as a mark: the buffers given back during this draw carry 7 in returned_at, which is
    // how the loop counts the borrowed two among the eight.
    xtim.real_time = 7;
    after_only.draw_after(&ctx, 1, visible);
    const fbo_info* lib = gui_fbo_library(n);
    ASSERT_EQ(8, n);
    int lent_before = 0;
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(0, lib[k].in_use);
        if (lib[k].returned_at == 7.0f) ++lent_before;
    }
    EXPECT_EQ(2, lent_before);
    EXPECT_EQ(gui_fbo_blur_first, lib[0].purpose);
    EXPECT_EQ(gui_fbo_blur_second, lib[1].purpose);
    // the next blur finds its two by purpose
    EXPECT_EQ(lib[1].framebuffer, gui_borrow_fbo(128, 128, gui_fbo_blur_second));
}

TEST_F(Decorators, TheRoundedClipMasksFourCornerFansInTheDepthBuffer)
{
    gui_decorator_clipped_roundrect clip(&w, 10);
    clip.draw_before(&ctx, 1, visible);
    EXPECT_EQ(1, ctx.depth_testing) << "the subtree is drawn with depth testing";
    // Points into the recorder's own list, so the fans have to be read before anything draws or
    // clears again.
    std::vector<const gl_draw*> fans;
    for (const gl_draw& d : rc.gl.draws())
        if (d.mode == GL_TRIANGLE_FAN) fans.push_back(&d);
    ASSERT_EQ(4u, fans.size());
    const pt corner[4] = {{40, 30}, {40, 60}, {100, 60}, {100, 30}};
    // the quarter circle's far ends: along the edges, r from the corner
    const pt ends[4][2] = {{{40, 40}, {50, 30}}, {{50, 60}, {40, 50}}, {{100, 50}, {90, 60}}, {{90, 30}, {100, 40}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::vector<gl_vertex> v = emitted(*fans[i]);
        // The corner itself, then ten points along the arc; v[10] is read below, so a shorter fan
        // has to stop the test.
        ASSERT_EQ(11u, v.size());
        EXPECT_EQ(corner[i], (pt{v[0].position[0], v[0].position[1]}));
        EXPECT_EQ(1.0f, v[0].position[2]);
        EXPECT_EQ(ends[i][0], (pt{v[1].position[0], v[1].position[1]}));
        EXPECT_EQ(ends[i][1], (pt{v[10].position[0], v[10].position[1]}));
        EXPECT_TRUE(fans[i]->depth_test);
        EXPECT_TRUE(fans[i]->depth_write);
    }
    // The second call matters as much as the first: without it the subtree would be drawn with
    // colour writes off.
    EXPECT_EQ((std::vector<std::string>{"glColorMask(0, 0, 0, 0)", "glColorMask(1, 1, 1, 1)"}),
              rc.gl.calls_to("glColorMask"))
        << "the fans colour nothing";
    clip.draw_after(&ctx, 1, visible);
    EXPECT_EQ(0, ctx.depth_testing);
}

TEST_F(Decorators, ADepthFrameMasksWithOnePictureAndFramesWithTheOther)
{
    picture("mask.png", 12, 12, "#ffffff");
    picture("frame.png", 12, 12, "#ff0000");
    gui_decorator_depth_frame frame(&w, "mask.png", "frame.png");
    frame.draw_before(&ctx, 0.5f, visible);
    EXPECT_EQ(1, ctx.depth_testing);
    ASSERT_EQ(1u, rc.gl.draws().size());
    const gl_draw& mask = rc.gl.draws()[0];
    // Nine patches of two triangles with three indices each: 9 x 2 x 3 = 54.
    EXPECT_EQ(54u, mask.indices.size());
    EXPECT_TRUE(mask.depth_test);
    EXPECT_TRUE(mask.depth_write);
    EXPECT_EQ(gui_get_resource_tex_obj("mask.png")->gl_name, mask.textures_2d[0]);
    float left = 1e9f, right = -1e9f;
    for (const gl_vertex& v : mask.vertices) {
        EXPECT_EQ(1.0f, v.position[2]);
        left = std::min(left, v.position[0]);
        right = std::max(right, v.position[0]);
    }
    EXPECT_EQ(10, left) << "over the bounds, not the visible rectangle";
    EXPECT_EQ(110, right);
    EXPECT_FLOAT_EQ(0.5f, mask.vertices[0].color[3]);
    EXPECT_EQ((std::vector<std::string>{"glColorMask(0, 0, 0, 0)", "glColorMask(1, 1, 1, 1)"}),
              rc.gl.calls_to("glColorMask"));

    // mask refers into the list being cleared, so it must not be used from here on.
    rc.gl.clear();
    frame.draw_after(&ctx, 1.0f, visible);
    EXPECT_EQ(0, ctx.depth_testing);
    const gl_draw& top = drawn().back();
    EXPECT_EQ(gui_get_resource_tex_obj("frame.png")->gl_name, top.textures_2d[0]);
    EXPECT_FALSE(top.depth_test) << "the frame is drawn over everything";
}
