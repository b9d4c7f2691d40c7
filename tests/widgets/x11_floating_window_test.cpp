// Floating windows in the real window with real input: xdotool drags a framed
// window by its content (a move) and by its bottom-right corner (a resize
// within its limits), clicks its pop-out box (a second top-level X window of
// the window's size appears, and popping back destroys it) and its close
// box. A modal window fading in is photographed half-way: the window at half
// alpha (blended in linear light: the quad draws with the sRGB framebuffer
// on) over the desktop dimmed by the barrier, which takes the clicks meant
// for the window behind.
#include "clock_fixture.h"
#include "test_support.h"
#include "widget_host.h"

#include "ZAZOVO_hooks.h"
#include "colr.h"
#include "gui_floating_window.h"
#include "gui_theme.h"
#include "gui_widget_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

using rect4 = std::array<int, 4>;

// Fills itself with a palette entry; notes presses when asked to take them.
class patch : public gui_widget {
public:
    patch(int entry, std::vector<std::string>* log) : gui_widget(nullptr, 0), entry(entry), log(log) {}
    void draw(OGL_draw_context* ctx, const int* b, const int*) override
    {
        gui_color_rect(ctx, entry, b[0], b[1], b[2], b[3]);
    }
    gui_event_result click_down(float, float, int, int) override
    {
        if (!log) return gui_pass_it_up;
        log->push_back("down");
        return gui_ate_it;
    }
    int entry;
    std::vector<std::string>* log;
};

struct client : gui_widget_controller {
    client(const char* name, rect4 b, int entry, std::vector<std::string>* log = nullptr)
        : gui_widget_controller(name)
    {
        auto* p = new patch(entry, log);
        p->set_bounds(b.data());
        set_this_as_my_root_widget(p);
    }
};

rect4 position(gui_floating_window_mgr& mgr, gui_widget_controller* c)
{
    rect4 r{};
    mgr.get_window_position(c, r.data());
    return r;
}

// Top-level windows of the screen with this size, as xwininfo lists them.
int top_level_windows_of_size(int w, int h)
{
    const std::string tree = run_command("xwininfo -root -children");
    return count_of(tree, " " + std::to_string(w) + "x" + std::to_string(h) + "+");
}

// The mean colour of a box {l, b, r, t} in points, r and t excluded.
std::array<double, 3> mean(const host_image& img, rect4 box)
{
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const rgb p = img.at_point(float(x), float(y));
            for (int k = 0; k < 3; ++k) sum[size_t(k)] += p[size_t(k)];
            ++n;
        }
    for (double& s : sum) s /= n;
    return sum;
}

std::array<double, 3> mix(std::array<double, 3> a, std::array<double, 3> b, double t)
{
    return {a[0] * (1 - t) + b[0] * t, a[1] * (1 - t) + b[1] * t, a[2] * (1 - t) + b[2] * t};
}

// The same mix in linear light, as a quad drawn with the sRGB framebuffer on blends.
std::array<double, 3> mix_linear(std::array<double, 3> a, std::array<double, 3> b, double t)
{
    const auto lin = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto enc = [](double v) {
        return 255 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
    };
    std::array<double, 3> out{};
    for (size_t k = 0; k < 3; ++k) out[k] = enc(lin(a[k]) * (1 - t) + lin(b[k]) * t);
    return out;
}

void expect_near(std::array<double, 3> want, std::array<double, 3> got, double tolerance)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[size_t(k)], got[size_t(k)], tolerance) << "channel " << k;
}

} // namespace

TEST(X11FloatingWindow, DragsResizeClosesAndPopsOutAFramedWindow)
{
    widget_host_run([](widget_host& host) {
        gui_set_os_windows(ZAZOVO_os_windows());
        gui_floating_window_mgr mgr;
        client a("a", {100, 100, 300, 250}, 1);
        mgr.create_window(&a, 0, gui_window_style_framed, true);
        mgr.set_window_flags(&a, gui_window_flag_movable | gui_window_flag_resizable | gui_window_flag_close_box |
                                     gui_window_flag_pop_out_box);
        const int limits[4] = {-1, -1, 220, 32767};
        mgr.set_window_resizing_limits(&a, limits);
        host.run(&mgr);
        host.frame(2);
        EXPECT_EQ(host.screenshot().at_point(200, 175), (rgb{0, 255, 0}));

        // a move by the content, which leaves its presses to the frame
        host.move(200, 175);
        host.press();
        host.move(230, 185);
        host.move(260, 195);
        host.release();
        EXPECT_EQ((rect4{160, 120, 360, 270}), position(mgr, &a));
        host.frame();
        host_image shot = host.screenshot();
        EXPECT_EQ(shot.at_point(355, 265), (rgb{0, 255, 0}));
        EXPECT_NE(shot.at_point(120, 110), (rgb{0, 255, 0}));

        // the bottom-right corner (O.right - 15 .. O.right, O.bottom .. O.bottom + 15)
        host.move(368, 110);
        host.press();
        host.move(390, 90);
        host.move(418, 60);
        host.release();
        EXPECT_EQ((rect4{160, 70, 380, 270}), position(mgr, &a)) << "the width stops at its maximum";

        // the pop-out box: an OS window of the window's size
        const int before = top_level_windows_of_size(220, 200);
        host.click(180, 278);
        EXPECT_EQ(gui_window_position_os_window, mgr.desktop->get_frame(&a)->position_mode);
        EXPECT_EQ(before + 1, top_level_windows_of_size(220, 200));
        mgr.set_window_positioning_mode(&a, gui_window_position_free);
        EXPECT_EQ((rect4{10, 10, 230, 210}), position(mgr, &a));
        EXPECT_EQ(before, top_level_windows_of_size(220, 200));
        host.frame();

        // the close box: {O.left + 10, O.top - 12, O.left + 20, O.top - 2} of O = {-5, -5, 245, 225}
        host.click(10, 218);
        EXPECT_FALSE(mgr.window_is_visible(&a));
        host.frame();
        EXPECT_EQ(host.screenshot().count_not({10, 10, 230, 210}, rgb{0, 0, 0}), 0) << "hidden at once";
        mgr.destroy_window(&a);
        gui_widget_controller::end_widgets_per_frame();   // the window controller goes while the manager lives
        gui_reset_os_windows();
    });
}

TEST(X11FloatingWindow, AModalFadingInIsHalfShownOverADimmedDesktopThatTakesNoClicks)
{
    widget_host_run([](widget_host& host) {
        fake_clocks clocks;
        gui_set_os_windows(ZAZOVO_os_windows());
        std::vector<std::string> log;
        gui_floating_window_mgr mgr;
        client back("back", {0, 0, host.width(), host.height()}, 2, &log);   // blue, takes presses
        client modal("modal", {200, 150, 400, 300}, 0);                        // red
        mgr.create_window(&back, 0, gui_window_style_plain, true);
        mgr.create_window(&modal, gui_window_layer_modal, gui_window_style_plain, false);
        host.run(&mgr);
        host.frame(2);
        const std::array<double, 3> blue = {0, 0, 255};
        expect_near(blue, mean(host.screenshot(), {20, 20, 120, 120}), 1);

        mgr.set_window_visible(&modal, 1, gui_window_effect_fade, 1);
        clocks.advance(0.5);
        host.frame();
        const host_image shot = host.screenshot();
        const float* s = colr.rgb[93];
        const std::array<double, 3> slot = {s[0] * 255.0, s[1] * 255.0, s[2] * 255.0};
        const auto dimmed = mix(blue, slot, 0.3 * 0.5);
        expect_near(dimmed, mean(shot, {20, 20, 120, 120}), 8);
        expect_near(mix_linear(dimmed, {255, 0, 0}, 0.5), mean(shot, {220, 170, 380, 280}), 12);

        host.click(60, 60);
        EXPECT_TRUE(log.empty()) << "the barrier takes the press";
        mgr.destroy_window(&back);
        mgr.destroy_window(&modal);
        gui_widget_controller::end_widgets_per_frame();
        gui_reset_os_windows();
    });
}
