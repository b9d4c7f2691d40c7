// Modal screens driven frame by frame without a display: while a
// scripted_rounds lives, it stands in for the X connection, and each round of
// the main loop takes the next step of its script where the round takes the
// window's events (after the pre-event step, before the frame), as the
// input of that frame. The round is the user's own otherwise: the frame, its
// movie step and buffer swap included. A modal loop that outlives its script
// is sent back to screen 0, so a test fails instead of hanging.
#pragma once

#include "WIN_app.h"
#include "keys.h"
#include "mnw.h"
#include "wins.h"

#include <deque>
#include <functional>

namespace halden_test {

class scripted_rounds {
public:
    scripted_rounds()
    {
        steps().clear();
        ran_out_flag() = false;
        rounds_count() = 0;
        WIN_set_x_pump(WIN_x_pump{no_connection, run_next});
    }
    ~scripted_rounds()
    {
        WIN_set_x_pump(WIN_x_pump{});
        steps().clear();
    }
    scripted_rounds(const scripted_rounds&) = delete;
    scripted_rounds& operator=(const scripted_rounds&) = delete;

    void then(std::function<void()> step) { steps().push_back(std::move(step)); }
    bool ran_out() const { return ran_out_flag(); }
    int rounds() const { return rounds_count(); }

    // Input helpers for a step.
    static void key(int character, int vkey)
    {
        keys.handle_key(character, vkey, tolk_DownFlag);
        keys.handle_key(character, vkey, tolk_UpFlag);
    }
    static void press_at(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down_now[0] = 1;
        mnw.mouse_held[0] = 1;
    }
    static void release_at(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_up_now[0] = 1;
        mnw.mouse_held[0] = 0;
    }
    // A press and, a round later, its release at (x, y): a button's click.
    void click_at(float x, float y)
    {
        then([x, y] { press_at(x, y); });
        then([x, y] { release_at(x, y); });
    }

private:
    static std::deque<std::function<void()>>& steps()
    {
        static std::deque<std::function<void()>> s;
        return s;
    }
    static bool& ran_out_flag()
    {
        static bool f = false;
        return f;
    }
    static int& rounds_count()
    {
        static int n = 0;
        return n;
    }
    static int no_connection() { return -1; }   // nothing to wait on: the script is at hand
    static void run_next()
    {
        ++rounds_count();
        if (steps().empty()) {
            ran_out_flag() = true;
            wins.start_win(0);
            return;
        }
        auto step = std::move(steps().front());
        steps().pop_front();
        step();
    }
};

} // namespace halden_test
