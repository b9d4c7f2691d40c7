// ins_analytics: the installer's analytics. ins_analytics_recorder asks the
// settings block for the user's permission and reports the end of an
// installation run; worker threads report failures through a task that the
// main thread sends.
// [SECTION] the installer's recorder
// [SECTION] reports from worker threads
#pragma once
#include "UTL_analytics_recorder.h"
#include "UTL_runloop.h"
#include "ins_dl_stats.h"
#include "ins_globals.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the installer's recorder
// The one object is g_analytics, created by main and kept for the run.

class ins_analytics_recorder : public desktop_analytics_recorder {
public:
    bool user_allows_sending_analytics() const override;   // the settings block's permission
    void viewed_screen(int screen) override;                // prints a reminder; sends nothing
    // The "Ended Download" event with the run's statistics; only with the
    // user's permission, whether or not a session was started.
    void finished_download(const dl_stats& stats, const sim_info_struct& info, bool complete, int fatal_errors,
                           ins_install_type type);
};

// ---------------------------------------------------------------------------
// [SECTION] reports from worker threads

// Any thread: queues a report for the main thread, which sends it as a
// non-fatal exception when the recorder exists and the user allows
// analytics. function and file must be string literals.
void thread_safe_send_analytics_exception(const std::string& category, const std::string& description,
                                            const char* function, const char* file, int line);

class send_analytics_exception_helper : public UTL_runloop_task {
public:
    send_analytics_exception_helper(const std::string& category, const std::string& description,
                                    const char* function, const char* file, int line)
        : m_category(category), m_description(description), m_function(function), m_file(file), m_line(line)
    {
    }
    void do_runloop_work() override;   // main thread; deletes the task in every case
    const char* get_runloop_name() override;

private:
    std::string m_category;      // short upper-case name of the failure
    std::string m_description;
    const char* m_function;
    const char* m_file;
    int32_t m_line;
};
