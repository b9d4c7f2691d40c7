// The update wizard's own pages: the destination on "Welcome", the choice on
// "Pick Destination", the disk check's texts and its jump when nothing is to
// do, and the last page's result, support button and clean leaving.
#include "UTL_http.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ins_disk_checks.h"
#include "ins_globals.h"
#include "ins_step_fetch.h"
#include "ins_step_run.h"
#include "ins_wizard_update.h"

#include "step_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Outlives the single test, so SetUp empties it; within one test the entries pile up in click
// order.
std::vector<std::string> s_opened;   // the URLs the support button opened
void record_url(const std::string& url)
{
    s_opened.push_back(url);
}

// Ignores the path and reports 2e12 bytes in total with 1e12 free, whatever disk the machine has.
// The disk check tests lean on these figures: 10 KB to install fits, 2e12 KB does not.
err_code_t plenty_of_space(const std::string&, unsigned long long* total, unsigned long long* free)
{
    *total = 2000000000000ull;
    *free = 1000000000000ull;
    return err_ok;
}

// Drives the steps without a window: frame() sets the pointer input, page() runs one step for one
// frame and returns what it drew, and `went` holds the target that step answered with. The disk
// query and the URL opener are replaced, so no result depends on the real disk and no browser
// starts.
class UpdateWizard : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        UTIL_set_disk_space_query(plenty_of_space);
        WIN_set_open_url(record_url);
        s_opened.clear();
    }
    void TearDown() override
    {
        // What this class and its tests changed is put back first and the base class goes last,
        // the mirror of SetUp.
        ins_disk_checks_reset();
        WIN_set_open_url(nullptr);
        UTL_set_lookup_host(saved_lookup_);
        UTL_translate_clear();
        StepTest::TearDown();
    }
    static std::vector<std::string> names(const wizard_collection& w)
    {
        std::vector<std::string> out;
        for (const auto& s : w.steps) out.push_back(s->name);
        return out;
    }
    // Looks a step up by its type, so a test need not know its index, which shifts by one when a
    // path is given. Returns null when the wizard has no such step. The wizard keeps ownership, so
    // the pointer is good only as long as the wizard lives.
    template <typename Step>
    static Step* find(const wizard_collection& w)
    {
        for (const auto& s : w.steps)
            if (auto* step = dynamic_cast<Step*>(s.get())) return step;
        return nullptr;
    }
    // Read when the fixture object is built. GoogleTest builds a new one for each test, before
    // SetUp and the body, so this is the host from before the test set its own.
    std::string saved_lookup_ = UTL_get_lookup_host();
};

TEST_F(UpdateWizard, APathGivenRemovesThePickStep)
{
    const std::vector<std::string> all = {"Welcome", "Pick Destination", "Check Servers", "Scan Existing Files",
                                          "Check Disk Space", "Install", "Finish"};
    EXPECT_EQ(all, names(net_update_wizard("", nullptr, 0)));
    std::vector<std::string> with_path = all;
    // Index 1 is "Pick Destination"; the other six steps must keep their order.
    with_path.erase(with_path.begin() + 1);
    EXPECT_EQ(with_path, names(net_update_wizard("/inst/", nullptr, 0)));
}

// The contact line names the lookup host between two parts that come from
// the table of the language the page is drawn in, also after a switch.
TEST_F(UpdateWizard, TheContactLineFollowsTheLanguageOfThePage)
{
    UTL_http_init();
    UTL_http_set_trace(false);
    UTL_set_lookup_host("127.0.0.1:9");   // refused: the page is read before any answer
    // One wizard serves both languages on purpose: a text fixed when the step was made would still
    // be English in the second round and fail there.
    net_update_wizard wizard("/inst/", nullptr, 0);   // made in English
    auto* fetch = find<any_get_install_info_net>(wizard);
    ASSERT_NE(nullptr, fetch);
    struct language_case {
        int lang;
        const char* text;
    };
    const language_case cases[] = {
        {0, "I am contacting 127.0.0.1:9 to find an update server."},
        {2 /* German */, "Ich kontaktiere 127.0.0.1:9 und suche einen Aktualisierungsserver."},
    };
    for (const language_case& c : cases) {
        SCOPED_TRACE(c.lang);
        // Language 0 loads nothing and relies on no table being loaded yet, so the English row has
        // to come first. The German table stays in force until TearDown clears it.
        if (c.lang) UTL_translate_load(c.lang);
        const wizard_screen s = page(fetch);
        fetch->close();
        EXPECT_EQ(c.text, s.text);
    }
}

TEST_F(UpdateWizard, WelcomeSettlesTheDestinationAndPickKeepsContinueUntilOneIsChosen)
{
    struct row {
        const char* name;
        std::string path;
        std::vector<std::string> known;
        std::string dest;
        bool pick_continue;
    };
    const row rows[] = {
        {"a path given", "/given/", {"/a/", "/b/"}, "/given/", true},
        {"one known installation", "", {"/a/"}, "/a/", true},
        {"two known installations", "", {"/a/", "/b/"}, "", false},
        {"none known", "", {}, "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        all_corvanes = r.known;
        // A leftover value that no row expects. The last two rows want an empty destination, so
        // they prove that the old one is cleared and not merely left alone.
        dest_dir_path = "/earlier/";
        net_update_wizard wizard(r.path, nullptr, 0);
        wizard_screen welcome = page(wizard.steps.front().get());
        EXPECT_EQ(r.dest, dest_dir_path);
        EXPECT_EQ("Halden 10 Web Updater", welcome.title);
        EXPECT_EQ(1, welcome.show_prefs);
        EXPECT_EQ(nullptr, welcome.back);
        // Index 1 is "Pick Destination" without a path and "Check Servers" with one; Welcome leads
        // to whichever is there.
        EXPECT_EQ(wizard_target(wizard.steps[1].get()), welcome.next);
        // The first row has a path and therefore no pick step, so its pick_continue is not looked
        // at.
        if (auto* pick = find<net_pick_dest>(wizard)) {
            const wizard_screen s = page(pick);
            EXPECT_EQ(r.pick_continue, !s.next.is_none());
            // Fewer than two includes none: the empty list gets the same sentence as a single
            // copy, and only the withheld CONTINUE tells the two apart.
            EXPECT_EQ(r.known.size() < 2 ? "I found the following copy of Halden 10 to update."
                                         : "You have more than one copy of Halden 10 installed on this computer.  "
                                           "Please select which copy of Halden 10 you would like to update.",
                      s.text);
            // CONTINUE depends on the destination at the time of drawing: once it is filled in,
            // the next frame of the same step offers the button.
            if (!r.pick_continue) {
                dest_dir_path = "/b/";   // what the list sets when one is chosen
                EXPECT_FALSE(page(pick).next.is_none());
            }
        }
    }
}

TEST_F(UpdateWizard, TheBetaBoxChoosesBetaReleases)
{
    ins_set_beta(0);
    net_update_wizard wizard("/inst/", nullptr, 0);
    wizard_func* welcome = wizard.steps.front().get();
    // Starting from 0, the first click must give 1 and the second 0, so the box toggles instead of
    // only switching on.
    for (int expected : {1, 0}) {
        // A click takes two frames, one with the press and one with the release; the setting is
        // read after the second.
        frame(255, 405, press);
        page(welcome);
        frame(255, 405, release);
        page(welcome);
        EXPECT_EQ(expected, stg.beta);
    }
}

TEST_F(UpdateWizard, TheDiskCheckNamesTheDownloadSize)
{
    struct row {
        float kb;
        const char* size;
    };
    net_update_wizard wizard("/inst/", nullptr, 0);
    auto* check = find<net_check_disk>(wizard);
    sim_info.release_name = "10.51r2";
    // The units are decimal and the change to GB comes just above 1000000 KB: exactly 1000000 is
    // still "1000 MB", one more is "1.0 GB". 250400 / 1000 = 250.4 is shown as "250 MB".
    for (const row& r : {row{1000000, "1000 MB"}, row{1000001, "1.0 GB"}, row{250400, "250 MB"}}) {
        SCOPED_TRACE(r.size);
        // A count above zero keeps the step on its own page; with nothing to fetch or delete it
        // would jump to the last one.
        stg.fetch_count = 3;
        stg.download_kb = r.kb;
        stg.install_kb = 10;
        const wizard_screen s = page(check);
        EXPECT_EQ(wizard_target(check), went);
        EXPECT_EQ(std::string("You are about to download ") + r.size +
                      " of compressed data to update to 10.51r2.",
                  s.text);
        EXPECT_FALSE(s.next.is_none());
    }
    stg.install_kb = 2e12f;   // more than the disk holds
    const wizard_screen s = page(check);
    EXPECT_TRUE(s.next.is_none());
    // Position 0 means the text begins with this sentence; what follows it is left open.
    EXPECT_EQ(0u, s.text.find("There is a newer version of Halden 10 available, but you do not have enough"));
}

TEST_F(UpdateWizard, NothingToDoGoesStraightToTheUpToDatePage)
{
    net_update_wizard wizard("/inst/", nullptr, 0);
    // Welcome is not drawn in this test, so the folder that the last page names is set by hand.
    dest_dir_path = "/inst/";
    stg.fetch_count = stg.delete_count = 0;
    const wizard_screen jump = page(find<net_check_disk>(wizard));
    EXPECT_EQ(wizard_target(wizard.steps.back().get()), went);
    EXPECT_TRUE(jump.next.is_none());   // a CONTINUE in the same frame cannot send it to the install
    const wizard_screen done = page(wizard.steps.back().get());
    EXPECT_EQ("Finshed Web Update", done.title);
    EXPECT_EQ("This copy of Halden (/inst/) is already up to date.", done.text);
    EXPECT_EQ(std::vector<std::string>{"Fly Halden Now"}, done.buttons);
    EXPECT_EQ(std::vector<wizard_target>{wizard_target::launch()}, done.button_targets);
    EXPECT_TRUE(done.next.is_quit());

    // One file to delete and none to fetch already counts as work, so the same page now reports a
    // finished update.
    stg.delete_count = 1;
    EXPECT_EQ("I have finished updating /inst/.", page(wizard.steps.back().get()).text);
}

// The last page says where a folder in the release's way went, after a
// finished update and after a failed one alike.
TEST_F(UpdateWizard, TheLastPageNamesWhatWasMovedAside)
{
    // sim_info outlives the test, so the list is put back when the scope ends.
    restore_on_exit<decltype(sim_info.moved_aside)> moved{sim_info.moved_aside};
    sim_info.moved_aside = {{"/inst/Custom/maps", "/inst/Custom/maps (moved aside)"}};
    const std::string said = "\n\n/inst/Custom/maps stood where the update puts a file or folder. I moved it, "
                             "with everything in it, to /inst/Custom/maps (moved aside).";
    net_update_wizard wizard("/inst/", nullptr, 0);
    dest_dir_path = "/inst/";
    stg.fetch_count = 1;
    EXPECT_EQ("I have finished updating /inst/." + said, page(wizard.steps.back().get()).text);
    wizard.error_code = make_err(err_domain_errno, ENOSPC);
    wizard.error_text = "no room";
    const std::string failed = page(wizard.steps.back().get()).text;
    // Compares only the end of the text, as the failure message stands before it. The min keeps
    // the subtraction from wrapping below zero: a text shorter than `said` is then compared whole
    // and reported as a mismatch, where substr would otherwise throw for a start past the end.
    EXPECT_EQ(said, failed.substr(failed.size() - std::min(failed.size(), said.size()))) << failed;
    wizard.steps.back()->close();
}

TEST_F(UpdateWizard, AFailureShowsItsTextTheSupportPageAndIsClearedOnLeaving)
{
    UTL_set_lookup_host("lookup.example:8080");
    struct row {
        const char* name;
        err_code_t code;
        const char* text;
    };
    // The domain of the error code picks the advice: a curl error points to the internet
    // connection, an errno error such as a full disk does not.
    const row rows[] = {
        {"the network's", make_err(err_domain_curl, CURLE_COULDNT_CONNECT),
         "There was a problem updating Halden.  Please check your internet connection and try again, or contact "
         "Tessaly Research tech support for help."},
        {"any other", make_err(err_domain_errno, ENOSPC),
         "There was a problem updating Halden.  Please try the updater again later or contact Tessaly Research tech "
         "support for help."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        net_update_wizard wizard("/inst/", nullptr, 0);
        wizard_func* done = wizard.steps.back().get();
        wizard.error_code = r.code;
        wizard.error_text = "the file went missing";
        // The point lies on the support button. Text and buttons are checked on the release frame,
        // the one that completes the click.
        frame(500, 300, press);
        wizard_screen s = page(done);
        frame(500, 300, release);
        s = page(done);
        EXPECT_EQ(std::string(r.text) + "\n\n(The technical problem was: the file went missing.)", s.text);
        EXPECT_TRUE(s.buttons.empty());
        done->close();
        // Code and text live in the wizard, not in the step, so close() has to reset them there or
        // the failure would still be set after the page was left.
        EXPECT_EQ(err_ok, wizard.error_code);
        EXPECT_EQ("", wizard.error_text);
    }
    // One entry for each row, so a click opens the page once and not once per frame. The address
    // is built from the lookup host, port included.
    EXPECT_EQ((std::vector<std::string>{"http://lookup.example:8080/_lookup_10_/installer_support_330.html",
                                        "http://lookup.example:8080/_lookup_10_/installer_support_330.html"}),
              s_opened);
}

} // namespace
