// The 2-D primitives on the real driver (Xvfb with llvmpipe), read from
// GL_BACK before any swap: the pixels they light are the ones their vertices
// say.
#include "pixel_window.h"

#include "OGL_2d.h"
#include "colr.h"

#include <array>
#include <cmath>
#include <vector>

using namespace halden_test;

namespace {

// The main window in pixel units, cleared to black, no panel origin.
class X11Prims : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        lookup_fill();
        saved_origin = {wins.panel_x, wins.panel_y};
        wins.panel_x = wins.panel_y = 0;
        std::copy(colr.rgb[43], colr.rgb[43] + 3, saved_43.begin());
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        wins.panel_x = saved_origin[0];
        wins.panel_y = saved_origin[1];
        colr.col_assign(43, saved_43[0], saved_43[1], saved_43[2]);
        pixel_window_close();
    }

    std::vector<unsigned char> read()
    {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        return px;
    }
    // Whether each pixel is lit at all.
    std::vector<int> lit()
    {
        const std::vector<unsigned char> px = read();
        std::vector<int> out(size_t(w) * h);
        for (size_t i = 0; i < out.size(); ++i) out[i] = px[i * 4] || px[i * 4 + 1] || px[i * 4 + 2];
        return out;
    }

    int w = 0, h = 0;
    std::array<float, 2> saved_origin{};
    std::array<float, 3> saved_43{};
};

} // namespace

TEST_F(X11Prims, FramerectLightsExactlyItsPixelRing)
{
    // vertices on the centres of pixels 10 and 30 across, 10 and 25 up
    OGL_framerect(0, 1, 10, 10, 20, 15, 1);
    const std::vector<int> got = lit();
    int corners = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool across = x == 10 || x == 30, up = y == 10 || y == 25;
            const bool ring = (x >= 10 && x <= 30 && up) || (y >= 10 && y <= 25 && across);
            const int on = got[size_t(y) * w + x];
            if (across && up) {
                corners += on;   // a line's last pixel is the driver's choice
                continue;
            }
            if (on != int(ring)) ADD_FAILURE() << x << ", " << y << (ring ? " unlit" : " lit");
        }
    EXPECT_GE(corners, 3);
}

TEST_F(X11Prims, FilledCircleCoversItsArea)
{
    OGL_fillcircle(0, 1, 100, 100, 10);
    const std::vector<int> got = lit();
    int count = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!got[size_t(y) * w + x]) continue;
            ++count;
            const float dx = float(x) - 100.0f, dy = float(y) - 100.0f;
            outside += std::sqrt(dx * dx + dy * dy) > 11.0f;
        }
    // Each scan line from -half to +half covers about 2 x half pixels.
    float want = 0;
    for (int f = -10; f <= 10; ++f) want += 2.0f * std::sqrt(float(100 - f * f));
    EXPECT_NEAR(want, float(count), 5.0f);
    EXPECT_EQ(0, outside);
}

TEST_F(X11Prims, BackgroundFillsTheWholeWindowWithSlot43)
{
    colr.col_assign(43, 68 / 255.0f, 85 / 255.0f, 105 / 255.0f);
    wins.panel_x = 40;
    wins.panel_y = 30;
    OGL_plot_back_col();
    const std::vector<unsigned char> px = read();
    int wrong = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i)
        wrong += std::abs(px[i * 4] - 68) > 1 || std::abs(px[i * 4 + 1] - 85) > 1 || std::abs(px[i * 4 + 2] - 105) > 1;
    EXPECT_EQ(0, wrong);
}
