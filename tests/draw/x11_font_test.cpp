// Fonts on the real driver (Xvfb with llvmpipe): a glyph's atlas cell drawn
// texel for texel with the font program, read back from GL_BACK before any
// swap, matches the atlas bytes: coverage as alpha (one channel), and the
// premultiplied mix of body and outline colours (two channels).
#include "pixel_window.h"

#include "texture_table_guard.h"

#include "OGL_font.h"
#include "OGL_quad_stream.h"
#include "colr.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace halden_test;

namespace {

class X11Font : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        table = std::make_unique<texture_table_guard>();
        saved_origin = {wins.panel_x, wins.panel_y};
        wins.panel_x = wins.panel_y = 0;
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        OGL_font::forget_gl_objects();
        table.reset();
        wins.panel_x = saved_origin[0];
        wins.panel_y = saved_origin[1];
        pixel_window_close();
    }

    // The glyph's cell as one quad with its lower-left texel at pixel (x, y),
    // one pixel a texel, as the range drawing writes quads.
    void draw_cell(OGL_font& f, unsigned code, int col, int col2, int x, int y)
    {
        f.require_char(code);
        const OGL_char_info& c = f.chars.at(code);
        f.setup_ogl(col, col2, 1.0f, 0);
        f.sync_tex();
        ASSERT_NE(nullptr, f.tex);
        f.tex->bind(0);
        const float W = float(f.tex_width), H = float(f.texture_rows());
        const float x0 = float(x), y0 = float(y), x1 = x0 + float(c.tex_r - c.tex_l), y1 = y0 + float(c.tex_t - c.tex_b);
        const float s0 = float(c.tex_l) / W, s1 = float(c.tex_r) / W, t0 = float(c.tex_b) / H, t1 = float(c.tex_t) / H;
        const float quad[16] = {x0, y0, s0, t0, x0, y1, s0, t1, x1, y1, s1, t1, x1, y0, s1, t0};
        std::copy(quad, quad + 16, OGL_font::s_data()->cur);
        OGL_font::s_data()->cur += 16;
        OGL_font::s_data()->quad_count = 1;
        f.clean_ogl();
    }

    std::vector<unsigned char> read()
    {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        return px;
    }

    int w = 0, h = 0;
    std::unique_ptr<texture_table_guard> table;
    std::array<float, 2> saved_origin{};
};

// Every pixel of the cell and a ring of two around it against what the
// texel gives (black outside the cell); the count of pixels off by more
// than 2 in any channel.
template <class F>
int mismatches(const std::vector<unsigned char>& px, int width, const OGL_font& f, const OGL_char_info& c, int x,
               int y, F expected)
{
    const int B = f.bytes_per_texel(), cw = c.tex_r - c.tex_l, ch = c.tex_t - c.tex_b;
    int bad = 0;
    for (int j = -2; j < ch + 2; ++j)
        for (int i = -2; i < cw + 2; ++i) {
            std::array<float, 3> want{0, 0, 0};
            if (i >= 0 && j >= 0 && i < cw && j < ch) {
                const unsigned char* t =
                    f.pixels.get() + (size_t(c.tex_b + j) * f.tex_width + size_t(c.tex_l + i)) * size_t(B);
                want = expected(t[0] / 255.0f, B > 1 ? t[1] / 255.0f : 0.0f);
            }
            const unsigned char* p = &px[(size_t(y + j) * width + size_t(x + i)) * 4];
            for (int k = 0; k < 3; ++k)
                if (std::fabs(float(p[k]) - want[k] * 255.0f) > 2.0f) ++bad;
        }
    return bad;
}

} // namespace

TEST_F(X11Font, DrawnHMatchesItsAtlasCellInBothProgramVariants)
{
    float body[3], edge[3];
    col_resolve(69, body);   // white
    col_resolve(74, edge);   // orange
    ASSERT_EQ(1.0f, body[0] * body[1] * body[2]);

    OGL_font standard(2);
    standard.clear("RESOURCE:DejaVuSans.ttf", 10.5f, 1.0f);
    OGL_font bold(2);
    bold.clear("RESOURCE:DejaVuSansBold.ttf", fx_outline, 0.1f, 0, 24, 1.0f);
    ASSERT_EQ(1, standard.bytes_per_texel());
    ASSERT_GT(bold.bytes_per_texel(), 1);

    draw_cell(standard, 'H', 69, 69, 40, 40);
    draw_cell(bold, 'H', 69, 74, 100, 40);
    const std::vector<unsigned char> px = read();

    const OGL_char_info& plain = standard.chars.at('H');
    // coverage as alpha over black: every channel is the coverage
    EXPECT_EQ(0, mismatches(px, w, standard, plain, 40, 40, [](float r, float) {
                  return std::array<float, 3>{r, r, r};
              }));
    const OGL_char_info& outlined = bold.chars.at('H');
    // premultiplied: body colour x body share + outline colour x outline share
    EXPECT_EQ(0, mismatches(px, w, bold, outlined, 100, 40, [&](float r, float g) {
                  const float o = g, b = r * (1 - o);
                  return std::array<float, 3>{body[0] * b + edge[0] * o, body[1] * b + edge[1] * o,
                                              body[2] * b + edge[2] * o};
              }));

    // both glyphs really are there: two stems' worth of lit pixels, an
    // outline of its own colour
    int lit = 0, edge_px = 0;
    for (int j = 0; j < plain.tex_t - plain.tex_b; ++j)
        for (int i = 0; i < plain.tex_r - plain.tex_l; ++i) lit += px[(size_t(40 + j) * w + 40 + i) * 4] > 128;
    for (int j = 0; j < outlined.tex_t - outlined.tex_b; ++j)
        for (int i = 0; i < outlined.tex_r - outlined.tex_l; ++i) {
            const unsigned char* p = &px[(size_t(40 + j) * w + 100 + i) * 4];
            edge_px += p[0] > 200 && p[2] < 40;
        }
    EXPECT_GE(lit, 2 * (plain.tex_t - plain.tex_b));
    EXPECT_GT(edge_px, 10);
}
