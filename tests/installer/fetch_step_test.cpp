// The manifest fetch against the loopback mirror: the job's states and
// progress, the releases it picks, the step's page and where it leads, and
// each failure as the wizard's last page reports it.
#include "FILE_ops.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_analytics.h"
#include "UTL_installer.h"
#include "UTL_machine_id.h"
#include "ins_analytics.h"
#include "UTL_memory.h"
#include "UTL_runloop.h"
#include "WIN_launch.h"
#include "WIN_services.h"
#include "ZAZOVO_alert.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "ins_step_fetch.h"
#include "ins_url_service.h"

#include "engine_globals_guard.h"
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Both the name in the server list and the folder on the mirror under which the manifest lies.
const char* const k_release = "10.50r1";

// A wizard of three steps: a welcome step, the fetch, and a last step that
// reports errors; the steps other than the fetch only stay.
class stay_step : public wizard_func {
public:
    using wizard_func::wizard_func;
    // A step that returns itself tells the wizard to stay where it is.
    wizard_target go(wizard_screen&) override { return this; }
};

class fetch_wizard : public wizard_collection {
public:
    // The order of the steps matters: success leads to the step after the fetch, while an error
    // leads to the last step. Keeping the two apart lets a test tell one outcome from the other.
    fetch_wizard(bool cdn, bool demo, bool beta_allowed) : wizard_collection(nullptr)
    {
        welcome = add_step(std::make_unique<stay_step>(this, "Welcome"));
        // The messages are the title, the text while contacting, the text while downloading and
        // the progress line. In the progress line the placeholder %1:progress% is followed by one
        // more percent sign that stays in the text, so it reads "62% done".
        fetch = add_step(std::make_unique<any_get_install_info_net>(
            this, cdn, demo, beta_allowed,
            any_get_install_info_net_msgs{"Checking Servers", "I am contacting the servers.",
                                          "I am downloading from %1:server%.",
                                          "I am downloading product information and I am %1:progress%% done "
                                          "checking."}));
        next = add_step(std::make_unique<stay_step>(this, "Next"));
        last = add_step(std::make_unique<stay_step>(this, "Finished"));
    }
    // Borrowed pointers to steps that the wizard owns.
    stay_step* welcome;
    any_get_install_info_net* fetch;
    stay_step* next;
    stay_step* last;
};

class Fetch : public testing::Test {
protected:
    // Set up once for the suite and not for each test; tracing is switched back on when the suite
    // ends.
    static void SetUpTestSuite()
    {
        UTL_http_init();
        UTL_http_set_trace(false);
    }
    static void TearDownTestSuite() { UTL_http_set_trace(true); }

    void SetUp() override
    {
        // Kept apart from the served tree, so that what a job unpacks does not land among the
        // files the mirror offers.
        temp_path = tmp_ / "";
        // The seed is fixed, so each test starts from the same generated release.
        make_sample_release({"--generate", dir_ / "tree", "--seed", "4", "--files", "12", "--cells", "3", "--out",
                             dir_ / "srv", "--release", k_release});
        // Started after the release is generated and before the list is written, because the list
        // has to contain the mirror's host.
        mirror_ = std::make_unique<mirror_server>(dir_ / "srv");
        ASSERT_TRUE(mirror_->running());
        // The one server is listed twice, so server indexes 0 and 1 exist and 2 is the first that
        // does not; the failure test relies on that.
        write_list("FINAL " + std::string(k_release) + "\nBETA beta_rel\nDEMO demo_rel\n",
                   {mirror_->host(), mirror_->host()});
        // Both other releases get a copy of the same manifest. Only the release name then shows
        // which one was picked.
        for (const char* other : {"beta_rel", "demo_rel"}) {
            std::filesystem::create_directories(dir_ / "srv/" + other);
            std::filesystem::copy_file(dir_ / "srv/" + k_release + "/directory.txt.zip",
                                       dir_ / "srv/" + other + "/directory.txt.zip");
        }
        UTL_set_lookup_host(mirror_->host());
        stg = stg_class();
        // A value that no successful job leaves behind, so finding -1 later proves that the job
        // wrote it.
        current_disk = -2;
    }
    void TearDown() override
    {
        // Failure reports queued for the main thread are run (they free
        // themselves), so no test leaves work behind for the next one.
        UTL_runloop_drain();
        // Stopped only after the queued work above has run.
        mirror_.reset();
        UTL_set_lookup_host("localhost");
        UTL_set_url_service_address("");
        ins_disk_checks_reset();
    }

    // The server lists of both modes: the releases, then one mirror per host.
    void write_list(const std::string& releases, const std::vector<std::string>& hosts,
                    const std::string& version = "1000")
    {
        std::string text = "I\n" + version + " version\nSERVERS\n" + releases;
        int n = 0;
        // The names count from 1 while stg.server_index counts from 0, so index 0 is "Mirror 1".
        for (const std::string& h : hosts) text += "SERVER " + h + "\n/\nMirror " + std::to_string(++n) + "\n";
        text += "ENDOFLIST\n";
        std::filesystem::create_directories(dir_ / "srv/_lookup_10_");
        // Both modes get the same content, so only the mirror's request counts show which of the
        // two lists a job asked for.
        write_file(dir_ / "srv/_lookup_10_/server_list_10.txt", text);
        write_file(dir_ / "srv/_lookup_10_/server_list_cdn.txt", text);
    }

    // Works the job until its state leaves `from`.
    static int advance(download_directory& job, int from)
    {
        // The transfer moves on only when do_work() is called, so the job is polled. If the wait
        // runs out, the unchanged state is returned, and the caller's comparison fails with that
        // number in its message.
        eventually([&] {
            job.do_work();
            return job.get_state() != from;
        });
        return job.get_state();
    }

    temp_dir dir_, tmp_;
    engine_globals_guard globals_;
    restore_on_exit<stg_class> stg_{stg};
    restore_on_exit<int> disk_{current_disk};
    // Declared last among the members, so it would be destroyed first, before the folder it serves
    // from.
    std::unique_ptr<mirror_server> mirror_;
};

// The states as the tests show them: 0 not begun, 1 fetching the server list, 2 asking the service
// for the manifest's address, 3 fetching the manifest, 4 done, 5 failed. From a mirror there is no
// address to ask for, so state 2 is passed over.
TEST_F(Fetch, FromTheMirrorsStateByState)
{
    download_directory job(false, false, false);
    EXPECT_EQ(0, job.get_state());
    job.do_work();
    EXPECT_EQ(1, job.get_state());
    EXPECT_EQ(3, advance(job, 1));
    EXPECT_EQ(-1, sim_info.manifest_version);   // between the list and the manifest
    EXPECT_EQ(4, advance(job, 3));
    EXPECT_EQ(err_ok, job.get_error());
    EXPECT_EQ(ins_data_src_mirrors, sim_info.data_source);
    // The version of the manifest itself, not the 1000 that the server list carries.
    EXPECT_EQ(1004, sim_info.manifest_version);
    EXPECT_EQ(k_release, sim_info.release_name);
    EXPECT_LT(5u, sim_info.histories.size());
    // SetUp left -2 here, so the job has set it.
    EXPECT_EQ(-1, current_disk);
    EXPECT_EQ(0, stg.available_cells[0][0] + stg.available_cells[35][17]);   // cells are the service mode's
    EXPECT_EQ(0.0f, s_cdn_rate_bytes_sec);   // no rate from a mirror
    // A count of exactly one for each file also shows that nothing was fetched twice.
    EXPECT_EQ(1, mirror_->request_count("/_lookup_10_/server_list_10.txt"));
    EXPECT_EQ(1, mirror_->request_count("/" + std::string(k_release) + "/directory.txt.zip"));
}

TEST_F(Fetch, TheReleaseFollowsTheBetaAndDemoChoice)
{
    struct row {
        bool demo, beta_allowed;
        int stg_beta;
        const char* release;
    } rows[] = {
        {false, true, 0, k_release},   // betas allowed, but not asked for
        {false, true, 1, "beta_rel"},
        {false, false, 1, k_release},  // asked for, but this wizard takes no betas
        {true, false, 0, "demo_rel"},
    };
    for (const row& r : rows) {
        stg.beta = r.stg_beta;
        // A beta needs both the wizard's consent, given here, and the user's wish in stg.beta.
        // Each row gets a new wizard, so no finished job is carried over.
        fetch_wizard w(false, r.demo, r.beta_allowed);
        wizard_target where;
        // go() is called again and again, as the wizard's own loop would do, until it names a step
        // other than the fetch.
        eventually([&] {
            wizard_screen page;
            where = w.fetch->go(page);
            return where != wizard_target(w.fetch);
        });
        EXPECT_EQ(wizard_target(w.next), where) << r.release;
        EXPECT_EQ(r.release, sim_info.release_name);
    }
}

TEST_F(Fetch, ProgressRunsOverBothFilesAndWaitsForUnknownLengths)
{
    // unknown lengths: 0 while the list comes, 25 while the manifest comes
    mirror_->set_rule("/_lookup_10_/server_list_10.txt", R"({"chunked": 1, "stall": 3, "stall_after": 10})");
    // A chunked reply announces no length, so no share of the file can be worked out and progress
    // waits at the start of its section. The stall after 10 bytes holds the transfer open long
    // enough to look at it.
    mirror_->set_rule("/" + std::string(k_release) + "/directory.txt.zip",
                      R"({"chunked": 1, "stall": 3, "stall_after": 10})");
    {
        // The block ends this job before the mirror's rules change and the wizard starts its own.
        download_directory job(false, false, false);
        EXPECT_EQ(0.0f, job.get_progress());
        job.do_work();
        EXPECT_EQ(0.0f, job.get_progress());
        ASSERT_EQ(3, advance(job, 1));
        // The list accounts for the first 25 of 100 and the manifest for the other 75.
        EXPECT_EQ(25.0f, job.get_progress());
        ASSERT_EQ(4, advance(job, 3));
        // A finished job reports 0, not 100, so the end has to be read from the state and not from
        // the progress.
        EXPECT_EQ(0.0f, job.get_progress());
    }
    // known lengths, each stalled after half its bytes
    const auto half = [&](const std::string& path) {
        // The extra byte keeps the share from dropping below a half when the size is odd. Of 101
        // bytes, 50 would be only 49 whole percent, while 51 are 50. The exact comparisons below
        // depend on getting 50.
        const auto size = std::filesystem::file_size(dir_ / ("srv" + path));
        mirror_->set_rule(path, R"({"stall": 4, "stall_after": )" + std::to_string(size / 2 + 1) + "}");
    };
    half("/_lookup_10_/server_list_10.txt");
    half("/" + std::string(k_release) + "/directory.txt.zip");
    fetch_wizard w(false, false, false);
    wizard_screen page;
    EXPECT_TRUE(eventually([&] {
        // A new page for each call, so that nothing checked afterwards is left over from an
        // earlier one.
        page = wizard_screen();
        w.fetch->go(page);
        return page.progress == 0.125f;   // half of the list: an eighth of the bar
    }));
    EXPECT_EQ("I am contacting the servers.", page.text);
    EXPECT_EQ("", page.progress_text);
    // No step is offered as next while the transfer runs, but the way back stays open.
    EXPECT_EQ(nullptr, page.next.step());
    EXPECT_EQ(w.welcome, page.back);
    EXPECT_EQ("Checking Servers", page.title);
    EXPECT_TRUE(eventually([&] {
        page = wizard_screen();
        w.fetch->go(page);
        return page.progress > 0.6f;
    }));
    EXPECT_EQ(0.625f, page.progress);   // 25 + 0.75 x 50
    // 62.5 is shown as 62.
    EXPECT_EQ("I am downloading product information and I am 62% done checking.", page.progress_text);
    // The name comes from the server list, so this text can appear only once the list has been
    // read.
    EXPECT_EQ("I am downloading from Mirror 1.", page.text);
}

TEST_F(Fetch, ThroughTheServiceTheManifestAddressIsAskedFor)
{
    // The mirror also plays the download service, which lets its request count show that the
    // service was asked.
    UTL_set_url_service_address(mirror_->base_url() + "url-service");
    download_directory job(true, false, false);
    job.do_work();
    ASSERT_EQ(2, advance(job, 1));
    // Asking for the address adds nothing to the bar: the list's 25 are complete and the manifest
    // has not begun.
    EXPECT_EQ(25.0f, job.get_progress());
    ASSERT_EQ(3, advance(job, 2));
    // Already set when the manifest starts, before its contents are known.
    EXPECT_EQ(-1, current_disk);
    ASSERT_EQ(4, advance(job, 3));
    EXPECT_EQ(ins_data_src_url_service, sim_info.data_source);
    EXPECT_EQ(1, mirror_->request_count("/_lookup_10_/server_list_cdn.txt"));
    EXPECT_EQ(1, mirror_->request_count("/url-service"));
    // Measured in this mode only; it is the rate from which the disk-space box works out its
    // download time.
    EXPECT_GT(s_cdn_rate_bytes_sec, 0.0f);
    // The grid is summed as a whole, because which cells the generated release fills does not
    // matter here.
    int cells = 0;
    for (auto& column : stg.available_cells)
        for (int c : column) cells += c;
    EXPECT_LT(0, cells);   // the release's scenery cells
}

TEST_F(Fetch, ADiscInstallThroughTheServicePassesTheStepBy)
{
    sim_info.data_source = ins_data_src_disc;
    fetch_wizard service(true, false, false), mirrors(false, false, false);
    // wizard_open returns the step that ends up open. For a disc install through the service that
    // is already the next one, and no job is made on the way.
    EXPECT_EQ(service.next, wizard_open(service.fetch));
    EXPECT_FALSE(service.fetch->has_job());
    EXPECT_EQ(mirrors.fetch, wizard_open(mirrors.fetch));   // the mirror modes fetch anyway
    EXPECT_EQ(0, mirror_->request_count("/_lookup_10_/server_list_cdn.txt"));
    // The wizards are locals, so the global pointer is emptied before they go out of scope.
    g_wizard = nullptr;
}

// Each failure ends on the wizard's last step with its code and words.
TEST_F(Fetch, FailuresEndOnTheLastPageWithTheirText)
{
    // One failure: arrange() brings it about, code_is() judges the code, and text is how the error
    // text must begin. An empty text skips that last check, as for the refused port, whose code is
    // likewise judged only by its kind.
    struct row {
        const char* what;
        std::function<void()> arrange;
        bool cdn;
        std::function<bool(err_code_t)> code_is;
        std::string text;
    };
    const std::string list = "/_lookup_10_/server_list_10.txt";
    const std::string manifest = "/" + std::string(k_release) + "/directory.txt.zip";
    const row rows[] = {
        {"list 404", [&] { mirror_->set_rule(list, R"({"status": 404})"); }, false,
         [](err_code_t e) { return e == UTL_http_status_err(404); }, error_str(UTL_http_status_err(404))},
        {"refused port",
         [&] {
             // A server is started just to obtain a port of its own. Once it has stopped, nothing
             // answers there and the connection is refused.
             mirror_server closed(dir_ / "srv");
             UTL_set_lookup_host(closed.host());   // stopped as the block ends
         },
         false, [](err_code_t e) { return UTL_http_is_error_bad_net(e); }, ""},
        {"no third mirror", [&] { stg.server_index = 2; }, false,
         [](err_code_t e) { return e == make_own_err(own_no_such_server); },
         "The chosen download server is not in the list of download servers"},
        {"manifest 404", [&] { mirror_->set_rule(manifest, R"({"status": 404})"); }, false,
         [](err_code_t e) { return e == UTL_http_status_err(404); }, error_str(UTL_http_status_err(404))},
        {"manifest not a zip", [&] { mirror_->set_rule(manifest, R"({"body": "<html>not a zip</html>"})"); }, false,
         [](err_code_t e) { return e != err_ok; },
         std::string(k_release) + "/directory.txt.zip from " + mirror_->host() + " is not a zip archive"},
        {"endless manifest", [&] { mirror_->set_rule(manifest, R"({"endless": 1})"); }, false,
         [](err_code_t e) { return e == UTL_err_too_long; },
         std::string(k_release) + "/directory.txt.zip from " + mirror_->host() + " is larger than it may be"},
        {"service refuses", [&] { mirror_->set_rule("/url-service", R"({"status": 500})"); }, true,
         [](err_code_t e) { return e == make_url_service_err(url_service_failed); },
         "the download service answered with status 500"},
        {"no service set", [] {}, true,
         [](err_code_t e) { return e == make_url_service_err(url_service_no_address); },
         "no download service address is set"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each round first returns to a working setup, because the rows change rules, hosts and
        // the server index for good. Clearing the counts makes the retry check below count this
        // round alone.
        mirror_->clear_rules();
        mirror_->reset_stats();
        UTL_set_lookup_host(mirror_->host());
        // The service gets an address only in the rows that use it; the row about the missing
        // address needs it empty.
        UTL_set_url_service_address(r.cdn && std::string(r.what) != "no service set"
                                        ? mirror_->base_url() + "url-service"
                                        : "");
        stg.server_index = 0;
        // Must come after the resets above, which would otherwise undo the failure it sets up.
        r.arrange();
        // Built once the failure is in place, since the first go() already starts the transfer.
        fetch_wizard w(r.cdn, false, false);
        wizard_target where;
        eventually([&] {
            wizard_screen page;
            where = w.fetch->go(page);
            return where != wizard_target(w.fetch);
        });
        // Not the step after the fetch: a failure skips the rest of the wizard and goes to its
        // last page, with code and text left on the wizard.
        EXPECT_EQ(wizard_target(w.last), where);
        EXPECT_TRUE(r.code_is(w.error_code)) << std::hex << w.error_code;
        EXPECT_FALSE(w.error_text.empty());
        if (!r.text.empty()) {
            EXPECT_EQ(0u, w.error_text.find(r.text)) << w.error_text;
        }
        // a failed transfer names the address it failed on
        const std::string what = r.what;
        if (what == "list 404" || what == "refused port") {
            EXPECT_NE(std::string::npos, w.error_text.find(" (http://")) << w.error_text;
        }
        if (what == "list 404") {
            EXPECT_NE(std::string::npos, w.error_text.find(list)) << w.error_text;
        }
        if (what == "manifest 404") {
            EXPECT_NE(std::string::npos, w.error_text.find(manifest)) << w.error_text;
        }
        // The failed job is gone by now, so coming back to the step would not find it again.
        EXPECT_FALSE(w.fetch->has_job());
        if (std::string(r.what) == "list 404") {
            EXPECT_EQ(1, mirror_->request_count(list));   // no retry
        }
    }
}

// A server list of a newer format: the alert, the newer installer's page, quit.
std::vector<std::string> g_alerts;
// Stands in for the alert window and keeps only the title, which is the part the test examines.
void record_alert(const std::string& title, const std::string&, const std::string&, const std::string&,
                  ZAZOVO_alert_mode_t, const char*, int)
{
    g_alerts.push_back(title);
}

TEST_F(Fetch, ANewerServerListSendsTheUserToTheNewerInstaller)
{
    // 1004 is too new for a server list, though the same number is accepted as a manifest version
    // elsewhere in these tests; the two are judged separately.
    write_list("FINAL " + std::string(k_release) + "\n", {mirror_->host()}, "1004");
    // The stub takes the place of the real xdg-open and notes its arguments. With the true
    // LIN_open_url installed, the test covers the way down to the command that is started.
    path_stub xdg_open("xdg-open");
    WIN_set_open_url(LIN_open_url);
    ZAZOVO_set_alert_presenter(record_alert);
    system_info_writable.window_ready = true;
    g_alerts.clear();
    // The quit flag belongs to the process. It is cleared first so that an earlier test cannot
    // satisfy the check, and again afterwards so that this one does not affect later tests.
    WIN_reset_quit();

    fetch_wizard w(false, false, false);
    wizard_target where;
    eventually([&] {
        wizard_screen page;
        where = w.fetch->go(page);
        return where != wizard_target(w.fetch);
    });
    // Put back before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    system_info_writable.window_ready = false;
    ZAZOVO_set_alert_presenter(nullptr);
    WIN_set_open_url(nullptr);
    EXPECT_TRUE(where.is_quit());
    EXPECT_TRUE(WIN_is_app_done());
    WIN_reset_quit();
    ASSERT_EQ(1u, g_alerts.size());
    EXPECT_NE(std::string::npos, g_alerts[0].find("This installer is too old")) << g_alerts[0];
    EXPECT_EQ(std::vector<std::string>{"[http://" + mirror_->host() + "/_lookup_10_/new_full_installer_330.html]"},
              xdg_open.calls());
}

// A manifest archive that names places outside the temporary folder, beside
// its "directory.txt": nothing lands outside.
TEST_F(Fetch, AHostileManifestArchiveWritesOnlyInsideTheTemporaryFolder)
{
    const std::string zip = dir_ / "srv/" + k_release + "/directory.txt.zip";
    const std::string outside = dir_ / "outside";
    std::filesystem::create_directories(outside);
    // The folder has to exist for the entry that goes through "sub/..", since a path through a
    // missing folder would fail to open anyway and show nothing.
    std::filesystem::create_directories(tmp_ / "sub");
    // The genuine directory.txt is taken out first, so the new archive still holds the entry the
    // job looks for.
    run_command("cd " + shell_quote(dir_.path()) + " && unzip -o -q " + shell_quote(zip) + " directory.txt -d m");
    // Rewrites the archive with the genuine entry and five more: a path that climbs out directly,
    // one that climbs out by way of a subfolder, an absolute path, a symbolic link to the outside
    // folder, and a file to be written through that link. For a link, create_system 3 marks a Unix
    // entry and the upper 16 bits of external_attr hold its file mode.
    run_command("python3 - <<'PY'\n"
                "import zipfile, stat\n"
                "z = zipfile.ZipFile(" + json_quote(zip) + ", 'w')\n"
                "z.write(" + json_quote(dir_ / "m/directory.txt") + ", 'directory.txt')\n"
                "z.writestr('../escaped.txt', 'x')\n"
                "z.writestr('sub/../../escaped2.txt', 'x')\n"
                "z.writestr(" + json_quote(outside + "/absolute.txt") + ", 'x')\n"
                "i = zipfile.ZipInfo('link')\n"
                "i.create_system = 3\n"
                "i.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                "z.writestr(i, " + json_quote(outside) + ")\n"
                "i = zipfile.ZipInfo('link/through.txt')\n"
                "z.writestr(i, 'x')\n"
                "z.close()\n"
                "PY");
    download_directory job(false, false, false);
    job.do_work();
    // The resulting states are not examined: whether the job takes or refuses such an archive is
    // left open, and only the places written to count.
    advance(job, 1);
    advance(job, 3);
    // The folder was created empty, and both the absolute entry and the one through the link would
    // end up in it.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped2.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/absolute.txt"));
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path()))
        EXPECT_EQ(std::string::npos, e.path().string().find("escaped")) << e.path();
}

// GO BACK while a transfer hangs: closing the step ends the transfer and its
// thread before it returns, and nothing further is asked of the mirror.
TEST_F(Fetch, ClosingTheStepStopsAHangingTransfer)
{
    mirror_->set_rule("/_lookup_10_/server_list_10.txt", R"({"stall": 60, "stall_after": 5})");
    fetch_wizard w(false, false, false);
    wizard_screen page;
    w.fetch->go(page);   // starts the list
    // Waits until the request has reached the mirror; otherwise the step might be closed before
    // there is a transfer to stop.
    EXPECT_TRUE(eventually([&] { return mirror_->request_count("/_lookup_10_/server_list_10.txt") == 1; }));
    const auto before = std::chrono::steady_clock::now();
    // Plays the user's choice of going back: the step is left for the welcome step while its job
    // is still running.
    const wizard_transition_result r = wizard_transition(w.fetch, w.fetch, wizard_acted{{}, {}, w.welcome});
    EXPECT_EQ(wizard_outcome::opened, r.outcome);
    EXPECT_EQ(w.welcome, r.current);
    EXPECT_FALSE(w.fetch->has_job());
    // The stall lasts 60 seconds, so staying below 10 shows that closing broke the transfer off
    // and did not wait for it.
    EXPECT_GT(std::chrono::seconds(10), std::chrono::steady_clock::now() - before);   // not the stall's minute
    g_wizard = nullptr;
}

TEST(HostSettings, TheCommandLinePointsEveryHostElsewhere)
{
    const char* args[] = {"installer", "--pref:lookup_host=127.0.0.1:9", "--pref:maker_web_address=http://127.0.0.1:9/",
                          "--pref:support_email=help@127.0.0.1"};
    UTL_cmdline options;
    // The count includes the program's name, as in main().
    options.init_unix(4, args);
    // These settings belong to the process and this test has no fixture, so they are put back by
    // hand at the end.
    const std::string site = ins_get_web_site();
    ins_host_settings_from_cmdline(options);
    EXPECT_EQ("127.0.0.1:9", UTL_get_lookup_host());
    EXPECT_EQ("http://127.0.0.1:9/", ins_get_web_site());
    UTL_cmdline none;
    const char* bare[] = {"installer"};
    none.init_unix(1, bare);
    // Reads options that hold only the program's name; the host set before has to survive.
    ins_host_settings_from_cmdline(none);   // absent options change nothing
    EXPECT_EQ("127.0.0.1:9", UTL_get_lookup_host());
    UTL_set_lookup_host("localhost");
    ins_set_web_site(site);
    UTL_set_support_address("linux-support@halden.invalid");
}

} // namespace

namespace {

// What the collector holds, every recorded body on one line.
std::string collected_bodies(mirror_server& collector)
{
    std::string out;
    const http_reply all = loopback_http(collector.port(), "GET", "/__collected");
    // The search text is 9 characters long, quotes, colon and space included, so at + 9 is the
    // first digit. If it is not found, the count is 0 and the result is empty, which makes the
    // caller's checks fail.
    const size_t at = all.body.find("\"count\": ");
    const int n = at == std::string::npos ? 0 : std::atoi(all.body.c_str() + at + 9);
    // Bodies are numbered from 0 and fetched one request at a time.
    for (int i = 0; i < n; ++i) out += loopback_http(collector.port(), "GET", "/__collected/" + std::to_string(i)).body + "\n";
    return out;
}

// A failing download-URL service is reported to analytics only with the
// user's permission.
TEST_F(Fetch, AFailingServiceIsReportedOnlyWhenTheUserAllows)
{
    std::string machine;
    if (!UTL_get_machine_id(machine)) GTEST_SKIP() << "no machine identifier here: analytics sends nothing";
    // A second server with an empty folder takes the analytics requests, which keeps them apart
    // from those to the mirror.
    temp_dir collect_root;
    mirror_server collector(collect_root.path());
    ASSERT_TRUE(collector.running());
    UTL_runloop_init();
    const std::string tracking_id = UTL_analytics_get_tracking_id();
    UTL_analytics_set_tracking_id("UA-1234-5");
    UTL_analytics_set_collect_url(collector.base_url() + "collect");
    UTL_set_url_service_address(mirror_->base_url() + "url-service");
    // Stays in force for both rounds, so the service fails in the same way with and without
    // permission.
    mirror_->set_rule("/url-service", R"({"status": 500})");
    {
        // The recorder lives in this block only; the global pointer to it is cleared before the
        // block ends.
        ins_analytics_recorder recorder;
        g_analytics = &recorder;
        // First without and then with permission. The collector is read only after both rounds, so
        // a report sent in the first would raise the count to two.
        for (int allowed : {0, 1}) {
            stg.analytics_allowed = allowed;
            download_directory job(true, false, false);
            job.do_work();
            advance(job, 1);
            EXPECT_EQ(5, advance(job, 2));
            EXPECT_TRUE(eventually([&] {
                // The failure report is queued for the main thread, so the loop has to be run
                // before the recorder can send it; the round is over when no hit is waiting.
                UTL_runloop_run(-1);
                return recorder.queued_hits() == 0;
            }));
        }
        g_analytics = nullptr;
    }
    UTL_runloop_drain();
    UTL_runloop_shutdown();
    UTL_runloop_shutdown();
    UTL_analytics_set_collect_url("");
    UTL_analytics_set_tracking_id(tracking_id);
    const std::string got = collected_bodies(collector);
    EXPECT_EQ(1, count_of(got, "&t=exception&")) << got;   // the allowed round only
    EXPECT_NE(std::string::npos, got.find("ec=AUTH_SERVER_FAIL")) << got;
    // The space in "status 500" is sent percent-encoded, as %20.
    EXPECT_NE(std::string::npos, got.find("status%20500")) << got;
}

} // namespace
