#include "gui_timer.h"

#include "xtim.h"

#include <vector>

namespace {

float now()
{
    return xtim.real_time.load(std::memory_order_relaxed);
}

} // namespace

std::set<gui_timer*>& get_timer_list()
{
    static auto* timers = new std::set<gui_timer*>;   // outlives every static timer
    return *timers;
}

gui_timer::gui_timer(float interval) : m_interval(interval)
{
}

gui_timer::~gui_timer()
{
    timer_stop();
}

bool gui_timer::is_running() const
{
    return get_timer_list().count(const_cast<gui_timer*>(this)) != 0;
}

void gui_timer::timer_start()
{
    if (get_timer_list().insert(this).second) m_last_fire = now();
}

void gui_timer::schedule_for(float when)
{
    if (get_timer_list().insert(this).second) m_last_fire = now();
    m_interval = when - m_last_fire;
    if (m_interval < 0) m_interval = 0;
}

void gui_timer::timer_stop()
{
    get_timer_list().erase(this);
}

void gui_timer::timers_per_frame()
{
    auto& running = get_timer_list();
    const std::vector<gui_timer*> pass(running.begin(), running.end());
    const float t = now();
    for (gui_timer* timer : pass) {
        if (!running.count(timer)) continue;
        if (t < timer->m_last_fire + timer->m_interval) continue;
        timer->timer_fired();
        // A timer gone from the set may have destroyed itself; a stopped one
        // takes a fresh time when it starts again, so nothing is lost.
        if (running.count(timer)) timer->m_last_fire += timer->m_interval;
    }
}

void gui_timer::reset()
{
    get_timer_list().clear();
}
