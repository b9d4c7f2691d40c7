// The new installation's folder and the list of installations, over real
// folders in a private home: each location state with no test folder left
// behind, the check once per change, the plan's scan, the choosers' answers
// (stand-ins for the dialog) and the walk up from a folder inside an
// installation.
#include "step_fixture.h"

#include "FILE_ops.h"
#include "UTL_app_info.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "ZAZOVO_alert.h"
#include "drawn_text.h"
#include "ins_checksum.h"
#include "ins_disk_checks.h"
#include "ins_step_pick.h"
#include "lock_holder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace halden_test;

namespace {

// The first string is the name the step starts with and the second is the text shown while the
// name is empty. The tests compare both word for word.
const any_pick_install_msgs k_msgs{"Halden 10", "Type a name.", "Pick a place.", "Enough room.", "Too little room."};

// What the stand-ins saw and answer.
struct services_script {
    // Counts failed creations too. Most tests compare it with a value taken just before the act.
    int make_calls = 0;
    err_code_t make_answer = err_ok;   // not 0: make_folder fails with it
    // Null plays a cancelled dialog. The pointer is not owned, so the string behind it must
    // outlive the click that opens the chooser.
    const char* chooser_answer = nullptr;
    std::vector<std::string> chooser_starts;
    int scan_failures = 0;             // calls that answer 2 before the real scan answers
};
services_script g_script;

// With no scripted answer the real make_folder runs, so the states come from what the file system
// really says.
err_code_t counting_make_folder(const std::string& path)
{
    ++g_script.make_calls;
    return g_script.make_answer ? g_script.make_answer : make_folder(path);
}
// Each answer is a fresh heap copy, so the script's own string is never handed out.
char* scripted_chooser(const char*, const char*, const char*, const char* start)
{
    g_script.chooser_starts.push_back(start);
    return g_script.chooser_answer ? strdup(g_script.chooser_answer) : nullptr;
}
// A scripted failure returns before next and progress are touched. Once the count is used up, the
// real scan answers.
int scripted_scan(int& next, int existence_only, float& progress)
{
    if (g_script.scan_failures > 0) {
        --g_script.scan_failures;
        return 2;
    }
    return checksum_directory(next, existence_only, progress);
}

// The last alert as five strings: title, text, two further lines and the mode as a number. Empty
// means that no alert came since the last clear.
std::vector<std::string> g_alert;
void keep_alert(const std::string& title, const std::string& text, const std::string& line3,
                const std::string& line4, ZAZOVO_alert_mode_t mode, const char*, int)
{
    g_alert = {title, text, line3, line4, std::to_string(mode)};
}

class PickTest : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        const char* home = std::getenv("HOME");
        // Kept apart from the value, so that an unset HOME is later unset again and not left as an
        // empty string.
        had_home_ = home != nullptr;
        if (home) old_home_ = home;
        // HOME gets the path without its trailing slash.
        setenv("HOME", home_.path().substr(0, home_.path().size() - 1).c_str(), 1);
        mkdir((home_ / ".halden").c_str(), 0755);
        g_script = services_script();
        ins_pick_services.make_folder = counting_make_folder;
        ins_pick_services.pick_folder = scripted_chooser;
        ins_pick_services.scan = scripted_scan;
        all_corvanes.clear();
        dest_dir_path.clear();
        ZAZOVO_set_alert_presenter(keep_alert);
        system_info_writable.window_ready = true;
        g_alert.clear();
        halden_log_start();   // the log's ring, which the failures write to
    }
    void TearDown() override
    {
        ZAZOVO_set_alert_presenter(nullptr);
        system_info_writable.window_ready = false;
        ins_pick_services.reset();
        ins_disk_checks_reset();
        all_corvanes.clear();
        // HOME goes back while home_ still exists: the fixture's members are destroyed after
        // TearDown.
        if (had_home_)
            setenv("HOME", old_home_.c_str(), 1);
        else
            unsetenv("HOME");
        StepTest::TearDown();
    }
    // What the folder holds, by name.
    static std::vector<std::string> names_in(const std::string& folder)
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
        // A directory iterator gives no fixed order. Sorting lets two listings be compared with
        // ==.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Makes missing parents as well, accepts a folder that exists, and returns the path with one
    // trailing slash, the form in which the tests compare parent_folder and dest_dir_path.
    std::string make_dir(const std::string& path)
    {
        std::filesystem::create_directories(path);
        return path.back() == '/' ? path : path + "/";
    }
    // These four subfolders are enough for the folder to count as an installation. A folder with
    // just Output and Resources is turned down in the alert test below.
    std::string make_installation(const std::string& path)
    {
        for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"}) make_dir(path + "/" + sub);
        // The folder exists by now; this call is for the trailing slash.
        return make_dir(path);
    }
    temp_dir home_;
    // Separate from home_, which the step takes for the desktop folder.
    temp_dir dir;

private:
    bool had_home_ = false;
    std::string old_home_;
};

class PickStep : public PickTest {
protected:
    void SetUp() override
    {
        PickTest::SetUp();   // the home folder first: the step reads it once
        wizard = std::make_unique<one_step_wizard<any_pick_install>>(0, 0, k_msgs);
    }
    // The step opened on parent with the name; one frame.
    wizard_screen first_frame(const std::string& parent, const std::string& name)
    {
        // The fields are set before open(), which makes the next frame check the location anew.
        // One step can therefore serve many rows.
        w().step->parent_folder = parent;
        w().step->install_name = name;
        w().step->open();
        return page(w().step);
    }
    one_step_wizard<any_pick_install>& w() { return *wizard; }
    // A pointer, because a plain member would be constructed before SetUp has set the private HOME
    // that the step reads.
    std::unique_ptr<one_step_wizard<any_pick_install>> wizard;
};

TEST_F(PickStep, EachLocationStateLeavesNoTestFolderBehind)
{
    struct row {
        const char* name;
        std::string parent, install_name;
        // The expected location_state. In these tests 0 is fine, 1 a bad name, 2 a parent without
        // write permission, 3 a read-only one, 4 a folder that exists and 5 any other failure.
        int state;
        std::string text_start;
    };
    const std::string parent = make_dir(dir / "parent");
    make_dir(parent + "Taken");
    make_installation(parent + "Installed");
    write_file(parent + "A file", "");
    const std::vector<row> rows = {
        {"slash", parent, "a/b", 1, "Please pick a name for your Halden folder"},
        {"backslash", parent, "a\\b", 1, "Please pick a name for your Halden folder"},
        {"colon", parent, "a:b", 1, "Please pick a name for your Halden folder"},
        {"existing folder", parent, "Taken", 4, "The folder 'Taken' already exists inside the folder '" + parent},
        {"existing installation", parent, "Installed", 4, "The folder 'Installed' already exists"},
        {"a file of that name", parent, "A file", 5, "Halden cannot be installed to the location '" + parent},
        {"no parent", dir / "nowhere/", "X", 5, "Halden cannot be installed to the location '"},
        {"fine", parent, "New", 0, "I will create the folder 'New' inside the folder '" + parent + "'."},
    };
    // Holds "A file", "Installed" and "Taken". A "New" left behind by the check of the last row
    // would break the comparison.
    const std::vector<std::string> before = names_in(parent);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both counts run on through all rows, so each row is measured against its own start.
        const int made = g_script.make_calls;
        const int logged = log_lines_with("Attempting to validate the install path");
        const wizard_screen s = first_frame(r.parent, r.install_name);
        EXPECT_EQ(r.state, w().step->location_state);
        EXPECT_EQ(r.text_start, s.text.substr(0, r.text_start.size()));
        // Compares two truths, so it fails both when a good location is refused and when a bad one
        // lets the user go on.
        EXPECT_EQ(r.state == 0, s.next == wizard_target(w().after));
        // The destination is set even for a refused name: "a/b" gives the parent followed by
        // "a/b/".
        EXPECT_EQ(r.parent + r.install_name + "/", dest_dir_path);
        EXPECT_EQ(before, names_in(parent));
        // "a/b" and "Taken" expect no call, while "A file", the missing parent and "New" expect
        // one each.
        EXPECT_EQ(r.state == 1 ? made : made + (r.state != 4), g_script.make_calls);   // bad names touch nothing
        EXPECT_EQ(logged + (r.state == 5), log_lines_with("Attempting to validate the install path"));
    }
    // Trying the location must not create the missing parent on the way.
    EXPECT_FALSE(dir_exists(dir / "nowhere/"));
}

TEST_F(PickStep, PermissionAndReadOnlyParents)
{
    const std::string parent = make_dir(dir / "locked");
    // The unprivileged child has to pass through this folder, so that the refusal comes from the
    // locked parent itself.
    chmod(dir.path().c_str(), 0755);
    chmod(parent.c_str(), 0555);
    // The child's answer is an err_code_t, so the state travels as the number of an errno code.
    // The 2 expected below is location state 2, not the errno of that value.
    const err_code_t denied = as_nobody([&] {
        first_frame(parent, "New");
        return make_err(err_domain_errno, w().step->location_state);
    });
    // A skip here leaves the test, so the read-only half does not run either.
    if (child_could_not_run(denied)) GTEST_SKIP() << "no unprivileged child";
    EXPECT_EQ(make_err(err_domain_errno, 2), denied);

    // read-only: a read-only bind mount in a private mount namespace when
    // the test may mount, else the creation's answer put in
    chmod(parent.c_str(), 0755);
    // The order matters: a new mount namespace, then private propagation so that nothing shows
    // outside, then the folder bound onto itself, then a remount, which is what makes the bind
    // read-only. The first failure stops the chain.
    const auto ro_mount = [&] {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(parent.c_str(), parent.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, parent.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    };
    const auto state_of = [&] {
        first_frame(parent, "New");
        return make_err(err_domain_errno, w().step->location_state);
    };
    err_code_t read_only = in_child(ro_mount, state_of);
    if (child_could_not_run(read_only)) {
        // Without the right to mount, the step runs in the test's own process and make_folder
        // fails with the error a read-only file system gives.
        g_script.make_answer = make_err(err_domain_errno, EROFS);
        read_only = state_of();
    }
    EXPECT_EQ(make_err(err_domain_errno, 3), read_only);
    EXPECT_TRUE(names_in(parent).empty());
}

TEST_F(PickStep, TheCheckRunsOncePerChangeAndAgainOnEachEntry)
{
    const std::string parent = make_dir(dir / "p");
    first_frame(parent, "New");
    for (int i = 0; i < 5; ++i) page(w().step);
    // Six frames have been drawn by now, and just the first one made the test folder.
    EXPECT_EQ(1, g_script.make_calls);
    w().step->close();   // back, and in again
    w().step->open();
    page(w().step);
    EXPECT_EQ(2, g_script.make_calls);
    EXPECT_EQ(parent + "New/", dest_dir_path);
}

TEST_F(PickStep, AnEmptyNameGreysContinueAndChecksNothing)
{
    const std::string parent = make_dir(dir / "p");
    const wizard_screen s = first_frame(parent, "");
    // With no name the destination is the parent alone, without a second slash.
    EXPECT_EQ(parent, dest_dir_path);
    EXPECT_TRUE(s.next.is_none());
    EXPECT_EQ("Type a name.", s.text);
    EXPECT_EQ(0, g_script.make_calls);
}

TEST_F(PickStep, OnTheDesktopTheTextSaysWhereTheFolderWillAppear)
{
    // The private home holds nothing but .halden, and the home itself serves as the desktop.
    EXPECT_EQ(home_.path(), w().step->desktop_folder);
    EXPECT_EQ("Halden 10", w().step->install_name);
    const wizard_screen s = first_frame(home_.path(), "Halden 10");
    EXPECT_EQ(0, w().step->location_state);
    EXPECT_EQ("I will create the folder 'Halden 10' inside the folder '" + home_.path() +
                  "'.\n\n(The folder Halden 10 will appear on your desktop.)",
              s.text);
}

TEST_F(PickStep, AScanThatFailsEndsInStateFive)
{
    g_script.scan_failures = 1;   // a loop that waits for "done" would find it on the next call
    const int logged = log_lines_with("Attempting to validate the install path");
    const wizard_screen s = first_frame(make_dir(dir / "p"), "New");
    // The creation was real and had no scripted failure, so state 5 comes from the scan.
    EXPECT_EQ(5, w().step->location_state);
    EXPECT_TRUE(s.next.is_none());
    EXPECT_EQ(logged + 1, log_lines_with("Attempting to validate the install path"));
}

// A disk with no free byte. Either out pointer may be null.
err_code_t full_disk(const std::string&, unsigned long long* total, unsigned long long* free)
{
    if (total) *total = 1000000;
    if (free) *free = 0;
    return err_ok;
}

TEST_F(PickStep, TooLittleSpaceGreysContinueOnlyWhereTheWizardSaysSo)
{
    UTIL_set_disk_space_query(full_disk);
    const std::string parent = make_dir(dir / "p");
    for (int blocks : {1, 0}) {
        SCOPED_TRACE(blocks);
        // The fixture's wizard is built with zeros, so each round builds its own, with both
        // numbers 1 and then both 0.
        one_step_wizard<any_pick_install> demo(blocks, blocks, k_msgs);
        demo.step->parent_folder = parent;
        demo.step->open();
        const wizard_screen s = page(demo.step);
        // Lack of room is not a location state: the place itself stays fine and the space check
        // alone decides about Continue.
        EXPECT_EQ(0, demo.step->location_state);
        EXPECT_EQ(blocks ? wizard_target() : wizard_target(demo.after), s.next);
    }
}

TEST_F(PickStep, ChangeDestinationTakesTheChoosersFolder)
{
    struct row {
        const char* answer;
        std::string parent;
    };
    const std::string start = make_dir(dir / "p");
    const std::string other = make_dir(dir / "q");
    // "/" must not gain a second slash, a cancelled dialog keeps the old parent, a folder that
    // does not exist is still taken over and gets its slash, and a path that ends in one stays as
    // it is.
    const row rows[] = {{"/", "/"}, {nullptr, start}, {"/nowhere/x", "/nowhere/x/"}, {other.c_str(), other}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.answer ? r.answer : "cancelled");
        first_frame(start, "New");
        g_script.chooser_starts.clear();
        g_script.chooser_answer = r.answer;
        // Taken after first_frame, whose own check counts as a call.
        const int made = g_script.make_calls;
        const float w_button = float(int(OGL_measure_string("Change Destination")) + 21);
        // The button is centred on 290, and the click lands 2 inside its left edge. A text 119.6
        // wide gives a button of 119 + 21 = 140 and a click at 290 - 70 + 2 = 222.
        click(w().step, 290 - w_button / 2 + 2, 203);
        EXPECT_EQ(std::vector<std::string>{start}, g_script.chooser_starts);
        EXPECT_EQ(r.parent, w().step->parent_folder);
        EXPECT_EQ(made + (r.answer != nullptr), g_script.make_calls);   // a new parent is checked once
    }
}

// The list of installations drawn inside a step's page.
class PickList : public PickTest {
protected:
    // Draws the list and stays. The choice is read from the globals all_corvanes and
    // dest_dir_path.
    struct list_step : wizard_func {
        using wizard_func::wizard_func;
        wizard_target go(wizard_screen&) override
        {
            UTIL_pick_install();
            return this;
        }
    };
    list_step step{nullptr, "list"};
    // The baseline of the drawn line that starts with text.
    float line_y(const std::string& text)
    {
        for (const drawn_line& l : drawn_text(rc.gl, *font_from_enum(font_std), 0, 0))
            if (l.text.rfind(text, 0) == 0) return l.y;
        // No such line was drawn.
        return -1;
    }
};

TEST_F(PickList, OneInstallationIsChosenAtOnce)
{
    all_corvanes = {make_installation(dir / "only")};
    // Drops what was recorded before, so that line_y finds lines of this frame alone.
    rc.gl.clear();
    page(&step);
    // Drawing the page is enough to choose the sole installation; no click is needed.
    EXPECT_EQ(all_corvanes[0], dest_dir_path);
    EXPECT_EQ(350, line_y("Are you looking for a different copy"));
}

TEST_F(PickList, TheBoxesActAsOneRadioGroup)
{
    for (const char* name : {"a", "b", "c"}) all_corvanes.push_back(make_installation(dir / name));
    rc.gl.clear();
    page(&step);
    // With several installations nothing is chosen until the user clicks.
    EXPECT_EQ("", dest_dir_path);
    // The question moves down 25 for each entry: three entries put it at 325. With a single entry
    // it stands at 350, as the test above shows.
    EXPECT_EQ(400 - 25 * 3, line_y("Is the copy of Halden 10"));
    // Box i is clicked at 400 - 25 * i + 3, so the clicks go to 353, 403, 378 and 378 again.
    for (int i : {2, 0, 1, 1}) {
        SCOPED_TRACE(i);
        click(&step, 250, float(400 - 25 * i + 3));
        EXPECT_EQ(all_corvanes[size_t(i)], dest_dir_path);   // a second click keeps the choice
    }
}

TEST_F(PickList, FindItWalksUpFromAFolderInsideAnInstallation)
{
    const std::string inst = make_installation(dir / "found");
    all_corvanes = {make_installation(dir / "known")};
    dest_dir_path = all_corvanes[0];
    UTL_register_halden(all_corvanes[0]);
    // Copied because the joined string dies at the end of this statement, while the chooser reads
    // the pointer during the click. Freed at the end of the test.
    g_script.chooser_answer = strdup((inst + "Resources").c_str());
    const std::string question = "Are you looking for a different copy of Halden 10 on your computer?";
    // "Find It" follows the question, whose width counts for at most 400, so the click never lies
    // right of 685.
    const float x = 285 + std::min(400.0f, OGL_measure_string(question));
    click(&step, x, 353);
    EXPECT_EQ(std::vector<std::string>{all_corvanes[0]}, g_script.chooser_starts);
    EXPECT_EQ(inst, dest_dir_path);
    // The installation found is added at the end of the list, as its top folder and not as the
    // Resources folder that was picked.
    EXPECT_EQ((std::vector<std::string>{dir / "known/", inst}), all_corvanes);
    EXPECT_TRUE(g_alert.empty());
    free(const_cast<char*>(g_script.chooser_answer));
}

TEST_F(PickList, FindItOnAFolderThatIsNoInstallationAlertsAndKeepsTheChoice)
{
    const std::string half = make_dir(dir / "half");
    make_dir(half + "Output");
    make_dir(half + "Resources");
    all_corvanes = {make_installation(dir / "known")};
    dest_dir_path = all_corvanes[0];
    const std::string picked = half.substr(0, half.size() - 1);
    // The walk up from "/" has no parent left to try and must end there.
    for (const std::string& answer : {picked, std::string("/")}) {
        SCOPED_TRACE(answer);
        g_script.chooser_answer = answer.c_str();
        const std::string question = "Are you looking for a different copy of Halden 10 on your computer?";
        click(&step, 285 + std::min(400.0f, OGL_measure_string(question)), 353);
        // The last entry is the alert mode. The picked path is part of the text, so the alert of
        // the first round cannot pass for that of the second.
        EXPECT_EQ((std::vector<std::string>{"You selected the folder path:", answer,
                                            "But it does not appear to be an installed copy of Halden 10.",
                                            "Please be sure to select the folder that contains the Halden "
                                            "application.",
                                            "1"}),
                  g_alert);
        EXPECT_EQ(all_corvanes[0], dest_dir_path);
    }
}

// An installation another copy of the installer writes is refused when it is
// ticked and when "Find It" finds it: told, and the choice stays as it was.
TEST_F(PickList, AnInstallationAnotherCopyWritesIsNotPicked)
{
    all_corvanes = {make_installation(dir / "free"), make_installation(dir / "busy")};
    const std::string found = make_installation(dir / "found");
    const std::string question = "Is the copy of Halden 10 you're looking for missing from this list?";
    const float find_x = 285 + std::min(400.0f, OGL_measure_string(question));
    struct row {
        const char* name;
        std::string folder;
        float x, y;
    };
    // 378 is the second box, 400 - 25 + 3, and 353 is the line of "Find It". The chooser's answer
    // matters to the second row alone.
    for (const row& r : {row{"ticked", all_corvanes[1], 250, 378}, row{"found", found, find_x, 353}}) {
        SCOPED_TRACE(r.name);
        dest_dir_path = all_corvanes[0];
        g_alert.clear();
        g_script.chooser_answer = found.c_str();
        lock_holder other(r.folder);
        ASSERT_TRUE(other.held());
        click(&step, r.x, r.y);
        // An assertion that ends the test, since g_alert[0] is read next and an empty list has no
        // such element.
        ASSERT_EQ(5u, g_alert.size());
        EXPECT_EQ(0u, g_alert[0].rfind("The folder " + r.folder +
                                           " is being installed or updated by another copy of the installer",
                                       0))
            << g_alert[0];
        EXPECT_EQ(all_corvanes[0], dest_dir_path);
        EXPECT_EQ(2u, all_corvanes.size());   // nothing found is listed
        // The same click now succeeds, which shows that the other copy's lock was the sole reason
        // for the refusal.
        other.end();
        g_alert.clear();
        click(&step, r.x, r.y);
        EXPECT_TRUE(g_alert.empty());
        EXPECT_EQ(r.folder, dest_dir_path);
        // A folder found is added to the list. Cutting it back to two keeps the lines at the
        // heights that the rows click on.
        all_corvanes.resize(2);
    }
}

} // namespace
