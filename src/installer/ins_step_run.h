// ins_step_run: the run-install step, where an installation, update or
// scenery change happens. It settles what to fetch and delete when it opens,
// then drives the install engine one call a frame and turns its answers into
// the page (progress, time left, rates per server, the disc request), into
// questions (cancel, repeated errors), into the analytics preferences file
// of a new installation and into the download report.
// Main thread only; the engine's threads are only started, polled and
// cancelled here.
// [SECTION] the step
// [SECTION] helpers the step is made of
#pragma once
#include "FILE_errors.h"
#include "FILE_lock.h"
#include "UTL_analytics_data.h"
#include "ins_dl_stats.h"
#include "wizard.h"

#include <string>
#include <utility>
#include <vector>

class ins_run_engine;

// ---------------------------------------------------------------------------
// [SECTION] the step

// The wizard's wording, in English; translated when shown. A wizard without
// discs leaves disc_title empty.
struct any_run_install_msgs {
    std::string cancel_question;   // GO BACK or QUIT in this step
    std::string cancel_label;      // its first button: stop
    std::string cancel_note;
    std::string continue_label;    // its second button: go on
    std::string continue_note;
    std::string installing_title;
    std::string disc_title;
    std::string error_intro;       // the error question's first paragraph
    std::string error_options;     // ... and its last
    std::string error_cancel_label;
    std::string error_cancel_note;
    std::string error_continue_label;
    std::string error_continue_note;
};

class any_run_install : public wizard_func {
public:
    // fresh_install: a new installation (a cancel removes the folder this run
    // made; the analytics preferences file is written at the end).
    // engine: null for the real one.
    any_run_install(wizard_collection* owner, int fresh_install, any_run_install_msgs msgs,
                    ins_install_type install_type, ins_run_engine* engine = nullptr);

    wizard_target go(wizard_screen& screen) override;
    // Decides the files (questions about modified files included), takes the
    // folder's writer lock, registers the installation, deletes what goes
    // and makes the folders; the step before when the user cancelled, another
    // copy of the installer writes the folder (told) or folders could not be
    // made.
    wizard_func* open() override;
    void close() override;                          // stops a running installation
    int check_can_close(ins_btn_type button) override;   // asks cancel_question
    void dump_stats(bool complete);

    int fatal_errors = 0;
    int feed_index = 0;
    int show_index = 0;
    bool running = false;
    bool waiting_for_disc = false;
    int fresh_install;
    any_run_install_msgs msgs;
    ins_install_type install_type;

private:
    // Stops the engine, removes a fresh installation this run made, reports.
    void cancel_run();
    void remove_fresh_folder();
    void fill_progress(wizard_screen& screen);
    wizard_target on_halted();
    // The writer's lock on dest_dir_path, taken before anything is made in
    // it; false (the user told) when another copy writes the folder.
    bool take_folder();
    void let_folder_go();

    ins_run_engine* engine;
    // Held from before the first thing is made or written until the run is
    // over: no other copy writes the folder meanwhile.
    FILE_lock folder_lock;
    // This run made the folder and locked it while it was still empty, and
    // holds it since: all in it is this run's, so only then may a cancel or
    // a stop remove it.
    std::string made_folder;
};

// The error question asked after repeated bad downloads: 1 stop, 0 go on, 3
// closed another way (the step stops then too). Texts in English.
int UTIL_cancel_install(const std::string& general_error, const std::string& options, const std::string& label1,
                        const std::string& note1, const std::string& label2, const std::string& note2,
                        ins_run_engine* engine = nullptr);

// ---------------------------------------------------------------------------
// [SECTION] helpers the step is made of

// The analytics preferences file of a new installation, under folder (ending
// in '/'): header, "_send_analytics 2" (allowed) or 1, and "_proxy_host"
// only when a proxy host is set.
void ins_write_analytics_prefs(const std::string& folder, bool allowed, const std::string& proxy_host);

// The page text and time left of one progress frame, from the engine's
// rates (kB/s, -1 in a time-out) and the kilobytes done and in total.
struct ins_progress_text {
    std::string text;
    float seconds_left = 0;
};
ins_progress_text ins_describe_rates(const std::vector<std::pair<std::string, float>>& rates, float done,
                                     float total);

// The download statistics as the lines printed on standard output.
std::string ins_stats_lines(const dl_stats& stats, int source, int product, bool complete, int fatal_errors);
