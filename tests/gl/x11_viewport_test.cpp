// The interface projection on the real driver (Xvfb with llvmpipe): one
// interface unit is one window pixel, counted from the lower left corner.
#include <gtest/gtest.h>

#include "OGL_layer_reset.h"
#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "window_mgr.h"
#include "wins.h"
#include "xtim.h"

#include <vector>

TEST(X11InterfaceProjection, AQuadInInterfaceUnitsFillsExactlyThosePixels)
{
    ZAZOVO_setres(1);
    ASSERT_EQ(&g_gl, OGL_current_ctx());
    wins.cur_id = 0;
    OGL_pix_specs(0);
    const int w = wins.window_w, h = wins.window_h;
    ASSERT_GT(w, 30);
    ASSERT_GT(h, 30);

    glExt.glUseProgram(0);   // the driver's own pipeline draws with the native matrices
    OGL_sync_native_mv();
    glExt.glDisable(GL_BLEND);
    glExt.glDisable(GL_DEPTH_TEST);
    glExt.glDisable(GL_CULL_FACE);
    glExt.glDisable(GL_TEXTURE_2D);
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    const float quad[8] = {10, 10, 20, 10, 10, 20, 20, 20};
    OGL_bind_vbo(0);
    OGL_set_pointers_uncached(OGL_current_ctx(), quad, 2, 0, 0, 0, 0);
    OGL_DrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    std::vector<unsigned char> px(30 * 30 * 4);
    glExt.glReadBuffer(GL_BACK);
    glExt.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glExt.glReadPixels(0, 0, 30, 30, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            const unsigned char red = px[size_t(y * 30 + x) * 4];
            if ((red == 255) != inside || (red != 0 && red != 255)) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int(red);
            }
        }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());

    // the frame end swaps and counts the time it took
    const float before = xtim.swap_time;
    OGL_sbuff();
    EXPECT_GE(xtim.swap_time, before);
    EXPECT_EQ(1.0f, g_gl.cur_color[1]);
    OGL_reset_layer_state();
    ZAZOVO_setres(0);
}
