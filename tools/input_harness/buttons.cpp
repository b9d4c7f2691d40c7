/*
 * Puts a push button, a check box, two radio buttons, a momentary button and a text label on one
 * root widget, with the controller itself as the provider behind them. When a button writes a
 * value or a choice, the controller stores it in a map and prints a line; the getters answer from
 * the same maps, so the widgets read back what was last written. Limits, enabling and the label's
 * text are fixed answers.
 */
#include "buttons.h"

#include "gui_button.h"
#include "gui_providers.h"
#include "gui_text_label.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

// Both numbers go to printf even when the format has one %d; printf ignores a surplus argument.
// The flush lets a script reading through a pipe see the line at once.
void say(const char* format, int a, int b = 0)
{
    std::printf(format, a, b);
    std::printf("\n");
    std::fflush(stdout);
}

// The button family on a provider that prints what it is told.
// (the controller is every provider the buttons ask)
class button_board : public gui_widget_controller {
public:
    button_board() : gui_widget_controller("buttons")
    {
        auto* root = new gui_widget(nullptr, 0);   // the controller owns it
        gui_font_style_info style(font_std, 69);
        auto* push = new gui_action_button(root, "dg_pushbutton.png", "", 1, true, true, this, false, style, false);
        push->set_all_label("Push me");
        push->set_bounds(100, 400, 300, 440);
        auto* check = new gui_toggle_button(root, "dg_checkbox.png", "", 2, true, false, this, style, false);
        check->set_bounds(100, 340, 140, 380);
        // The two differ in id and place: i = 0 gives id 3 over x 100 to 140, i = 1 gives id 4
        // over x 160 to 200.
        for (int i = 0; i < 2; ++i) {
            auto* r = new gui_radio_button(root, "dg_radiobutton.png", "", 1, 3 + i, false, this, style, true);
            r->set_bounds(100 + 60 * i, 300, 140 + 60 * i, 330);
        }
        auto* hold = new gui_momentary_button(root, "dg_pushbutton.png", "", 5, true, true, this, style);
        hold->set_all_label("Hold me");
        hold->set_bounds(100, 200, 300, 240);
        auto* label = new gui_text(6, this, font_std, 69, root, false);
        label->set_bounds(100, 150, 400, 180);
        set_this_as_my_root_widget(root);
    }
    void get_text(int, std::string& out) override { out = "Buttons of the widget toolkit"; }
    bool set_text(int, std::string const&) override { return false; }
    bool can_edit(int) override { return false; }
    void text_subscribe(int, UTL_listener*, long, long) override {}
    void get_control_limits(int, float& lo, float& hi) override { lo = 0, hi = 1; }
    // An id not yet written is inserted as 0, which is also the low limit.
    float get_control_value(int id) override { return values[id]; }
    void set_control_value(int id, float v) override
    {
        values[id] = v;
        std::printf("set %d %g\n", id, double(v));
        std::fflush(stdout);
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int id) override { say("begin %d", id); }
    void end_control_edit(int id) override { say("end %d", id); }
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}
    bool is_rad_btn_enabled(int, int) override { return true; }
    void set_selected_rad_btn(int group, int id) override
    {
        selected[group] = id;
        say("radio %d %d", group, id);
    }
    // A group without a choice reads as 0, which is neither 3 nor 4, so no radio button starts out
    // chosen.
    int get_selected_rad_btn(int group) override { return selected[group]; }
    void btn_command_received(int id) override { say("command %d", id); }
    bool is_cmnd_btn_enabled(int) override { return true; }

private:
    std::map<int, float> values;
    std::map<int, int> selected;
};

} // namespace

std::unique_ptr<gui_widget_controller> make_button_board()
{
    return std::make_unique<button_board>();
}
