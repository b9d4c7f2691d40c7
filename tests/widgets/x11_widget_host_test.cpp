// The widget test host in the real window: a pointer click made with xdotool
// reaches the widget under it through the platform and the dispatcher at the
// point the host converted, and the screenshot shows what the tree drew, the
// art set's palette included.
#include "widget_host.h"

#include "gui_theme.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Fills itself with a palette entry and notes what the pointer does to it.
class patch : public gui_widget {
public:
    patch(gui_widget* parent, int entry, std::vector<std::string>* log)
        : gui_widget(parent, 0), entry(entry), log(log)
    {
    }
    void draw(OGL_draw_context* ctx, const int* b, const int*) override
    {
        gui_color_rect(ctx, entry, b[0], b[1], b[2], b[3]);
    }
    gui_event_result click_down(float x, float y, int, int) override
    {
        log->push_back("down " + std::to_string(int(x)) + " " + std::to_string(int(y)));
        return gui_ate_it;
    }
    void click_up(float x, float y, int) override
    {
        log->push_back("up " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
    int entry;
    std::vector<std::string>* log;
};

} // namespace

TEST(X11WidgetHost, ClicksReachTheWidgetAtTheirPointAndTheScreenshotShowsTheTree)
{
    widget_host_run([](widget_host& host) {
        std::vector<std::string> log;
        gui_widget_controller controller("host");
        auto* root = new gui_widget(nullptr, 0);   // the controller owns it
        auto* green = new patch(root, 1, &log);
        green->set_bounds(100, 100, 200, 150);
        controller.set_this_as_my_root_widget(root);
        host.run(&controller);
        host.frame(2);

        host.click(120, 130);
        EXPECT_EQ(log, (std::vector<std::string>{"down 120 130", "up 120 130"}));
        host.click(300, 300);   // outside: nobody hears it
        EXPECT_EQ(log.size(), 2u);

        const host_image shot = host.screenshot();
        EXPECT_EQ(shot.at_point(150, 125), (rgb{0, 255, 0}));
        EXPECT_EQ(shot.count_not({100, 100, 200, 150}, rgb{0, 255, 0}), 0) << "the patch covers its bounds";
        EXPECT_EQ(shot.at_point(99, 125), (rgb{0, 0, 0}));
        EXPECT_EQ(shot.at_point(150, 150), (rgb{0, 0, 0}));
        EXPECT_EQ(host.pixel(0, 0)[1], host.height());
    });
}
