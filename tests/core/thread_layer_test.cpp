#include "THREAD_layer.h"
#include "OGL_thread_ctx.h"
#include "UTL_exception.h"
#include "UTL_log.h"
#include "UTL_thread.h"
#include "UTL_threadpool.h"
#include "ZAZOVO_alert.h"

#include "test_support.h"
#include "thread_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

using halden_test::gate;

namespace {

// A GL layer stand-in that counts what the thread layer asks of it. Its
// failure entry switches threaded GL off, as the real one does.
namespace fake_gl {
std::atomic<int> avail{0};
std::atomic<bool> give_loader{true};
std::atomic<bool> attach_ok{true};
std::atomic<int> loaders{0}, attaches{0}, setups{0}, cleanups{0}, failures{0};
thread_local bool has_state = false;
int loader_token = 0;

void reset(int threaded)
{
    avail = threaded;
    give_loader = true;
    attach_ok = true;
    loaders = attaches = setups = cleanups = failures = 0;
}

const OGL_thread_ctx_ops k_ops = {
    [] { return avail.load(); },
    [] {
        ++failures;
        avail = 0;
    },
    []() -> void* {
        ++loaders;
        return give_loader ? &loader_token : nullptr;
    },
    [](void* loader) {
        ++attaches;
        return loader == &loader_token && attach_ok ? 1 : 0;
    },
    [](OGL_context*) -> OGL_context* {
        ++setups;
        has_state = true;
        return nullptr;
    },
    [] {
        ++cleanups;
        has_state = false;
    },
    nullptr,
};
} // namespace fake_gl

// The thread layer up, the log in a private file and the fake GL layer
// installed; all back to their defaults afterwards.
class ThreadLayer : public testing::Test {
protected:
    void SetUp() override
    {
        halden_log_stop();
        halden_log_start();
        open_log(log_path_);
        fake_gl::reset(0);
        OGL_set_thread_ctx_ops(fake_gl::k_ops);
        THREAD_init();
    }
    void TearDown() override
    {
        if (THREAD_is_inited()) THREAD_shutdown();
        OGL_set_thread_ctx_ops(OGL_thread_ctx_ops{});
        halden_log_stop();
        halden_log_close();
    }
    static void open_log(const std::string& path)
    {
        halden_log_open(path);
    }
    std::string log_text()
    {
        halden_log_flush();
        return halden_test::read_file(log_path_);
    }

    halden_test::temp_dir dir_;
    std::string log_path_ = dir_ / "log.txt";
};

void* has_gl_state(void*)
{
    static int yes = 1, no = 0;
    return fake_gl::has_state ? &yes : &no;
}

void* start_and_join(void* (*fn)(void*), int want_gl)
{
    unsigned long t = 0, a = 0, b = 0;
    THREAD_create(fn, nullptr, &t, &a, &b, want_gl);
    EXPECT_EQ(t, a);
    EXPECT_EQ(t, b);
    return UTL_thread_join(&t, nullptr);
}

} // namespace

TEST(ThreadLayerCount, WorkersFollowProcessorsOptionAndThreadedGl)
{
    struct row { const char* name; int processors; const char* option; int gl; int want; };
    const row rows[] = {
        {"8 processors", 8, nullptr, 1, 7},
        {"1 processor", 1, nullptr, 1, 1},
        {"64 processors", 64, nullptr, 1, 32},
        {"option 3", 8, "3", 1, 3},
        {"option 0", 8, "0", 1, 1},
        {"option not a number", 8, "many", 1, 1},
        {"option without value", 8, "", 1, 1},
        {"option 100", 2, "100", 1, 32},
        {"option negative", 8, "-5", 1, 1},
        {"option past int range", 8, "99999999999999999999", 1, 32},
        {"option with trailing text", 8, "5x", 1, 5},
        {"no threaded GL", 8, nullptr, 0, 0},
        {"no threaded GL, option 3", 64, "3", 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, THREAD_count_workers(r.processors, r.option, r.gl));
    }
}

TEST_F(ThreadLayer, NewThreadsGetGlStateOnlyWhenTheContextCanBeMade)
{
    struct row {
        const char* name;
        int threaded, want_gl;
        bool give_loader, attach_ok;
        int loaders, attaches, states, failures, threaded_after;
    };
    const row rows[] = {
        {"context made and current", 1, 1, true, true, 1, 1, 1, 0, 1},
        {"no context asked for", 1, 0, true, true, 0, 0, 0, 0, 1},
        {"no threaded GL", 0, 1, true, true, 0, 0, 0, 0, 0},
        {"no loader context", 1, 1, false, true, 1, 0, 0, 1, 0},
        {"context will not become current", 1, 1, true, false, 1, 1, 1, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake_gl::reset(r.threaded);
        fake_gl::give_loader = r.give_loader;
        fake_gl::attach_ok = r.attach_ok;
        void* result = start_and_join(has_gl_state, r.want_gl);
        EXPECT_EQ(r.states, *static_cast<int*>(result));   // fn ran with its state in place
        EXPECT_EQ(r.loaders, fake_gl::loaders.load());
        EXPECT_EQ(r.attaches, fake_gl::attaches.load());
        EXPECT_EQ(r.states, fake_gl::setups.load());
        EXPECT_EQ(r.states, fake_gl::cleanups.load());   // released when the thread ended
        EXPECT_EQ(r.failures, fake_gl::failures.load());
        EXPECT_EQ(r.threaded_after, fake_gl::avail.load());
    }

    // once threaded GL is off, later threads are made without a context
    start_and_join(has_gl_state, 1);
    EXPECT_EQ(1, fake_gl::loaders.load());
}

namespace {
void* raise_fatal(void*)
{
    ZAZOVO_ALERT("Worker trouble", "cannot go on", "", "", ZAZOVO_alert_assert);
    static int went_on = 1;
    return &went_on;
}
void* throw_notice(void*)
{
    throw exce_class("Thrown notice", "worker went on", "", "", __FILE__, __LINE__, ZAZOVO_alert_notice);
}
} // namespace

// A thread that ends on a fatal alert or an escaped exception still gives
// its GL state back and ends with a null result.
TEST_F(ThreadLayer, ThreadEndingEarlyStillReleasesItsGlState)
{
    fake_gl::reset(1);
    EXPECT_EQ(nullptr, start_and_join(raise_fatal, 1));
    EXPECT_EQ(1, fake_gl::setups.load());
    EXPECT_EQ(1, fake_gl::cleanups.load());
    THREAD_shutdown();   // drops the fatal alert unseen
    THREAD_init();

    EXPECT_EQ(nullptr, start_and_join(throw_notice, 1));
    EXPECT_EQ(2, fake_gl::cleanups.load());
    testing::internal::CaptureStdout();
    THREAD_check_exception(1);   // the thrown notice was queued, not shown on the worker
    EXPECT_EQ("Corvane Error:\nThrown notice\nworker went on\n\n\nSorry.\n",
              testing::internal::GetCapturedStdout());
}

namespace {
// Opens its gate when the thread that made it ends, however it ends.
struct on_thread_exit {
    gate* g = nullptr;
    ~on_thread_exit()
    {
        if (g) g->open();
    }
};
gate g_worker_gone;
thread_local on_thread_exit t_exit_watch;

struct thrower {
    const char* name;
    void (*raise)();
    const char* line1;
    const char* line2;
};
const thrower k_throwers[] = {
    {"standard exception", [] { throw std::runtime_error("x"); }, "Caught an unhandled C++ exception", "x"},
    {"unknown exception", [] { throw 42; }, "Caught an unhandled unknown exception", ""},
    {"allocation failure", [] { throw std::bad_alloc(); }, "Halden is totally out of memory.",
     "Next time, turn down your rendering settings or remove add-ons to avoid this problem."},
    {"thrown alert", [] { throw exce_class("Own title", "own text", "", "", __FILE__, __LINE__, 2); },
     "Own title", "own text"},
};
const thrower* g_thrower = nullptr;

class throwing_task : public UTL_pool_task {
public:
    int do_it(int) override
    {
        t_exit_watch.g = &g_worker_gone;
        g_thrower->raise();
        return 0;
    }
    const char* get_debug_name() override { return "throwing"; }
};

class counting_task : public UTL_pool_task {
public:
    std::atomic<int> runs{0};
    int do_it(int) override
    {
        ++runs;
        return 0;
    }
    const char* get_debug_name() override { return "counting"; }
};
} // namespace

// What escapes a pool task ends that worker only; its alert waits for the
// main thread, which shows it and stops the program with status 1.
TEST_F(ThreadLayer, EscapedExceptionsReachTheMainThreadAsAlerts)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const auto& t : k_throwers) {
        SCOPED_TRACE(t.name);
        g_thrower = &t;
        const std::string row_log = dir_ / (std::string(t.name) + ".txt");
        EXPECT_EXIT(
            {
                open_log(row_log);
                if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(43);   // the text form
                UTL_threadpool pool(2);
                throwing_task boom;
                pool.queue_task(&boom, 0);
                if (!g_worker_gone.wait()) std::_Exit(40);
                counting_task after;
                pool.queue_task_multi(&after, 3, 0);   // the other worker goes on
                if (!halden_test::eventually([&] { return after.runs.load() == 3; })) std::_Exit(41);
                THREAD_check_exception(0);
                std::_Exit(42);   // not reached when the alert was queued
            },
            testing::ExitedWithCode(1), "");
        const std::string log = halden_test::read_file(row_log);
        EXPECT_NE(std::string::npos, log.find(std::string("E/SYS: | ") + t.line1 + "\n")) << log;
        EXPECT_NE(std::string::npos, log.find(std::string("E/SYS: | ") + t.line2 + "\n")) << log;
    }
}

TEST_F(ThreadLayer, MakeWorkersSizesThePoolAndShutdownJoinsIt)
{
    struct row { const char* name; int threaded; int want; };
    const row rows[] = {
        {"threaded GL", 1, THREAD_count_workers(UTL_count_processors(), nullptr, 1)},
        {"no threaded GL", 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (!THREAD_is_inited()) THREAD_init();
        open_log(log_path_);
        fake_gl::reset(r.threaded);
        THREAD_make_workers();
        ASSERT_NE(nullptr, g_threadpool);
        EXPECT_EQ(r.want, g_threadpool->get_num_threads());
        EXPECT_EQ(r.want, fake_gl::setups.load());   // each worker has its own GL state
        EXPECT_NE(std::string::npos,
                  log_text().find("CPU count        : " + std::to_string(UTL_count_processors()) + "\n"));

        THREAD_shutdown();
        EXPECT_EQ(nullptr, g_threadpool);
        EXPECT_EQ(r.want, fake_gl::cleanups.load());
        EXPECT_EQ(0, THREAD_is_inited());
        EXPECT_NE(std::string::npos, log_text().find("Clean exit from threads.\n"));
    }
}

namespace {
void* triple(void* arg)
{
    *static_cast<int*>(arg) *= 3;
    static thread_local int here;
    return &here;   // tells the caller which thread ran it
}
// A call that holds its worker until told to go.
struct held {
    gate started, go;
    std::atomic<int> done{0};
};
void* held_call(void* arg)
{
    auto* h = static_cast<held*>(arg);
    h->started.open();
    h->go.wait();
    ++h->done;
    return arg;
}
} // namespace

TEST_F(ThreadLayer, AsyncCallsRunOnTheWorkersOrOnTheCaller)
{
    struct row { const char* name; int threaded; bool on_caller; };
    const row rows[] = {
        {"pool with workers", 1, false},
        {"pool without workers", 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (!THREAD_is_inited()) THREAD_init();
        fake_gl::reset(r.threaded);
        THREAD_make_workers();
        int value = 5;
        THREAD_call* call = THREAD_run_async(triple, &value);
        EXPECT_STREQ("THREAD_call async call", call->get_debug_name());
        EXPECT_EQ(1, THREAD_is_done(call, -1));
        EXPECT_EQ(15, value);
        void* ran_on = THREAD_cleanup(call);
        EXPECT_EQ(r.on_caller, ran_on == triple(&value));
        THREAD_shutdown();
    }

    // a call that has not run yet says so after its time-out
    fake_gl::reset(1);
    THREAD_init();
    THREAD_make_workers();
    held h;
    THREAD_call* call = THREAD_run_async(held_call, &h);
    ASSERT_TRUE(h.started.wait());
    EXPECT_EQ(0, THREAD_is_done(call, 0));
    EXPECT_EQ(0, THREAD_is_done(call, 20));
    h.go.open();
    EXPECT_EQ(&h, THREAD_cleanup(call));   // waits for the run before deleting
}

// Shut-down lets a busy worker finish its task and does not hang on it.
TEST_F(ThreadLayer, ShutdownWaitsForTheBusyWorkerOnly)
{
    g_threadpool = std::make_unique<UTL_threadpool>(1);
    held h;
    THREAD_call* call = THREAD_run_async(held_call, &h);
    ASSERT_TRUE(h.started.wait());
    THREAD_call* never = THREAD_run_async(held_call, nullptr);   // queued behind, dropped

    halden_test::thread_id main_id;
    std::atomic<bool> shutting_down{false};
    std::atomic<bool> saw_asleep{false};
    std::thread opener([&] {
        saw_asleep = halden_test::eventually([&] { return shutting_down.load(); }) &&
                     halden_test::wait_until_asleep(main_id);
        h.go.open();
    });
    main_id.set_to_current();
    shutting_down = true;
    THREAD_shutdown();   // asleep in the join until the opener lets the task end
    opener.join();
    EXPECT_TRUE(saw_asleep.load());
    EXPECT_EQ(1, h.done.load());
    EXPECT_NE(std::string::npos, log_text().find("Clean exit from threads.\n"));
    EXPECT_EQ(&h, THREAD_cleanup(call));
    EXPECT_EQ(nullptr, THREAD_cleanup(never));   // will never run: no wait for it
}
