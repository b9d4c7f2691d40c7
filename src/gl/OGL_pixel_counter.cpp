/*
 * Measures drawing with GL queries whose names and states live in the context, while the position
 * in the ring lives in the counter. start_counting collects what the slot's query last measured
 * and then restarts it; stop_counting ends it and moves to the next slot. The recorded state keeps
 * begin and end paired.
 */
#include "OGL_pixel_counter.h"

#include "OGL_context.h"
#include "OGL_extensions.h"
#include "WIN_ogl_window.h"

namespace {

constexpr int k_counters = 4;          // the context holds 3 queries for each
constexpr int k_ring = 3;

enum { query_idle = 0, query_running = 1, query_ended = 2 };

} // namespace

int OGL_pixel_counter::s_unused_base = 0;
UTL_stat OGL_kill_counters("perf/kill_counters", stat_type_setting, 0.0f);

OGL_pixel_counter::OGL_pixel_counter(unsigned target) : counter_id(s_unused_base++), query_target(target) {}

float OGL_pixel_counter::start_counting()
{
    if (OGL_kill_counters.value != 0.0f || counter_id >= k_counters) return float(last_result);
    OGL_context* ctx = OGL_current_ctx();
    // Counter 2 at slot 1 uses entry 7.
    const int e = k_ring * counter_id + slot;
    if (ctx->query_states[e] == query_ended) {
        GLint samples = 0;
        glExt.glGetQueryObjectiv(ctx->query_names[e], GL_QUERY_RESULT, &samples);
        if (query_target == GL_SAMPLES_PASSED_ARB) {
            // samples per pixel at the window's anti-aliasing level
            const int level = WIN_ogl_window_get_actual_fsaa();
            // A level of 2 means 4 samples per pixel, hence the shift.
            if (level >= 1 && level <= 4) samples /= 1 << level;
        }
        last_result = samples;
    }
    glExt.glBeginQuery(query_target, ctx->query_names[e]);
    ctx->query_states[e] = query_running;
    return float(last_result);
}

void OGL_pixel_counter::stop_counting()
{
    if (OGL_kill_counters.value != 0.0f || counter_id >= k_counters) return;
    OGL_context* ctx = OGL_current_ctx();
    const int e = k_ring * counter_id + slot;
    // Without a running query, as when counting was switched off at the start, the slot does not
    // advance.
    if (ctx->query_states[e] != query_running) return;
    glExt.glEndQuery(query_target);
    ctx->query_states[e] = query_ended;
    slot = (slot + 1) % k_ring;
}
