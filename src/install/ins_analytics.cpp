// ins_analytics: the installer's recorder and the worker-thread reports.
#include "ins_analytics.h"

#include <cstdio>
#include <memory>

// ---------------------------------------------------------------------------
// [SECTION] the installer's recorder

bool ins_analytics_recorder::user_allows_sending_analytics() const
{
    return stg.analytics_allowed != 0;
}

void ins_analytics_recorder::viewed_screen(int /*screen*/)
{
    // The installer reports no screen views; the reminder line is part of its
    // established standard output.
    printf("\n\nTODO: VIEWED SCREEN\n\n");
}

void ins_analytics_recorder::finished_download(const dl_stats& stats, const sim_info_struct& info, bool complete,
                                               int fatal_errors, ins_install_type type)
{
    if (!user_allows_sending_analytics()) return;
    event_data_ins data;
    set_generic_system_parameters(&data);
    data.set_file_count(stats.file_count);
    data.set_file_chunk_count(stats.chunk_count);
    data.set_total_download_size_kb(stats.total_kb);
    data.set_download_time_secs(stats.download_secs);
    data.set_download_rate_kbps(stats.rate_kbps);
    data.set_download_rate_deviation_kbps(stats.rate_deviation_kbps);
    data.set_retry_count(stats.retry_count);
    data.set_data_source(ins_data_src(info.data_source));
    data.set_product_type(ins_product_type(info.product_edition));
    data.set_download_complete(complete);
    data.set_fatal_error_count(fatal_errors);
    data.set_install_type(type);
    fire_event("Ended Download", data, false);
}

// ---------------------------------------------------------------------------
// [SECTION] reports from worker threads

void thread_safe_send_analytics_exception(const std::string& category, const std::string& description,
                                            const char* function, const char* file, int line)
{
    // The strings are copied here; the worker never touches them again.
    auto helper = std::make_unique<send_analytics_exception_helper>(category, description, function, file, line);
    // Queued, the helper deletes itself once it has run; with no run loop
    // (headless tools, shut-down) the report is dropped.
    if (UTL_runloop_queue(helper.get())) helper.release();
}

const char* send_analytics_exception_helper::get_runloop_name()
{
    return "async send server failure analytics beacon";
}

void send_analytics_exception_helper::do_runloop_work()
{
    // The client sends whatever it is given, so the permission is checked here.
    if (g_analytics && g_analytics->user_allows_sending_analytics()) {
        desktop_analytics_recorder* recorder = g_analytics;
        google_analytics_desktop& client = *recorder;
        client.log_runtime_exception(m_category, m_description, m_function, m_file, m_line, false);
    }
    delete this;
}
