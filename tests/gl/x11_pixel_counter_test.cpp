// The pixel counter on the real driver (Xvfb with llvmpipe, which has
// occlusion queries): quads of known size drawn in interface units, one
// interface unit being one window pixel.
#include <gtest/gtest.h>

#include "OGL_layer_reset.h"
#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_pixel_counter.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "WIN_ogl_window.h"
#include "window_mgr.h"
#include "wins.h"

#include <algorithm>
#include <array>

namespace {

class X11PixelCounter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAZOVO_setres(1);
        ASSERT_EQ(&g_gl, OGL_current_ctx());
        // On the start-up screen, -1, the next call would leave the projection alone. With any
        // ordinary screen it sets the pixel ortho, which the native matrices then receive below.
        wins.cur_id = 0;
        OGL_pix_specs(0);
        // The largest rectangle is 80 by 50 with its corner at (10, 10), so it ends at (90, 60). A
        // smaller window would clip it and lower the counts.
        ASSERT_GE(wins.window_w, 100);
        ASSERT_GE(wins.window_h, 60);
        glExt.glUseProgram(0);   // the driver's own pipeline draws with the native matrices
        OGL_sync_native_mv();
        glExt.glDisable(GL_BLEND);
        // A rejected fragment doesn't count as a passed sample, so the tests that could drop one
        // are switched off.
        glExt.glDisable(GL_DEPTH_TEST);
        glExt.glDisable(GL_CULL_FACE);
        glExt.glDisable(GL_TEXTURE_2D);
        // every test starts with four unused counters
        OGL_pixel_counter::s_unused_base = 0;
        // The ids and the query states are shared by all counters of the process, so both start
        // over together.
        std::fill(std::begin(g_gl.query_states), std::end(g_gl.query_states), 0);
        saved_fsaa = WIN_ogl_window_get_actual_fsaa();
        WIN_ogl_window_set_actual_fsaa(0);
    }

    void TearDown() override
    {
        // The error is read first, while the context that may hold it still exists.
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        OGL_kill_counters.value = 0;
        WIN_ogl_window_set_actual_fsaa(saved_fsaa);
        OGL_reset_layer_state();
        ZAZOVO_setres(0);
    }

    // A w x h pixel rectangle; nothing for a zero size.
    static void draw_rect(float w, float h)
    {
        const float quad[8] = {10, 10, 10 + w, 10, 10, 10 + h, 10 + w, 10 + h};
        // With no buffer bound, the pointer below is an address in client memory. The array lives
        // on the stack, which is enough because the draw follows before it goes.
        OGL_bind_vbo(0);
        OGL_set_pointers_uncached(OGL_current_ctx(), quad, 2, 0, 0, 0, 0);
        OGL_DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // One start-draw-stop cycle; what start_counting returned.
    static float measure(OGL_pixel_counter& counter, float w, float h)
    {
        // The value belongs to an earlier cycle, not to the rectangle drawn next; that one shows
        // up three starts later.
        const float result = counter.start_counting();
        draw_rect(w, h);
        counter.stop_counting();
        return result;
    }

    // Twelve entries are four counters with three ring slots each.
    static std::array<int, 12> states()
    {
        std::array<int, 12> s;
        std::copy(std::begin(g_gl.query_states), std::end(g_gl.query_states), s.begin());
        return s;
    }

    int saved_fsaa = 0;
};

} // namespace

TEST_F(X11PixelCounter, EachStartReturnsTheCountOfThreeCyclesBefore)
{
    OGL_pixel_counter counter(GL_SAMPLES_PASSED_ARB);
    EXPECT_EQ(0, counter.counter_id);
    const float sizes[6][2] = {{10, 10}, {20, 10}, {5, 4}, {30, 30}, {0, 0}, {1, 1}};
    // The ring has three slots, so the first three starts have nothing to return. The fourth gets
    // 10 * 10, then come 20 * 10 and 5 * 4.
    const float want[6] = {0, 0, 0, 100, 200, 20};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(i % 3, counter.slot) << "cycle " << i;
        EXPECT_EQ(want[i], measure(counter, sizes[i][0], sizes[i][1])) << "cycle " << i;
    }
    // The seventh start returns the 30 by 30 rectangle of cycle 3, and the eighth the empty one of
    // cycle 4.
    EXPECT_EQ(900.0f, counter.start_counting());
    counter.stop_counting();
    EXPECT_EQ(0.0f, counter.start_counting()) << "a measurement of nothing counts 0";
    counter.stop_counting();

    // a second counter keeps its own ring in entries 3 to 5
    OGL_pixel_counter other(GL_SAMPLES_PASSED_ARB);
    EXPECT_EQ(1, other.counter_id);
    measure(other, 2, 2);
    // Entries are found as id * 3 + slot, so the second counter's first cycle lands in entry 3 and
    // leaves 4 unused.
    EXPECT_EQ(2, g_gl.query_states[3]);
    EXPECT_EQ(0, g_gl.query_states[4]);
}

TEST_F(X11PixelCounter, SamplesAreDividedBySamplesPerPixel)
{
    // Only the recorded setting changes, the window itself stays single-sample. The driver
    // therefore reports 80 * 50 = 4000 and the counter divides it by 4.
    WIN_ogl_window_set_actual_fsaa(2);   // four samples per pixel
    OGL_pixel_counter samples(GL_SAMPLES_PASSED_ARB);
    OGL_pixel_counter any(GL_ANY_SAMPLES_PASSED);
    for (int i = 0; i < 3; ++i) {
        measure(samples, 80, 50);   // 4000 on a single-sample window
        measure(any, 80, 50);
    }
    EXPECT_EQ(1000.0f, measure(samples, 0, 0));
    // This query answers yes or no, so a division would turn its 1 into 0.25.
    EXPECT_EQ(1.0f, measure(any, 0, 0)) << "only sample counts are divided";
}

TEST_F(X11PixelCounter, KillSwitchFreezesBothCalls)
{
    OGL_pixel_counter counter(GL_SAMPLES_PASSED_ARB);
    // The fourth start is the first to return a result, so it takes four cycles to have 100 in
    // last_result.
    for (int i = 0; i < 4; ++i) measure(counter, 10, 10);
    ASSERT_EQ(100, counter.last_result);
    const auto before = states();
    const int slot = counter.slot;

    OGL_kill_counters.value = 1;
    // Four cycles go once round the ring and beyond, so a 900 from these larger rectangles would
    // have appeared if they had been counted.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(100.0f, measure(counter, 30, 30));
    EXPECT_EQ(slot, counter.slot);
    EXPECT_EQ(before, states());

    OGL_kill_counters.value = 0;
    EXPECT_EQ(100.0f, measure(counter, 10, 10)) << "counting goes on where it stopped";
    EXPECT_EQ((slot + 1) % 3, counter.slot);
}

TEST_F(X11PixelCounter, StopWithoutARunningQueryChangesNothing)
{
    OGL_pixel_counter counter(GL_SAMPLES_PASSED_ARB);
    counter.stop_counting();
    EXPECT_EQ(0, counter.slot);
    EXPECT_EQ((std::array<int, 12>{}), states());

    measure(counter, 10, 10);
    const auto before = states();
    // The cycle is already closed and the slot has moved on to 1. A second stop must not move it
    // again, or the ring would skip a slot.
    counter.stop_counting();
    EXPECT_EQ(1, counter.slot);
    EXPECT_EQ(before, states());
}

TEST_F(X11PixelCounter, AFifthCounterStaysInert)
{
    OGL_pixel_counter first(GL_SAMPLES_PASSED_ARB), second(GL_SAMPLES_PASSED_ARB),
        third(GL_SAMPLES_PASSED_ARB), fourth(GL_SAMPLES_PASSED_ARB);
    EXPECT_EQ(3, fourth.counter_id);
    for (int i = 0; i < 3; ++i) measure(fourth, 10, 10);
    const auto before = states();

    OGL_pixel_counter fifth(GL_SAMPLES_PASSED_ARB);
    // Five cycles are more than the ring's three, so a late result would have come out by then.
    // All twelve entries belong to the first four counters, and the fifth must not write over
    // them.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(0.0f, measure(fifth, 10, 10));
    EXPECT_EQ(0, fifth.slot);
    EXPECT_EQ(before, states());

    EXPECT_EQ(100.0f, measure(fourth, 0, 0)) << "the fourth counter's ring is untouched";
}
