// Widget drawing on the real driver (Xvfb with llvmpipe), read back from
// GL_BACK: the palette's flat fill and its colour slot agree for every
// entry, and a rounded clip keeps a widget's full fill out of its corners.
#include "theme_fixture.h"

#include "gui_decorators.h"
#include "gui_widget.h"
#include "gui_widget_tree.h"

#include "OGL_extensions.h"
#include "OGL_state.h"

#include <array>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

typedef std::array<int, 3> rgb;

class X11Theme : public theme_window_test {
protected:
    void SetUp() override
    {
        theme_window_test::SetUp();
        if (HasFatalFailure()) return;
        glExt.glClearColor(0, 0, 0, 1);
        OGL_set_depth_write(true);
        glExt.glClearDepth(1.0);
        glExt.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    static rgb pixel(int x, int y)
    {
        unsigned char p[4] = {};
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
};

// A flat rectangle in a colour slot, as a flat background fills it.
void slot_rect(OGL_draw_context* ctx, int slot, int l, int b, int r, int t)
{
    gui_widget box(nullptr, 0);
    box.set_bounds(l, b, r, t);
    gui_decorator_solid_bkgnd(&box, slot, 1.0f).draw_before(ctx, 1.0f, nullptr);
}

// Fills all of its bounds in palette entry 6, white.
class filled_widget : public gui_widget {
public:
    filled_widget(gui_widget* parent, int l, int b, int r, int t) : gui_widget(parent, 0) { set_bounds(l, b, r, t); }
    void draw(OGL_draw_context* ctx, int const* b, int const*) override
    {
        gui_set_color(6);
        slot_rect(ctx, gui_palette_slot, b[0], b[1], b[2], b[3]);
    }
};

} // namespace

TEST_F(X11Theme, PaletteFillAndPaletteSlotAgree)
{
    for (int k = 0; k < 8; ++k) {
        gui_color_rect(&ctx, k, k * 20, 10, k * 20 + 10, 20);
        gui_set_color(k);
        slot_rect(&ctx, gui_palette_slot, k * 20, 30, k * 20 + 10, 40);
    }
    ctx.stop_using_ctx();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const rgb want{k_palette[k][0], k_palette[k][1], k_palette[k][2]};
        EXPECT_EQ(want, pixel(k * 20 + 5, 15)) << "the flat fill";
        EXPECT_EQ(want, pixel(k * 20 + 5, 35)) << "the colour slot";
    }
}

TEST_F(X11Theme, ARoundedClipLeavesTheCornersAlone)
{
    gui_widget top(nullptr, 0);
    top.set_bounds(0, 0, w, h);
    auto* boxed = new filled_widget(&top, 100, 100, 200, 150);
    boxed->add_decorator(new gui_decorator_clipped_roundrect(boxed, 10));
    int screen[4] = {0, 0, w, h};
    ctx.start_using_ctx();
    gui_draw_loop_recursive(&ctx, &top, 1.0f, screen, screen);
    ctx.stop_using_ctx();

    const rgb black{0, 0, 0}, white{255, 255, 255};
    struct probe {
        int x, y;
        rgb want;
    };
    const probe probes[] = {
        // each corner pixel and one a little inside it, outside the quarter circle
        {100, 100, black}, {102, 102, black}, {199, 100, black}, {197, 102, black},
        {100, 149, black}, {102, 147, black}, {199, 149, black}, {197, 147, black},
        // inside the quarter circles, the edges' middles and the centre
        {105, 105, white}, {194, 144, white}, {150, 100, white}, {100, 125, white}, {150, 125, white},
        {199, 125, white},
    };
    for (const probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(p.want, pixel(p.x, p.y));
    }
    EXPECT_EQ(black, pixel(99, 125)) << "nothing outside the widget";
}
