// Scripted pointer events (event_fixture.h) with interface pictures on the
// recording GL table (theme_fixture.h), for widgets that measure and draw
// art, and a frame clock fixed at 1/30 s. Events carry the script's time.
#pragma once

#include "event_fixture.h"
#include "theme_fixture.h"

#include "gui_widget_tree.h"

namespace widgets_test {

class event_art_test : public event_test {
protected:
    static constexpr float k_dt = 1.0f / 30;

    void SetUp() override
    {
        event_test::SetUp();
        art.SetUp();
        saved_dt_ = xtim.frame_dt;
        xtim.frame_dt = k_dt;
    }
    void TearDown() override
    {
        xtim.frame_dt = saved_dt_;
        art.TearDown();
        event_test::TearDown();
    }

    void picture(const std::string& name, int w, int h, const char* colour) { art.picture(name, w, h, colour); }
    // One frame of w: its draw (on the recording table), then its repack.
    void frame(gui_widget& w)
    {
        int b[4];
        w.get_bounds(b);
        w.draw(&art.ctx, b, b);
        gui_repack_recursive(&w, nullptr);
    }
    const std::vector<halden_test::gl_draw>& drawn() { return art.drawn(); }
    void forget_drawn() { art.rc.gl.clear(); art.ctx.start_using_ctx(); }

    // The pointer at time t (seconds), for recognisers that measure speed.
    int press_at(float x, float y, double t) { return int(gui_event_dispatcher::event_mouse_down(timed(x, y, t), 1)); }
    int drag_at(float x, float y, double t) { return int(gui_event_dispatcher::event_mouse_drag(timed(x, y, t))); }
    int release_at(float x, float y, double t) { return int(gui_event_dispatcher::event_mouse_up(timed(x, y, t))); }

private:
    struct host : theme_test {
        using theme_test::SetUp;
        using theme_test::TearDown;
        using theme_test::drawn;
        using theme_test::picture;
        using theme_test::ctx;
        using theme_test::rc;
        void TestBody() override {}
    };
    static click_event_info_t timed(float x, float y, double t)
    {
        click_event_info_t e = ev(x, y, 0);
        e.time = t;
        return e;
    }

    host art;
    float saved_dt_ = 0;
};

} // namespace widgets_test
