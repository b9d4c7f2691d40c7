#include "THREAD_layer.h"

#include "UTL_exception.h"
#include "UTL_log.h"
#include "UTL_runloop.h"
#include "UTL_thread.h"

#include <atomic>
#include <memory>

namespace {

using alert_queue = UTL_message_queue<exce_class*>;

// Written by the main thread before other threads exist or after they were
// joined; atomics keep a stray late reader well defined.
std::atomic<unsigned long> main_thread{0};
std::atomic<int> threads_inited{0};
std::unique_ptr<alert_queue> warn_exce;   // mode 1
std::unique_ptr<alert_queue> quit_exce;   // modes 2 and 3

void report_all(alert_queue& q)
{
    exce_class* e = nullptr;
    while (q.read(e, 0) && e) {
        std::unique_ptr<exce_class> owned(e);
        owned->Report();
    }
}

void drop_all(alert_queue& q)
{
    exce_class* e = nullptr;
    while (q.read(e, 0)) delete e;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] set-up and identity

void THREAD_init()
{
    main_thread = UTL_get_current_thread();
    warn_exce = std::make_unique<alert_queue>();
    quit_exce = std::make_unique<alert_queue>();
    threads_inited = 1;
}

int THREAD_is_inited()
{
    return threads_inited;
}

int THREAD_is_main_thread()
{
    return threads_inited && main_thread == UTL_get_current_thread() ? 1 : 0;
}

void THREAD_shutdown()
{
    UTL_runloop_shutdown();
    if (warn_exce) drop_all(*warn_exce);
    if (quit_exce) drop_all(*quit_exce);
    threads_inited = 0;
    warn_exce.reset();
    quit_exce.reset();
    xer << "Clean exit from threads.\n";
}

// ---------------------------------------------------------------------------
// [SECTION] alerts from other threads

void THREAD_send_exception(const exce_class& alert)
{
    if (!threads_inited) return;
    if (alert.mode == ZAZOVO_alert_notice) {
        warn_exce->write(new exce_class(alert));
        return;
    }
    if (alert.mode == ZAZOVO_alert_stop || alert.mode == ZAZOVO_alert_assert) {
        quit_exce->write(new exce_class(alert));
        if (!THREAD_is_main_thread()) UTL_thread_exit(nullptr);
    }
    // mode 0 and anything else: dropped
}

void THREAD_check_exception(int also_warnings)
{
    if (!threads_inited) return;
    report_all(*quit_exce);
    if (also_warnings) report_all(*warn_exce);
}
