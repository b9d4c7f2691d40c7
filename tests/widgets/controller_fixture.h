// Controllers and controller transitions that write what they hear to one
// shared log ("a active 1", "b inactive 0", "a pre", "t draw a b"), and a
// fixture that leaves the controller statics, the deferred work and the
// clock as it found them.
#pragma once

#include <gtest/gtest.h>

#include "theme_fixture.h"

#include "OGL_context.h"
#include "gui_controller_transition.h"
#include "gui_defer.h"
#include "gui_event_dispatcher.h"
#include "gui_timer.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "xtim.h"

#include <functional>
#include <string>
#include <vector>

namespace widgets_test {

using ctl_log = std::vector<std::string>;

class log_ctl : public gui_widget_controller {
public:
    log_ctl(std::string name, ctl_log* log) : gui_widget_controller(name), name(std::move(name)), log(log) {}
    ~log_ctl() override { note("dying"); }
    void will_become_active(bool f) override { note(std::string("active ") + (f ? "1" : "0")); }
    void did_become_inactive(bool f) override { note(std::string("inactive ") + (f ? "1" : "0")); }
    void will_be_deleted() override { note("scheduled"); }
    void pre_per_frame() override
    {
        if (log_frames) note("pre");
        if (on_pre) on_pre();
    }
    void post_per_frame() override
    {
        if (log_frames) note("post");
    }
    void bkgnd_erase_per_frame(int const* b) override
    {
        if (log_frames) note("erase");
        gui_widget_controller::bkgnd_erase_per_frame(b);
    }
    float get_control_value(int id) override { return id == 1 ? value : 0; }
    void get_text(int, std::string& out) override { out = text; }

    // Makes c a child hosted nowhere, as the derived controllers do.
    void adopt(gui_widget_controller* c) { internal_add_child_widget_controller(c, true, nullptr); }
    void drop(gui_widget_controller* c) { internal_remove_child_widget_controller(c, true, nullptr); }

    std::string name;
    ctl_log* log;
    bool log_frames = false;
    float value = 0;
    std::string text;
    std::function<void()> on_pre;

    void note(const std::string& s)
    {
        if (log) log->push_back(name + " " + s);
    }
};

// Draws nothing; says when it is drawn, made opposite and deleted.
class rec_transition : public gui_widget_controller_transition {
public:
    rec_transition(std::string name, ctl_log* log, float duration = 1) : name(std::move(name)), log(log), duration(duration)
    {
    }
    ~rec_transition() override { log->push_back(name + " gone"); }
    bool draw(float elapsed, int const*, gui_widget_controller* from, gui_widget_controller* to) override
    {
        log->push_back(name + " draw " + who(from) + " " + who(to));
        return elapsed < duration;
    }
    bool map_click(float, int const*, float*, float*) override { return true; }
    gui_widget_controller_transition* create_opposite() override
    {
        log->push_back(name + " opposite");
        return new rec_transition(name + "'", log, duration);
    }
    static std::string who(gui_widget_controller* c)
    {
        auto* l = dynamic_cast<log_ctl*>(c);
        return l ? l->name : "-";
    }

    std::string name;
    ctl_log* log;
    float duration;
};

// The controller statics, the command root, deferred work, timers and the
// dispatcher as a controller test starts and leaves them.
inline void reset_controller_frame_state()
{
    gui_toolkit_init();
    gui_widget_controller::reset_statics();
    gui_commander::set_root(nullptr);
    gui_defer::reset();
    gui_timer::reset();
    gui_event_dispatcher::reset();
}

class controller_test : public testing::Test {
protected:
    void SetUp() override
    {
        saved_time_ = xtim.real_time;
        xtim.real_time = 0;
        reset_controller_frame_state();
    }
    void TearDown() override
    {
        reset_controller_frame_state();
        xtim.real_time = saved_time_;
    }
    ctl_log take()
    {
        ctl_log out;
        out.swap(log);
        return out;
    }

    ctl_log log;

private:
    float saved_time_ = 0;
};

// Says where the modelview puts it when drawn.
class drawn_root : public gui_widget {
public:
    drawn_root(std::string name, ctl_log* log) : gui_widget(nullptr, 0), name(std::move(name)), log(log) {}
    void repack() override { log->push_back(name + " repack"); }
    void draw(OGL_draw_context*, int const*, int const*) override
    {
        const float* mv = OGL_current_ctx()->mv_matrix;
        log->push_back(name + " drawn at " + std::to_string(int(mv[12])) + " " + std::to_string(int(mv[13])));
    }
    std::string name;
    ctl_log* log;
};

// On the recording GL table, with the global draw context the dispatcher draws with.
class controller_frame_test : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        g_draw_context.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
        saved_time_ = xtim.real_time;
        xtim.real_time = 0;
        reset_controller_frame_state();
    }
    void TearDown() override
    {
        reset_controller_frame_state();
        g_draw_context.layers.clear();
        g_draw_context.kill();
        xtim.real_time = saved_time_;
        theme_test::TearDown();
    }
    // A controller whose root fills the 640 x 480 screen.
    std::unique_ptr<log_ctl> screen_ctl(const std::string& name)
    {
        auto c = std::make_unique<log_ctl>(name, &log);
        c->set_this_as_my_root_widget(new drawn_root(name, &log));
        return c;
    }

    ctl_log take()
    {
        ctl_log out;
        out.swap(log);
        return out;
    }

    ctl_log log;
    float saved_time_ = 0;
};

} // namespace widgets_test
