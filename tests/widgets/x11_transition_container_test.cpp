// The semantic zoom on the real driver (Xvfb with llvmpipe), read back from
// GL_BACK: half-way into a zoom the incoming child fills the rectangle
// half-way between the zoom rectangle and the container, over the outgoing
// child magnified about the zoom rectangle.
#include "theme_fixture.h"

#include "gui_defer.h"
#include "gui_event_dispatcher.h"
#include "gui_transition_container.h"
#include "gui_widget_tree.h"

#include "OGL_extensions.h"
#include "OGL_state.h"

#include <array>
#include <memory>
#include <string>

using namespace halden_test;
using namespace widgets_test;

namespace {

typedef std::array<int, 3> rgb;

// Fills its bounds with one palette entry.
class entry_fill : public gui_widget {
public:
    explicit entry_fill(int entry) : gui_widget(nullptr, 0), entry(entry) {}
    void draw(OGL_draw_context* ctx, int const* b, int const*) override { gui_color_rect(ctx, entry, b[0], b[1], b[2], b[3]); }
    int entry;
};

class X11TransitionContainer : public theme_window_test {
protected:
    void SetUp() override
    {
        theme_window_test::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the GL calls below would still run.
        if (HasFatalFailure()) return;
        saved_time_ = xtim.real_time;
        glExt.glClearColor(0, 0, 0, 1);
        // glClear leaves the depth buffer alone while depth writes are off, so they are turned on
        // first.
        OGL_set_depth_write(true);
        glExt.glClearDepth(1.0);
        glExt.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The test's container is a local, so it is already destroyed when this runs. The clock is
    // shared beyond this test and gets back the value SetUp saved.
    void TearDown() override
    {
        gui_defer::reset();
        gui_event_dispatcher::reset();
        xtim.real_time = saved_time_;
        theme_window_test::TearDown();
    }
    // Nothing in the test swaps buffers, so the drawn frame is read from the back one. Rows count
    // from the bottom, like interface y, and widget coordinates can be passed as they are.
    static rgb pixel(int x, int y)
    {
        unsigned char p[4] = {};
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    float saved_time_ = 0;
};

TEST_F(X11TransitionContainer, HalfWayIntoAZoomTheIncomingChildFillsTheRectangleHalfWayOut)
{
    gui_transition_container box(1, nullptr);
    const int screen[4] = {0, 0, w, h};
    box.init_contents({new entry_fill(0), nullptr});   // red, going
    xon_info_t zoom;
    zoom.kind = 13;
    zoom.duration = 2;
    const float z[4] = {100, 100, 200, 150};
    std::copy(z, z + 4, zoom.zoom_rect);
    xtim.real_time = 10;
    auto* blue = new entry_fill(2);
    box.queue_xon({blue, nullptr}, zoom, nullptr);
    // The zoom was queued at 10 and lasts 2, so this is (11 - 10) / 2 = 0.5 of its run. Setting
    // the clock by hand keeps the picture independent of how fast the test runs.
    xtim.real_time = 11;
    gui_repack_recursive(&box, screen);
    ctx.start_using_ctx();
    gui_draw_loop_recursive(&ctx, &box, 1.0f, screen, screen);
    ctx.stop_using_ctx();

    // half-way between the zoom rectangle and the container's bounds
    const int l = 50, b = 50, r = (200 + w) / 2, t = (150 + h) / 2;
    // The zoom rectangle starts at 100, 100 and the container at 0, 0, so the half-way left and
    // bottom are (100 + 0) / 2 = 50. Probes 3 pixels either side pin down each edge: x 53 must
    // show blue, x 47 must not.
    struct probe {
        const char* name;
        int x, y;
        bool blue;
    };
    const probe probes[] = {
        {"centre", (l + r) / 2, (b + t) / 2, true},
        {"inside the left edge", l + 3, (b + t) / 2, true},   {"outside it", l - 3, (b + t) / 2, false},
        {"inside the right edge", r - 3, (b + t) / 2, true},  {"outside it", r + 3, (b + t) / 2, false},
        {"inside the bottom edge", (l + r) / 2, b + 3, true}, {"outside it", (l + r) / 2, b - 3, false},
        {"inside the top edge", (l + r) / 2, t - 3, true},    {"outside it", (l + r) / 2, t + 3, false},
    };
    for (const probe& p : probes) {
        SCOPED_TRACE(p.name);
        const rgb px = pixel(p.x, p.y);
        // The outgoing child is still fading, so the colours are mixtures and a threshold of 40
        // stands in for exact palette values.
        EXPECT_EQ(p.blue, px[2] > 40) << px[0] << " " << px[1] << " " << px[2];
        EXPECT_GT(px[0], 40) << "the outgoing child, fading, still shows under it";
    }
}

} // namespace
