// The add-or-remove-scenery wizard's own pages: its steps with and without a
// given installation, the welcome and pick pages, Back from the map, the
// last page's texts for every outcome, and the upgrade mode's jump into the
// update.
#include "step_fixture.h"

#include "UTL_memory.h"
#include "WIN_services.h"
#include "ins_disk_checks.h"
#include "ins_globals.h"
#include "ins_wizard_scenery.h"
#include "ins_wizard_update.h"
#include "tman.h"
#include "tman_refs.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

std::vector<std::string> s_opened;   // the URLs the support button opened
// Stands in for opening a browser, so a click on the support button leaves only an entry in
// s_opened to compare.
void record_url(const std::string& url)
{
    s_opened.push_back(url);
}

// Switches the free space that fake_space reports. SetUp puts it back to true because the map test
// ends with it false.
bool s_roomy = true;
// The query itself succeeds either way, so a page can differ between rounds only through the free
// bytes: 1000000000000 when roomy, 1000 when not.
err_code_t fake_space(const std::string&, unsigned long long* total, unsigned long long* free)
{
    *total = 2000000000000ull;
    *free = s_roomy ? 1000000000000ull : 1000ull;
    return err_ok;
}

// Gives the first step whose dynamic type is Step or derives from it, or null when the wizard has
// none. The wizard keeps ownership, so the pointer is good only while that wizard lives.
template <typename Step>
Step* find(const wizard_collection& w)
{
    for (const auto& s : w.steps)
        if (auto* step = dynamic_cast<Step*>(s.get())) return step;
    return nullptr;
}

// Replaces the disk space query and the URL opener, both process-wide, around each test, so
// results depend neither on the machine's disk nor on a browser. TearDown also runs after a failed
// ASSERT, which keeps a test's hooks from reaching the next one.
class SceneryWizard : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        s_roomy = true;
        UTIL_set_disk_space_query(fake_space);
        WIN_set_open_url(record_url);
        s_opened.clear();
    }
    void TearDown() override
    {
        ins_disk_checks_reset();
        WIN_set_open_url(nullptr);
        UTL_set_lookup_host(saved_lookup_);
        StepTest::TearDown();
    }
    // Read while the fixture is constructed, before a test body can change the lookup host, so
    // TearDown restores the value from before the test.
    std::string saved_lookup_ = UTL_get_lookup_host();
    still_step menu_{nullptr, "menu"};
};

TEST_F(SceneryWizard, TheStepsDependOnTheGivenInstallationAndTheUpgradeMode)
{
    const std::vector<std::string> given = {"Welcome", "Check Servers", "Scan Existing Files", "Select New Scenery",
                                            "Install", "Finish"};
    EXPECT_EQ(given, step_names(add_remove_scenery_wizard("/inst/", 0, nullptr)));
    // With an empty path there is no Welcome; Select Halden settles the folder instead, and it
    // must come before the scan, which needs one.
    const std::vector<std::string> from_menu = {"Check Servers",      "Select Halden", "Scan Existing Files",
                                                "Select New Scenery", "Install",       "Upgrade Demo"};
    add_remove_scenery_wizard upgrade("", 1, &menu_);
    EXPECT_EQ(from_menu, step_names(upgrade));
    // The first step has nothing before it in the wizard, so Back leads to the parent.
    EXPECT_EQ(&menu_, upgrade.prev_for_step(upgrade.steps.front().get()));
}

TEST_F(SceneryWizard, WelcomeSettlesTheGivenInstallation)
{
    for (int upgrade : {0, 1}) {
        SCOPED_TRACE(upgrade);
        // A different folder is put in first, so the check below proves that the given path
        // replaces an earlier choice.
        dest_dir_path = "/earlier/";
        add_remove_scenery_wizard w("/inst/", upgrade, nullptr);
        const wizard_screen s = page(w.steps.front().get());
        EXPECT_EQ("/inst/", dest_dir_path);
        EXPECT_EQ("Halden 10 Installer", s.title);
        EXPECT_EQ(upgrade ? "Welcome to the Halden 10 Installer / Updater.  I will guide you through the process of "
                            "upgrading your Halden 10 Demo to a Full Installation of Halden."
                          : "Welcome to the Halden 10 Installer / Updater.  I will guide you through the process of "
                            "adding and removing scenery.",
                  s.text);
        EXPECT_EQ(1, s.show_prefs);
        // This wizard was built with a null parent, so its first page has nowhere to go back to.
        EXPECT_EQ(nullptr, s.back);
        EXPECT_EQ(wizard_target(w.steps[1].get()), s.next);
    }
}

TEST_F(SceneryWizard, ThePickPageTakesTheOnlyInstallationAtOnceAndWaitsForAChoiceAmongSeveral)
{
    struct row {
        const char* name;
        std::vector<std::string> known;
        std::string dest;
        bool next;
        const char* text;
    };
    // Only more than one known copy changes the wording: the empty list gets the same sentence as
    // a single copy, but no folder and no next target.
    const row rows[] = {
        {"one", {"/a/"}, "/a/", true, "I found the following copy of Halden 10 to add scenery to."},
        {"two", {"/a/", "/b/"}, "", false,
         "You have more than one copy of Halden 10 installed on this computer.  Please pick which copy of Halden 10 "
         "you would like to add scenery to."},
        {"none", {}, "", false, "I found the following copy of Halden 10 to add scenery to."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        all_corvanes = r.known;
        dest_dir_path.clear();
        // Leftovers of an earlier server fetch: a name and two mirrors. Opening the pick page has
        // to drop them, which is checked before the page is drawn.
        server_list.final_name = "10.50r1";
        server_list.mirrors.resize(2);
        add_remove_scenery_wizard w("", 0, &menu_);
        auto* pick = find<dvd_pick_scenery>(w);
        // Even with a single copy the step opens as itself: the folder is filled in, but the user
        // still sees the page and continues from it.
        EXPECT_EQ(pick, wizard_open(pick));
        EXPECT_EQ("", server_list.final_name);
        EXPECT_TRUE(server_list.mirrors.empty());
        const wizard_screen s = page(pick);
        EXPECT_EQ("Select Halden 10 to Add or Remove Scenery", s.title);
        EXPECT_EQ(r.dest, dest_dir_path);
        EXPECT_EQ(r.next, !s.next.is_none());
        EXPECT_EQ(r.text, s.text);
        EXPECT_EQ(&menu_, s.back);   // the fetch before it skips back
    }
}

TEST_F(SceneryWizard, BackFromTheMapPassesOverTheScan)
{
    // Here Back passes over two steps, the scan and Check Servers, and lands on Welcome. In the
    // wizard below, Select Halden sits directly before the scan, so only the scan is passed over.
    add_remove_scenery_wizard given("/inst/", 0, nullptr);
    EXPECT_EQ(given.steps.front().get(), given.prev_for_step(find<dvd_edit_scenery>(given)));
    add_remove_scenery_wizard picked("", 0, &menu_);
    EXPECT_EQ(find<dvd_pick_scenery>(picked), picked.prev_for_step(find<dvd_edit_scenery>(picked)));
}

TEST_F(SceneryWizard, TheMapGreysContinueWhenTheSelectionDoesNotFit)
{
    // Sixteen bytes hold 2 by 2 pixels of four bytes each. The texture table is global, so the
    // entry is removed again at the end of the test.
    auto* px = static_cast<unsigned char*>(std::calloc(16, 1));   // the table takes it
    tman.load_texture_mem_idx(tman_ref_world_map, 0x2, px, 2, 2, 1, "world map");
    dest_dir_path = "/inst/";
    add_remove_scenery_wizard w("/inst/", 0, nullptr);
    auto* edit = find<dvd_edit_scenery>(w);
    for (bool roomy : {true, false}) {
        SCOPED_TRACE(roomy);
        s_roomy = roomy;
        // About five million bytes to install: far below the roomy figure and far above the 1000
        // bytes free in the second round.
        stg.install_kb = 5000;
        const wizard_screen s = page(edit);
        EXPECT_EQ("Select Scenery", s.title);
        EXPECT_EQ(roomy, !s.next.is_none());
        // Position 0 means the text begins with this sentence; whatever follows it is left open.
        EXPECT_EQ(0u, s.text.find("Click on the world map to select what scenery you would like to install."));
    }
    tman.unload_texture(tman_ref_world_map);
}

// fetch and delete as the last size computation left them, with and without an error
TEST_F(SceneryWizard, TheLastPageNamesWhatChangedAndWhatWentWrong)
{
    UTL_set_lookup_host("lookup.example:8080");
    // The two errors differ in domain, and the domain picks the advice: a curl error asks the user
    // to check the connection, an errno error to try again later.
    const err_code_t bad_net = make_err(err_domain_curl, CURLE_COULDNT_CONNECT);
    const err_code_t other = make_err(err_domain_errno, ENOSPC);
    const std::string net_end = "  Some of your scenery may not be usable.  Please check your internet connection "
                                "and try again, or contact Tessaly Research tech support for help.";
    const std::string other_end = "  Some of your scenery may not be usable.  Please try the installer again later or "
                                  "contact Tessaly Research tech support for help.";
    const std::string technical = "\n\n(The technical problem was: the cause.)";
    struct row {
        int fetch, del;
        err_code_t error;
        std::string text;
    };
    // The verb follows which counts are above zero: 3 and 0 is installing, 3 and 2 adding and
    // removing, 0 and 2 removing, 0 and 0 updating. The last row shows that -1 counts as nothing
    // done, and that its code, not built by make_err, gets the connection advice too.
    const row rows[] = {
        {3, 0, err_ok, "I have successfully installed more scenery to match your choices on the map."},
        {3, 2, err_ok, "I have successfully added and removed scenery to match your choices on the map."},
        {0, 2, err_ok, "I have successfully removed scenery to match your choices on the map."},
        {0, 0, err_ok, "I have successfully updated scenery to match your choices on the map."},
        {3, 0, bad_net, "There were errors while installing your scenery." + net_end + technical},
        {3, 2, other, "There were errors while adding and removing your scenery." + other_end + technical},
        {0, 2, bad_net, "There were errors while removing your scenery." + net_end + technical},
        {0, 0, other, "There were errors while updating your scenery." + other_end + technical},
        {-1, -1, err_code_t(0x80000004u), "There were errors while updating your scenery." + net_end + technical},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        dest_dir_path = "/inst/";
        add_remove_scenery_wizard w("/inst/", 0, nullptr);
        auto* done = find<dvd_done_scenery>(w);
        // The error has to be in place before the step opens, because opening decides whether an
        // update wizard exists.
        w.error_code = r.error;
        w.error_text = "the cause";
        EXPECT_EQ(done, wizard_open(done));
        // Set after opening, so the wording has to come from the counts as they stand when the
        // page is drawn.
        stg.fetch_count = r.fetch;
        stg.delete_count = r.del;
        // Emptied for each row, so the comparison below sees exactly the one URL this row's click
        // opened.
        s_opened.clear();
        const wizard_screen s = page(done);
        EXPECT_EQ("Finished With Add/Remove Scenery", s.title);
        EXPECT_EQ(r.text, s.text);
        EXPECT_TRUE(s.next.is_quit());
        EXPECT_EQ(nullptr, s.back);
        if (r.error == err_ok) {
            ASSERT_NE(nullptr, done->update_wizard);
            EXPECT_EQ((std::vector<std::string>{"Check For Updates", "Run Halden Now"}), s.buttons);
            // The first button leads into the update wizard that the step holds, so that wizard
            // must stay alive as long as the page can be clicked.
            EXPECT_EQ((std::vector<wizard_target>{done->update_wizard->steps.front().get(), wizard_target::launch()}),
                      s.button_targets);
            EXPECT_EQ("/inst/", done->update_wizard->install_path);
        } else {
            EXPECT_EQ(nullptr, done->update_wizard);
            EXPECT_TRUE(s.buttons.empty());
            click(done, 500, 300);   // Contact Support
            // The host and port are the ones set at the top of the test, which shows the address
            // is built from the current lookup host.
            EXPECT_EQ(std::vector<std::string>{"http://lookup.example:8080/_lookup_10_/installer_support_330.html"},
                      s_opened);
            // Closing the page clears the parent wizard's error and its text, so a further attempt
            // does not start out as failed.
            done->close();
            EXPECT_EQ(err_ok, w.error_code);
            EXPECT_EQ("", w.error_text);
        }
    }
}

TEST_F(SceneryWizard, TheUpgradeGoesStraightIntoTheUpdateAfterASuccessOnly)
{
    all_corvanes = {"/demo/"};
    // The wizard gets an empty path, so the "/demo/" found in the update wizard at the end can
    // only have come from this global.
    dest_dir_path = "/demo/";
    add_remove_scenery_wizard w("", 1, &menu_);
    auto* done = find<dvd_done_scenery>(w);

    w.error_code = make_err(err_domain_curl, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(done, wizard_open(done));   // the failure is shown, even in the upgrade mode
    EXPECT_TRUE(page(done).buttons.empty());
    // Clears the connection error set above. Without it the second opening of the same step would
    // show the failure again instead of moving on.
    done->close();

    // After a success in upgrade mode, opening the step yields the update wizard's first step
    // rather than the step itself, and g_wizard has to follow.
    wizard_func* now = wizard_open(done);
    ASSERT_NE(nullptr, done->update_wizard);
    EXPECT_EQ(done->update_wizard->steps.front().get(), now);
    EXPECT_EQ(now, g_wizard);
    EXPECT_EQ("/demo/", done->update_wizard->install_path);
    // The update wizard takes over the menu as its parent, so Back on its first page returns to
    // the menu and not to the finished scenery page.
    EXPECT_EQ(&menu_, done->update_wizard->parent);
    const wizard_screen s = page(now);
    EXPECT_EQ("Halden 10 Web Updater", s.title);
    EXPECT_EQ(&menu_, s.back);
}

} // namespace
