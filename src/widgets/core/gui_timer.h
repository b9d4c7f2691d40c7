// gui_timer: a repeating or one-shot callback on the interface clock (the
// seconds since start that xtim keeps), without threads. A derived class
// implements timer_fired and starts the timer; the toolkit's frame driver
// calls timers_per_frame once a frame. Firing does not stop a timer: a
// one-shot one stops itself in timer_fired. Used as a second base class.
// Main thread only; the registry is not locked.
#pragma once

#include <set>

class gui_timer {
public:
    explicit gui_timer(float interval);   // not running
    gui_timer(const gui_timer&) = delete;
    gui_timer& operator=(const gui_timer&) = delete;
    virtual ~gui_timer();   // stops it
    virtual void timer_fired() = 0;

    void set_interval(float interval) { m_interval = interval; }   // from the next check on
    float get_interval() const { return m_interval; }
    float get_last_fire_time() const { return m_last_fire; }
    bool is_running() const;
    void timer_start();   // from now; a running timer keeps its time
    void schedule_for(float when);   // fire at the absolute time when (next frame when past)
    void timer_stop();

    // Fires each running timer whose time has come, at most once a frame; a
    // late one catches up one interval per frame. Timers stopped or destroyed
    // by an earlier callback of the pass are skipped, and those started during
    // it wait for the next frame.
    static void timers_per_frame();
    // Tests: forgets every running timer.
    static void reset();

private:
    float m_interval;
    float m_last_fire = 0.0f;   // start, or the previous firing advanced by the interval
};

// The running timers, by address; created on the first call and never
// destroyed, so timers of static storage may stop at exit.
std::set<gui_timer*>& get_timer_list();
