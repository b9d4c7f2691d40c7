// UTL_stat: named statistics and tunables ("shader/total_shaders"), declared
// as globals by their owners and grouped by kind in one registry, so a tool
// can list, show or reset every statistic of a kind. The value is an ordinary
// number its owner reads and writes directly, without a lock.
//
// Static initialisers run in no fixed order, so a statistic built before
// start-up calls UTL_stat::init_stats() waits on a list (built from
// constant-initialised state only) and is registered then; later ones are
// registered at once.
#pragma once
#include <cstdint>
#include <vector>

enum UTL_stat_type : int32_t {
    stat_type_total = 0,     // running totals and gauges
    stat_type_per_frame = 2, // counts per frame
    stat_type_size_time = 4, // byte counts and times
    stat_type_setting = 5,   // settings and debug switches
};

class UTL_stat {
public:
    UTL_stat(const char* name, UTL_stat_type kind, float initial); // keeps its own value
    UTL_stat(int* target, const char* name, UTL_stat_type kind);   // bound to an outside int
    UTL_stat(float* target, const char* name, UTL_stat_type kind); // bound to an outside float
    ~UTL_stat(); // leaves the registry (and the waiting list)
    UTL_stat(const UTL_stat&) = delete;
    UTL_stat& operator=(const UTL_stat&) = delete;

    void publish(); // registering twice leaves one entry

    static void init_stats();                    // start-up, once, after static init
    static void reset_stats(UTL_stat_type kind); // own values only, not bound storage
    // The registered statistics of a kind, ordered by address.
    static std::vector<UTL_stat*> stats_of_kind(UTL_stat_type kind);

    float value;
    UTL_stat_type kind;
    UTL_stat* next_waiting;
    float* float_target; // &value, an outside float, or null when bound to an int
    int* int_target;
    const char* name;    // kept by pointer

private:
    void enter();
};

// A statistic that adds up elapsed time, in seconds, lap by lap.
class UTL_timer_stat : public UTL_stat {
public:
    UTL_timer_stat(const char* name, UTL_stat_type kind) : UTL_stat(name, kind, 0.0f) {}
    void start();
    void stop(); // adds the lap since start() or the previous stop()

    float last_lap = 0.0f;      // seconds
    uint64_t lap_start_us = 0;  // monotonic clock
};
