// UTL_interaction: recording user input to a text file and playing it back
// frame by frame into the objects that produced it.
// A source (the application window) derives from interaction_recording_source
// and registers itself; the recorder stamps what the source records with the
// frame time, writes it in the common text header (version 1) and, on
// playback, hands every source its own events shifted to start one second
// after the playback begins. The source does the replaying.
// Main thread only: nothing here is locked.
// [SECTION] events and sources
// [SECTION] the recorder
#pragma once
#include <fstream>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class io_file;

// [SECTION] events and sources

// Number of a source; the application window is 3.
typedef int recording_source_t;

struct interaction {
    float time = 0.0f;         // seconds since the recording started; after a
                               // playback began, the frame time to replay it at
    int type = 0;              // the source's own event code
    std::vector<float> params; // the event's values
    recording_source_t source = 0;
};

class interaction_recording_source {
public:
    // Registers with the recorder (creating it when needed).
    explicit interaction_recording_source(recording_source_t source);
    // Unregisters, so the recorder never calls a source that is gone.
    virtual ~interaction_recording_source();
    interaction_recording_source(const interaction_recording_source&) = delete;
    interaction_recording_source& operator=(const interaction_recording_source&) = delete;

    // Takes over the events to replay, sorted by time (possibly none).
    virtual void start_playback(std::list<interaction> events) = 0;
    virtual void stop_playback() = 0;
    // Replays the events that are due; called each frame while a playback runs.
    virtual void playback_per_frame() = 0;
    // True while events of the playback wait to be replayed: the playback
    // goes on past its last event's time until every due event is out.
    virtual bool has_pending_playback() const { return false; }

    // Callers ask interaction_recorder::recording_in_progress() first.
    void record_interaction(int type, const std::vector<float>& params);

    recording_source_t source;
};

// One event line of a recording, without its line end: source, time, type,
// the number n of values, then after a '(' n values; the rest is ignored.
// False, with out untouched, when the line is not of that shape.
bool UTL_parse_interaction_line(std::string_view line, interaction& out);

// [SECTION] the recorder

class interaction_recorder {
public:
    // The singleton, an interaction_recorder_nonsim made on first call; it
    // lives until the process ends.
    static interaction_recorder* instance();
    virtual ~interaction_recorder();

    void register_recording_source(interaction_recording_source* s); // not owned
    void unregister_recording_source(const interaction_recording_source* s);

    bool recording_in_progress() const;
    // Also true while a source still holds events of an ended playback.
    bool playback_in_progress() const;

    // Finishes a running recording first.
    void start_recording_internal(const std::string& path);
    // Does not check that a recording runs.
    void record_interaction(const interaction_recording_source* from, int type, const std::vector<float>& params);
    // Writes the file and ends the recording; when the file cannot be made
    // (an alert said so) the events stay in memory.
    void finish_recording();

    // Loads a recording and schedules it; a path that cannot be opened is
    // tried once more under "Output/interactions/".
    void start_playback(std::string path);
    virtual void load_start_state_from_file(io_file& file);
    // Appends the file's events; a malformed line is reported and skipped.
    void read_interactions_from_file(io_file& file, std::vector<interaction>& out);
    void schedule_playback();

    // The application calls this once per frame, before event handling.
    void per_frame();
    void begin_scheduled_playback();
    // Stops a running playback and cancels one that has not begun yet.
    void stop_playback();

    void get_interactions_for_subsystem(recording_source_t source, std::list<interaction>& out) const;
    static bool compare_interactions_by_time(const interaction& a, const interaction& b);
    static void dump_interaction(const interaction& event, const std::string& title);

    // Start state: what a variant saves before the events and restores first.
    virtual void write_start_state(std::ofstream& out) = 0;
    // True when the line at the file's cursor was the variant's (and consumed).
    virtual bool consume_start_state_line_in_playback_file(io_file& file) = 0;
    virtual void set_start_state() const = 0;
    virtual void playback_finished() {}

    std::vector<interaction_recording_source*> sources; // registration order
    float record_start = -1.0f;      // -1 when no recording runs
    std::string record_path;
    std::vector<interaction> interactions; // recorded, or loaded for playback
    bool playback_scheduled = false;
    float start_delay = 0.0f;        // frames left before a scheduled playback begins
    float playback_end = -1.0f;      // last event time of the running playback; -1 when none

    static interaction_recorder* s_instance;

protected:
    interaction_recorder() = default;

private:
    bool sources_pending() const;
};

// The variant this program uses: no start state.
class interaction_recorder_nonsim : public interaction_recorder {
public:
    void write_start_state(std::ofstream&) override {}
    bool consume_start_state_line_in_playback_file(io_file&) override { return false; }
    void set_start_state() const override {}
};
