// Buttons and a label in the real window, pressed with xdotool through the
// platform and the dispatcher, and looked at in screenshots: the art set's
// check box shows its "on" cell once toggled, and a label's text stays
// inside its bounds.
#include "widget_host.h"

#include "gui_button.h"
#include "gui_text_label.h"

#include "recording_controller.h"

#include "xtim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr rgb k_cell_2{0x30, 0x50, 0xc0};   // the check box's "off" row
constexpr rgb k_cell_4{0xa0, 0x40, 0xa0};   // its "on" row

class X11Buttons : public testing::Test {
protected:
    void SetUp() override
    {
        root = new gui_widget(nullptr, 0);   // the controller owns it
        rc.set_this_as_my_root_widget(root);
    }
    // What the provider was told, without its answers to questions.
    std::vector<std::string> acts()
    {
        std::vector<std::string> out;
        for (const std::string& l : rc.log)
            if (l.rfind("is_", 0) != 0 && l.rfind("get_", 0) != 0 && l.rfind("text_", 0) != 0) out.push_back(l);
        rc.log.clear();
        return out;
    }
    template <class W>
    W& place(W* w, int l, int b, int r, int t)
    {
        w->set_bounds(l, b, r, t);
        return *w;
    }

    recording_controller rc;
    gui_widget* root = nullptr;
    gui_font_style_info style{font_std, 69};
};

} // namespace

TEST_F(X11Buttons, ClicksAndHoldsReachTheProviders)
{
    widget_host_run([&](widget_host& host) {
        place(new gui_action_button(root, "dg_pushbutton.png", "", 1, true, true, &rc, false, style, false), 100, 400,
              300, 440);
        place(new gui_toggle_button(root, "dg_checkbox.png", "", 2, true, false, &rc, style, false), 100, 300, 140,
              340);
        place(new gui_momentary_button(root, "dg_pushbutton.png", "", 3, true, true, &rc, style), 100, 200, 300, 240);
        host.run(&rc);
        host.frame(2);
        const host_image before = host.screenshot();
        EXPECT_EQ(before.at_point(120, 320), k_cell_2) << "the check box is off";
        rc.log.clear();

        host.click(200, 420);
        EXPECT_EQ(acts(), (std::vector<std::string>{"btn_command_received 1"}));

        host.click(120, 320);
        EXPECT_EQ(acts(), (std::vector<std::string>{"begin_control_edit 2", "set_control_value 2 1.000000",
                                                    "end_control_edit 2"}));
        host.frame();
        EXPECT_EQ(host.screenshot().at_point(120, 320), k_cell_4) << "the next frame shows the on cell";

        // pressed, dragged 40 pixels, released over the button: no command
        host.move(150, 420);
        host.press();
        host.move(190, 420);
        host.release();
        EXPECT_EQ(acts(), std::vector<std::string>{});

        host.move(200, 220);
        host.press();
        EXPECT_EQ(acts(), (std::vector<std::string>{"begin_control_edit 3"}));
        const float pressed_at = xtim.real_time;
        while (xtim.real_time < pressed_at + 1) host.frame();   // held for a second
        EXPECT_EQ(acts(), std::vector<std::string>{});
        host.release();
        EXPECT_EQ(acts(), (std::vector<std::string>{"end_control_edit 3", "end_control_edit 3"}));
    });
}

TEST_F(X11Buttons, ALabelsTextStaysInsideItsBounds)
{
    widget_host_run([&](widget_host& host) {
        rc.texts[4] = "Halden label text";
        auto& label = place(new gui_text(4, &rc, font_std, 69, root, false), 100, 100, 300, 130);
        label.wrapping = false;
        host.run(&rc);
        host.frame(2);
        const host_image shot = host.screenshot();
        const int lit_inside = shot.count_not({100, 100, 300, 130}, rgb{0, 0, 0});
        EXPECT_GT(lit_inside, 0) << "the text leaves pixels inside";
        EXPECT_EQ(shot.count_not({0, 0, shot.width, shot.height}, rgb{0, 0, 0}), lit_inside) << "and none outside";
    });
}
