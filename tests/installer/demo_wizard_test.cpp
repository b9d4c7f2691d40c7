// The web demo wizard: its last page after a success and after each kind of
// failure, the support page it offers, the error it forgets when left, and
// the wording of its server check, which names the maker's web site.
#include "step_fixture.h"

#include "UTL_http.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "ins_wizard_demo.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Language number given to UTL_translate_load; the tests that pass it expect German wording
// afterwards.
constexpr int k_german = 2;

// A step before the last page, and the last page.
class done_wizard : public wizard_collection {
public:
    done_wizard() : wizard_collection(nullptr)
    {
        // A step stands in front of the last page, so a null back target is the page's own choice
        // and not just the lack of a predecessor.
        before = add_step(std::make_unique<still_step>(this, "Install"));
        done = add_step(std::make_unique<demo_done>(this));
    }
    // Both pointers are borrowed: add_step takes over the unique_ptr, so they are good only while
    // this wizard lives.
    still_step* before;
    demo_done* done;
};

// WIN_set_open_url is given a plain function, which can carry no state of its own, so the
// addresses are gathered in a global that SetUp empties.
std::vector<std::string> g_opened;
void record_url(const std::string& url)
{
    g_opened.push_back(url);
}

class DemoDone : public StepTest {
protected:
    // With the recorder in place a click on the support button starts no browser; the address it
    // would open lands in g_opened.
    void SetUp() override
    {
        StepTest::SetUp();
        g_opened.clear();
        WIN_set_open_url(record_url);
    }
    // The opener, the lookup host and the translation table outlive a test, so they are put back
    // here; a German table left loaded would turn the next test's English expectations into
    // failures.
    void TearDown() override
    {
        WIN_set_open_url(nullptr);
        UTL_set_lookup_host("localhost");
        UTL_translate_clear();
        StepTest::TearDown();
    }
    // Hides the base class's page(step) and calls it by its full name, so the tests need not name
    // the step.
    wizard_screen page() { return StepTest::page(w.done); }
    // Google Test builds a new fixture for each test, so an error code set on this wizard in one
    // test is gone in the next.
    done_wizard w;
};

// Expected when the connection itself failed; the page then adds the technical cause in brackets
// after a blank line.
const char* const k_bad_net_text =
    "There was a problem installing the Halden 10 Demo.  Please check your internet connection and try again, or "
    "contact Tessaly Research tech support for help.";
const char* const k_other_text =
    "There was a problem installing the Halden 10 Demo.  Please try the demo installer again later or contact "
    "Tessaly Research tech support for help.";

} // namespace

TEST_F(DemoDone, ASuccessNamesTheFolderAndOffersOnlyTheDemo)
{
    dest_dir_path = "/home/u/Halden 10/";
    const wizard_screen s = page();
    EXPECT_EQ("Finshed Web Demo Install", s.title);
    EXPECT_EQ("I have finished installing the Halden 10 web demo at: /home/u/Halden 10/.", s.text);
    EXPECT_EQ(std::vector<std::string>{"Fly Halden 10 Now"}, s.buttons);
    EXPECT_EQ(std::vector<wizard_target>{wizard_target::launch()}, s.button_targets);
    EXPECT_EQ(nullptr, s.back) << "no way back to the installation";
    EXPECT_TRUE(s.next.is_quit());
    EXPECT_EQ(wizard_target(w.done), went);
}

TEST_F(DemoDone, AFailureSaysWhichKindAndOffersSupportButNeverTheSimulator)
{
    struct failure_case {
        const char* name;
        err_code_t code;
        const char* text;
    };
    // The two curl codes and the unreachable service lead to advice about the internet connection.
    // A missing file or a full disk would not be helped by that, so they expect the other text.
    const failure_case cases[] = {
        {"refused connection", make_err(err_domain_curl, CURLE_COULDNT_CONNECT), k_bad_net_text},
        {"timed out", make_err(err_domain_curl, CURLE_OPERATION_TIMEDOUT), k_bad_net_text},
        {"service unreachable", err_code_t(0x80000004u), k_bad_net_text},
        {"not found", make_err(err_domain_http, 404), k_other_text},
        {"disk full", make_err(err_domain_errno, ENOSPC), k_other_text},
    };
    // The support address is built from this host, which is why the expected link begins with it.
    // Nothing has to listen there, because the opener only records.
    UTL_set_lookup_host("127.0.0.1:8123");
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A destination is set even though the install failed, so the missing launch button is due
        // to the error and not to an empty path.
        dest_dir_path = "/home/u/Halden 10/";
        w.error_code = c.code;
        w.error_text = "the cause";
        // The expectation at the end of the round compares the whole vector, so one address left
        // from the round before would break it.
        g_opened.clear();
        rest();
        wizard_screen s = page();
        EXPECT_EQ("Finshed Web Demo Install", s.title);
        EXPECT_EQ(std::string(c.text) + "\n\n(The technical problem was: the cause.)", s.text);
        // Support is not among the listed buttons; it is reached below by a click at a position on
        // the page.
        EXPECT_TRUE(s.buttons.empty());
        EXPECT_EQ(nullptr, s.back);
        EXPECT_TRUE(s.next.is_quit());

        click(w.done, 500, 300);   // Contact Support
        EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1:8123/_lookup_10_/installer_support_330.html"},
                  g_opened);
    }
}

TEST_F(DemoDone, LeavingThePageForgetsTheError)
{
    w.error_code = make_err(err_domain_http, 500);
    w.error_text = "Internal Server Error";
    wizard_open(w.done);
    // close() is what drops the error. The page opened again afterwards therefore shows the
    // success button, as though nothing had failed.
    w.done->close();
    EXPECT_EQ(err_ok, w.error_code);
    EXPECT_EQ("", w.error_text);
    dest_dir_path = "/d/";
    EXPECT_EQ(std::vector<std::string>{"Fly Halden 10 Now"}, page().buttons);
}

TEST_F(DemoDone, GermanTextsComeFromTheTable)
{
    UTL_translate_load(k_german);
    dest_dir_path = "/d/";
    const wizard_screen s = page();
    EXPECT_EQ("Installation der Web-Demo abgeschlossen", s.title);
    EXPECT_EQ("Ich habe die Web-Demo von Halden 10 hier installiert: /d/.", s.text);
    EXPECT_EQ(std::vector<std::string>{"Jetzt mit Halden 10 fliegen"}, s.buttons);
}

TEST_F(DemoDone, TheWizardsStepsInOrder)
{
    // Declared before the wizard that keeps a pointer to it, so it is destroyed after that wizard.
    still_step menu(nullptr, "menu");
    demo_install_wizard demo(&menu);
    std::vector<std::string> names;
    for (const auto& step : demo.steps) names.push_back(step->name);
    EXPECT_EQ((std::vector<std::string>{"License", "Check Servers", "Pick Destination", "Install", "Finish"}), names);
    // The first step has no predecessor in the list, so going back from it leads to the step the
    // wizard was constructed with.
    EXPECT_EQ(&menu, demo.prev_for_step(demo.steps.front().get()));
}

TEST(DemoServerCheck, TheHostNameOfTheMakersSite)
{
    struct host_case {
        const char* address;
        const char* host;
    };
    const host_case cases[] = {
        {"http://halden.invalid/", "halden.invalid"},
        {"https://www.example.com:8080/demo/page.html", "www.example.com:8080"},
        {"http://127.0.0.1:9", "127.0.0.1:9"},
        {"example.com/x", "example.com"},
        {"", ""},
    };
    for (const host_case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.host, ins_web_host_name(c.address));
    }
}

// The contact line names the maker's web site between two translated parts,
// so a translated run finds every part in its table.
TEST(DemoServerCheck, TheContactLineNamesTheMakersSiteInTheUsersLanguage)
{
    UTL_http_init();
    UTL_http_set_trace(false);
    engine_globals_guard globals;
    restore_on_exit<stg_class> stg_saved(stg);
    // This test has no fixture to tidy up after it, so the web site is saved here and put back by
    // hand at the end.
    const std::string web_site = ins_get_web_site();
    ins_set_web_site("http://www.maker.test/download/");
    UTL_set_lookup_host("127.0.0.1:9");   // refused: the page is read before any answer
    struct language_case {
        int lang;
        const char* text;
    };
    // Language 0 loads no table, which leaves the built-in English.
    const language_case cases[] = {
        {0, "I am contacting www.maker.test to find a demo server."},
        {k_german, "Ich kontaktiere www.maker.test und suche einen Demo-Server."},
    };
    for (const language_case& c : cases) {
        SCOPED_TRACE(c.lang);
        if (c.lang) UTL_translate_load(c.lang);
        // Built afresh for each language and only after its table is loaded, so whatever
        // ins_demo_net_msgs() looks up is found in that language.
        wizard_collection w(nullptr);
        wizard_func* fetch =
            w.add_step(std::make_unique<any_get_install_info_net>(&w, false, true, false, ins_demo_net_msgs()));
        wizard_screen s;
        fetch->go(s);
        // go() has begun a transfer; closing the step ends it before the wizard is destroyed. The
        // page text is already in s.
        fetch->close();
        EXPECT_EQ(c.text, s.text);
        UTL_translate_clear();
    }
    ins_set_web_site(web_site);
    UTL_set_lookup_host("localhost");
    UTL_http_set_trace(true);
}
