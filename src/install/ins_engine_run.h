// ins_engine_run: the installation run, driven from the main thread by the
// run step of the wizards: one call a frame fetches, unpacks, checks and
// writes the files whose install flag is set, from the mirrors, through the
// download-URL service or from a disc, and reports where the run stands.
// Statistics, rates and the stored error are read between frames; the
// settings below are for tests and tools, set while no run is going on.
// [SECTION] the run
// [SECTION] settings
#pragma once
#include "FILE_errors.h"
#include "ins_dl_stats.h"
#include "ins_url_reader.h"
#include "ins_url_signer.h"

#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the run
// ---------------------------------------------------------------------------

// What install_files answers.
enum ins_run_result : int {
    ins_run_running = 0,
    ins_run_done = 1,       // every result arrived; the pipeline is torn down
    ins_run_next_disc = 2,  // insert the disc of entry `next`, call again with its number
    ins_run_halted = 3,     // the stored error stopped the run
    ins_run_no_reader = 4,  // asked again while every net reader sat out a penalty
};

// One frame of the run; main thread, never blocks. next and progress start at
// 0 and are advanced here (progress: the first wanted entry whose result has
// not come yet); disc is the disc in the drive, -1 for net sources.
int install_files(int& next, int disc, int& progress);
// Cancels and tears down a running pipeline (waits for what is in flight);
// does nothing when none runs. Always 1.
int install_files_kill();
// The error that stopped the run (0 none) and its text; clear resets both.
err_code_t install_files_get_error(std::string& msg, bool clear);
// The path (URL, disc or installation path) the stored error concerns; "" with none.
std::string install_files_get_error_path();
// Manifest lines refused when the manifest was read (their paths leave the
// installation folder): a run that installed everything else still left
// these files out, so it is no plain success.
int install_refused_count();
void install_get_download_stats(dl_stats& stats);
// Appends one (server name, kilobytes per second) per mirror, or one for the
// download service: the bytes it sent over the last seconds of wall time, -1
// while all its readers sit out a time-out. done: the kilobytes of the files
// written plus those of the transfers going on, never less than last shown.
// Main thread, once a frame: each call is a sample of the rates.
void install_get_download_rates(std::vector<std::pair<std::string, float>>& rates, float& done,
                                float& total);
// True while the pipeline exists.
bool install_files_running();

// ---------------------------------------------------------------------------
// [SECTION] settings
// ---------------------------------------------------------------------------

// The time-outs and clocks given to every download stage of the next run
// (tests shorten them). Main thread, while no run is going on.
void ins_set_url_timing(const ins_url_timing& timing);
// Download readers (kept connections) opened on each mirror, and for the
// download-URL service, by the next run; 8 unless set (tests of one reader's
// time-out set 1). Main thread, while no run is going on.
void ins_set_readers_per_mirror(int readers);
// The hooks given to the download-URL stage of the next download-service run
// (tests shorten its wait). Main thread, while no run is going on.
void ins_set_url_signer_hooks(const ins_url_signer_hooks& hooks);
