/*
 * Builds one text line per frame from the time between successive marks. Ordinary marks add stages
 * to line_tot; the end-of-frame mark puts the totals in front, moves the line to history and
 * starts a new one. The two kinds keep separate stopwatches, so time after the last ordinary mark
 * counts towards the next frame's first stage.
 */
#include "prof.h"

#include "UTL_log.h"
#include "UTL_string.h"
#include "mnw.h"
#include "xtim.h"

prof_class prof;

namespace {
constexpr size_t k_history_max = 600;
constexpr size_t k_history_drop = 300;

int elapsed_ms(std::uint64_t& stamp)
{
    const std::uint64_t now = xtim_class::monotonic_us();
    const int ms = int(now - stamp) / 1000;
    stamp = now;
    return ms;
}
} // namespace

void prof_class::per_event(const char* name, int end_of_frame)
{
    if (!mnw.profile_frames) return;
    if (!end_of_frame) {
        if (!sbuff_inited) {
            sbuff_inited = true;
            (void)xtim_class::del_time(sbuff_time); // starts the stopwatch
        }
        const int ms = elapsed_ms(sbuff_time);
        // Milliseconds are already cut to whole ones: 1999 us becomes 1 and is left out, 2000 us
        // becomes 2 and is listed.
        if (ms > 1) line_tot += std::string(mess_old) + "->" + name + "=" + int_to_str(ms, 4, str_format_width, 0) + "    ";
        mess_old = name;
        return;
    }
    if (!total_inited) {
        total_inited = true;
        (void)xtim_class::del_time(total_time);
    }
    const int ms = elapsed_ms(total_time);
    std::string head = "time=" + flt_to_str(xtim.real_time.load(std::memory_order_relaxed), 4, 2, str_format_width) +
                       "  frame=" + int_to_str(ms, 4, str_format_width, 0) +
                       "  OGL=" + flt_to_str(xtim.smoothed_dt, 6, 3, str_format_width) +
                       ", CPU=" + flt_to_str(xtim.cpu_dt, 6, 3, str_format_width) + "   ";
    history.push_back(head + line_tot);
    line_tot.clear();
    // The 601st line triggers the drop and leaves 301, so the costly shift happens rarely.
    if (history.size() > k_history_max)
        history.erase(history.begin(), history.begin() + k_history_drop);
}

void prof_class::per_close()
{
    for (const std::string& line : history) halden_log_text(line + "\n");
}
