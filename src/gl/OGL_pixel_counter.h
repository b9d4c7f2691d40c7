// OGL_pixel_counter: how many samples a piece of drawing produced, measured
// without ever waiting for the GPU. Each counter cycles through three query
// objects of the calling thread's GL context and reads a query's result only
// when that query comes round again, so start_counting returns the count of
// the measurement made three cycles earlier (0 until the ring has turned).
// The context holds query objects for four counters; counters made after the
// fourth count nothing. A counter stays on one thread.
#pragma once

#include "UTL_stat.h"

class OGL_pixel_counter {
public:
    explicit OGL_pixel_counter(unsigned query_target);   // GL_SAMPLES_PASSED_ARB, say

    // The most recent result, then starts measuring what is drawn until stop_counting.
    float start_counting();
    void stop_counting();

    int slot = 0;         // the query object of the ring used next, 0 to 2
    int counter_id;       // 0 to 3 use the context's queries; later ones are inert
    int last_result = 0;
    unsigned query_target;

    static int s_unused_base;   // the next counter id
};

// "perf/kill_counters": while not 0, counting is off and results stay put.
extern UTL_stat OGL_kill_counters;
