// The full installation wizard as objects: its steps at the top and under a
// menu, the welcome page's texts and its disc scans (with the fetch step
// passed by once a disc was read), the scenery page's sizes, disk-space
// greying, large-download question and failing scan, and the last page after
// a disc install, a net install and a failure.
#include "step_fixture.h"

#include "FILE_compress.h"
#include "UTIL_disc.h"
#include "UTIL_world_map.h"
#include "UTL_app_info.h"
#include "UTL_installer.h"
#include "UTL_memory.h"
#include "ins_checksum.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "ins_step_pick.h"
#include "ins_url_service.h"
#include "ins_wizard_full.h"
#include "ins_wizard_update.h"
#include "installer_start.h"
#include "tman_refs.h"

#include "../install/modal_ui_fake.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

unsigned long long g_free_bytes = 1000000000000ull;
err_code_t free_space(const std::string&, unsigned long long* total, unsigned long long* free)
{
    *total = 2000000000000ull;
    *free = g_free_bytes;
    return err_ok;
}

std::vector<std::string> names(const wizard_collection& w)
{
    std::vector<std::string> out;
    for (const auto& s : w.steps) out.push_back(s->name);
    return out;
}

// A private home, discs only through the test's own mount table, a
// scripted disk size, and the globals the wizard touches put back.
class FullInstall : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        if (const char* h = std::getenv("HOME")) saved_home_ = h;
        setenv("HOME", home_.path().c_str(), 1);
        UTL_set_fixed_mount_folders({});
        mount({});
        ASSERT_EQ(err_ok, ins_temp_path_setup());
        sim_info.clear();
        stg = stg_class();
        g_free_bytes = 1000000000000ull;
        UTIL_set_disk_space_query(free_space);
        world_map_reset();
        saved_mnw_ = mnw;
    }
    void TearDown() override
    {
        if (saved_home_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", saved_home_.c_str(), 1);
        mnw = saved_mnw_;
        world_map_reset();
        checksum_reset();
        ins_pick_services.reset();
        ins_disk_checks_reset();
        UTL_set_lookup_host(saved_lookup_);
        ins_temp_path_remove();
        UTL_reset_disc_search();
        key_file.clear();
        current_disk = -2;
        set_install_filter(1, 1, 0);
        StepTest::TearDown();
    }
    // The mount table lists exactly these disc folders.
    void mount(const std::vector<std::string>& folders)
    {
        std::string text;
        for (const std::string& f : folders) text += "/dev/sr0 " + f.substr(0, f.size() - 1) + " iso9660 ro 0 0\n";
        write_file(dir_ / "mtab", text);
        UTL_set_mount_table(dir_ / "mtab");
    }
    // A disc of the release: its marker and a one-file manifest.
    std::string disc(const std::string& name, const std::string& release)
    {
        const std::string root = dir_ / name + "/";
        std::filesystem::create_directories(root + release);
        write_file(root + "dvd_version.txt", "I\n1000\nDVD\nVERSION " + release + "\nDisc 1 of 1\n");
        write_file(dir_ / "directory.txt", "I\n1004 version\nINSTALLER\n"
                                           "FILE 64 1 0 0 0 0 1 1 0123456789abcdef0123456789abcdef a.txt\n");
        EXPECT_EQ(err_ok, file_to_zip(dir_ / "directory.txt", root + release + "/directory.txt.zip"));
        return root;
    }
    // A manifest entry of installed_kb kilobytes: the simulator's own, or
    // scenery of one cell.
    static void entry(const std::string& path, float installed_kb, int lon = -1, int lat = -1)
    {
        file_version_struct v;
        v.path = path;
        v.wanted_md5 = "11111111111111111111111111111111";
        v.compressed_kb = installed_kb / 2;
        v.installed_kb = installed_kb;
        if (lon >= 0) {
            v.scenery = 1;
            v.lon_first = v.lon_last = lon;
            v.lat_first = v.lat_last = lat;
        }
        file_history_struct h;
        h.versions.push_back(v);
        sim_info.histories.push_back(h);
    }

    temp_dir dir_, home_;
    std::string saved_home_;
    std::string saved_lookup_ = UTL_get_lookup_host();
    struct mnw saved_mnw_;
};

} // namespace

TEST_F(FullInstall, TheStepsAtTheTopAndUnderAMenu)
{
    wizard_collection menus(nullptr);
    still_step* menu = menus.add_step(std::make_unique<still_step>(&menus, "Menu"));
    const full_install_wizard top(nullptr, 0), under(menu, 1);
    const std::vector<std::string> all = {"Welcome", "Check Servers", "Pick Destination", "License",
                                          "Select Scenery", "Install", "Finish"};
    EXPECT_EQ(all, names(top));
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()), names(under));
    EXPECT_EQ(nullptr, top.prev_for_step(top.steps[0].get()));
    EXPECT_EQ(menu, under.prev_for_step(under.steps[0].get()));
    // Back from the destination passes the fetch step by
    EXPECT_EQ(top.steps[0].get(), top.prev_for_step(top.steps[2].get()));
    EXPECT_EQ(menu, under.prev_for_step(under.steps[1].get()));
}

TEST_F(FullInstall, WelcomeNamesWhatItWillInstall)
{
    struct row {
        const char* name;
        std::vector<std::string> known;
        const char* disc_root;
        const char* release;
        int edition;
        const char* text;
        bool next;
    };
    const row rows[] = {
        {"nothing found", {}, "", "", 0,
         "Welcome to the Halden 10 Installer.  This installer will guide you through the process of installing "
         "Halden 10.",
         true},
        {"an installation, nothing read yet", {"/i/"}, "", "", 0,
         "Welcome to the Halden 10 Installer.  This installer will guide you through the process of installing .",
         true},
        {"a disc", {}, "/disc/", "10.50r1", 1,
         "Welcome to the Halden 10 Installer.  This installer will guide you through the process of installing "
         "10.50r1.",
         true},
        {"a disc of global scenery only", {}, "/disc/", "Global 10", 2,
         "This DVD (Global 10) contains global scenery.  You must install the sim before you install the global "
         "scenery.",
         false},
    };
    full_install_wizard w(nullptr, 0);
    wizard_func* welcome = w.steps[0].get();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        all_corvanes = r.known;
        sim_info.clear();
        sim_info.disc_root = r.disc_root;
        sim_info.release_name = r.release;
        sim_info.product_edition = r.edition;
        if (*r.disc_root) sim_info.data_source = ins_data_src_disc;
        const wizard_screen s = page(welcome);
        EXPECT_EQ(r.text, s.text);
        EXPECT_EQ(r.next ? wizard_target(w.steps[1].get()) : wizard_target(), s.next);
        EXPECT_EQ("Halden 10 Installer / Updater", s.title);
        EXPECT_EQ(1, s.show_prefs);
        EXPECT_EQ(nullptr, s.back);
        EXPECT_EQ(wizard_target(welcome), went);
    }

    // opening forgets the destination and reads the known installations again
    std::filesystem::create_directories(dir_ / "inst");
    UTL_register_halden(dir_ / "inst/");
    dest_dir_path = "/earlier/";
    EXPECT_EQ(welcome, welcome->open());
    EXPECT_EQ(std::vector<std::string>{dir_ / "inst/"}, all_corvanes);
    EXPECT_EQ("", dest_dir_path);
}

TEST_F(FullInstall, WelcomeReadsDiscsAndTheFetchStepThenPassesItselfBy)
{
    full_install_wizard w(nullptr, 0);
    wizard_func* welcome = w.steps[0].get();
    page(welcome);
    EXPECT_EQ(ins_data_src_none, sim_info.data_source);

    // nothing read yet: a disc mounted without a notice is found in the next frame
    const std::string first = disc("first", "10.50r1");
    mount({first});
    EXPECT_EQ("Welcome to the Halden 10 Installer.  This installer will guide you through the process of installing "
              "10.50r1.",
              page(welcome).text);
    EXPECT_EQ(ins_data_src_disc, sim_info.data_source);
    EXPECT_EQ(first, sim_info.disc_root);
    EXPECT_EQ(w.steps[2].get(), wizard_open(w.steps[1].get()));   // "Check Servers" passes itself by

    // once a description is read, only the new-disc notice reads another
    mount({disc("second", "10.60r1")});
    page(welcome);
    EXPECT_EQ("10.50r1", sim_info.release_name);
    mnw.new_disc = 1;
    page(welcome);
    EXPECT_EQ(0, mnw.new_disc);
    EXPECT_EQ("10.60r1", sim_info.release_name);
    EXPECT_EQ(dir_ / "second/", sim_info.disc_root);
}

TEST_F(FullInstall, TheSceneryPageSizesTheChoiceAndGreysContinueWhenItDoesNotFit)
{
    auto* px = static_cast<unsigned char*>(std::malloc(16));   // the table takes it
    std::memset(px, 255, 16);
    tman.load_texture_mem_idx(tman_ref_world_map, 0x2, px, 2, 2, 1, "world map");
    entry("Halden-x86_64", 5);
    entry("Global Scenery/+00-130.dsf", 10, 5, 9);
    entry("Global Scenery/+00-120.dsf", 10, 6, 9);
    set_install_filter(1, 1, 1);
    init_directory();
    scenery_take_all();
    dest_dir_path = dir_ / "new/";   // not made yet, as the destination page leaves it

    full_install_wizard w(nullptr, 0);
    auto* scenery = dynamic_cast<dvd_scenery_install*>(w.steps[4].get());
    ASSERT_NE(nullptr, scenery);
    EXPECT_EQ(scenery, scenery->open());
    EXPECT_EQ(25.0f, stg.install_kb);
    EXPECT_EQ(3, stg.fetch_count);

    g_free_bytes = 25000;   // 25 kB free: not more than needed
    wizard_screen s = page(scenery);
    EXPECT_TRUE(s.next.is_none());
    EXPECT_EQ("Select Scenery", s.title);
    EXPECT_EQ(w.steps[3].get(), s.back);
    // a click on a cell deselects it, and the page goes on in the same frame
    frame(world_map_left + 14 * 5 + 7, world_map_bottom + 14 * 9 + 7, tap);
    s = page(scenery);
    EXPECT_EQ(0, stg.wanted_cells[5][9]);
    EXPECT_EQ(15.0f, stg.install_kb);
    EXPECT_EQ(wizard_target(w.steps[5].get()), s.next);
    tman.unload_texture(tman_ref_world_map);

    // a huge download from the service asks first; declining keeps the page
    sim_info.data_source = ins_data_src_url_service;
    stg.download_kb = 40000000;
    fake_modal_ui ui;
    ui.label_clicks = {"Change Scenery"};
    {
        scoped_modal_ui scoped(&ui);
        EXPECT_EQ(1, scenery->check_can_close(ins_btn_back));
        EXPECT_TRUE(ui.wins_started.empty());
        EXPECT_EQ(0, scenery->check_can_close(ins_btn_continue));
    }
    EXPECT_FALSE(ui.wins_started.empty());
}

TEST_F(FullInstall, ASceneryScanThatFailsEndsOnTheLastPageWithItsError)
{
    // a name longer than the file system allows: looking at it fails (a
    // folder where a file goes only counts as missing)
    const std::string name = "Resources/" + std::string(300, 'a');
    entry(name, 1);
    dest_dir_path = dir_ / "inst/";
    std::filesystem::create_directories(dest_dir_path + "Resources");
    set_install_filter(1, 1, 1);

    full_install_wizard w(nullptr, 0);
    wizard_func* done = w.steps.back().get();
    EXPECT_EQ(done, w.steps[4]->open());
    EXPECT_NE(err_ok, w.error_code);
    EXPECT_EQ(dest_dir_path + name, w.error_text);
    EXPECT_EQ(done, done->open());
    const wizard_screen s = page(done);
    EXPECT_EQ("There was a problem installing Halden 10.  Please try the installer again later or contact Tessaly "
              "Research tech support for help.\n\n(The technical problem was: " +
                  dest_dir_path + name + ".)",
              s.text);
}

TEST_F(FullInstall, TheLastPageAfterADiscAndANetInstall)
{
    struct row {
        const char* name;
        int source;
        std::vector<std::string> buttons;
    };
    const row rows[] = {
        {"from discs", ins_data_src_disc, {"Check For Updates", "Run Halden Now"}},
        {"from the net", ins_data_src_url_service, {"Run Halden Now"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        full_install_wizard w(nullptr, 0);
        auto* done = dynamic_cast<dvd_done_install*>(w.steps.back().get());
        ASSERT_NE(nullptr, done);
        sim_info.data_source = r.source;
        dest_dir_path = "/home/u/Halden 10/";
        EXPECT_EQ(done, done->open());
        ASSERT_NE(nullptr, done->update_wizard);
        const wizard_screen s = page(done);
        EXPECT_EQ("Finished Installing Halden", s.title);
        EXPECT_EQ("Installation was successful.", s.text);
        EXPECT_EQ(r.buttons, s.buttons);
        EXPECT_EQ(wizard_target::launch(), s.button_targets.back());
        EXPECT_TRUE(s.next.is_quit());
        EXPECT_EQ(w.steps.front().get(), s.back);

        // the update is of the new folder, and Back from it returns here
        net_update_wizard& update = *done->update_wizard;
        EXPECT_EQ("/home/u/Halden 10/", update.install_path);
        if (r.source == ins_data_src_disc) {
            EXPECT_EQ(wizard_target(update.steps.front().get()), s.button_targets[0]);
        }
        EXPECT_EQ(w.steps.front().get(), update.prev_for_step(update.steps.front().get()));
    }
}

TEST_F(FullInstall, AFailureNeverOffersTheSimulatorAndLeavingClearsIt)
{
    UTL_set_lookup_host("lookup.example:8080");
    struct row {
        const char* name;
        err_code_t code;
        const char* text;
        bool from_menu;   // no welcome page: the server check comes first
    };
    const row rows[] = {
        {"the network's", make_err(err_domain_curl, CURLE_COULDNT_CONNECT),
         "There was a problem installing Halden 10.  Please check your internet connection and try again, or "
         "contact Tessaly Research tech support for help.",
         false},
        {"any other", make_err(err_domain_errno, ENOSPC),
         "There was a problem installing Halden 10.  Please try the installer again later or contact Tessaly "
         "Research tech support for help.",
         false},
        {"any other, from a menu", make_err(err_domain_errno, ENOSPC),
         "There was a problem installing Halden 10.  Please try the installer again later or contact Tessaly "
         "Research tech support for help.",
         true},
        {"no download service set", make_url_service_err(url_service_no_address),
         "The installer has no download service address, so it cannot download Halden 10.  Start the installer "
         "again with the option --pref:url_service_address=<address> set to the address your supplier gave you.",
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        still_step menu(nullptr, "menu");
        full_install_wizard w(r.from_menu ? &menu : nullptr, r.from_menu ? 1 : 0);
        // Back leads to a page that shows something: the welcome page, or the
        // menu before the server check (which would only fail again)
        wizard_func* back_to = r.from_menu ? static_cast<wizard_func*>(&menu) : w.steps.front().get();
        auto* done = dynamic_cast<dvd_done_install*>(w.steps.back().get());
        sim_info.data_source = ins_data_src_disc;
        w.error_code = r.code;
        w.error_text = "boom";
        wizard_open(done);
        EXPECT_EQ(nullptr, done->update_wizard);   // nothing to update after a failure
        const wizard_screen s = page(done);
        EXPECT_EQ(std::string(r.text) + "\n\n(The technical problem was: boom.)", s.text);
        EXPECT_TRUE(s.buttons.empty());
        EXPECT_TRUE(s.next.is_quit());

        // Back and the error is gone
        wizard_acted acted;
        acted.back = s.back;
        const wizard_transition_result t = wizard_transition(done, done, acted);
        EXPECT_EQ(wizard_outcome::opened, t.outcome);
        EXPECT_EQ(back_to, t.current);
        EXPECT_EQ(err_ok, w.error_code);
        EXPECT_EQ("", w.error_text);
    }
}
