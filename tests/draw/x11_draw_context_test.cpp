// The batched draw context on the real driver (Xvfb with llvmpipe), read
// from GL_BACK before any swap: its chunks light the pixels they describe,
// each under the matrix and colour of its time, and kill releases the
// streams with the context current and calls no GL once none is.
#include "pixel_window.h"

#include "gl_recorder.h"
#include "texture_table_guard.h"

#include "OGL_draw_context.h"
#include "OGL_font.h"
#include "OGL_state.h"
#include "TEX_obj.h"
#include "WIN_ogl_window.h"
#include "colr.h"

#include <GL/glx.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace halden_test;

namespace {

// Fixture that owns a real window, a white texture and a draw context. The context is killed first
// in TearDown, since pending chunks may still use the texture, and the window closes last because
// deleting the texture needs its GL context.
class X11DrawContext : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        // A fatal failure inside the helper returns only from the helper, so it is checked here
        // before any GL call is made.
        if (HasFatalFailure()) return;
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        const unsigned char white[4] = {255, 255, 255, 255};
        GLuint name = 0;
        glExt.glGenTextures(1, &name);
        glExt.glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and could not be sampled properly.
        glExt.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glExt.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // The texture was bound directly through glExt, behind the back of the cached bindings, so
        // the cache has to be dropped before the context relies on it.
        OGL_invalidate_tex_bindings();
        tex = std::make_unique<TEX_obj>(600, name, "white-1x1", 1, 0x42, 0);
        tex->loaded = 1;
        // One texel of four bytes.
        tex->vram = 4;
        ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    }
    void TearDown() override
    {
        ctx.kill();
        tex->loaded = 0;   // never counted as loaded
        tex.reset();       // deletes its name on this thread
        pixel_window_close();
    }

    // Queues an axis-aligned rectangle as two indexed triangles in the current texture, colour and
    // matrix. Nothing has to reach the screen until the context is stopped or killed.
    void rect(float x, float y, float rw, float rh)
    {
        float* v = nullptr;
        unsigned* idx = nullptr;
        // The return value is the number of the chunk's first vertex within the batch. The indices
        // are offset by it; without that a second rectangle would draw the first one's corners
        // again.
        const unsigned first = ctx.get_chunk_indexed(GL_TRIANGLES, 4, 6, &v, &idx);
        ASSERT_NE(nullptr, v);
        // Each vertex is x, y, s, t, going from the lower left clockwise.
        const float c[4][4] = {{x, y, 0, 0}, {x, y + rh, 0, 1}, {x + rw, y + rh, 1, 1}, {x + rw, y, 1, 0}};
        for (auto& q : c)
            for (float f : q) *v++ = f;
        // The triangles 0-1-2 and 0-2-3 share the diagonal from the lower left to the upper right.
        for (unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) *idx++ = first + i;
    }
    // Reads one pixel of the back buffer, counted from the lower left corner of the window, and
    // leaves out its alpha.
    std::array<int, 3> pixel(int x, int y)
    {
        unsigned char p[4] = {};
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    int w = 0, h = 0;
    std::unique_ptr<TEX_obj> tex;
    OGL_draw_context ctx;
};

} // namespace

TEST_F(X11DrawContext, ChunksLightTheirPixelsUnderTheirMatrixAndColour)
{
    ctx.start_using_ctx();
    ctx.set_texture(tex.get());
    ctx.set_color(1, 0, 0, 1);
    rect(10, 10, 20, 20);
    OGL_PushMatrix();
    // Moves the second rectangle from x 10..30 to 110..130. The matrix is popped before the batch
    // ends, so the chunk has to keep the matrix that held when it was queued.
    OGL_Translatef(100, 0, 0);
    ctx.set_color(0, 1, 0, 1);
    rect(10, 10, 20, 20);
    OGL_PopMatrix();
    float* v = nullptr;
    // No new colour is set, so the fan stays green from the chunk before it, although the matrix
    // is back.
    ctx.get_chunk(GL_TRIANGLE_FAN, 4, &v);   // non-indexed, back at the identity
    ASSERT_NE(nullptr, v);
    const float fan[16] = {10, 100, 0, 0, 10, 120, 0, 1, 30, 120, 1, 1, 30, 100, 1, 0};
    std::copy(fan, fan + 16, v);
    ctx.stop_using_ctx();

    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), pixel(20, 20));
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), pixel(120, 20));
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), pixel(20, 110));
    // A point between the two rectangles, lit by neither.
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), pixel(60, 20));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
}

TEST_F(X11DrawContext, KillDrawsWhatIsPendingWhileTheContextIsCurrentAndNothingAfter)
{
    ctx.start_using_ctx();
    ctx.set_texture(tex.get());
    ctx.set_color(0, 0, 1, 1);
    rect(40, 40, 10, 10);
    // Kills the context without stopping it first; the pending rectangle must still be drawn.
    // TearDown kills once more, so a repeated kill has to work as well.
    ctx.kill();
    EXPECT_EQ((std::array<int, 3>{0, 0, 255}), pixel(45, 45));
    EXPECT_EQ(nullptr, ctx.vbo_range);

    // the process's end: the window's context is no longer current
    ctx.init(4096, 4096);
    ctx.set_texture(tex.get());
    rect(60, 60, 10, 10);
    // Display, drawable and context are kept, because they can no longer be queried once the
    // context is released.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    const GLXContext current = glXGetCurrentContext();
    ASSERT_NE(nullptr, current);
    {
        gl_tap tap;
        glXMakeCurrent(display, None, nullptr);
        ctx.kill();
        // The context is made current again before the checks, as reading the pixel and the
        // teardown both need it.
        glXMakeCurrent(display, drawable, current);
        EXPECT_EQ(0, tap.count("glDrawElements"));
        EXPECT_EQ(0, tap.count("glBindTexture"));
        EXPECT_EQ(0, tap.count("glVertexAttribPointer"));
    }
    EXPECT_EQ(nullptr, ctx.vbo_range);
    // The queued chunk is discarded, not held for later: the list is empty and its pixel stays
    // black.
    EXPECT_TRUE(ctx.cmds.empty());
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), pixel(65, 65));
}

TEST_F(X11DrawContext, QueuedTextLandsOnTopOfTheBatchsGeometry)
{
    texture_table_guard table;
    const std::array<float, 2> origin{wins.panel_x, wins.panel_y};
    // With no panel origin the coordinates below are window pixels. The saved values are put back
    // at the end because wins is shared by all tests.
    wins.panel_x = wins.panel_y = 0;
    {
        OGL_font font(2);
        font.clear("RESOURCE:DejaVuSans.ttf", 40, 1.0f);
        float grey[3];
        col_resolve(3, grey);   // a slot of the default palette
        ctx.start_using_ctx();
        const unsigned char* text = reinterpret_cast<const unsigned char*>("HHHH");
        // The null end makes the text run to its NUL, and the wrap of 9999 keeps it on one line.
        // Its start (20, 200) lies inside the rectangle queued next, which covers x 10..210 and y
        // 190..240.
        ctx.draw_string(0, &font, 3, 3, 20, 200, text, nullptr, 0, 9999, just_left, 1);
        ctx.set_texture(tex.get());
        ctx.set_color(1, 0, 0, 1);
        rect(10, 190, 200, 50);   // queued after the text, drawn under it
        ctx.stop_using_ctx();

        std::vector<unsigned char> px(200 * 50 * 4);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(10, 190, 200, 50, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int red = 0, text_coloured = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            if (px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 0) ++red;
            // A tolerance under 3 absorbs rounding but leaves out most edge pixels, where text and
            // red are mixed.
            if (std::abs(px[i] - int(grey[0] * 255)) < 3 && std::abs(px[i + 1] - int(grey[1] * 255)) < 3 &&
                std::abs(px[i + 2] - int(grey[2] * 255)) < 3)
                ++text_coloured;
        }
        // More than half of the 10000 pixels must remain red, so the text lies on the rectangle
        // without hiding it.
        EXPECT_GT(red, 200 * 50 / 2);
        EXPECT_GT(text_coloured, 400);   // four solid capitals' stems at 40 pixels
        OGL_font::forget_gl_objects();
    }
    wins.panel_x = origin[0];
    wins.panel_y = origin[1];
}
