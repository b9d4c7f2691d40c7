// The choice of files to fetch: the decision table of choose_files and
// recalc_disk_sizes, the questions about modified files and the progress starts.
#include "UTL_log.h"
#include "ins_choose.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "modal_ui_fake.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// k_new is the checksum the manifest wants, k_old that of an earlier version, and k_mine belongs
// to neither. A file on disk whose sum is not in its history counts as modified, which is what
// brings up a question.
const std::string k_new = "11111111111111111111111111111111";
const std::string k_old = "00000000000000000000000000000000";
const std::string k_mine = "99999999999999999999999999999999";

// Each answer's button by the order the file question draws them in.
const std::map<int, int> k_button_of = {{1, 0}, {2, 1}, {4, 2}, {5, 3}, {3, 4}};

// Appends a file's history, older version first and the wanted one last, where newest() finds it.
// With older empty, k_old on disk is as unknown as k_mine. The tests finish with the returned
// reference before they add another entry.
file_version_struct& add_entry(const std::string& path, const std::string& wanted,
                               const std::string& installed, const std::string& older = "")
{
    file_history_struct h;
    if (!older.empty()) {
        file_version_struct v;
        v.path = path;
        v.wanted_md5 = older;
        h.versions.push_back(v);
    }
    file_version_struct v;
    v.path = path;
    v.wanted_md5 = wanted;
    v.installed_md5 = installed;
    v.installed_kb = 10;
    v.compressed_kb = 4;
    h.versions.push_back(v);
    sim_info.histories.push_back(h);
    return sim_info.histories.back().newest();
}

file_version_struct& version(size_t slot)
{
    return sim_info.histories[slot].newest();
}

// The entries, stg and the filter are globals shared by the tests of a process, so they are set
// before each one. dest_dir_path needs its trailing slash: "/inst/" and "A/x.txt" give
// "/inst/A/x.txt".
class Choose : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_info.clear();
        stg = stg_class();
        set_install_filter(1, 1, 0);
        dest_dir_path = "/inst/";
    }
    void TearDown() override
    {
        sim_info.clear();
        dest_dir_path.clear();
    }
    // Each question answers with the next of answers.
    int choose_with(int ask, std::initializer_list<int> answers)
    {
        // The clicks are queued before the call, because choose_files returns only when its
        // questions are answered.
        for (int a : answers) ui.order_clicks.push_back(k_button_of.at(a));
        scoped_modal_ui installed(&ui);
        return choose_files(ask);
    }
    int questions() const { return int(std::count(ui.wins_started.begin(), ui.wins_started.end(), 996)); }
    fake_modal_ui ui;
};

TEST_F(Choose, DecisionTable)
{
    enum wording { none, installing, deleting };
    struct row {
        const char* name;
        std::string wanted, installed, older;
        int scenery; // 1: a scenery entry over cell (5, 12)
        int selected; // that cell is selected
        int ask, answer;
        int install, del; // from choose_files
        wording asked;
        // recalc_disk_sizes asks nothing and takes a modified file as one to replace or delete. So
        // these differ from install and del just in the keep rows: "modified, keep" has install 0
        // after the answer but 1 here.
        int recalc_install, recalc_del;
    };
    // The history decides whether a question comes: k_old listed as older is replaced or deleted
    // unasked, while k_mine needs an answer when ask is 1. Deselected scenery is treated like a
    // file that is GONE, so even a current one is deleted.
    const std::vector<row> rows = {
        {"current", k_new, k_new, "", 0, 0, 1, 0, 0, 0, none, 0, 0},
        {"missing", k_new, "NONE", "", 0, 0, 1, 0, 1, 0, none, 1, 0},
        {"missing and gone", "GONE", "NONE", "", 0, 0, 1, 0, 0, 0, none, 0, 0},
        {"older version", k_new, k_old, k_old, 0, 0, 1, 0, 1, 0, none, 1, 0},
        {"gone, known", "GONE", k_old, k_old, 0, 0, 1, 0, 0, 1, none, 0, 1},
        {"modified, no asking", k_new, k_mine, k_old, 0, 0, 0, 0, 1, 0, none, 1, 0},
        {"modified, overwrite", k_new, k_mine, k_old, 0, 0, 1, 1, 1, 0, installing, 1, 0},
        {"modified, keep", k_new, k_mine, k_old, 0, 0, 1, 2, 0, 0, installing, 1, 0},
        {"modified, folder overwrite", k_new, k_mine, "", 0, 0, 1, 4, 1, 0, installing, 1, 0},
        {"modified, folder keep", k_new, k_mine, "", 0, 0, 1, 5, 0, 0, installing, 1, 0},
        {"gone, modified, delete", "GONE", k_mine, k_old, 0, 0, 1, 1, 0, 1, deleting, 0, 1},
        {"gone, modified, keep", "GONE", k_mine, k_old, 0, 0, 1, 2, 0, 0, deleting, 0, 1},
        {"selected scenery, current", k_new, k_new, "", 1, 1, 1, 0, 0, 0, none, 0, 0},
        {"selected scenery, missing", k_new, "NONE", "", 1, 1, 1, 0, 1, 0, none, 1, 0},
        {"deselected, current", k_new, k_new, "", 1, 0, 1, 0, 0, 1, none, 0, 1},
        {"deselected, older", k_new, k_old, k_old, 1, 0, 1, 0, 0, 1, none, 0, 1},
        {"deselected, modified", k_new, k_mine, "", 1, 0, 1, 1, 0, 1, deleting, 0, 1},
        {"deselected, missing", k_new, "NONE", "", 1, 0, 1, 0, 0, 0, none, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sim_info.clear();
        stg = stg_class();
        ui = fake_modal_ui();
        file_version_struct& v = add_entry("A/x.txt", r.wanted, r.installed, r.older);
        // The entry covers the single cell (5, 12), longitude first, so selected alone decides
        // whether this scenery is wanted.
        if (r.scenery) {
            v.scenery = 1;
            v.lon_first = v.lon_last = 5;
            v.lat_first = v.lat_last = 12;
            stg.wanted_cells[5][12] = r.selected;
        }
        v.install = v.to_delete = 1; // stale flags of an earlier decision
        // Rows that expect no question still queue answer 1: should one come up, it is answered
        // and the count below reports it.
        EXPECT_EQ(1, choose_with(r.ask, {r.answer ? r.answer : 1}));
        EXPECT_EQ(r.install, version(0).install);
        EXPECT_EQ(r.del, version(0).to_delete);
        EXPECT_EQ(r.asked == none ? 0 : 1, questions());
        if (r.asked == deleting) {
            EXPECT_EQ("DELETE THE OLD FILE", ui.buttons.at(0).label);
        }
        if (r.asked == installing) {
            EXPECT_EQ("OVERWRITE THE OLD FILE", ui.buttons.at(0).label);
        }
        if (r.asked != none) {
            bool path_shown = false;
            for (const auto& t : ui.texts) path_shown |= t.text == "/inst/A/x.txt";
            EXPECT_TRUE(path_shown);
        }

        recalc_disk_sizes();
        EXPECT_EQ(r.recalc_install, version(0).install);
        EXPECT_EQ(r.recalc_del, version(0).to_delete);

        // without questions the run's choice is the sizes' one
        EXPECT_EQ(1, choose_with(0, {}));
        EXPECT_EQ(r.recalc_install, version(0).install);
        EXPECT_EQ(r.recalc_del, version(0).to_delete);
    }
}

TEST_F(Choose, FilteredEntriesGetNoFlag)
{
    file_version_struct& v = add_entry("Scenery/a.dsf", k_new, "NONE");
    v.scenery = 1;
    v.lon_last = 35;
    v.lat_last = 17;
    stg.wanted_cells[3][3] = 1;
    v.install = 1;
    // The file is missing and a cell is selected, so it is the filter that must clear the flag set
    // above.
    set_install_filter(1, 0, 0);
    EXPECT_EQ(1, choose_with(1, {}));
    EXPECT_EQ(0, version(0).install);
    recalc_disk_sizes();
    EXPECT_EQ(0, version(0).install);
    EXPECT_EQ(0, stg.fetch_count);
}

TEST_F(Choose, FolderAnswersCoverThatFolderOnly)
{
    add_entry("A/x.txt", k_new, k_mine);
    add_entry("A/y.txt", k_new, k_mine);   // same folder: no question
    add_entry("A/B/z.txt", k_new, k_mine); // a subfolder: asked
    add_entry("C/k.txt", k_new, k_mine);
    add_entry("C/l.txt", k_new, k_mine);
    // Answer 4 overwrites A/x.txt and A/y.txt, 2 keeps A/B/z.txt alone, and 5 keeps both files in
    // C: five modified files, three questions.
    EXPECT_EQ(1, choose_with(1, {4, 2, 5}));
    EXPECT_EQ(3, questions());
    EXPECT_EQ(1, version(0).install);
    EXPECT_EQ(1, version(1).install);
    EXPECT_EQ(0, version(2).install);
    EXPECT_EQ(0, version(3).install);
    EXPECT_EQ(0, version(4).install);
}

TEST_F(Choose, CancelStopsAtOnce)
{
    add_entry("a", k_new, "NONE");
    add_entry("b", k_new, k_mine);
    file_version_struct& after = add_entry("c", k_new, "NONE");
    after.to_delete = 1; // from the previous decision
    after.progress_start = 0.25f;
    // Answer 3 comes at b. The entry before it has its flag already, and c is not reached, so its
    // old to_delete and progress_start stay. After a 0 the flags are not a complete decision.
    EXPECT_EQ(0, choose_with(1, {3}));
    EXPECT_EQ(1, version(0).install);
    EXPECT_EQ(0, version(2).install);
    EXPECT_EQ(1, version(2).to_delete);
    EXPECT_EQ(0.25f, version(2).progress_start);
}

TEST_F(Choose, WithoutAWindowModifiedFilesAreKept)
{
    add_entry("a", k_new, k_mine);
    add_entry("b", "GONE", k_mine);
    // No fake is installed here, so nobody can answer. With ask at 1 both files are left alone,
    // whereas ask at 0 would overwrite a and delete b.
    EXPECT_EQ(1, choose_files(1));
    EXPECT_EQ(0, version(0).install);
    EXPECT_EQ(0, version(1).to_delete);
}

TEST_F(Choose, ModifiedFileIsWrittenToTheLogBeforeTheQuestion)
{
    halden_test::log_file log;
    add_entry("A/x.txt", k_new, k_mine);
    choose_with(1, {2});
    // The whole log is compared, so one modified file gives exactly one line, even if the answer
    // is to keep it.
    EXPECT_EQ("File: /inst/A/x.txt  sig_want=" + k_new + "  sig_have=" + k_mine + "\n", log.text());
}

TEST_F(Choose, ProgressStartsAndCounters)
{
    add_entry("a", k_new, "NONE").installed_kb = 10;
    add_entry("skip", k_new, k_new).installed_kb = 500; // current: not installed
    add_entry("b", k_new, "NONE").installed_kb = 30;
    add_entry("c", k_new, "NONE").installed_kb = 60;
    add_entry("gone", "GONE", k_old, k_old);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "choose_files" : "recalc_disk_sizes");
        if (pass == 0) ASSERT_EQ(1, choose_with(1, {}));
        else recalc_disk_sizes();
        // A start is the installed_kb of the chosen files before the entry divided by their total,
        // 10 + 30 + 60 = 100. So c starts at (10 + 30) / 100 = 0.4, and skip's 500 moves nothing.
        EXPECT_FLOAT_EQ(0.0f, version(0).progress_start);
        EXPECT_FLOAT_EQ(0.1f, version(1).progress_start);
        EXPECT_FLOAT_EQ(0.1f, version(2).progress_start);
        EXPECT_FLOAT_EQ(0.4f, version(3).progress_start);
        EXPECT_FLOAT_EQ(1.0f, version(4).progress_start);
    }
    // Three fetched files of compressed_kb 4 make 12. After two passes the totals are still those
    // of one, so they must not add up from pass to pass.
    EXPECT_FLOAT_EQ(12.0f, stg.download_kb);
    EXPECT_FLOAT_EQ(100.0f, stg.install_kb);
    EXPECT_EQ(3, stg.fetch_count);
    EXPECT_EQ(1, stg.delete_count);
}

TEST_F(Choose, NothingToInstall)
{
    add_entry("a", k_new, k_new);
    add_entry("b", "GONE", k_old);
    stg.fetch_count = 9;
    stg.download_kb = 9;
    recalc_disk_sizes();
    // With a total of 0 kb there is no share to work out, and both entries get the middle value
    // 0.5.
    EXPECT_EQ(0.5f, version(0).progress_start);
    EXPECT_EQ(0.5f, version(1).progress_start);
    EXPECT_EQ(0.0f, stg.download_kb);
    EXPECT_EQ(0.0f, stg.install_kb);
    EXPECT_EQ(0, stg.fetch_count);
    EXPECT_EQ(1, stg.delete_count);

    sim_info.clear();
    EXPECT_EQ(1, choose_files(1)); // no entry at all
}

} // namespace
