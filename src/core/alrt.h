// alrt: the per-frame alert check of the main thread: the alerts other
// threads queued, texture load failures once per kind, and the low-memory
// warning. It stands on the thread layer's base, whose queues it empties,
// and on the alert entry.
#pragma once

// The texture kinds whose load failures are reported, in report order.
enum alrt_texture_kind { alrt_tex_scenery = 0, alrt_tex_aircraft = 1, alrt_tex_installation = 2 };

// What the check asks of the texture manager and the memory reserve, which
// install theirs at start-up. A null entry answers "nothing failed", "no
// panic" and does nothing.
struct alrt_sources {
    bool (*texture_load_failed)(alrt_texture_kind kind); // failed and not muted
    void (*mute_texture_load_fail)(alrt_texture_kind kind);
    bool (*in_memory_panic)();
    void (*show_low_memory_warning)(bool panic);
};
void alrt_set_sources(const alrt_sources& sources);

class alrt_class {
public:
    // Main thread, once a frame while no pseudo-window is up: shows the
    // alerts queued by other threads, each texture failure kind once, and
    // the low-memory warning whenever memory panic starts or ends.
    void alrt_per_frame();
};
extern alrt_class alrt;
