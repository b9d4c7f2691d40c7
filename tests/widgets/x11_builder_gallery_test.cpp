// The builder's widget gallery in the real window on an X server of its own:
// it draws for 60 frames with no alert and no GL error and something in
// every widget's rectangle, and real clicks and typing reach the program's
// variables and the controller through the widgets the builder made.
#include "builder_gallery.h"
#include "recording_controller.h"
#include "test_support.h"
#include "widget_host.h"

#include "OGL_extensions.h"
#include "UTL_log.h"
#include "gui_2_way_binding.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace halden_test;
using widgets_test::builder_gallery;

namespace {

std::array<int, 4> bounds_of(gui_widget* w)
{
    std::array<int, 4> b{};
    w->get_bounds(b.data());
    return b;
}

// Presses and releases in the middle of what the button takes clicks on.
void click_button(widget_host& host, gui_basic_button* b)
{
    int c[4];
    b->get_clickable_bounds(c);
    host.click(float(c[0] + c[2]) / 2, float(c[1] + c[3]) / 2);
}

void click_middle(widget_host& host, gui_widget* w)
{
    const auto b = bounds_of(w);
    host.click(float(b[0] + b[2]) / 2, float(b[1] + b[3]) / 2);
}

// Every GL error flag raised since the last call.
int gl_errors()
{
    int n = 0;
    while (glExt.glGetError() != GL_NO_ERROR && n < 100) ++n;
    return n;
}

} // namespace

TEST(X11BuilderGallery, DrawsEveryWidgetForSixtyFramesWithoutAlertOrGlError)
{
    widget_host_run([](widget_host& host) {
        halden_log_start();   // the alerts and missing pictures are read back from the ring
        recording_controller c("gallery");
        builder_gallery g;
        g.build(c);
        host.run(&c);
        gl_errors();
        host.frame(60);
        EXPECT_EQ(0, gl_errors());
        EXPECT_EQ(0, log_lines_with("SYS")) << "an alert box";
        EXPECT_EQ(0, log_lines_with("Missing resource"));
        halden_log_stop();
        const host_image shot = host.screenshot();
        for (const auto& [call, w] : g.drawn) {
            SCOPED_TRACE(call);
            const auto b = bounds_of(w);
            EXPECT_LT(b[0], b[2]);
            EXPECT_LT(b[1], b[3]);
            EXPECT_GT(shot.count_not(b, rgb{0, 0, 0}), 0) << "nothing drawn in " << b[0] << " " << b[1] << " "
                                                           << b[2] << " " << b[3];
        }
    });
}

TEST(X11BuilderGallery, ClicksAndTypingReachTheVariablesAndTheController)
{
    widget_host_run([](widget_host& host) {
        recording_controller c("gallery");
        builder_gallery g;
        g.build(c);
        host.run(&c);
        host.frame(3);

        click_button(host, g.check);
        EXPECT_TRUE(g.checked) << "the click flips the program's bool";
        click_button(host, g.check);
        EXPECT_FALSE(g.checked);

        click_middle(host, g.number_field);
        host.frame(2);
        host.xdotool("windowfocus --sync " + host.window_id());
        host.xdotool("type --window " + host.window_id() + " 42");
        host.xdotool("key --window " + host.window_id() + " Return");
        for (int i = 0; i < 200 && g.number != 42; ++i) host.frame();
        EXPECT_EQ(42, g.number);

        auto* second = static_cast<gui_basic_button*>(g.segments->get_nth_child(1));
        ASSERT_EQ(builder_gallery::k_segment_second, second->getID());
        click_button(host, second);
        EXPECT_EQ(1.0f, c.values[builder_gallery::k_segment_second]);
        click_button(host, second);
        EXPECT_EQ(0.0f, c.values[builder_gallery::k_segment_second]);

        const host_image before = host.screenshot();
        click_middle(host, g.pics[1]);
        host.frame();
        EXPECT_EQ(builder_gallery::k_pic_b, g.picked);
        const host_image after = host.screenshot();
        // the selection art left nothing on the first and moved onto the second
        int changed_b = 0;
        const auto b = bounds_of(g.pics[1]);
        for (int y = b[1]; y < b[3]; ++y)
            for (int x = b[0]; x < b[2]; ++x)
                if (before.at_point(float(x), float(y)) != after.at_point(float(x), float(y))) ++changed_b;
        EXPECT_GT(changed_b, 0) << "the selection art drawn over the second";
        click_middle(host, g.pics[0]);
        host.frame();
        EXPECT_EQ(builder_gallery::k_pic_a, g.picked);
        const host_image back = host.screenshot();
        int same = 0, total = 0;
        for (int y = b[1]; y < b[3]; ++y)
            for (int x = b[0]; x < b[2]; ++x, ++total)
                if (before.at_point(float(x), float(y)) == back.at_point(float(x), float(y))) ++same;
        EXPECT_EQ(total, same) << "the second looks as before once the first is picked again";
    });
}
