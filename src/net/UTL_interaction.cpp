// UTL_interaction: interaction recording and playback.
// [SECTION] sources
// [SECTION] recording
// [SECTION] the recording file
// [SECTION] playback
#include "UTL_interaction.h"

#include "UTL_header.h"
#include "UTL_string.h"
#include "xmap.h"
#include "UTL_clock.h"

#include <algorithm>
#include <cstdio>

namespace {

// Records input events from registered sources, saves them as a text file, and later feeds them
// back to the sources that carry the same source number. Sources register themselves when
// constructed and share one recorder, which holds plain pointers to them. While recording, events
// gather in one list with times counted from the start of the recording, and finishing writes that
// list out. Playback fills the same list from a file, sets the start state, counts down a few
// frames, then shifts the times onto the current clock and gives each source its own sorted share.
// After that, per_frame has to be called every frame, since it drives both the countdown and the
// sources.
constexpr int k_recording_version = 1;
const int k_recording_versions[] = {k_recording_version, 0};

// The application clock: seconds since start, updated once per frame.
float now()
{
    return UTL_app_time();
}

} // namespace

// [SECTION] sources

interaction_recording_source::interaction_recording_source(recording_source_t s) : source(s)
{
    interaction_recorder::instance()->register_recording_source(this);
}

// Uses s_instance directly because instance() would set the pointer again to a static recorder
// that has already been destroyed.
interaction_recording_source::~interaction_recording_source()
{
    // Null once the recorder itself is gone at process exit.
    if (interaction_recorder::s_instance != nullptr)
        interaction_recorder::s_instance->unregister_recording_source(this);
}

void interaction_recording_source::record_interaction(int type, const std::vector<float>& params)
{
    interaction_recorder::instance()->record_interaction(this, type, params);
}

// [SECTION] recording

interaction_recorder* interaction_recorder::s_instance = nullptr;

interaction_recorder* interaction_recorder::instance()
{
    if (s_instance == nullptr) {
        // Built on first use, so a source constructed during static initialisation still finds a
        // recorder to register with.
        static interaction_recorder_nonsim the_recorder;
        s_instance = &the_recorder;
    }
    return s_instance;
}

interaction_recorder::~interaction_recorder()
{
    // Only the recorder that is current clears the pointer; destroying another one leaves the
    // shared instance in place.
    if (s_instance == this) s_instance = nullptr;
}

void interaction_recorder::register_recording_source(interaction_recording_source* s)
{
    sources.push_back(s);
}

// Needed before a source dies, because per_frame and stop_playback call through every pointer left
// in the list.
void interaction_recorder::unregister_recording_source(const interaction_recording_source* s)
{
    std::erase(sources, s);
}

bool interaction_recorder::recording_in_progress() const
{
    // A record_start of -1 means no recording; finish_recording puts that value back.
    return record_start > -1.0f;
}

bool interaction_recorder::playback_in_progress() const
{
    // Covers three phases: the last event's time is still ahead, the countdown is running, or a
    // source still holds events after the end time has passed.
    return playback_end >= now() || playback_scheduled || sources_pending();
}

bool interaction_recorder::sources_pending() const
{
    for (const interaction_recording_source* s : sources)
        if (s->has_pending_playback()) return true;
    return false;
}

void interaction_recorder::start_recording_internal(const std::string& path)
{
    // Must come before record_path is replaced, so that the running recording is written to its
    // own file and not to the new one.
    if (recording_in_progress()) finish_recording();
    record_path = path;
    record_start = now();
}

void interaction_recorder::record_interaction(const interaction_recording_source* from, int type,
                                              const std::vector<float>& params)
{
    interaction event;
    // Stored relative to the start so that playback can shift it to any later moment. The clock
    // moves once per frame, so events of one frame get equal times and only their order in the
    // list tells them apart.
    event.time = now() - record_start;
    event.type = type;
    event.params = params;
    event.source = from->source;
    interactions.push_back(std::move(event));
}

void interaction_recorder::finish_recording()
{
    printf("Writing recording to %s\n", record_path.c_str());
    std::ofstream out;
    if (ouf_open(out, record_path, file_header_text, k_recording_version, "no-copyright-string")) {
        // Flushed line by line so a crash during playback debugging keeps the file.
        ouf_printf(out, "########### SET START STATE ###########\n");
        out.flush();
        write_start_state(out);
        ouf_printf(out, "########### LIST INTERACTIONS ###########\n");
        out.flush();
        ouf_printf(out, "# FORMAT:\n");
        out.flush();
        ouf_printf(out, "# <interaction source> <time since recording start> <interaction enum value> "
                        "<number of params to follow> (<optional: param 1> <optional: param 2> ...)\n");
        out.flush();
        for (const interaction& event : interactions) {
            // The parameter count goes before the parenthesis because the reader sizes its array
            // from it. Source 2, time 1.5, type 7 with values 0.25 and 3 gives "2 1.500000 7 2
            // (0.250000 3.000000 )".
            std::string line = stl_printf("%d %f %d %ld", event.source, event.time, event.type,
                                          static_cast<long>(event.params.size()));
            line += " (";
            for (float p : event.params) line += stl_printf("%f ", p);
            line += ")\n";
            out << line;
            out.flush();
        }
        out.close();
        interactions.clear();
    }
    record_start = -1.0f;
    record_path.clear();
}

// [SECTION] the recording file

namespace {

// Reads one number of the line the way the scanner's int and float scans
// accumulate it, but only when the token is a plain number (a sign, digits,
// for floats at most one '.'), since a damaged line must be refused rather
// than read as garbage. A token ends at a blank, the end or `stop`.
struct line_reader {
    std::string_view line;
    // Carried from one read to the next, so the fields must be asked for in the order they stand
    // in the line.
    size_t at = 0;

    void skip_blanks()
    {
        while (at < line.size() && xmap_class::is_blank(line[at])) ++at;
    }

    // Digits are summed as one whole number and divided at the end: "-12.5" gives sum 125, divisor
    // 10 and sign -1, hence -12.5. Exponents, a second point and words such as "nan" are refused.
    bool number(bool allow_point, char stop, double& value)
    {
        skip_blanks();
        double sign = 1.0;
        if (at < line.size() && (line[at] == '-' || line[at] == '+')) sign = line[at++] == '-' ? -1.0 : 1.0;
        double sum = 0.0, divisor = 1.0;
        bool point = false;
        int digits = 0;
        for (; at < line.size() && !xmap_class::is_blank(line[at]) && line[at] != stop; ++at) {
            char c = line[at];
            if (c >= '0' && c <= '9') {
                sum = sum * 10.0 + (c - '0');
                if (point) divisor *= 10.0;
                ++digits;
            } else if (c == '.' && allow_point && !point) {
                point = true;
            } else {
                return false;
            }
        }
        value = sum / divisor * sign;
        // Refuses an empty token, a lone sign and a lone point, none of which holds a digit.
        return digits > 0;
    }

    bool int_number(int& out)
    {
        double v;
        // The range is tested while the value is still a double, since converting one outside
        // int's range is undefined behaviour.
        if (!number(false, '\0', v) || v > 2147483647.0 || v < -2147483648.0) return false;
        out = static_cast<int>(v);
        return true;
    }

    bool float_number(char stop, float& out)
    {
        double v;
        if (!number(true, stop, v)) return false;
        out = static_cast<float>(v);
        return true;
    }
};

// No input event carries more values than this; a larger count is damage.
constexpr int k_max_params = 1 << 16;

} // namespace

// Returns false and leaves out untouched when a field is damaged, because everything is read into
// a local event first. A line whose count is 0 needs no parenthesis.
bool UTL_parse_interaction_line(std::string_view line, interaction& out)
{
    line_reader r{line};
    interaction event;
    int count = 0;
    if (!r.int_number(event.source) || !r.float_number('\0', event.time) || !r.int_number(event.type) ||
        !r.int_number(count) || count > k_max_params)
        return false;
    if (count > 0) {
        size_t open = line.find('(', r.at);
        if (open == std::string_view::npos) return false;
        r.at = open + 1;
        // The count was capped above, so a damaged line cannot demand a huge allocation here. If
        // fewer values follow than announced, the next read meets the ')' without a digit and the
        // line is refused.
        event.params.resize(static_cast<size_t>(count));
        for (float& p : event.params)
            if (!r.float_number(')', p)) return false;
    }
    out = std::move(event); // the ')' and anything after it are not read
    return true;
}

void interaction_recorder::read_interactions_from_file(io_file& file, std::vector<interaction>& out)
{
    xmap_class& x = file.xmap;
    while (x.cursor != nullptr && x.cursor < x.end) {
        const char* before = x.cursor;
        // Skips the section titles and the format notes that finish_recording writes with a
        // leading '#'.
        if (*x.cursor == '#') {
            // The start-state reader is offered each remaining line first; only what it declines
            // is parsed as an interaction.
            x.TXT_str_scan_eoln(nullptr);
        } else if (consume_start_state_line_in_playback_file(file)) {
            if (x.cursor == before) x.TXT_str_scan_eoln(nullptr); // never stall on a line
        } else {
            const char* line_end = x.cursor;
            while (line_end < x.end && !xmap_class::is_eoln(*line_end)) ++line_end;
            std::string_view line(x.cursor, static_cast<size_t>(line_end - x.cursor));
            interaction event;
            if (UTL_parse_interaction_line(line, event)) {
                out.push_back(std::move(event));
            } else {
                printf("Skipping a malformed interaction line %d: %s\n", x.TXT_line_num(),
                       std::string(line).c_str());
            }
            x.cursor = line_end;
            x.TXT_str_scan_eoln(nullptr);
        }
        // Guarantees that every pass moves the cursor, so the loop ends on any input.
        if (x.cursor == before) ++x.cursor; // a stray line-end byte the scans left alone
    }
}

// [SECTION] playback

void interaction_recorder::start_playback(std::string path)
{
    io_file file;
    if (file.xmap_io_open(0, path, file_header_text, k_recording_versions)) {
        load_start_state_from_file(file);
    } else if (path.find("Output") == std::string::npos) {
        // Tries once more in the recordings folder: "run1" becomes "Output/interactions/run1".
        // That path contains "Output", so a second failure reaches the error message and the
        // recursion stops.
        start_playback("Output/interactions/" + path);
    } else {
        printf("\n\nERROR: Failed to open file %s\n", path.c_str());
    }
    file.xmap_io_close();
}

void interaction_recorder::load_start_state_from_file(io_file& file)
{
    interactions.clear();
    // Cleared because begin_scheduled_playback takes a maximum with it, and the end of an earlier
    // playback would otherwise survive.
    playback_end = -1.0f;
    read_interactions_from_file(file, interactions);
    printf("Read in %lu interactions\n", static_cast<unsigned long>(interactions.size()));
    file.xmap_io_close();
    // Has to follow the read, during which the start-state lines of the file are consumed.
    set_start_state();
    schedule_playback();
}

void interaction_recorder::schedule_playback()
{
    playback_scheduled = true;
    // Counted in per_frame calls, not seconds: 5 falls to 4, 3, 2, 1 and 0, so the fifth call
    // begins the playback. Whole numbers this small are exact in a float, which makes the test for
    // 0 dependable.
    start_delay = 5.0f;
}

void interaction_recorder::per_frame()
{
    if (playback_scheduled) {
        start_delay -= 1.0f;
        if (start_delay == 0.0f) begin_scheduled_playback();
        return;
    }
    // Frames rarely fall within a source's early margin of the last event's
    // time, so the playback runs on until the sources have replayed it all.
    if (playback_end >= now() || (playback_end != -1.0f && sources_pending())) {
        for (interaction_recording_source* s : sources) s->playback_per_frame();
    } else if (playback_end != -1.0f) {
        playback_end = -1.0f;
    }
}

void interaction_recorder::begin_scheduled_playback()
{
    float t = now();
    playback_scheduled = false;
    for (interaction& event : interactions) {
        // Moves recorded times onto the current clock with one second of lead: an event recorded
        // at 2.5 and started at clock 100 is due at 103.5.
        event.time = event.time + (t + 1.0f);
        playback_end = std::max(playback_end, event.time);
    }
    printf("Current time: %f\nLast playback time: %f\n", t, playback_end);
    // Copied first: a source may register another source while starting.
    std::vector<interaction_recording_source*> targets = sources;
    // Sources without events also get a start, with an empty list. One that registers during this
    // loop is not in the copy and gets none.
    for (interaction_recording_source* s : targets) {
        std::list<interaction> events;
        get_interactions_for_subsystem(s->source, events);
        printf("Sending %lu interactions to subsystem %d\n", static_cast<unsigned long>(events.size()), s->source);
        s->start_playback(std::move(events));
    }
    // Each source now owns copies of its events, so the shared list is free for the next
    // recording.
    interactions.clear();
}

void interaction_recorder::stop_playback()
{
    // Tested before the two resets below, since the answer depends on both fields. Clearing
    // playback_scheduled also cancels a countdown that has not finished.
    if (playback_in_progress())
        for (interaction_recording_source* s : sources) s->stop_playback();
    playback_end = -1.0f;
    playback_scheduled = false;
}

void interaction_recorder::get_interactions_for_subsystem(recording_source_t source, std::list<interaction>& out) const
{
    out.clear();
    for (const interaction& event : interactions)
        if (event.source == source) out.push_back(event);
    out.sort(compare_interactions_by_time); // stable: equal times keep file order
}

bool interaction_recorder::compare_interactions_by_time(const interaction& a, const interaction& b)
{
    return a.time < b.time;
}

void interaction_recorder::dump_interaction(const interaction& event, const std::string& title)
{
    printf("%s\n", title.c_str());
    printf(" - Time:   %f\n", event.time);
    printf(" - Source: %d\n", event.source);
    printf(" - Type:   %d\n", event.type);
    printf(" - Params: (");
    for (size_t i = 0; i < event.params.size(); ++i) printf(i == 0 ? "%f" : ", %f", event.params[i]);
    printf(")\n");
}
