// The immediate-mode emulation and the scissors on the real driver (Xvfb
// with llvmpipe), read from GL_BACK before any swap: shapes fill exactly
// the pixels they should, long primitives split without a seam.
#include "pixel_window.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"

#include <vector>

using namespace halden_test;

namespace {

// The main window in pixel units, the plain opaque emulation, g_vbo at its
// start-up size.
class X11Stream : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
        const float red[4] = {1, 0, 0, 1};
        std::copy(red, red + 4, g_gl.cur_color);
        glExt.glClearColor(0, 0, 1, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        OGL_scissors_end();
        pixel_window_close();
    }

    // 1 where the pixel is red, 0 where it kept the blue clear, 2 otherwise.
    std::vector<int> read()
    {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        std::vector<int> out(size_t(w) * h);
        for (size_t i = 0; i < out.size(); ++i) {
            const unsigned char* p = &px[i * 4];
            out[i] = p[0] == 255 && p[2] == 0 ? 1 : p[0] == 0 && p[2] == 255 ? 0 : 2;
        }
        return out;
    }

    // Pixels whose state differs from "red inside the box" (left, bottom, right, top).
    int wrong(const std::vector<int>& got, int l, int b, int r, int t) const
    {
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bad += got[size_t(y) * w + x] != (x >= l && x < r && y >= b && y < t ? 1 : 0);
        return bad;
    }

    int w = 0, h = 0;
};

} // namespace

TEST_F(X11Stream, QuadRectangleFillsExactlyItsPixels)
{
    OGL_glBegin(GL_QUADS);
    OGL_Vertex2i(10, 20);
    OGL_Vertex2i(w - 30, 20);
    OGL_Vertex2i(w - 30, h - 40);
    OGL_Vertex2i(10, h - 40);
    OGL_glEnd();
    EXPECT_EQ(0, wrong(read(), 10, 20, w - 30, h - 40));
}

TEST_F(X11Stream, SplitStripCoversTheWholeWindowWithoutASeam)
{
    const int columns = 3000;   // 6000 vertices: three chunks
    OGL_glBegin(GL_TRIANGLE_STRIP);
    for (int j = 0; j < columns; ++j) {
        const float x = float(j) * float(w) / float(columns - 1);
        OGL_Vertex2f(x, 0);
        OGL_Vertex2f(x, float(h));
    }
    OGL_glEnd();
    EXPECT_EQ(0, wrong(read(), 0, 0, w, h));
}

TEST_F(X11Stream, NestedScissorClipsToThePixel)
{
    // A power-of-two viewport keeps the projection of the box exact in floats.
    ASSERT_GE(w, 512);
    ASSERT_GE(h, 512);
    glExt.glViewport(0, 0, 512, 512);
    OGL_Viewport(0, 0, 512, 512);
    glProjOrthof(0, 512, 0, 512, -1, 1);
    OGL_scissors_pix(20.5f, 20, 100, 80);   // 20, 20 to 121, 100
    {
        OGL_nest_scissors inner(50, 10, 200, 40);   // 50, 10 to 250, 50
        OGL_glBegin(GL_TRIANGLE_FAN);
        OGL_Vertex2i(0, 0);
        OGL_Vertex2i(w, 0);
        OGL_Vertex2i(w, h);
        OGL_Vertex2i(0, h);
        OGL_glEnd();
    }
    EXPECT_EQ(0, wrong(read(), 50, 20, 121, 50));
    EXPECT_EQ((std::vector<int>{20, 20, 121, 100}),
              std::vector<int>(g_gl.scissor_rect, g_gl.scissor_rect + 4));
}
