// halden-installer itself on an X server of its own with a window manager:
// it opens its window, runs frames until the desktop closes it, and shuts
// down in order, writing the installer preferences on the way out.
#include "UTL_cmdline.h"
#include "ins_help.h"
#include "mirror_fixture.h"
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace halden_test;

namespace {

// Starts openbox, then runs the program once per line of runs.txt (its
// arguments), each with its own HOME (home<n>), closing it through the window
// manager; appends "exit <status>" per run to $OUT, or writes $OUT.skip when
// the window manager never took a window on.
const char* const k_runs = R"(
start_wm
n=0
while read -r args; do
  n=$((n + 1))
  mkdir -p "home$n"
  # shellcheck disable=SC2086
  HOME="$PWD/home$n" LANG=en_US.UTF-8 "$H" $args </dev/null >"out$n.txt" 2>&1 &
  PID=$!
  mapped=0
  for _ in $(seq 2400); do
    wmctrl -l 2>/dev/null | grep -q Corvane && { mapped=1; break; }
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$mapped" = 0 ] && kill -0 "$PID" 2>/dev/null; then
    echo "openbox never managed the program's window" >"$OUT.skip"
    kill -KILL "$PID"
    break
  fi
  close_by_wm
done <runs.txt
stop_wm
exit 0
)";

} // namespace

TEST(X11Installer, ClosedByTheDesktopItWritesThePreferencesAndExitsZero)
{
    temp_dir dir;
    // no disc anywhere: the first run, in an empty home, meets the brand-new menu
    write_file(dir / "runs.txt", "--pref:mount_table=/dev/null --pref:disc_folders=\n"
                                 "--pref:_get_beta=1 --pref:_proxy_host=proxy.example:3128\n"
                                 "--qa_script\n");
    const auto lines = run_on_private_display(dir, k_runs, "halden-installer");
    if (std::filesystem::exists(dir / "out.txt.skip"))
        GTEST_SKIP() << read_file(dir / "out.txt.skip") << read_file(dir / "out.txt.wm");
    EXPECT_EQ((std::vector<std::string>{"exit 0", "exit 0", "exit 0"}), only(lines, {"exit", "still", "script"}))
        << joined(lines);

    const std::string prefs = "/.halden/Halden Installer.prf";
    EXPECT_EQ("I\n10 version\n_get_beta 0\n", read_file(dir / ("home1" + prefs)));
    EXPECT_EQ("I\n10 version\n_get_beta 1\n_proxy_host proxy.example:3128\n", read_file(dir / ("home2" + prefs)));
    EXPECT_FALSE(std::filesystem::exists(dir / ("home3" + prefs)));   // unattended runs keep nothing
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const std::string log = read_file(dir / ("home" + std::to_string(n) + "/Halden Installer Log.txt"));
        EXPECT_EQ(0u, log.find("Installer log.txt for Halden Installer 3.40r3 compiled on "));
        EXPECT_NE(std::string::npos, log.find("Clean exit from threads.\n")) << log;
    }
    EXPECT_NE(std::string::npos,
              read_file(dir / "home1/Halden Installer Log.txt").find("Starting with the main_menu_brand_new_wizard\n"));
}

namespace {

// The processes whose program is that file.
int running(const std::string& program)
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path() / "exe", ec) == program) ++n;
    }
    return n;
}

} // namespace

TEST(InstallerOnADisc, RunsACopyOfItselfAndEndsBeforeAnyWindow)
{
    temp_dir dir;
    std::filesystem::create_directories(dir / "disc");
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "home");
    std::filesystem::copy_file(HALDEN_BINARY_DIR "/halden-installer", dir / "disc/halden-installer");
    write_file(dir / "disc/dvd_version.txt", "");
    write_file(dir / "mtab", "/dev/sr0 " + dir / "disc" + " iso9660 ro 0 0\n");
    // no display: the program on the disc must not need one
    const int status = std::system(("cd " + dir.path() + " && env -u DISPLAY HOME=" + dir / "home" + " TMPDIR=" +
                                    dir / "tmp" + " disc/halden-installer --pref:mount_table=" + dir / "mtab" +
                                    " >out.txt 2>&1")
                                       .c_str());
    EXPECT_EQ(0, status) << read_file(dir / "out.txt");

    std::vector<std::filesystem::path> copies;
    // the copy's own working folder may be there too while it ends
    for (const auto& e : std::filesystem::directory_iterator(dir / "tmp"))
        if (e.path().filename().string().starts_with("halden-installer-copy-"))
            copies.push_back(e.path() / "halden-installer");
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(std::filesystem::file_size(dir / "disc/halden-installer"), std::filesystem::file_size(copies[0]));
    EXPECT_EQ(std::filesystem::perms::owner_all, std::filesystem::status(copies[0].parent_path()).permissions());
    // the copy ran (and, with no display either, stopped)
    const std::string log = dir / "home/Halden Installer Log.txt";
    EXPECT_TRUE(eventually([&] {
        return std::filesystem::exists(log) && read_file(log).find("could not open an X display") != std::string::npos;
    }));
    EXPECT_TRUE(eventually([&] { return running(copies[0].string()) == 0; }));
}

// "--help" keeps the engine's general text and adds what a user of the
// installer needs: the path of an installation, a recording, the servers.
TEST(InstallerHelp, AddsTheInstallersOwnOptionsAfterTheGeneralText)
{
    const std::string help = run_command(HALDEN_BINARY_DIR "/halden-installer --help");
    EXPECT_EQ(std::string(UTL_cmdline_usage) + "\n" + ins_help_text, help);
    const std::string own = ins_help_text;
    for (const char* option : {"\n-path <folder>/\n", "\n--os=", "\n--qa_script=<file>\n", "\n--verbose\n",
                               "\n--pref:lookup_host=", "\n--pref:url_service_address=", "\n--pref:mount_table="})
        EXPECT_NE(std::string::npos, own.find(option)) << option;
}

// "-path" to a folder that is no installation, or to a plain file beside
// none, is refused before anything is made: no window, no log, no folder.
TEST(InstallerPath, RefusesWhatIsNotAnInstallationBeforeWritingAnything)
{
    temp_dir dir;
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "tmp");
    write_file(dir / "home/notes.txt", "mine\n");
    // relative ones are of the folder the program was started in, and named in full
    const std::pair<std::string, std::string> rows[] = {
        {dir / "home/Halden 10/", "does not exist"},
        {dir / "home/notes.txt", "is not an installed copy of Halden 10"},
        {"home/Halden 10/", "the folder " + dir / "home/Halden 10/ does not exist"},
        {"home/", "the folder " + dir / "home/ is not an installed copy of Halden 10 (it lacks the folders "
                                        "Airfoils, Instructions, Output and Resources); nothing"},
    };
    for (const auto& [path, why] : rows) {
        SCOPED_TRACE(path);
        // no display either: the refusal comes before the window
        const int status = std::system(("cd " + dir.path() + " && env -u DISPLAY HOME=" + dir / "home" + " TMPDIR=" +
                                        dir / "tmp" + " " HALDEN_BINARY_DIR "/halden-installer -path " +
                                        shell_quote(path) + " >out.txt 2>&1")
                                           .c_str());
        const std::string out = read_file(dir / "out.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << "\n" << out;
        EXPECT_NE(std::string::npos, out.find("-path " + path + ": the folder ")) << out;
        EXPECT_NE(std::string::npos, out.find(why)) << out;
        std::vector<std::string> home, tmp;
        for (const auto& e : std::filesystem::directory_iterator(dir / "home")) home.push_back(e.path().filename());
        for (const auto& e : std::filesystem::directory_iterator(dir / "tmp")) tmp.push_back(e.path().filename());
        EXPECT_EQ(std::vector<std::string>{"notes.txt"}, home);
        EXPECT_EQ(std::vector<std::string>{}, tmp);
        EXPECT_EQ("mine\n", read_file(dir / "home/notes.txt"));
    }
    // an installation named from where the program was started is taken on
    // (and, with no display, the start stops at the window)
    for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"})
        std::filesystem::create_directories(dir / (std::string("inst/") + sub));
    const int status = std::system(("cd " + dir.path() + " && env -u DISPLAY HOME=" + dir / "home" + " TMPDIR=" +
                                    dir / "tmp" + " " HALDEN_BINARY_DIR "/halden-installer -path inst/ >out.txt 2>&1")
                                       .c_str());
    const std::string out = read_file(dir / "out.txt");
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_EQ(std::string::npos, out.find("-path inst/:")) << out;
    EXPECT_NE(std::string::npos, out.find("could not open an X display")) << out;
}
