/*
 * Carries one installation from the chosen files to the final report, polling an ins_run_engine
 * once per drawn frame. open() settles the files, takes the folder and prepares it, so that go()
 * only has to turn the engine's answer into a page or a change of step. An unfinished run ends in
 * on_halted() or in close(), and both kill the engine before the folder is removed and report
 * afterwards. made_folder is what permits that removal: it is set under folder_lock and cleared as
 * soon as the folder is finished, removed or let go. The free functions after the step build its
 * texts and write the preferences file from their arguments alone.
 */
#include "ins_step_run.h"

#include "FILE_ops.h"
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ZAZOVO_alert.h"
#include "ins_analytics.h"
#include "ins_checksum.h"
#include "ins_disk_checks.h"
#include "ins_engine_run.h"
#include "ins_copy_locks.h"
#include "ins_globals.h"
#include "ins_questions.h"
#include "ins_run_engine.h"
#include "ins_stop_signals.h"
#include "mnw.h"
#include "pref.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Empty text skips the translator and stays empty, as with the disc_title of a wizard without
// discs.
std::string tr(const std::string& text)
{
    return text.empty() ? text : UTL_translate_string(text);
}

bool history_index_ok(int index)
{
    return index >= 0 && size_t(index) < sim_info.histories.size();
}

// The folder as the file system sees it: the path without its final '/',
// looked at without following a link.
bool folder_exists(const std::string& folder)
{
    // Without its final '/', a link is looked at itself; with it, lstat would follow the link to
    // its target. "/a/b/" becomes "/a/b", and the size test keeps "/" from becoming empty.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st;
    // A link whose target is gone still counts as existing. Any lstat failure, a refused one
    // included, counts as absent, and the attempt to make the folder then decides.
    return !bare.empty() && lstat(bare.c_str(), &st) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the step
// ---------------------------------------------------------------------------

any_run_install::any_run_install(wizard_collection* owner_, int fresh_install_, any_run_install_msgs msgs_,
                                 ins_install_type install_type_, ins_run_engine* engine_)
    : wizard_func(owner_, "Install"), fresh_install(fresh_install_), msgs(std::move(msgs_)),
      install_type(install_type_), engine(engine_ ? engine_ : &ins_real_run_engine())
{
}

// The step can be opened again after going back, so the counters and flags of the last run are
// reset here. made_folder and the lock are left to take_folder(), which knows whether they still
// fit dest_dir_path.
wizard_func* any_run_install::open()
{
    fatal_errors = 0;
    feed_index = 0;
    show_index = 0;
    running = false;
    waiting_for_disc = false;

    // The order matters: a cancelled question leaves the disk untouched, and no folder is made
    // inside dest_dir_path before its lock has been tried. When make_dirs fails, the lock and
    // made_folder stay as they are for the next attempt.
    if (!engine->choose_files(1) || !take_folder() || engine->make_dirs() != err_ok)
        return owner->prev_for_step(this);
    UTL_register_halden(dest_dir_path);
    // from here a stop signal or a lost window removes it as a cancel does
    if (fresh_install && made_folder == dest_dir_path) ins_stop_note_fresh_folder(made_folder);
    engine->delete_files();
    (void)engine->make_dirs(); // a failure was alerted; the run reports the files it could not write
    return this;
}

wizard_target any_run_install::go(wizard_screen& screen)
{
    screen.title = tr(msgs.installing_title);
    screen.back = owner->prev_for_step(this);
    screen.next = wizard_target();

    // While a disc is awaited the engine is not polled, and each frame only redraws the request.
    // Once the disc is accepted the flag falls, and the next frame polls again from the same
    // feed_index.
    if (!(running && waiting_for_disc)) {
        running = true;
        switch (engine->install_files(feed_index, current_disk, show_index)) {
        case ins_run_running:
        case ins_run_no_reader: fill_progress(screen); return this;
        case ins_run_done:
            // Must be false before the step is left, or close() would take the finished run for a
            // cancelled one and remove the new installation.
            running = false;
            ins_stop_note_fresh_folder("");   // whole now: a stop keeps it
            if (fresh_install) {
                std::string proxy;
                UTL_get_proxy_host(proxy);
                ins_write_analytics_prefs(dest_dir_path, stg.analytics_allowed != 0, proxy);
            }
            // Comes after the preferences file, which is thus still written under the lock. It
            // also clears made_folder, so nothing later can remove the finished folder.
            let_folder_go();
            dump_stats(true);
            return owner->next_for_step(this);
        case ins_run_next_disc:
            want_file_disk = feed_index;
            waiting_for_disc = true;
            // Clearing the root after the eject means a further disc request does not eject the
            // same disc twice.
            if (!sim_info.disc_root.empty()) {
                eject_dvd(sim_info.disc_root);
                sim_info.disc_root.clear();
            }
            mnw.new_disc = 0;   // only a disc mounted from now on can be the wanted one
            break;
        case ins_run_halted: return on_halted();
        default: fill_progress(screen); return this;
        }
    }

    screen.title = tr(msgs.disc_title);
    // Discs count from 0 in the histories and from 1 on the page, so disc 1 is asked for as DVD
    // number 2. An index outside the list falls back to disc 0, shown as number 1.
    const int disc = history_index_ok(want_file_disk) ? sim_info.histories[size_t(want_file_disk)].newest().disc : 0;
    screen.text = UTL_string_sub(UTL_translate_string("Please insert DVD number %1:disk number%, then wait a few "
                                                      "moments for the DVD to be recognized by your computer."),
                                 std::to_string(disc + 1));
    // The flag is cleared before the check, so each mounted disc is tried once. A wrong one leaves
    // the request up until another is mounted.
    if (mnw.new_disc) {
        mnw.new_disc = 0;
        if (UTIL_verify_disk()) waiting_for_disc = false;
    }
    return this;
}

wizard_target any_run_install::on_halted()
{
    // Counted before the question, so the report includes this error whether the user goes on or
    // stops.
    ++fatal_errors;
    const int answer = UTIL_cancel_install(msgs.error_intro, msgs.error_options, msgs.error_cancel_label,
                                           msgs.error_cancel_note, msgs.error_continue_label,
                                           msgs.error_continue_note, engine);
    // read before the kill, which tears down what holds it
    owner->error_code = engine->install_files_get_error(owner->error_text, true);
    if (answer == 0) return this;   // the next frame asks the engine again
    // From here the order is fixed. running falls first so that close() does not cancel again; the
    // engine is killed before the delete so that it no longer writes into the folder; and the
    // folder is let go last, because that clears the made_folder the removal depends on. The
    // wizard then moves forward, with the error left in owner for the next step.
    running = false;
    engine->install_files_kill();
    if (fresh_install) remove_fresh_folder();
    let_folder_go();
    dump_stats(false);
    return owner->next_for_step(this);
}

void any_run_install::fill_progress(wizard_screen& screen)
{
    const int count = int(sim_info.histories.size());
    // This is the fallback for a run without download totals: the bar stands where the current
    // file starts, at 0 before the first file and at 1 past the last.
    if (show_index < 0)
        screen.progress = 0;
    else if (show_index >= count)
        screen.progress = 1;
    else
        screen.progress = sim_info.histories[size_t(show_index)].newest().progress_start;

    std::vector<std::pair<std::string, float>> rates;
    float done = 0, total = 0;
    engine->install_get_download_rates(rates, done, total);
    // Known totals replace the position in the file list: 150 of 600 kB gives 0.25. A total of 0
    // keeps the fallback and avoids a division by zero.
    if (total > 0) screen.progress = done / total;

    screen.progress_text = history_index_ok(show_index)
                               ? UTL_string_sub(UTL_translate_string("Installing: %1:file%"),
                                                sim_info.histories[size_t(show_index)].newest().path.c_str())
                               : UTL_translate_string("Finishing up...");
    screen.text = ins_describe_rates(rates, done, total).text;
}

int any_run_install::check_can_close(ins_btn_type)
{
    // Only asks; the run is stopped by close(). Every button that leaves the step gets the same
    // question.
    const int answer = abort_alert(tr(msgs.cancel_question), tr(msgs.cancel_label), tr(msgs.cancel_note),
                                   tr(msgs.continue_label), tr(msgs.continue_note));
    return answer != 0;   // the first button, or the question closed another way
}

void any_run_install::close()
{
    // A run that finished or was halted has already set running to false, so only one still under
    // way is cancelled and reported here.
    if (running) cancel_run();
    running = false;
    waiting_for_disc = false;
    ins_stop_note_fresh_folder("");
    // a folder this run made that still stands stays held, so that opened
    // again it is still all this run's
    if (made_folder.empty()) folder_lock.release();
}

void any_run_install::cancel_run()
{
    // The engine has to stop before the delete, or it could write new files into a folder being
    // removed. The lock is still held throughout; close() releases it afterwards.
    engine->install_files_kill();
    if (fresh_install) remove_fresh_folder();
    dump_stats(false);
}

// Fails only when another copy holds the lock. A lock that cannot be had for other reasons still
// lets the run go on, but with made_folder empty, so a cancel keeps the folder.
bool any_run_install::take_folder()
{
    // opened again on the same folder (a failed make before): still ours
    if (folder_lock.held() && folder_lock.path() == dest_dir_path) return true;
    // A lock left from another destination is dropped first, along with its made_folder, so
    // neither can be mistaken for the new folder's.
    let_folder_go();
    bool made = false;
    if (!folder_exists(dest_dir_path)) {
        // made alone and locked at once, so it is locked before anything is in it
        std::error_code ignored;   // a parent that cannot be made fails the make below
        // For "/a/b/" the first parent_path() only drops the final '/', and the second gives "/a".
        // The last folder is left to make_folder, whose result tells whether this run made it.
        std::filesystem::create_directories(std::filesystem::path(dest_dir_path).parent_path().parent_path(), ignored);
        made = make_folder(dest_dir_path) == err_ok;
    }
    const err_code_t e = folder_lock.take(dest_dir_path);
    if (e == FILE_lock_busy()) {
        ZAZOVO_ALERT(ins_folder_busy_text(dest_dir_path), "", "", "", ZAZOVO_alert_notice);
        return false;
    }
    if (e != err_ok) {
        // a file system without locks: the run goes on as it always did, but
        // a folder nobody guards is never this run's to remove
        halden_log_write(halden_log_warn, "INS", "No writer's lock on %s: %s", dest_dir_path.c_str(),
                         error_str(e).c_str());
        return true;
    }
    std::error_code ec;
    // Making the folder is not proof enough, since another program could fill it before the lock
    // was taken. If it is not empty, or cannot be read, made_folder stays empty and a cancel will
    // not delete it.
    if (made && std::filesystem::is_empty(dest_dir_path, ec) && !ec) made_folder = dest_dir_path;
    return true;
}

void any_run_install::let_folder_go()
{
    made_folder.clear();
    folder_lock.release();
}

void any_run_install::remove_fresh_folder()
{
    // dest_dir_path is shared and may have changed since the folder was taken, so the two must
    // still agree before anything is deleted.
    if (made_folder.empty() || made_folder != dest_dir_path) {
        halden_log_write(halden_log_warn, "INS",
                         "Kept %s: this installation did not make it on its own, and it may hold other files",
                         dest_dir_path.c_str());
        return;
    }
    // removes links as links: nothing outside the folder is touched
    if (err_code_t e = recursive_delete_folder(made_folder))
        halden_log_write(halden_log_error, "INS", "Recursive delete on %s failed: %s", made_folder.c_str(),
                         error_str(e).c_str());
    else
        UTL_forget_halden(made_folder);   // no later start offers to update what is gone
    // Cleared even when the delete failed, so it is not tried again. In that case the folder also
    // stays registered.
    made_folder.clear();
    ins_stop_note_fresh_folder("");
}

void any_run_install::dump_stats(bool complete)
{
    dl_stats stats;
    engine->install_get_download_stats(stats);
    // Printed only when files were counted and the source is not a disc. The analytics below get
    // their report in either case, whenever g_analytics exists.
    if (stats.file_count > 0 && sim_info.data_source != ins_data_src_disc) {
        std::fputs(ins_stats_lines(stats, sim_info.data_source, sim_info.product_edition, complete, fatal_errors)
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    if (g_analytics)
        g_analytics->finished_download(stats, sim_info, complete, fatal_errors, install_type);
}

int UTIL_cancel_install(const std::string& general_error, const std::string& options, const std::string& label1,
                        const std::string& note1, const std::string& label2, const std::string& note2,
                        ins_run_engine* engine)
{
    // The engine's own message goes into the text as it comes, while the caller's texts pass
    // through tr() first.
    std::string specific;
    (void)(engine ? *engine : ins_real_run_engine()).install_files_get_error(specific, false);
    const std::string text = UTL_string_sub(UTL_translate_string("%1:general error%\n\n%2:specific error%.\n\n%3:options%"),
                                            tr(general_error), specific, tr(options));
    return abort_alert(text, tr(label1), tr(note1), tr(label2), tr(note2));
}

// ---------------------------------------------------------------------------
// [SECTION] helpers the step is made of
// ---------------------------------------------------------------------------

void ins_write_analytics_prefs(const std::string& folder, bool allowed, const std::string& proxy_host)
{
    // the writer makes only the last folder of a path
    (void)make_folder(folder + "Output/"); // an existing folder is fine; a failure is alerted by the write
    (void)make_folder(folder + "Output/preferences/");
    scan_class file(folder + "Output/preferences/Halden Analytics.prf", scan_write, 0);
    int send = allowed ? 2 : 1;
    file.int_io(&send, "_send_analytics");
    std::string unused;
    if (!proxy_host.empty()) file.fetch_or_get(proxy_host, unused, "_proxy_host");
}

ins_progress_text ins_describe_rates(const std::vector<std::pair<std::string, float>>& rates, float done,
                                     float total)
{
    ins_progress_text out;
    // No servers at all means the files come from a disc, so there is no rate to show and
    // seconds_left stays 0.
    if (rates.empty()) {
        out.text = UTL_translate_string("Installing files from DVD.");
        return out;
    }
    float sum = 0;
    bool any_live = false;
    for (const auto& [server, rate] : rates) {
        // A server in a time-out reports -1, which must not enter the sum: 300, -1 and 100 make
        // 400, not 399. A rate of 0 still counts as live, as that server is only being contacted.
        if (rate < 0) continue;
        sum += rate;
        any_live = true;
    }
    // With 200 of 1000 kB done at 400 kB/s, 2 seconds are left. A sum of 0 would divide by zero,
    // so the time then stays 0.
    if (done < total && sum > 0) out.seconds_left = (total - done) / sum;

    if (!any_live) {
        out.text = UTL_translate_string("Unable to download. Please check your internet connection.\nThe installer will "
                                        "try to download again shortly.\nPress the Back button to cancel installation.\n");
    } else {
        const int n = int(rates.size());
        out.text = UTL_string_sub(
            UTL_translate_plural(n,
                                 "About %1:time% left in the install, downloading at %2:rate% from %3:number% "
                                 "download server.",
                                 "About %1:time% left in the install, downloading at %2:rate% from %3:number% "
                                 "download servers."),
            get_time_str_one_unit(out.seconds_left), rate_str(sum), std::to_string(n));
    }
    // Each server gets its own paragraph under either summary, chosen by the sign of its rate:
    // above 0 downloading, below 0 timed out, exactly 0 being contacted.
    for (const auto& [server, rate] : rates) {
        if (rate > 0)
            out.text += UTL_string_sub(UTL_translate_string("\n\nDownloading at %1:rate% from %2:server%."),
                                       rate_str(rate), server);
        else if (rate < 0)
            out.text += UTL_string_sub(UTL_translate_string("\n\nUnable to download from server %1:server%."), server);
        else
            out.text += UTL_string_sub(UTL_translate_string("\n\nContacting %1:server%."), server);
    }
    return out;
}

std::string ins_stats_lines(const dl_stats& stats, int source, int product, bool complete, int fatal_errors)
{
    char buf[1024];
    // snprintf cuts the text at the end of buf and still terminates it. The arguments must keep
    // the order and types of the format.
    std::snprintf(buf, sizeof buf,
                  "Files: %d\nChunks: %d\nTotal kbytes: %f\nDL Time: %f\nDL Rate: %f\nDL deviation: %f\n"
                  "Retries: %d\nSource: %d\nProduct: %d\nComplete: %s\nFatal Errors: %d\n",
                  stats.file_count, stats.chunk_count, double(stats.total_kb), double(stats.download_secs),
                  double(stats.rate_kbps), double(stats.rate_deviation_kbps), stats.retry_count, source, product,
                  complete ? "yes" : "no", fatal_errors);
    return buf;
}
