// UTL_stat: the registry of named statistics.
#include "UTL_stat.h"

#include "UTL_thread.h"

#include <ctime>
#include <map>
#include <set>

namespace {

// Constant-initialised: safe to touch from any static initialiser.
bool stat_initialized = false;
// Head of a list linked through the statistics themselves, so queuing one allocates nothing.
UTL_stat* waiting = nullptr;

using registry_t = std::map<UTL_stat_type, std::set<UTL_stat*>>;

// Made on first use by the first statistic's constructor, so it outlives
// every statistic destroyed at exit.
registry_t& all_stats()
{
    static registry_t registry;
    return registry;
}

UTL_mutex& registry_lock()
{
    // Finished before the first statistic's constructor returns, so static statistics destroyed at
    // exit can still lock it.
    static UTL_mutex lock;
    return lock;
}

uint64_t now_us()
{
    return static_cast<uint64_t>(UTL_monotonic_us());
}

} // namespace

// This form owns its number: float_target points at the object's own value.
UTL_stat::UTL_stat(const char* name_, UTL_stat_type kind_, float initial)
    : value(initial), kind(kind_), next_waiting(nullptr), float_target(&value), int_target(nullptr),
      name(name_)
{
    enter();
}

UTL_stat::UTL_stat(int* target, const char* name_, UTL_stat_type kind_)
    : value(0.0f), kind(kind_), next_waiting(nullptr), float_target(nullptr), int_target(target),
      name(name_)
{
    enter();
}

UTL_stat::UTL_stat(float* target, const char* name_, UTL_stat_type kind_)
    : value(0.0f), kind(kind_), next_waiting(nullptr), float_target(target), int_target(nullptr),
      name(name_)
{
    enter();
}

// Until init_stats has run, a statistic goes on the waiting list; afterwards it enters the
// registry directly.
void UTL_stat::enter()
{
    StLocker hold(registry_lock());
    registry_t& registry = all_stats();
    if (stat_initialized) {
        registry[kind].insert(this);
    } else {
        next_waiting = waiting;
        waiting = this;
    }
}

// A statistic that dies (a local, a member) must not stay behind as a
// dangling entry that reset_stats would write through.
UTL_stat::~UTL_stat()
{
    StLocker hold(registry_lock());
    auto it = all_stats().find(kind);
    if (it != all_stats().end()) it->second.erase(this);
    // Walking the links rather than the nodes lets the head and a middle entry be removed the same
    // way.
    for (UTL_stat** link = &waiting; *link; link = &(*link)->next_waiting) {
        if (*link == this) {
            *link = next_waiting;
            break;
        }
    }
}

void UTL_stat::publish()
{
    StLocker hold(registry_lock());
    // A statistic still on the waiting list may be published too; the set ignores the second
    // insertion by init_stats.
    all_stats()[kind].insert(this);
}

void UTL_stat::init_stats()
{
    StLocker hold(registry_lock());
    while (waiting) {
        UTL_stat* s = waiting;
        waiting = s->next_waiting;
        s->next_waiting = nullptr;
        all_stats()[s->kind].insert(s);
    }
    // Set under the same lock that emptied the list, so no constructor can queue a statistic in
    // between and be left waiting.
    stat_initialized = true;
}

void UTL_stat::reset_stats(UTL_stat_type kind)
{
    StLocker hold(registry_lock());
    // Clears only value; a variable outside the statistic that it points to keeps its content.
    for (UTL_stat* s : all_stats()[kind]) s->value = 0.0f;
}

std::vector<UTL_stat*> UTL_stat::stats_of_kind(UTL_stat_type kind)
{
    StLocker hold(registry_lock());
    auto it = all_stats().find(kind);
    if (it == all_stats().end()) return {};
    // A copy in the set's pointer order. It does not keep the statistics alive once the lock is
    // released.
    return std::vector<UTL_stat*>(it->second.begin(), it->second.end());
}

void UTL_timer_stat::start()
{
    lap_start_us = now_us();
}

void UTL_timer_stat::stop()
{
    uint64_t now = now_us();
    int32_t lap_us = static_cast<int32_t>(now - lap_start_us);
    // The next lap starts here, so repeated stops without a start measure back-to-back laps. A lap
    // of 2500000 us adds 2.5 to value.
    lap_start_us = now;
    last_lap = static_cast<float>(lap_us) / 1000000.0f;
    value += last_lap;
}
