// The installer's start-up: "-path" and "--os", the choice of the first
// wizard with real homes, installations and discs, the disc helpers, the
// elements sheet, the folder lines of the log and the self-copy off a disc.
#include "FILE_compress.h"
#include "FILE_paths.h"
#include "UTIL_disc.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_installer.h"
#include "UTL_translate.h"
#include "ins_globals.h"
#include "ins_menus.h"
#include "ins_wizard_full.h"
#include "ins_wizard_scenery.h"
#include "ins_wizard_update.h"
#include "installer_start.h"
#include "mnw.h"
#include "wizard.h"

#include "engine_globals_guard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace halden_test;

namespace {

// ---------------------------------------------------------------------------
// the command line

TEST(StartPathArgument, PrefixesFolderAndExecutable)
{
    struct row {
        std::vector<const char*> args;   // after the program's name
        std::string folder;
        int scenery, update, beta;
        std::string launch;
    };
    const std::string def = "Halden-x86_64";
    const row rows[] = {
        {{"-path", "SCNUPGBTA/home/u/Halden/"}, "/home/u/Halden/", 1, 1, 1, def},
        {{"-path", "/home/u/Halden/Halden-x86_64"}, "/home/u/Halden/", 0, 0, 0, "Halden-x86_64"},
        {{"-path", "BTA"}, "./", 0, 0, 0, "BTA"},            // 3 characters: no prefix
        {{"-path", "SCN"}, "./", 0, 0, 0, "SCN"},
        {{"-path", "SCNX"}, "./", 1, 0, 0, "X"},              // a prefix needs more than 3 characters
        {{"-path", "SCNUPG"}, "./", 1, 0, 0, "UPG"},          // "UPG" alone is left
        {{"-path", "UPGSCN/a/"}, "SCN/a/", 1, 1, 0, def},     // in order, each once
        {{"-path", "BTABTA/a/"}, "BTA/a/", 0, 0, 1, def},
        {{"-path", "SCN/a/"}, "/a/", 1, 0, 0, def},
        {{"-path", ""}, "", 0, 0, -1, def},                   // empty: no path, beta kept
        {{"-path"}, "", 0, 0, -1, def},                       // nothing after it
        {{"--os=IBM", "-path", "/a/"}, "", 0, 0, -1, def},    // not the first argument
    };
    for (const row& r : rows) {
        std::vector<const char*> argv{"halden-installer"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : r.args[0]);
        const start_path_arg got = start_read_path_arg(int(argv.size()), argv.data(), def);
        EXPECT_EQ(r.folder, got.folder);
        EXPECT_EQ(r.scenery, got.go_scenery);
        EXPECT_EQ(r.update, got.update_after);
        EXPECT_EQ(r.beta, got.beta);
        EXPECT_EQ(r.launch, got.launch_name);
    }
}

// "-path" names an installation, its executable, or is refused: a missing
// folder, a file beside no installation, a folder of something else.
TEST(StartPathArgument, OnlyAnInstallationIsTakenOn)
{
    temp_dir dir;
    for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"})
        std::filesystem::create_directories(dir / (std::string("Halden 10/") + sub));
    write_file(dir / "Halden 10/Halden-x86_64", "");
    write_file(dir / "notes.txt", "mine\n");
    std::filesystem::create_directories(dir / "Other/Output");
    struct row {
        std::string given;     // relative ones from dir
        std::string refusal;   // a piece of the message; empty for none
    };
    const std::string hint = "end it with '/'";
    const row rows[] = {
        {dir / "Halden 10/", ""},
        {"UPG" + dir / "Halden 10/Halden-x86_64", ""},
        // a bare name is a file of the folder the user is in, never no "-path"
        {"BTA", "the folder " + dir.path() + " is not an installed copy of Halden 10"},
        {"Halden 10/", ""},
        {"SCN./Other/../Halden 10/Halden-x86_64", ""},
        {dir / "nothere/", "the folder " + dir / "nothere/ does not exist; nothing was installed"},
        {"nothere/", "the folder " + dir / "nothere/ does not exist; nothing was installed"},
        {dir / "notes.txt", "the folder " + dir.path() + " is not an installed copy of Halden 10"},
        {"./notes.txt", "the folder " + dir.path() + " is not an installed copy of Halden 10"},
        {dir / "Other/", "the folder " + dir / "Other/ is not an installed copy of Halden 10"},
        // without its final '/' the path names a file in the folder above
        {dir / "Halden 10", "(to name the folder " + dir / "Halden 10 itself, " + hint + ")"},
        {"./Other", "(to name the folder " + dir / "Other itself, " + hint + ")"},
        {"Halden 10", "(to name the folder " + dir / "Halden 10 itself, " + hint + ")"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.given);
        const char* argv[] = {"halden-installer", "-path", r.given.c_str()};
        // as start-up asks, before it knows the executable's name
        const std::string got = start_path_arg_refusal(start_read_path_arg(3, argv, "", dir.path()), r.given);
        if (r.refusal.empty()) {
            EXPECT_EQ("", got);
        } else {
            EXPECT_NE(std::string::npos, got.find(r.refusal)) << got;
            EXPECT_EQ(0u, got.rfind("-path " + r.given + ": ", 0)) << got;
            // a folder typed with its final '/' was meant as one: no hint
            EXPECT_EQ(r.given.back() != '/' && r.refusal.find(hint) != std::string::npos,
                      got.find(hint) != std::string::npos)
                << got;
        }
    }
    // read as start-up reads it: the folder taken from where the user started
    const char* argv[] = {"halden-installer", "-path", "./Halden 10/Halden-x86_64"};
    const start_path_arg arg = start_read_path_arg(3, argv, "Halden-i386", dir.path());
    EXPECT_EQ(dir / "Halden 10/", arg.folder);
    EXPECT_EQ("Halden-x86_64", arg.launch_name);
    EXPECT_FALSE(std::filesystem::exists(dir / "nothere"));
}

// A "-path" that cannot be read is said so, never taken as no "-path".
TEST(StartPathArgument, UnreadIsSaid)
{
    struct row {
        std::vector<const char*> args;   // after the program's name
        std::string said;                // a piece of the message; empty for none
    };
    const row rows[] = {
        {{"-path", "/a/"}, ""},
        {{}, ""},
        {{"--lang=de"}, ""},
        {{"-path"}, "-path needs the folder"},
        {{"-path", ""}, "-path needs the folder"},
        {{"--lang=de", "-path", "/a/"}, "-path must be the first argument"},
    };
    for (const row& r : rows) {
        std::vector<const char*> argv{"halden-installer"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        SCOPED_TRACE(r.args.empty() ? "(none)" : r.args.back());
        const std::string got = start_path_arg_unread(int(argv.size()), argv.data());
        if (r.said.empty()) {
            EXPECT_EQ("", got);
        } else {
            EXPECT_EQ(0u, got.rfind(r.said, 0)) << got;
            EXPECT_NE(std::string::npos, got.find("nothing was installed")) << got;
        }
    }
}

TEST(StartTargetOs, FromTheOption)
{
    const std::pair<const char*, int> rows[] = {
        {"", 3}, {"--os=ALL", 0}, {"--os=APL", 1}, {"--os=IBM", 2}, {"--os=LIN", 3}, {"--os=XYZ", 3},
        {"--os=ibm", 3}, {"--os", 3},
    };
    for (const auto& [line, want] : rows) {
        UTL_cmdline options;
        options.init_win(line);
        EXPECT_EQ(want, start_target_os(options)) << line;
    }
}

// ---------------------------------------------------------------------------
// the first wizard

TEST(StartWizardChoice, FirstMatchingRowWins)
{
    using k = start_wizard_kind;
    const std::vector<std::string> none, one{"/i/"}, two{"/i/", "/j/"};
    struct row {
        const char* what;
        start_facts facts;
        start_wizard_choice want;
    };
    const row rows[] = {
        {"path with SCN", {"/p/", 1, 0, true, two, false}, {k::add_remove_scenery, "/p/", 0}},
        {"path with UPG", {"/p/", 1, 1, false, none, false}, {k::add_remove_scenery, "/p/", 1}},
        {"path alone", {"/p/", 0, 0, true, one, true}, {k::net_update, "/p/", 0}},
        {"disc, none", {"", 0, 0, true, none, false}, {k::full_install, "", 0}},
        {"disc, one partial", {"", 0, 0, true, one, true}, {k::add_remove_scenery, "/i/", 1}},
        {"disc, one whole", {"", 0, 0, true, one, false}, {k::main_menu_existing_install, "", 0}},
        {"disc, two", {"", 0, 0, true, two, false}, {k::main_menu_existing_install, "", 0}},
        {"no disc, none", {"", 0, 0, false, none, false}, {k::main_menu_brand_new, "", 0}},
        {"no disc, one partial", {"", 0, 0, false, one, true}, {k::add_remove_scenery, "/i/", 1}},
        {"no disc, two", {"", 0, 0, false, two, false}, {k::main_menu_existing_install, "", 0}},
        {"SCN without a folder", {"", 1, 1, false, none, false}, {k::main_menu_brand_new, "", 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const start_wizard_choice got = start_choose_wizard(r.facts);
        EXPECT_EQ(start_wizard_name(r.want.kind), std::string(start_wizard_name(got.kind)));
        EXPECT_EQ(r.want, got);
    }
}

// A private home, known installations, discs through a mount table of the
// test's own, and every global start-up sets put back afterwards.
class StartFacts : public testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        if (home) saved_home_ = home;
        setenv("HOME", (dir_ / "home").c_str(), 1);
        std::filesystem::create_directories(dir_ / "home");
        UTL_set_fixed_mount_folders({});
        mount_table({});
        ASSERT_EQ(err_ok, ins_temp_path_setup());
        language_ = system_info->language;
        sim_info.clear();
    }
    void TearDown() override
    {
        if (saved_home_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", saved_home_.c_str(), 1);
        ins_temp_path_remove();
        UTL_reset_disc_search();
        key_file.clear();
        UTL_limit_lang(dir_ / "none");   // every language offered again
        system_info_writable.language = language_;
        UTL_translate_setup_for_lang();
    }
    void mount_table(const std::vector<std::string>& folders)
    {
        std::string text;
        for (const std::string& f : folders) text += "/dev/sr0 " + f.substr(0, f.size() - 1) + " iso9660 ro 0 0\n";
        write_file(dir_ / "mtab", text);
        UTL_set_mount_table(dir_ / "mtab");
    }
    // A folder with a root file of that name (no marker when the text is null).
    std::string folder(const std::string& name, const char* marker = nullptr)
    {
        std::filesystem::create_directories(dir_ / name);
        if (marker) write_file(dir_ / name + "/dvd_version.txt", marker);
        return dir_ / name + "/";
    }
    // A known installation whose earth-orbit folder holds n entries (-1: no folder).
    std::string installation(const std::string& name, int n)
    {
        const std::string root = folder(name);
        const std::string orbit = root + "Resources/bitmaps/earth orbit textures/";
        if (n >= 0) std::filesystem::create_directories(orbit);
        for (int i = 0; i < n; ++i) write_file(orbit + "tile" + std::to_string(i) + ".png", "");
        UTL_register_halden(root);
        return root;
    }
    // A disc whose description reads: a marker and a one-file manifest.
    std::string readable_disc(const std::string& name)
    {
        const std::string root = folder(name, "I\n1000\nDVD\nVERSION 10.50\nDisc 1 of 1\n");
        std::filesystem::create_directories(root + "10.50");
        write_file(dir_ / "directory.txt",
                   "I\n1004 version\nINSTALLER\n"
                   "FILE 64 1 0 0 0 0 1 1 0123456789abcdef0123456789abcdef a.txt\n"
                   "DISK 2\nFILE 64 1 0 0 0 0 1 1 0123456789abcdef0123456789abcdef b.txt\n");
        EXPECT_EQ(err_ok, file_to_zip(dir_ / "directory.txt", root + "10.50/directory.txt.zip"));
        return root;
    }

    temp_dir dir_;
    std::string saved_home_;
    engine_globals_guard globals_;
    int language_ = 0;
};

TEST_F(StartFacts, EachRowOfTheTableWithRealFolders)
{
    using k = start_wizard_kind;
    struct row {
        const char* what;
        const char* path;          // the "-path" argument, or null
        bool disc;
        std::vector<int> orbits;   // one known installation per entry: its orbit entries (-1 none)
        start_wizard_kind want;
        int want_install;          // which installation the wizard gets; -1 none, -2 the path's folder
        int update_after;
    };
    const row rows[] = {
        {"SCN and UPG", "SCNUPG", true, {}, k::add_remove_scenery, -2, 1},
        {"path alone", "", true, {49}, k::net_update, -2, 0},
        {"disc, none", nullptr, true, {}, k::full_install, -1, 0},
        {"disc, one with 49 entries", nullptr, true, {49}, k::add_remove_scenery, 0, 1},
        {"disc, two, one partial", nullptr, true, {10, 60}, k::main_menu_existing_install, -1, 0},
        {"no disc, none", nullptr, false, {}, k::main_menu_brand_new, -1, 0},
        {"no disc, one without the folder", nullptr, false, {-1}, k::add_remove_scenery, 0, 1},
        {"no disc, one with 50 entries", nullptr, false, {50}, k::main_menu_existing_install, -1, 0},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string tag = std::to_string(n++);
        setenv("HOME", (dir_ / ("home" + tag)).c_str(), 1);
        std::filesystem::create_directories(dir_ / ("home" + tag));
        std::vector<std::string> installs;
        for (size_t i = 0; i < r.orbits.size(); ++i)
            installs.push_back(installation("inst" + tag + "_" + std::to_string(i), r.orbits[i]));
        // an unreadable description still counts as a disc
        mount_table(r.disc ? std::vector<std::string>{folder("disc" + tag, "not a marker")}
                           : std::vector<std::string>{});
        sim_info.clear();
        const std::string target = dir_ / "target/";
        std::vector<const char*> argv{"halden-installer"};
        const std::string path_text = r.path ? std::string(r.path) + target : "";
        if (r.path) argv.insert(argv.end(), {"-path", path_text.c_str()});
        start_apply_path_arg(start_read_path_arg(int(argv.size()), argv.data(), "Halden-x86_64"));
        UTL_locate_all_haldens(all_corvanes);
        EXPECT_EQ(installs, all_corvanes);

        const start_wizard_choice choice = start_choose_wizard(start_gather_facts());
        EXPECT_EQ(r.want, choice.kind) << start_wizard_name(choice.kind);
        const std::string want_folder = r.want_install == -2 ? target
                                        : r.want_install >= 0 ? installs[size_t(r.want_install)]
                                                              : "";
        EXPECT_EQ(want_folder, choice.folder);
        EXPECT_EQ(r.update_after, choice.update_after);
        // with "-path" the discs are not looked at
        EXPECT_EQ(r.disc && !r.path, !sim_info.disc_root.empty());

        const std::unique_ptr<wizard_collection> wizard = start_make_wizard(choice);
        EXPECT_EQ(nullptr, wizard->parent);
        if (const auto* update = dynamic_cast<const net_update_wizard*>(wizard.get())) {
            EXPECT_EQ(start_wizard_kind::net_update, choice.kind);
            EXPECT_EQ(choice.folder, update->install_path);
            continue;
        }
        if (const auto* scenery = dynamic_cast<const add_remove_scenery_wizard*>(wizard.get())) {
            EXPECT_EQ(start_wizard_kind::add_remove_scenery, choice.kind);
            EXPECT_EQ(choice.folder, scenery->install_path);
            EXPECT_EQ(choice.update_after ? "Upgrade Demo" : "Finish", scenery->steps.back()->name);
            continue;
        }
        if (dynamic_cast<const full_install_wizard*>(wizard.get())) {
            EXPECT_EQ(start_wizard_kind::full_install, choice.kind);
            EXPECT_EQ("Welcome", wizard->steps.front()->name);
            continue;
        }
        ASSERT_EQ(1u, wizard->steps.size());
        if (choice.kind == start_wizard_kind::main_menu_existing_install)
            EXPECT_NE(nullptr, dynamic_cast<const main_menu_existing_install_wizard*>(wizard.get()));
        else
            EXPECT_NE(nullptr, dynamic_cast<const main_menu_brand_new_wizard*>(wizard.get()));
    }
}

TEST_F(StartFacts, ApplyingThePathSetsTheGlobalsAndTheBeta)
{
    const char* argv[] = {"halden-installer", "-path", "UPGBTA/home/u/Halden/Halden-i386"};
    ins_set_beta(0);
    start_apply_path_arg(start_read_path_arg(3, argv, "Halden-x86_64"));
    EXPECT_EQ("/home/u/Halden/", cmd_line_path);
    EXPECT_EQ(1, go_scenery);
    EXPECT_EQ(1, foce_update_after_scenery);
    EXPECT_EQ("Halden-i386", launch_app_name);
    EXPECT_EQ(1, stg.beta);

    const char* none[] = {"halden-installer"};
    start_apply_path_arg(start_read_path_arg(1, none, "Halden-x86_64"));
    EXPECT_EQ(1, stg.beta);   // kept from the preferences
    EXPECT_EQ("", cmd_line_path);
}

// ---------------------------------------------------------------------------
// discs

TEST_F(StartFacts, FirstDiscInMountTableOrderWins)
{
    const std::string a = folder("a", ""), b = folder("b", ""), c = folder("c");
    mount_table({c, b, a});
    EXPECT_EQ(b, UTIL_locate_dvd_by_root_file("dvd_version.txt"));
    EXPECT_EQ("dvd_version.txt", key_file);
    EXPECT_EQ("", UTIL_locate_dvd_by_root_file("other.txt"));
}

TEST_F(StartFacts, DiscSettingsFromTheCommandLine)
{
    const std::string fixed = folder("fixed", ""), later = folder("later", "");
    write_file(dir_ / "mtab1", "");
    UTL_cmdline options;
    options.init_win(("--pref:mount_table=" + (dir_ / "mtab1") + " --pref:disc_folders=" + dir_ / "empty:" +
                      fixed.substr(0, fixed.size() - 1) + ":" + later)
                         .c_str());
    UTIL_disc_settings_from_cmdline(options);
    EXPECT_EQ(fixed, UTIL_locate_dvd_by_root_file("dvd_version.txt"));

    write_file(dir_ / "mtab2", "/dev/sr0 " + later.substr(0, later.size() - 1) + " iso9660 ro 0 0\n");
    UTL_cmdline table_only;
    table_only.init_win(("--pref:mount_table=" + (dir_ / "mtab2") + " --pref:disc_folders=").c_str());
    UTIL_disc_settings_from_cmdline(table_only);
    EXPECT_EQ(later, UTIL_locate_dvd_by_root_file("dvd_version.txt"));
}

TEST_F(StartFacts, ScanLoadsOnceAndSwitchDiskReportsTheWantedFile)
{
    const std::string root = readable_disc("disc");
    mount_table({root});
    UTIL_scan_dvd();
    ASSERT_EQ("10.50", sim_info.release_name);
    EXPECT_EQ(0, current_disk);
    ASSERT_EQ(2u, sim_info.histories.size());

    // a second scan reads nothing and keeps the disc number a disc check set
    current_disk = 3;
    std::filesystem::remove(root + "dvd_version.txt");
    UTIL_scan_dvd();
    EXPECT_EQ(3, current_disk);
    EXPECT_EQ("10.50", sim_info.release_name);
    EXPECT_EQ(2u, sim_info.histories.size());

    want_file_disk = 1;
    EXPECT_EQ(2, UTIL_switch_disk(0));
    EXPECT_EQ(root, sim_info.disc_root);
    want_file_disk = 0;
    EXPECT_EQ(0, UTIL_switch_disk(1));
    EXPECT_EQ("", sim_info.disc_root);
    want_file_disk = 7;   // no such file
    EXPECT_EQ(-1, UTIL_switch_disk(0));
}

// The existing-installation menu reads the disc in the drive when the
// platform reports a mount change; the scenery-only edition hides the update
// and the second copy from the next frame on.
TEST_F(StartFacts, TheExistingInstallationMenuFollowsTheDiscInTheDrive)
{
    const std::vector<std::string> all = {"Run Halden Now", "Add Or Remove Scenery", "Update Halden",
                                          "Install A Second Copy of Halden"};
    const std::vector<std::string> scenery_only = {"Run Halden Now", "Add Or Remove Scenery"};
    main_menu_existing_install_wizard menu;
    wizard_func* step = menu.steps.front().get();
    auto choices = [&] {
        wizard_screen s;
        step->go(s);
        return s.buttons;
    };
    const std::string root = readable_disc("disc");
    mount_table({root});
    mnw.new_disc = 1;
    EXPECT_EQ(all, choices());
    EXPECT_EQ(0, mnw.new_disc);
    EXPECT_EQ("10.50", sim_info.release_name);

    sim_info.product_edition = 2;   // what the reader of a scenery-only disc leaves
    EXPECT_EQ(scenery_only, choices());
    EXPECT_EQ(scenery_only, choices());

    mount_table({});   // taken out: the mount table changes again
    mnw.new_disc = 1;
    EXPECT_EQ(all, choices());
    EXPECT_EQ("", sim_info.release_name);
    EXPECT_EQ(ins_data_src_none, sim_info.data_source);

    mount_table({root});   // no new flag: the menu scans while no description is loaded
    EXPECT_EQ(all, choices());
    EXPECT_EQ("10.50", sim_info.release_name);
    g_wizard = nullptr;
}

TEST_F(StartFacts, UnreadableMarkerIsPassedOver)
{
    const std::string locked = folder("locked", "I\n1000\nDVD\nVERSION 10.50\n");
    const std::string open = folder("open", "I\n1000\nDVD\nVERSION 10.50\n");
    chmod((locked + "dvd_version.txt").c_str(), 0);
    chmod(dir_.path().c_str(), 0755);   // the rest is open to the other user
    mount_table({locked, open});
    const err_code_t e = as_nobody([&] {
        return UTIL_locate_dvd_by_root_file("dvd_version.txt") == open ? err_ok : make_err(err_domain_own, 1);
    });
    if (child_could_not_run(e)) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(err_ok, e);
}

// ---------------------------------------------------------------------------
// the folder lines

TEST(StartLog, FolderLinesExactly)
{
    log_file log;
    start_log_folders();
    std::string app, desktop, apps, temp, prefs;
    get_OS_abs_path(os_dir_this_app, app);
    get_OS_abs_path(os_dir_desktop, desktop);
    get_OS_abs_path(os_dir_default_apps, apps);
    get_OS_abs_path(os_dir_temp, temp);
    get_OS_abs_path(os_dir_prefs, prefs);
    EXPECT_NE(std::string::npos, log.text().find("os_dir_this_app\t\t=" + app + "\nos_dir_desktop\t\t=" + desktop +
                                                 "\nos_dir_default_apps\t=" + apps + "\nos_dir_temp\t\t\t=" + temp +
                                                 "\nos_dir_prefs\t\t\t=" + prefs + "\n\n"))
        << log.text();
}

// ---------------------------------------------------------------------------
// the self-copy off a disc

TEST(StartSelfCopy, WhenAndUnderWhichName)
{
    const struct {
        const char *exe, *root;
        bool from_disc;
        const char* name;
    } rows[] = {
        {"/media/cd/Halden Installer", "/media/cd/", true, "Halden Installer"},
        {"/media/cdrom/installer", "/media/cd/", false, "installer"},
        {"/media/cd", "/media/cd/", true, "cd"},
        {"/media/cd/", "", false, "cd/"},
        {"installer", "/media/cd/", false, "installer"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.from_disc, start_runs_from_disc(r.exe, r.root)) << r.exe;
        EXPECT_EQ(r.name, start_exe_file_name(r.exe)) << r.exe;
    }
}

// A program on the disc that notes where it was started from, and where the
// copies may go.
class SelfCopy : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "disc");
        std::filesystem::create_directories(dir_ / "tmp");
        write_file(exe_, "#!/bin/sh\necho \"$0\" >> '" + (dir_ / "ran.txt") + "'\n");
        chmod(exe_.c_str(), 0755);
    }
    // Runs the self-copy in a child; its exit status, or 100 when it returned.
    int run_in_child(const std::string& base)
    {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            start_self_copy(exe_, base);
            _exit(100);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::filesystem::path> copy_folders() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "tmp")) found.push_back(e.path());
        return found;
    }

    temp_dir dir_;
    std::string exe_ = dir_ / "disc/run me";
};

TEST_F(SelfCopy, StartsACopyInAFreshPrivateFolderAndEnds)
{
    // planted where a predictable copy would go: never run, never changed
    write_file(dir_ / "tmp/run me", "#!/bin/sh\necho planted >> '" + (dir_ / "ran.txt") + "'\n");
    chmod((dir_ / "tmp/run me").c_str(), 0755);
    EXPECT_EQ(0, run_in_child(dir_ / "tmp/"));
    // the started copy writes its line after the file appears: wait for the whole line
    ASSERT_TRUE(eventually([&] {
        const std::string line = std::filesystem::exists(dir_ / "ran.txt") ? read_file(dir_ / "ran.txt") : "";
        return line.ends_with("\n");
    }));

    const std::string ran = read_file(dir_ / "ran.txt");
    std::filesystem::path folder;
    for (const auto& f : copy_folders())
        if (f.filename().string().rfind("halden-installer-copy-", 0) == 0) folder = f;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ((folder / "run me").string() + "\n", ran);
    struct stat st {};
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);
    EXPECT_EQ(read_file(exe_), read_file((folder / "run me").string()));
    EXPECT_EQ("#!/bin/sh\necho planted >> '" + (dir_ / "ran.txt") + "'\n", read_file(dir_ / "tmp/run me"));
}

TEST_F(SelfCopy, FailedCopyLetsStartUpGoOnAndLeavesNothing)
{
    chmod(dir_.path().c_str(), 0755);   // the other user reaches the program
    chmod((dir_ / "disc").c_str(), 0755);
    struct row {
        const char* what;
        mode_t tmp_mode, exe_mode;
        err_code_t want;
    };
    const row rows[] = {
        {"a folder the user may not write into", 0755, 0755, make_err(err_domain_errno, EACCES)},
        {"a program the user may not read", 0777, 0111, make_err(err_domain_errno, ENOENT)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        chmod((dir_ / "tmp").c_str(), r.tmp_mode);
        chmod(exe_.c_str(), r.exe_mode);
        const err_code_t e = as_nobody([&] { return start_self_copy(exe_, dir_ / "tmp/"); });
        if (child_could_not_run(e)) GTEST_SKIP() << "cannot become nobody";
        EXPECT_EQ(r.want, e) << error_str(e);
        EXPECT_TRUE(copy_folders().empty());   // the half-made folder goes again
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ran.txt"));
}

} // namespace
