#include "ZAZOVO_alert.h"

#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<ZAZOVO_alert_presenter_t> g_presenter{nullptr};
std::atomic<ZAZOVO_alert_forward_t> g_forward{nullptr};
std::atomic<ZAZOVO_alert_stop_t> g_stop{nullptr};
std::atomic<int> in_alert{0};        // 1 while an alert is being handled
std::atomic<bool> stopping{false};   // the orderly stop runs once, even if it alerts

void log_framed_box(const std::string* lines, int count)
{
    const std::string rule = "+" + std::string(79, '-');
    halden_log_write(halden_log_error, "SYS", "%s", rule.c_str());
    for (int i = 0; i < count; ++i) halden_log_write(halden_log_error, "SYS", "| %s", lines[i].c_str());
    halden_log_write(halden_log_error, "SYS", "%s", rule.c_str());
    halden_log_flush();
}

// quick_exit, not exit: threads may still be running, and static destructors
// pulled from under them would crash the stop we just made orderly. What must
// not outlive the process (the private temporary folder) is registered with
// at_quick_exit.
[[noreturn]] void exit_now(int status)
{
    std::fflush(nullptr);
    std::quick_exit(status);
}

[[noreturn]] void stop_in_order(int status)
{
    if (!stopping.exchange(true)) {
        if (ZAZOVO_alert_stop_t stop = g_stop.load()) stop();
        halden_dump_log_to_disk();
        halden_log_close();
    }
    exit_now(status);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the entry

void ZAZOVO_alert(const std::string& title, const std::string& text, const std::string& line3,
                    const std::string& line4, ZAZOVO_alert_mode_t mode, const char* source_file,
                    int line)
{
    if (ZAZOVO_alert_forward_t forward = g_forward.load();
        forward && forward(title, text, line3, line4, mode, source_file, line))
        return;
    // what was logged before the alert reaches the file before anything is shown
    halden_log_flush();
    const std::string box[5] = {title, text, line3, line4, ZAZOVO_alert_location(source_file, line)};
    const bool fatal = mode == ZAZOVO_alert_stop || mode == ZAZOVO_alert_assert;

    // unattended test runs: nobody is there to read or close an alert
    if (cmdline.has_option("--fps_test") || cmdline.has_option("--qa_script")) {
        log_framed_box(box, 5);
        if (fatal) exit_now(1);
        return;
    }

    const bool nested = in_alert.exchange(1) != 0;
    ZAZOVO_alert_presenter_t present = g_presenter.load();
    if (!present || !system_info->window_ready || nested) {
        WIN_standard_alert((title + "\n" + text + "\n" + line3 + "\n" + line4).c_str());
    } else if (!(title.empty() && text.empty() && line3.empty() && line4.empty())) {
        present(title, text, line3, line4, mode, source_file, line);
    }
    if (mode != ZAZOVO_alert_show || nested) log_framed_box(box, 5);
    if (!fatal && !nested) {
        in_alert = 0;
        return;
    }
    // A fatal alert must not look like success to whoever started us, so
    // mode 2 exits with 1 as well.
    stop_in_order(1);
}

void ZAZOVO_rel_assert_failed(const char* condition, const char* function, const char* source_file,
                              int line)
{
    ZAZOVO_alert("rel_assert Error! Possibly an out of range vector! Attach the debugger and see who "
                   "called this!",
                   condition, function, "Please report this to Tessaly Research.", ZAZOVO_alert_assert,
                   source_file, line);
}

std::string ZAZOVO_alert_location(const char* file, int line)
{
    std::string name = file ? file : "";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return "(" + name + ":" + std::to_string(line) + ")";
}

void WIN_standard_alert(const char* text)
{
    std::printf("Corvane Error:\n");
    std::printf("%s\n", text ? text : "");
    std::printf("Sorry.\n");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// [SECTION] platform hooks

void ZAZOVO_set_alert_presenter(ZAZOVO_alert_presenter_t presenter)
{
    g_presenter = presenter;
}

void ZAZOVO_set_alert_forward(ZAZOVO_alert_forward_t forward)
{
    g_forward = forward;
}

void ZAZOVO_set_alert_stop(ZAZOVO_alert_stop_t stop)
{
    g_stop = stop;
}
