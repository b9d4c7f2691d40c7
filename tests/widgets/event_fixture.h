// Scripted pointer events against small trees of recording widgets on a
// controller on top of the stack, in a 640 x 480 window on screen 0, the
// clock set by the script. Every call a widget, the payload or the
// controller hears lands in one log, one line each ("A down 10 10 1").
#pragma once

#include <gtest/gtest.h>

#include "BTN_focus.h"
#include "gui_defer.h"
#include "gui_drag_data.h"
#include "gui_event_dispatcher.h"
#include "gui_popup.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "mbar.h"
#include "wins.h"
#include "xtim.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace widgets_test {

using rect = std::array<int, 4>;
using event_log = std::vector<std::string>;

// Casting to int drops the fraction toward zero, so 10.9 is logged as 10 and -0.5 as 0. Scripts
// compare log lines as text, and positions less than a pixel apart can therefore look the same.
inline std::string pt(float x, float y)
{
    return std::to_string(int(x)) + " " + std::to_string(int(y));
}

// Answers are the test's; by default it takes presses and drags and nothing else.
class rec_widget : public gui_widget {
public:
    // Inside this constructor the parameter name hides the member and has been moved from, so the
    // body must not read it. The widget keeps the log pointer without owning it, so the log has to
    // outlive the widget.
    rec_widget(std::string name, gui_widget* parent, event_log* log, rect b, gui_widget_flags flags = 0, int id = -1)
        : gui_widget(id, parent, flags), name(std::move(name)), log(log)
    {
        set_bounds(b.data());
    }
    gui_event_result click_down(float x, float y, int b, int clicks) override
    {
        // Button 0 adds nothing, which keeps the usual line short. A non-zero button adds the same
        // " b1" whatever its number, so the log cannot tell button 1 from button 2.
        note("down " + pt(x, y) + " " + std::to_string(clicks) + (b ? " b1" : ""));
        // The callback runs after the line is logged and before the answer is chosen, so it may
        // change takes_press for this very press. It must not delete the widget, because
        // takes_press is read afterwards.
        if (on_down) on_down();
        return takes_press ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result click_drag(float x, float y, int) override
    {
        note("drag " + pt(x, y));
        return keeps_drag ? gui_ate_it : gui_pass_it_up;
    }
    void click_up(float x, float y, int) override { note("up " + pt(x, y)); }
    void click_cancel(int) override { note("cancel"); }
    void hover(float, float) override { note("hover"); }
    gui_event_result scroll_wheel(float, float, int wheel) override
    {
        note("wheel " + std::to_string(wheel));
        return takes_wheel ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result cursor_adjust(float, float, mouse_cursor_type* c) override
    {
        note("cursor");
        *c = mc_rot1;   // written even when declining
        return takes_cursor ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result get_help_tip(float, float, std::string* out) override
    {
        note("tip");
        *out = "from " + name;
        return takes_tip ? gui_ate_it : gui_pass_it_up;
    }
    // The comma operator logs first and then returns accepts, so one field sets the answer for
    // both entering and moving within the widget.
    int drag_enter(float, float, gui_drag_data*) override { return note("drag_enter"), accepts; }
    int drag_within(float, float, gui_drag_data*) override { return note("drag_within"), accepts; }
    void drag_leave(gui_drag_data*) override { note("drag_leave"); }
    // A drop answers 0 whatever accepts holds. Only the enter and within answers follow the field.
    int drag_drop(float, float, gui_drag_data*) override { return note("drag_drop"), 0; }
    void lose_popup_focus() override { note("lose_popup_focus"); }

    std::string name;
    event_log* log;
    bool takes_press = true, keeps_drag = true;
    bool takes_wheel = false, takes_cursor = false, takes_tip = false;
    int accepts = 0;
    std::function<void()> on_down;

protected:
    void note(const std::string& s) { log->push_back(name + " " + s); }
};

class rec_payload : public gui_drag_data {
public:
    explicit rec_payload(event_log* log) : log(log) {}
    void accept() override { log->push_back("payload accept"); }
    void reject() override { log->push_back("payload reject"); }
    void draw(OGL_draw_context*, float x, float y, int accepted) override
    {
        log->push_back("payload draw " + pt(x, y) + " " + std::to_string(accepted));
    }
    // Destroying only writes a line and frees nothing, so whoever created the payload still owns
    // it after the drag has ended.
    void destroy() override { log->push_back("payload destroy"); }
    event_log* log;
};

class rec_controller : public gui_widget_controller {
public:
    explicit rec_controller(event_log* log) : gui_widget_controller("test"), log(log) {}
    // only widgets with an id, so the scripts read plainly
    void control_mouse_down(int id) override
    {
        // Widgets made without an id carry -1 and leave no controller line. A script that wants to
        // see these calls must give its widget an id of 0 or more.
        if (id >= 0) log->push_back("ctl down " + std::to_string(id));
    }
    void control_mouse_up(int id) override
    {
        if (id >= 0) log->push_back("ctl up " + std::to_string(id));
    }
    event_log* log;
};

class event_test : public testing::Test {
protected:
    void SetUp() override
    {
        saved_wins_ = wins;
        saved_time_ = xtim.real_time;
        saved_open_menu_ = mbar.open_menu;
        // The swap stores the program's menus and leaves the bar empty, since saved_menus_ starts
        // out empty. The swap in TearDown puts them back without copying.
        saved_menus_.swap(mbar.menus);
        wins.window_w = 640;
        wins.window_h = 480;
        wins.interface_scale = 1;
        wins.cur_id = 0;
        mbar.open_menu = -1;
        btn_focus.reset();
        gui_toolkit_init();
        gui_event_dispatcher::reset();
        gui_popup_focus_reset();
        root = new rec_widget("root", nullptr, &log, {0, 0, 400, 400});
        // The root declines presses, so a press that no child takes can come back as 1, passed,
        // instead of ending here as taken.
        root->takes_press = false;
        controller.set_this_as_my_root_widget(root);
        gui_widget_controller::controller_stack.push_back(&controller);
    }
    void TearDown() override
    {
        // The stack holds a pointer to a fixture member, so it is emptied before the tree is
        // dropped and before the controller itself is destroyed.
        gui_widget_controller::controller_stack.clear();
        gui_event_dispatcher::reset();
        gui_popup_focus_reset();
        // Setting a null root gives up the tree, but its widgets are destroyed by the deferred
        // work on the next line. That must run while log still exists.
        controller.set_this_as_my_root_widget(nullptr);
        gui_defer::do_all_deferred_work();   // the replaced tree goes with the frame's deferred work
        btn_focus.reset();
        wins = saved_wins_;
        xtim.real_time = saved_time_;
        mbar.open_menu = saved_open_menu_;
        mbar.menus.swap(saved_menus_);
    }

    // The parent owns the new widget.
    rec_widget& child(const char* name, gui_widget& parent, rect b, gui_widget_flags flags = 0)
    {
        // The reference stays good only as long as the parent keeps the child. Tests must not
        // delete it themselves or use it after the tree is gone.
        return *new rec_widget(name, &parent, &log, b, flags);
    }
    static click_event_info_t ev(float x, float y, int button)
    {
        click_event_info_t e;
        e.x = x;
        e.y = y;
        e.button = button;
        return e;
    }
    // The dispatcher's answers as numbers, for tables: 0 taken, 1 passed.
    int press(float x, float y, int button = 0) { return int(gui_event_dispatcher::event_mouse_down(ev(x, y, button), 1)); }
    int drag(float x, float y, int button = 0) { return int(gui_event_dispatcher::event_mouse_drag(ev(x, y, button))); }
    int release(float x, float y, int button = 0) { return int(gui_event_dispatcher::event_mouse_up(ev(x, y, button))); }
    // A cancel is given the position 0, 0, and rec_widget logs it without coordinates.
    int cancel(int button = 0) { return int(gui_event_dispatcher::event_mouse_cancel(ev(0, 0, button))); }
    static void at(float t) { xtim.real_time = t; }
    // Swapping with an empty vector returns the lines since the last call and clears the log in
    // one step, so each check sees only its own events.
    event_log take()
    {
        event_log out;
        out.swap(log);
        return out;
    }

    event_log log;
    // The controller holds the address of log, so log is declared first: members are destroyed in
    // reverse order and the log goes last.
    rec_controller controller{&log};
    rec_widget* root = nullptr;   // owned by the controller

private:
    wins_class saved_wins_;
    float saved_time_ = 0;
    int saved_open_menu_ = -1;
    std::vector<mbar_class::menu_struct> saved_menus_;
};

} // namespace widgets_test
