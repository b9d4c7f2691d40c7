// Render state on the recording GL table: blend modes and their stack, the
// scissor rectangle in its three units with nesting, the standard state,
// the texture-binding invalidation and the hand-over to plug-in code.
#include <gtest/gtest.h>

#include "gl_recorder.h"

#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_transform.h"
#include "wins.h"

#include <algorithm>
#include <vector>

using namespace halden_test;

namespace {

// A 256 x 128 window whose modelview units are its pixels (powers of two, so
// the projection is exact in floats).
struct GlState : testing::Test {
    void SetUp() override
    {
        // The window is set first because the projection and the clamp of the modelview scissor
        // are tested against these 256 x 128 pixels. With this projection one unit is one pixel,
        // so the x scale is exactly 2 / 256.
        OGL_Viewport(0, 0, 256, 128);
        glProjOrthof(0, 256, 0, 128, -1, 1);
        // The set-up calls are dropped from the log, so a test can compare the whole list with the
        // calls it caused itself.
        rc.gl.clear();
    }
    std::vector<int> rect() const
    {
        // The four values are edges, left, bottom, right and top, while glScissor takes a corner
        // and a size: edges 10, 20, 16, 25 go to GL as 10, 20, 6, 5.
        return std::vector<int>(rc.ctx.ctx.scissor_rect, rc.ctx.ctx.scissor_rect + 4);
    }
    gl_recorded_context rc;
};

} // namespace

// ---------------------------------------------------------------------------
// Blend state the cache did not see

// After code that set the blend function behind the cache, the state module
// puts GL and the cache back in step: the mode's function is sent whatever
// the cache says, and the next change of mode is not skipped.
TEST_F(GlState, BlendResetAndRestoreSendTheModeWhateverTheCacheSays)
{
    OGL_set_blend_func(ogl_blend_alpha);
    rc.gl.clear();
    // This changes GL's function but not the recorded mode, which stays alpha. The restore
    // therefore has to send alpha's separate function again, although no mode change has taken
    // place.
    OGL_blend_premultiplied();
    OGL_restore_blend_func();
    EXPECT_EQ((std::vector<std::string>{gl_call("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA),
                                        gl_call("glBlendFuncSeparate", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                                GL_ONE_MINUS_SRC_ALPHA)}),
              rc.gl.calls());

    rc.gl.clear();
    OGL_reset_blend_func(ogl_blend_alpha);   // already the mode: sent all the same
    EXPECT_EQ(1, rc.gl.count("glBlendFuncSeparate"));
    OGL_reset_blend_func(ogl_blend_normal);
    EXPECT_EQ(gl_call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), rc.gl.calls().back());
    EXPECT_EQ(ogl_blend_normal, rc.ctx.ctx.blend_func);
    rc.gl.clear();
    // The reset must also have recorded normal as the current mode. If the cache still said alpha,
    // this call would be skipped and GL would keep the normal function.
    OGL_set_blend_func(ogl_blend_alpha);
    EXPECT_EQ(1, rc.gl.count("glBlendFuncSeparate")) << "the cache knows normal is current";
}

// ---------------------------------------------------------------------------
// Scissors

TEST_F(GlState, PixelScissorWidensToWholePixelsAndCallsGlOnce)
{
    // The near edges round down and the far edges round up: 10.5 + 5.0 = 15.5 gives 16 and 20.2 +
    // 4.6 = 24.8 gives 25, so a partly covered pixel stays inside.
    OGL_scissors_pix(10.5f, 20.2f, 5.0f, 4.6f);
    EXPECT_EQ((std::vector<int>{10, 20, 16, 25}), rect());
    EXPECT_EQ((std::vector<std::string>{gl_call("glScissor", 10, 20, 6, 5), gl_call("glEnable", GL_SCISSOR_TEST)}),
              rc.gl.calls());
    OGL_scissors_pix(10.5f, 20.2f, 5.0f, 4.6f);
    EXPECT_EQ(2u, rc.gl.calls().size()) << "the same rectangle again makes no GL call";

    // A negative size becomes zero, since glScissor raises an error for a negative width or
    // height.
    OGL_scissors_pix(30, 40, -5, -1);
    EXPECT_EQ(gl_call("glScissor", 30, 40, 0, 0), rc.gl.calls().back());

    OGL_scissors_end();
    // The second end finds the test already off and sends nothing, hence one glDisable for two
    // calls.
    OGL_scissors_end();
    EXPECT_EQ(1, rc.gl.count("glDisable"));
    OGL_scissors_restart();
    EXPECT_EQ(2, rc.gl.count("glEnable"));
    EXPECT_EQ(2, rc.gl.count("glScissor")) << "restart keeps the last rectangle";
}

TEST_F(GlState, PanelAndModelviewScissorsReachWindowPixels)
{
    // The panel placement is a global that outlives the fixture, so it is copied here and put back
    // before the modelview half.
    const wins_class saved = wins;
    wins.panel_x = 100;
    wins.panel_y = 10;
    wins.interface_scale = 0.5f;
    // The panel origin is added before scaling: (100 + 10) * 0.5 = 55 and (10 + 20) * 0.5 = 15 for
    // the near corner, (110 + 30) * 0.5 = 70 and (30 + 40) * 0.5 = 35 for the far one.
    OGL_scissors_win(10, 20, 30, 40);
    EXPECT_EQ((std::vector<int>{55, 15, 70, 35}), rect());
    wins = saved;

    OGL_Translatef(10, 5, 0);
    // The translation moves the corner to 12, 8. The width ends at 62, but the height would end at
    // 508 and is cut at the window's 128.
    OGL_scissors_mv(2, 3, 50, 500);
    EXPECT_EQ((std::vector<int>{12, 8, 62, 128}), rect()) << "clamped to the viewport";
}

TEST_F(GlState, NestedScissorsIntersectAndRestoreExactly)
{
    OGL_scissors_pix(10.5f, 20.5f, 50, 30);   // 10, 20, 61, 51
    const std::vector<int> outer = rect();
    {
        // The request spans 40 to 140 and 10 to 30. Cut by the outer 10, 20, 61, 51 it leaves 40,
        // 20, 61, 30.
        OGL_nest_scissors inner(40, 10, 100, 20);
        EXPECT_EQ((std::vector<int>{40, 20, 61, 30}), rect());
        {
            // This rectangle has no pixel in common with the one around it, so the size sent is
            // zero and scissoring stays on.
            OGL_nest_scissors outside(150, 60, 170, 90, OGL_nest_scissors::use_rect_tag());
            EXPECT_EQ(gl_call("glScissor", 150, 60, 0, 0), rc.gl.calls().back()) << "nothing drawn inside";
        }
        EXPECT_EQ((std::vector<int>{40, 20, 61, 30}), rect());
        // Made without a rectangle, it changes nothing itself. It is destroyed before inner, so
        // its restore must not disturb the outer rectangle that inner then brings back.
        OGL_nest_scissors save_only;
    }
    EXPECT_EQ(outer, rect());
    EXPECT_EQ(gl_call("glScissor", 10, 20, 51, 31), rc.gl.calls().back());
    // The test was on before the nesting began, so going in and out sends rectangles only and
    // never a second enable.
    EXPECT_EQ(1, rc.gl.count("glEnable"));
}

TEST_F(GlState, NestedScissorMadeWhileOffLeavesScissoringOff)
{
    {
        OGL_nest_scissors inner(5, 5, 10, 10);
        EXPECT_TRUE(rc.ctx.ctx.scissor_enabled);
        EXPECT_EQ((std::vector<int>{5, 5, 15, 15}), rect()) << "not intersected with the unset rectangle";
    }
    EXPECT_FALSE(rc.ctx.ctx.scissor_enabled);
    EXPECT_EQ(gl_call("glDisable", GL_SCISSOR_TEST), rc.gl.calls().back());
}

// ---------------------------------------------------------------------------
// Blend modes

TEST_F(GlState, BlendModeCallsGlOnlyOnAChangeAndTheStackRestores)
{
    OGL_context& c = rc.ctx.ctx;
    EXPECT_EQ(OGL_nrml_colors_normal, c.nrml_colors_fn);
    EXPECT_EQ(OGL_glow_colors_normal, c.glow_colors_fn);
    OGL_set_blend_func(ogl_blend_normal);
    // Normal is the mode a new context starts in, so asking for it is no change.
    EXPECT_TRUE(rc.gl.calls().empty());

    OGL_push_blend_func();
    OGL_set_blend_func(ogl_blend_alpha);
    EXPECT_EQ((std::vector<std::string>{gl_call("glBlendFuncSeparate", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                                GL_ONE_MINUS_SRC_ALPHA)}),
              rc.gl.calls());
    OGL_push_blend_func();
    OGL_pop_blend_func();   // pops alpha onto alpha: nothing
    EXPECT_EQ(1u, rc.gl.calls().size());
    // Running the glow function marks glow as active, and later mode changes pick the glow or the
    // normal function by that mark.
    c.glow_colors_fn();
    EXPECT_EQ(1, c.glow_active);
    OGL_pop_blend_func();
    EXPECT_EQ(gl_call("glBlendFunc", GL_SRC_ALPHA, GL_ONE), rc.gl.calls().back())
        << "the glow function of the restored mode, since a glow one ran last";
    EXPECT_EQ(0, c.blend_func);

    rc.gl.clear();
    // Glow is still active, so the new mode sends its glow function with one draw buffer. The
    // normal function then switches to five buffers before it sets its blend.
    OGL_set_blend_func(ogl_blend_gbuffer);
    EXPECT_EQ((std::vector<std::string>{"glDrawBuffers(1, ptr)", gl_call("glBlendFunc", GL_SRC_ALPHA, GL_ONE)}),
              rc.gl.calls());
    c.nrml_colors_fn();
    EXPECT_EQ(0, c.glow_active);
    EXPECT_EQ(gl_call("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA), rc.gl.calls().back());
    EXPECT_EQ(std::string("glDrawBuffers(5, ptr)"), rc.gl.calls()[2]);
}

TEST_F(GlState, BlendStackIgnoresOverflowAndEmptyPops)
{
    OGL_context& c = rc.ctx.ctx;
    OGL_pop_blend_func();
    EXPECT_EQ(0, c.blend_stack_depth);
    // The stack holds eight entries. The last two pushes are dropped, and of the ten pops below
    // the last two find it empty and leave the mode alone.
    for (int i = 0; i < 10; ++i) OGL_push_blend_func();
    EXPECT_EQ(8, c.blend_stack_depth);
    OGL_set_blend_func(ogl_blend_alpha);
    for (int i = 0; i < 10; ++i) OGL_pop_blend_func();
    EXPECT_EQ(0, c.blend_stack_depth);
    EXPECT_EQ(0, c.blend_func);
    EXPECT_EQ(0, c.blend_stack[8 - 1]);
}

// ---------------------------------------------------------------------------
// Resets and hand-over

TEST_F(GlState, InvalidationForgetsEveryTextureBinding)
{
    OGL_context& c = rc.ctx.ctx;
    // Each slot gets a non-zero name first, so a slot that the invalidation passed over would
    // show.
    for (auto& target : c.tex_bindings)
        for (unsigned& name : target) name = 7;
    OGL_invalidate_tex_bindings();
    for (auto& target : c.tex_bindings)
        for (unsigned name : target) EXPECT_EQ(0u, name);
    // Only the cache is cleared. GL's own bindings stay, and the next bind is sent because no name
    // matches.
    EXPECT_TRUE(rc.gl.calls().empty());
}

TEST_F(GlState, StandardStateUndoesOffsetAndCullingAndForgetsTextures)
{
    OGL_context& c = rc.ctx.ctx;
    c.polygon_offset_mode = 1;
    c.cull_disabled = 1;
    c.tex_bindings[0][0] = 3;
    standard_ogl_state();
    // The order among the disables is not fixed here, so the offset call is searched for instead
    // of expected at one place.
    const std::vector<std::string> disables = rc.gl.calls_to("glDisable");
    EXPECT_NE(disables.end(), std::find(disables.begin(), disables.end(),
                                        gl_call("glDisable", GL_POLYGON_OFFSET_FILL)));
    EXPECT_EQ(gl_call("glEnable", GL_CULL_FACE), rc.gl.calls_to("glEnable").back());
    EXPECT_EQ(0, c.polygon_offset_mode);
    EXPECT_EQ(0, c.cull_disabled);
    EXPECT_EQ(0u, c.tex_bindings[0][0]);
    EXPECT_EQ(gl_call("glUseProgram", 0), rc.gl.calls_to("glUseProgram").back());

    rc.gl.clear();
    // The flags now agree with GL, so a second run has nothing to switch on or off.
    standard_ogl_state();
    EXPECT_EQ(0, rc.gl.count("glEnable"));
    EXPECT_EQ(0, rc.gl.count("glDisable"));
}

TEST_F(GlState, HandOverToPluginsAndBack)
{
    OGL_context& c = rc.ctx.ctx;
    // Nothing has been handed over yet, so taking the state back returns 0, even with a null
    // pointer.
    EXPECT_EQ(0, OGL_state_from_plugins(nullptr));
    OGL_bind_vbo(4);
    OGL_Translatef(1, 2, 3);
    // The array takes two column-major matrices, the modelview in 0 to 15 and the projection from
    // 16. The z translation 3 is thus m[14], and the x scale 2 / 256 is m[16].
    float m[32] = {};
    rc.gl.clear();
    EXPECT_EQ(1, OGL_state_to_plugins(m));
    EXPECT_EQ(3.0f, m[14]);
    EXPECT_EQ(2.0f / 256, m[16]);
    EXPECT_EQ(0u, c.bound_array_buffer);
    const std::vector<std::string>& calls = rc.gl.calls();
    EXPECT_EQ("glLoadMatrixf(ptr)", calls.back());
    EXPECT_EQ(gl_call("glMatrixMode", GL_MODELVIEW), calls[calls.size() - 2]);
    EXPECT_EQ(1, rc.gl.count("glEnableClientState"));
    // The state is already with the plug-in, so a second hand-over is refused with 0. The two
    // directions have to alternate.
    EXPECT_EQ(0, OGL_state_to_plugins(m));

    m[12] = 9;
    // The flags are cleared so that the check below sees just what taking the matrix back marks as
    // changed.
    c.dirty_flags = 0;
    EXPECT_EQ(1, OGL_state_from_plugins(m));
    EXPECT_EQ(9.0f, c.mv_matrix[12]);
    EXPECT_EQ(0x8, c.dirty_flags);
    EXPECT_EQ(gl_call("glDisable", GL_ALPHA_TEST), rc.gl.calls().back());
    EXPECT_EQ(gl_call("glDisableClientState", GL_VERTEX_ARRAY), rc.gl.calls()[rc.gl.calls().size() - 2]);
    EXPECT_EQ(0, OGL_state_from_plugins(m));
}
