// The rectangle blur on the real driver (Xvfb with llvmpipe), read back
// with glReadPixels: amount 0 copies, a dot spreads symmetrically and keeps
// its light, an edge follows the Gaussian at every downsampling factor (with
// and without the resolve copy), a box at the window's corner still lands
// where its rectangle is, and the composite puts the blend function back.
#include "fbo_fixture.h"

#include <GL/glext.h>

#include <cmath>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// The widget toolkit's scratch targets: sRGB RGBA, no power-of-two warning.
constexpr tex_filter_type k_toolkit_flags = 0x28002;
constexpr tex_filter_type k_float_flags = 0x2002;

class X11Blur : public fbo_window {
protected:
    void SetUp() override
    {
        fbo_window::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(glExt.frameblit_avail);
        OGL_set_blend_func(ogl_blend_normal);
    }
    void blur(OGL_framebuffer* source, const int (&from)[4], const int (&to)[4], float amount,
              tex_filter_type scratch = k_toolkit_flags, int use_alpha = 0, float alpha = 1.0f)
    {
        if (!first) {
            first = &make(scratch, 128, 128);
            second = &make(scratch, 128, 128);
        }
        OGL_blur_rect(source, from, to, amount, first, second, use_alpha, alpha);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
    }
    // A float target the size of the window, current, cleared to black.
    OGL_framebuffer& float_canvas()
    {
        OGL_framebuffer& c = make(k_float_flags, w, h);
        c.begin_render(fbo_begin_token{}, false, 0);
        OGL_Viewport(0, 0, w, h);
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        return c;
    }

    OGL_framebuffer* first = nullptr;
    OGL_framebuffer* second = nullptr;
};

TEST_F(X11Blur, AmountZeroCopiesTheRectangleExactly)
{
    // sharp edges of odd sizes and several levels of grey
    paint(20, 20, 63, 41, 0.2f, 0.4f, 0.6f);
    paint(25, 27, 7, 5, 1, 1, 1);
    paint(40, 22, 1, 30, 0.9f, 0.1f, 0.5f);
    paint(60, 50, 23, 11, 0.7f, 0.7f, 0.1f);
    blur(nullptr, {20, 20, 83, 61}, {200, 100, 263, 141}, 0.0f);
    EXPECT_EQ(read(20, 20, 63, 41), read(200, 100, 63, 41));
    EXPECT_EQ(0u, OGL_current_ctx()->bound_framebuffer);
    EXPECT_EQ(nullptr, OGL_framebuffer::mObjNow);
    EXPECT_EQ(w, wins.window_w);
}

TEST_F(X11Blur, ADotSpreadsSymmetricallyAndKeepsItsLight)
{
    OGL_framebuffer& canvas = float_canvas();
    paint(40, 40, 1, 1, 1, 1, 1);
    blur(&canvas, {20, 20, 61, 61}, {200, 20, 241, 61}, 7.3f, k_float_flags);
    const std::vector<float> red = read_red(200, 20, 41, 41);
    canvas.end_render();
    auto at = [&](int x, int y) { return red[size_t(y) * 41 + size_t(x)]; };
    double total = 0;
    for (float v : red) total += v;
    EXPECT_NEAR(1.0, total, 0.03);
    // the kernel is cut at 15 pixels and normalised: its centre, squared
    double axis = 0;
    for (int i = -15; i <= 15; ++i) axis += std::exp(-i * i / (2 * 7.3 * 7.3));
    const float peak = at(20, 20);
    EXPECT_NEAR(1.0 / (axis * axis), peak, 0.03 * peak);
    for (int d = 1; d <= 15; ++d) {
        SCOPED_TRACE(d);
        const float right = at(20 + d, 20);
        EXPECT_LT(right, at(20 + d - 1, 20));
        EXPECT_NEAR(right, at(20 - d, 20), 0.02f * peak);
        EXPECT_NEAR(right, at(20, 20 + d), 0.02f * peak);
        EXPECT_NEAR(right, at(20, 20 - d), 0.02f * peak);
    }
    EXPECT_EQ(0.0f, at(20 + 16, 20)) << "nothing beyond the kernel";
}

TEST_F(X11Blur, AnEdgeFollowsTheGaussianAtEveryFactor)
{
    struct row {
        const char* name;
        float amount;
        bool resolve;
    };
    const row rows[] = {
        {"factor 1", 7.3f, false},
        {"factor 2", 15.0f, false},
        {"factor 2 from a resolve copy", 15.0f, true},
        {"factor 4", 40.0f, false},
        {"factor 4 from a resolve copy", 40.0f, true},
    };
    // white left of x = 300 inside the rectangle, black right of it
    paint(0, 0, 300, h, 1, 1, 1);
    OGL_framebuffer& canvas = float_canvas();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        WIN_ogl_window_set_actual_fsaa(r.resolve ? 2 : 0);
        blur(nullptr, {150, 200, 450, 400}, {150, 200, 450, 400}, r.amount, k_float_flags);
        const std::vector<float> row_px = read_red(150, 300, 300, 1);
        const int s = int(r.amount);
        auto at = [&](int x) { return row_px[size_t(x - 150)]; };
        // Phi(0) = 0.5, Phi(-1) = 0.159, Phi(-2) = 0.023
        EXPECT_NEAR(0.5, 0.5 * (at(299) + at(300)), 0.04);
        EXPECT_NEAR(0.841, at(300 - s), 0.05);
        EXPECT_NEAR(0.159, at(299 + s), 0.05);
        EXPECT_NEAR(0.977, at(300 - 2 * s), 0.03);
        EXPECT_NEAR(0.023, at(299 + 2 * s), 0.03);
        EXPECT_NEAR(1.0, at(151), 0.01);
        EXPECT_NEAR(0.0, at(449), 0.01);
    }
    canvas.end_render();
}

TEST_F(X11Blur, ABoxAtTheCornerGrowsInwardsAndLandsOnItsRectangle)
{
    // a vertical line at x = 20 through the window's lower left corner
    paint(20, 0, 1, h, 1, 1, 1);
    OGL_framebuffer& canvas = make(k_float_flags, w, h);
    blur(nullptr, {0, 0, 40, 40}, {0, 0, 40, 40}, 7.3f, k_float_flags);
    EXPECT_EQ(55, first->width) << "the margin only on the inner sides";
    EXPECT_EQ(55, first->height);
    // once more into a float canvas, to read the profile without rounding
    canvas.begin_render(fbo_begin_token{}, false, 0);
    OGL_Viewport(0, 0, w, h);
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    blur(nullptr, {0, 0, 40, 40}, {200, 0, 240, 40}, 7.3f, k_float_flags);
    const std::vector<float> line = read_red(200, 20, 40, 1);
    canvas.end_render();
    int peak = 0;
    for (int x = 1; x < 40; ++x)
        if (line[size_t(x)] > line[size_t(peak)]) peak = x;
    EXPECT_EQ(20, peak);
    for (int d = 1; d <= 12; ++d) EXPECT_NEAR(line[size_t(20 - d)], line[size_t(20 + d)], 1e-4f) << d;
}

std::vector<GLint> blend_functions()
{
    std::vector<GLint> out;
    for (GLenum q : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA}) {
        GLint v = 0;
        glExt.glGetIntegerv(q, &v);
        out.push_back(v);
    }
    return out;
}

TEST_F(X11Blur, CompositeWithAlphaPutsTheBlendFunctionBack)
{
    paint(20, 20, 40, 40, 1, 1, 1);
    for (ogl_blend_func mode : {ogl_blend_normal, ogl_blend_alpha}) {
        SCOPED_TRACE(int(mode));
        OGL_set_blend_func(mode);
        const std::vector<GLint> before = blend_functions();
        paint(300, 300, 40, 40, 0, 0, 0);
        blur(nullptr, {20, 20, 60, 60}, {300, 300, 340, 340}, 3.0f, k_toolkit_flags, 1, 0.5f);
        EXPECT_EQ(before, blend_functions());
        EXPECT_TRUE(OGL_current_ctx()->blend_enabled);
        // half of the white over black: 128, or 188 where the window blends in sRGB
        const std::vector<int> mid = rgb(320, 320);
        EXPECT_GE(mid[0], 120);
        EXPECT_LE(mid[0], 200);
    }
    OGL_set_blend_func(ogl_blend_normal);
}

TEST_F(X11Blur, LeavesTheViewportTheScissorAndTheTargetAsItFoundThem)
{
    OGL_framebuffer& canvas = make(0x2, w, h);
    canvas.begin_render(fbo_begin_token{}, false, 0);
    OGL_Viewport(3, 4, 500, 400);
    OGL_scissors_pix(0, 0, float(w), float(h));
    blur(nullptr, {20, 20, 60, 60}, {100, 100, 140, 140}, 40.0f);
    const OGL_context* ctx = OGL_current_ctx();
    EXPECT_EQ((std::vector<int>{3, 4, 500, 400}), std::vector<int>(ctx->cur_viewport, ctx->cur_viewport + 4));
    GLint vp[4];
    glExt.glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ((std::vector<int>{3, 4, 500, 400}), std::vector<int>(vp, vp + 4));
    EXPECT_TRUE(ctx->scissor_enabled);
    EXPECT_TRUE(glExt.glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(&canvas, OGL_framebuffer::mObjNow);
    EXPECT_EQ(canvas.fbo, ctx->bound_framebuffer);
    GLint read_fb = 0, draw_fb = 0;
    glExt.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read_fb);
    glExt.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &draw_fb);
    EXPECT_EQ(GLint(canvas.fbo), read_fb);
    EXPECT_EQ(GLint(canvas.fbo), draw_fb);
    EXPECT_FALSE(glExt.glIsEnabled(GL_FRAMEBUFFER_SRGB));
    OGL_scissors_end();
    canvas.end_render();
}

} // namespace
