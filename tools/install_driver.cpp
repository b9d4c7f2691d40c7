// install_driver: installs or updates a release headless, the way the run step
// of the wizards does it: read the server list and the manifest (or a disc
// folder's), decide what to fetch and delete, prepare the folders, then call
// install_files once a frame until it is done or halts, and print the result
// and the statistics. Exit status 0 only when the installed tree is the
// release's: 1 halted, failed or manifest lines refused, 2 bad usage, 128 + N
// stopped by signal N (SIGTERM, SIGINT, SIGHUP stop the run in order).
// [SECTION] options
// [SECTION] reading the source
// [SECTION] what to fetch and delete
// [SECTION] the run
#include "FILE_errors.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_stop_signal.h"
#include "UTL_thread.h"
#include "ins_checksum.h"
#include "ins_choose.h"
#include "ins_engine.h"
#include "ins_engine_run.h"
#include "ins_globals.h"
#include "ins_url_service.h"
#include "xtim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] options
// ---------------------------------------------------------------------------

const char k_usage[] =
    "usage: install_driver --to=DIR (--lookup=HOST:PORT | --disc=FOLDER) [options]\n"
    "Installs or updates a release headless, as the installer's run step does.\n"
    "\n"
    "  --to=DIR                 the installation folder (made when missing)\n"
    "  --lookup=HOST:PORT       the lookup server that serves server_list_10.txt\n"
    "  --server=HOST:PORT/PATH  the only download mirror, in place of the list's\n"
    "  --add_server=HOST:PORT/PATH  one more mirror after the list's\n"
    "  --server_clone=N         N more copies of the first mirror (up to 256)\n"
    "  --install_name=NAME      the release name for final, beta and demo alike\n"
    "  --disc=FOLDER            install from a disc folder instead of the net\n"
    "  --release=NAME           the release to install (default: the list's final release)\n"
    "  --no_packs               leave out the regional and global scenery packs\n"
    "  --os=N                   the target system (0 all, 1 to 3 one system)\n"
    "  --frame_ms=N             frame length in milliseconds (default 2)\n"
    "  --log=FILE               write the log to FILE\n"
    "  --verbose                print libcurl's transfer traces on standard error\n"
    "  --net_time_out=S         first penalty of a mirror after a network failure\n"
    "  --slow_window=S          seconds over which a transfer far slower than the\n"
    "                           other mirrors is given up and asked elsewhere\n"
    "  --pref:url_service_address=URL\n"
    "                           fetch the manifest and the files through the\n"
    "                           download-URL service instead of the mirrors\n"
    "  --help                   this text\n"
    "\n"
    "Exit status: 0 done and the tree is the release's; 1 halted, failed, or\n"
    "manifest lines refused; 2 bad usage; 128 + N stopped by signal N.\n";

// The orderly stop a stop signal asks for: the pipelines cancel and drain (no
// part file stays behind), the log is written and the temporary folder goes.
[[noreturn]] void stop_for_signal(int sig)
{
    // The run and the scan are both killed whichever phase the signal arrives in, so the callers
    // need not say how far they got. The exit status follows the shell's habit: SIGTERM, signal
    // 15, ends as 143.
    fprintf(stderr, "install_driver: stopped by signal %d\n", sig);
    install_files_kill();
    checksum_directory_kill();
    halden_log_flush();
    ins_temp_path_remove();
    fflush(nullptr);
    std::exit(128 + sig);
}

// Polled once per turn of the scan and run loops, so a signal is acted on between two frames. It
// may end in std::exit, which doesn't destroy the callers' local objects, so a caller that owns a
// transfer or request must release it first, as fetch does.
void stop_if_asked()
{
    if (int sig = UTL_stop_signal_pending()) stop_for_signal(sig);
}

// Returns 1 so that a caller can print and leave in one statement; main hands that 1 on as the
// exit status. The detail is appended as it is, so the first text has to bring its own ": " or
// blank.
int fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "install_driver: %s%s\n", what, detail.c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] reading the source
// ---------------------------------------------------------------------------

// Fetches url into path (or, with unzip, its archive's contents into path's folder).
err_code_t fetch(const std::string& url, const std::string& path, bool unzip)
{
    // The wait is cut into slices so that a stop signal is noticed while the transfer still runs.
    // The transfer is held by pointer because it has to be destroyed by hand before stop_if_asked,
    // whose exit would skip its destructor.
    auto transfer = std::make_unique<UTL_http_get_file>(url, path, unzip, "", nullptr);
    while (!transfer->block_until_done(100)) {
        if (UTL_stop_signal_pending()) {
            transfer.reset(); // aborted and joined before the process ends
            stop_if_asked();
        }
    }
    return transfer->is_ok() ? err_ok : transfer->get_error();
}

// Works in three steps, each needing the one before: the server list gives the mirrors and the
// default release name, the name gives the manifest's address, and the manifest fills sim_info.
// Returns 0, or 1 from fail once a step has failed.
int read_from_mirrors(const std::string& lookup, const std::string& release)
{
    const std::string list_path = temp_path + "server_list_10.txt";
    if (err_code_t e = fetch("http://" + lookup + "/_lookup_10_/server_list_10.txt", list_path, false))
        return fail("the server list could not be fetched: ", error_str(e));
    if (int r = UTL_read_server_list(list_path, server_list))
        return fail("the server list could not be read, result ", std::to_string(r));
    const bool service = !UTL_get_url_service_address().empty();
    // A list without mirrors is accepted only with the download service, because the other way to
    // the manifest takes mirrors.front(), which is undefined on an empty list.
    if (server_list.mirrors.empty() && !service) return fail("the server list names no mirror", "");
    // Cleared before the name is set, since the name is needed below for the manifest's address
    // and clearing later would lose it.
    sim_info.clear();
    sim_info.release_name = release.empty() ? server_list.final_name : release;
    std::string manifest_url;
    if (service) {
        // as the wizards' manifest fetch does for a download-service installation
        auto request = std::make_unique<cdn_address_request>(
            std::vector<std::string>{sim_info.release_name + "/directory.txt.zip"});
        // The same sliced wait as in fetch: a pending request is dropped before the stop, and any
        // end state other than done is a failure with the request's own message.
        cdn_address_request::state_t state;
        while ((state = request->wait(100)) == cdn_address_request::pending) {
            if (UTL_stop_signal_pending()) {
                request.reset();
                stop_if_asked();
            }
        }
        if (state != cdn_address_request::done)
            return fail("the download service gave no manifest address: ", request->message());
        // One path was asked for, so the first address is the manifest's.
        manifest_url = request->urls().front();
    } else {
        const UTL_server_info& first = server_list.mirrors.front();
        manifest_url = "http://" + first.host + first.path + sim_info.release_name + "/directory.txt.zip";
    }
    // Fetched with unzip on, so the archive's contents land in the temporary folder and
    // directory.txt can be read from there in the next step.
    if (err_code_t e = fetch(manifest_url, temp_path + "directory.txt.zip", true))
        return fail("the manifest could not be fetched: ", error_str(e));
    const int r = UTL_read_directory(temp_path + "directory.txt", sim_info,
                                     service ? ins_data_src_url_service : ins_data_src_mirrors);
    if (r == UTL_read_bad_header) new_format(0);
    if (r) return fail("the manifest could not be read, result ", std::to_string(r));
    return 0;
}

// Takes the folder by value so that the closing slash can be added to its own copy. The disc root
// and key_file are set before the manifest is read, and after the clear, which would otherwise
// wipe the root.
int read_from_disc(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    sim_info.clear();
    sim_info.disc_root = folder;
    key_file = "dvd_version.txt";
    const int r = UTL_read_dvd_directory(sim_info, temp_path);
    if (r) return fail("the disc could not be read, result ", std::to_string(r));
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] what to fetch and delete
// The checksum scan, frame by frame, then the choice of files without
// questions: a file the user modified is replaced.
// ---------------------------------------------------------------------------

int choose(int frame_ms, int& to_install, int& to_delete)
{
    // checksum_directory does a part of the scan per call: 0 means call again, 1 means finished,
    // and anything else is a failure. The position and share live outside the loop because they
    // carry over from call to call.
    int next = 0, r = 0;
    float share = 0;
    while ((r = checksum_directory(next, 0, share)) == 0) {
        stop_if_asked();
        xtim.xtim_update();
        if (frame_ms > 0) UTL_sleep(frame_ms);
    }
    if (r != 1) {
        std::string path;
        // The error and its path are collected before the kill ends the scan they belong to.
        const err_code_t e = checksum_get_error(path);
        checksum_directory_kill();
        return fail("the installation could not be checked: ", error_str(e) + ": " + path);
    }
    // Reached only after a complete scan, so the choice rests on the whole installed tree and not
    // on a part of it.
    choose_files(0);
    // Only the newest entry of each history is counted, and its two marks are added as numbers.
    // The totals are for the printed summary; the run itself doesn't take them.
    to_install = to_delete = 0;
    for (const file_history_struct& h : sim_info.histories) {
        to_install += h.newest().install;
        to_delete += h.newest().to_delete;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] the run
// ---------------------------------------------------------------------------

int run(int frame_ms)
{
    // A steady clock, so that setting the system time during a long run doesn't distort the
    // seconds printed.
    const auto started = std::chrono::steady_clock::now();
    int next = 0, progress = 0;
    // Disc installations start with the first disc, number 0; -1 stands for a source without
    // discs.
    int disc = sim_info.data_source == ins_data_src_disc ? 0 : -1;
    int result = ins_run_running;
    int frames = 0;
    for (;;) {
        stop_if_asked();
        xtim.xtim_update();
        result = install_files(next, disc, progress);
        ++frames;
        if (result == ins_run_done || result == ins_run_halted) break;
        if (result == ins_run_next_disc) {
            // Here next is the index of the history that needs another disc. Discs count from 0
            // inside and from 1 in the message, so disc 1 prints "Insert disc 2". The loop doesn't
            // wait for an answer: the next call simply gets the new number.
            disc = sim_info.histories[size_t(next)].newest().disc;
            printf("Insert disc %d\n", disc + 1);
        }
        if (frame_ms > 0) UTL_sleep(frame_ms);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string msg;
    // The message is fetched while the halted run is still there, before the kill below.
    const err_code_t err = install_files_get_error(msg, false);
    install_files_kill(); // a halted run still has work in flight
    dl_stats stats;
    install_get_download_stats(stats);
    // Refused lines don't halt the run, so a run can finish and still not match the release. With
    // 2 refused lines it prints "done, but 2 manifest lines were refused" and the status is 1.
    const int refused = install_refused_count();
    if (result == ins_run_done && refused == 0)
        printf("result: done\n");
    else if (result == ins_run_done)
        printf("result: done, but %d manifest lines were refused\n", refused);
    else
        printf("result: halted, error 0x%08X: %s\nhalted on: %s\n", unsigned(err), msg.c_str(),
               install_files_get_error_path().c_str());
    for (const std::string& path : sim_info.refused_paths)
        printf("refused: %s (its manifest line is refused; the log says why)\n", path.c_str());
    for (const auto& [from, to] : sim_info.moved_aside)
        printf("moved aside: %s -> %s (it stood where the release puts a file or folder)\n", from.c_str(),
               to.c_str());
    printf("files: %d\nchunks: %d\nkilobytes: %.3f\nseconds: %.3f\nframes: %d\n"
           "rate: %.1f kB/s\ndeviation: %.1f kB/s\nretries: %d\n",
           stats.file_count, stats.chunk_count, double(stats.total_kb), seconds, frames,
           double(stats.rate_kbps), double(stats.rate_deviation_kbps), stats.retry_count);
    return result == ins_run_done && refused == 0 ? 0 : 1;
}

} // namespace

// Sets up signals, options, log, network and temporary folder, then reads the source, chooses
// files, prepares the folders and runs. The order matters: the readers use temp_path, the choice
// needs the manifest, and the run needs the choice.
int main(int argc, const char** argv)
{
    // before the command line's own immediate options, which would answer with
    // the installer's help
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(k_usage, stdout);
            return 0;
        }
    }
    UTL_stop_signals_catch();
    ins_raise_file_limit();
    cmdline.init_unix(argc, argv); // also takes "--server" and friends for the server list
    UTL_url_service_settings_from_cmdline(cmdline);
    std::string to = cmdline.get_option("--to");
    const std::string lookup = cmdline.get_option("--lookup");
    const std::string disc = cmdline.get_option("--disc");
    // Both empty or both given make the comparison true, so exactly one of --lookup and --disc
    // passes.
    if (to.empty() || lookup.empty() == disc.empty()) {
        fputs(k_usage, stderr);
        return 2;
    }
    // A relative folder is made absolute: "games/x" started from /home/u becomes
    // "/home/u/games/x/" after the slash below. Reading the first and last characters is possible
    // because an empty --to was turned away above.
    if (to[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return fail("no working folder", "");
        to = std::string(cwd) + "/" + to;
    }
    if (to.back() != '/') to += '/';
    dest_dir_path = to;

    const std::string log = cmdline.get_option("--log");
    if (!log.empty()) halden_log_open(log);
    halden_log_start();
    UTL_net_startup();
    UTL_http_init();
    UTL_http_set_trace(cmdline.has_option("--verbose"));
    if (err_code_t e = ins_temp_path_setup()) return fail("no temporary folder: ", error_str(e));

    // Starts from the default timing and overwrites just the values given on the command line.
    // strtof yields 0 for text that isn't a number.
    ins_url_timing timing;
    const std::string net_time_out = cmdline.get_option("--net_time_out");
    if (!net_time_out.empty()) timing.first_time_out = std::strtof(net_time_out.c_str(), nullptr);
    const std::string slow_window = cmdline.get_option("--slow_window");
    if (!slow_window.empty()) timing.slow_window = std::strtof(slow_window.c_str(), nullptr);
    ins_set_url_timing(timing);

    // An empty lookup means a disc was given, by the usage check above.
    const int read = lookup.empty() ? read_from_disc(disc)
                                    : read_from_mirrors(lookup, cmdline.get_option("--release"));
    if (read) {
        halden_log_flush();
        return read;
    }

    // Without --os the text is empty and atoi gives 0, which the usage text lists as all systems.
    // The target and the pack filter are set before init_directory and the choice of files.
    stg.target_os = std::atoi(cmdline.get_option("--os").c_str());
    const int packs = !cmdline.has_option("--no_packs");
    set_install_filter(1, 1, packs);
    init_directory();
    scenery_take_all();
    const std::string frame = cmdline.get_option("--frame_ms");
    // A length of 0 or less turns the sleep off in both loops, which then run without a pause.
    const int frame_ms = frame.empty() ? 2 : std::atoi(frame.c_str());
    int to_install = 0, to_delete = 0;
    if (int e = choose(frame_ms, to_install, to_delete)) return e;
    printf("release: %s\ninto: %s\nto install: %d\nto delete: %d\n", sim_info.release_name.c_str(),
           dest_dir_path.c_str(), to_install, to_delete);
    fflush(stdout); // whoever watches the run sees how far it got

    // The folders are made on both sides of the deletions, so the run starts from a tree checked
    // after delete_files has changed it.
    if (err_code_t e = make_dirs()) return fail("folders could not be made: ", error_str(e));
    delete_files();
    if (err_code_t e = make_dirs()) return fail("folders could not be made: ", error_str(e));

    // The status is kept so that the log is written and the temporary folder removed before main
    // returns it.
    const int status = run(frame_ms);
    halden_log_flush();
    ins_temp_path_remove();
    fflush(stdout);
    return status;
}
