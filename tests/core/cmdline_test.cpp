/*
 * Checks how command-line options are split into names and values, from an argument array and from
 * one whole string, and which options print text and end the program. Options that let the program
 * run on are parsed in the test process and looked up in the returned table. Options that quit
 * would end the test program too, so they run in a forked child: its output comes back through a
 * pipe, and its exit status tells quitting from running on. The last test covers commands that
 * register themselves during static initialisation.
 */
#include "UTL_cmdline.h"
#include "cmnd.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Parses argv (argv[0] supplied) into a fresh table; only for arguments that
// do not quit (those are run in a child below).
UTL_cmdline parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "halden-installer");
    UTL_cmdline c;
    c.init_unix(static_cast<int>(args.size()), args.data());
    return c;
}

struct child_result {
    std::string out;
    int status = -1; // exit status, or -1 when the child did not exit
};

// Runs init_unix in a child process, which the immediate options end.
child_result parse_in_child(std::vector<const char*> args, const std::string& program_help = "")
{
    args.insert(args.begin(), "halden-installer");
    child_result r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    // Text still buffered here would be copied into the child and end up in the pipe as well.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        UTL_cmdline c;
        c.set_program_help(program_help);
        c.init_unix(static_cast<int>(args.size()), args.data());
        // _exit does not flush stdio buffers, so this comes first. _exit itself keeps the child
        // from running the test program's exit handlers.
        fflush(stdout);
        _exit(42); // the run went on
    }
    // While the parent holds a write end open, read would never report the end of the output.
    close(fds[1]);
    char buf[4096];
    // The pipe is emptied before waitpid: a child blocked on a full pipe could not exit, and the
    // parent would wait for ever.
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal leaves -1, so a crash cannot pass for a quit with 0.
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

} // namespace

TEST(Cmdline, SplitsNamesAndValuesOfArguments)
{
    struct row {
        const char* name;
        std::vector<const char*> args;
        const char* option;
        int present;
        const char* value;
    };
    // Quotes are stripped when they enclose the value or are all of it, while an opening quote
    // with text after it stays. "-path" and the folder after it are two separate names, each with
    // an empty value.
    const row rows[] = {
        {"flag without value", {"--missing_strings"}, "--missing_strings", 1, ""},
        {"value after =", {"--lang=de"}, "--lang", 1, "de"},
        {"last occurrence wins", {"--lang=fr", "--lang=de"}, "--lang", 1, "de"},
        {"split at the first =", {"--pref:a=b=c"}, "--pref:a", 1, "b=c"},
        {"quoted value", {"--log_path=\"x y\""}, "--log_path", 1, "x y"},
        {"two quotes give empty", {"--x=\"\""}, "--x", 1, ""},
        {"lone quote gives empty", {"--x=\""}, "--x", 1, ""},
        {"quote not closed is kept", {"--x=\"a"}, "--x", 1, "\"a"},
        {"bare word is a name", {"-path", "/opt/halden/"}, "/opt/halden/", 1, ""},
        {"empty name ignored", {"=oops"}, "", 0, ""},
        {"empty argument ignored", {""}, "", 0, ""},
        {"absent name", {"--lang=de"}, "--server", 0, ""},
        {"single dash kept", {"-path"}, "-path", 1, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        UTL_cmdline c = parse(r.args);
        EXPECT_EQ(r.present, c.has_option(r.option));
        EXPECT_EQ(r.value, c.get_option(r.option));
    }
    // The stale entry must vanish: get_options replaces the content of the map and does not merge
    // into it.
    std::map<std::string, std::string> all{{"stale", "x"}};
    parse({"--a=1", "-b"}).get_options(all);
    EXPECT_EQ((std::map<std::string, std::string>{{"--a", "1"}, {"-b", ""}}), all);
}

TEST(Cmdline, OneStringIsCutAtWhiteSpaceWithQuotes)
{
    struct row {
        const char* name;
        const char* line;
        std::map<std::string, std::string> want;
    };
    // Here an unclosed quote is dropped and its text runs to the end, unlike in the argument
    // array, where the quote is kept. A quote may also open before the name and enclose name and
    // value together.
    const row rows[] = {
        {"plain tokens", "  --a=1\t--b  -c ", {{"--a", "1"}, {"--b", ""}, {"-c", ""}}},
        {"quoted value holds blanks", "--log=\"my log.txt\" --x", {{"--log", "my log.txt"}, {"--x", ""}}},
        {"whole token quoted", "\"--name=a b\" --y=2", {{"--name", "a b"}, {"--y", "2"}}},
        {"quoted name alone", "\"--no_sound\"", {{"--no_sound", ""}}},
        {"unclosed quote runs to end", "--v=\"a b", {{"--v", "a b"}}},
        {"repeat keeps last", "--l=fr --l=de", {{"--l", "de"}}},
        {"empty names ignored", "= =x \"\"", {}},
        {"empty line", "", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        UTL_cmdline c;
        c.init_win(r.line);
        std::map<std::string, std::string> got;
        c.get_options(got);
        EXPECT_EQ(r.want, got);
    }
}

TEST(Cmdline, ImmediateOptionsPrintAndQuitInOrder)
{
    halden_test::restore_on_exit<cmnd_class> registry(cmnd);
    // The order of adding matters below: --cmnds=all lists commands as they were added, while a
    // listing below a path is sorted.
    cmnd.add_cmd("view/forward", "Look forward.");
    cmnd.add_cmd("view/zoom/in", "");
    cmnd.add_cmd("sim/pause", "Pause.");
    cmnd.add_cmd("view/back", "Look back.");

    struct row {
        const char* name;
        std::vector<const char*> args;
        int status;
        std::string out;
    };
    std::string fps_note =
        "FRAMERATE TEST\nA stationary framerate test is not meaningful. Therefore, an fps test must\n"
        "be done while using a replay file.\nSpecify a replay the --load_smo=X option, where X is "
        "usually a file in\nOutput/replays/ or Output/movies/\n";
    // Names are padded to 50 columns and a blank follows: "sim/none/none" has 13 characters and
    // gets 37 more. A command without a text keeps that blank. The first three commands are not
    // added by this test, so the registry must already hold them.
    std::string all = std::string("sim/none/none") + std::string(37, ' ') + " Do nothing at all!\n" +
                      "sim/operation/quit" + std::string(32, ' ') + " Quit the simulation.\n" +
                      "sim/operation/screenshot" + std::string(26, ' ') + " Take a screenshot.\n" +
                      "view/forward" + std::string(38, ' ') + " Look forward.\n" +
                      "view/zoom/in" + std::string(38, ' ') + " \n" +
                      "sim/pause" + std::string(41, ' ') + " Pause.\n" +
                      "view/back" + std::string(41, ' ') + " Look back.\n";
    // Status 42 means init_unix returned, 0 that it quit. --cmnds wins over --version and
    // --version over --help, even when the winner comes second. Below a path only the next level
    // is shown, so "view/zoom/in" appears as "zoom/".
    const row rows[] = {
        {"version", {"--version"}, 0, "Halden Installer 3.40r3\n"},
        {"version beats help", {"--help", "--version"}, 0, "Halden Installer 3.40r3\n"},
        {"help", {"--help"}, 0, UTL_cmdline_usage},
        {"short help", {"-h"}, 0, UTL_cmdline_usage},
        {"fps test without replay", {"--fps_test=3"}, 0, fps_note},
        {"fps test with replay runs", {"--fps_test=3", "--load_smo=x"}, 42, ""},
        {"commands below a path, sorted", {"--cmnds=view"}, 0, "back\nforward\nzoom/\n"},
        {"all commands with texts", {"--cmnds=all"}, 0, all},
        {"commands beat version", {"--version", "--cmnds=sim/"}, 0, "none/\noperation/\npause\n"},
        {"ordinary options run on", {"--lang=de"}, 42, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        child_result got = parse_in_child(r.args);
        EXPECT_EQ(r.status, got.status);
        EXPECT_EQ(r.out, got.out);
    }

    // the program's own options follow the general text, and only in the help
    const std::string own = "-path <folder>/\n    Updates it.\n";
    EXPECT_EQ(std::string(UTL_cmdline_usage) + "\n" + own, parse_in_child({"-h"}, own).out);
    EXPECT_EQ("Halden Installer 3.40r3\n", parse_in_child({"--version"}, own).out);
}

TEST(Cmdline, UsageTextOpensAndIsGroupedAsTheUserSeesIt)
{
    std::string usage = UTL_cmdline_usage;
    EXPECT_EQ(0u, usage.find("Usage: Halden [options...]\n\nHalden can take a number of command-line "
                             "flags, in the form of --flag or\n--flag=value.  OpenGL options are "
                             "available for all Halden-related\napplications; the frame-rate test is "
                             "only for Halden itself.  Here is a listof current flags:\n\n--help\n"));
    size_t at = 0;
    for (const char* part : {"-h\n", "--no_sound\n", "--missing_strings\n", "--lang=<lang code>\n",
                             "--allow_rosetta\n", "OPTIONS TO AUTO-CONFIGURE HALDEN\n",
                             "--pref:<key>=<value>\n", "--dref:<ref>=<value>\n",
                             "OPTIONS TO DISABLE HARDWARE ACCELERATION\n", "--no_threaded_ogl\n",
                             "OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION\n", "--force_run\n",
                             "FRAMERATE TEST\n", "--fps_test=n\n", "--require_fps=n\n",
                             "--qa_script=<file>\n"}) {
        SCOPED_TRACE(part);
        // Searching on from the last match makes the order of the parts count. The newline put
        // before each part ties it to the start of a line.
        size_t found = usage.find(std::string("\n") + part, at);
        ASSERT_NE(std::string::npos, found);
        at = found + 1;
    }
    EXPECT_NE(std::string::npos,
              usage.find("Prints this message listing all command-line options, then quits.\n"));
}

TEST(Cmdline, InstallerAnswersImmediateOptionsWhenRunForReal)
{
    std::string exe = std::string(HALDEN_BINARY_DIR) + "/halden-installer";
    if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "not built: " << exe;
    EXPECT_EQ("Halden Installer 3.40r3\n", halden_test::run_command(exe + " --version"));
    // the general text first; the installer's own options follow (tests/installer)
    for (const char* help : {" -h", " --help"})
        EXPECT_EQ(0u, halden_test::run_command(exe + help).rfind(UTL_cmdline_usage, 0)) << help;
}

TEST(Cmdline, UnattendedRunsAreTold)
{
    EXPECT_FALSE(parse({"--lang=de"}).no_alerts());
    EXPECT_TRUE(parse({"--script=x"}).no_alerts());
    EXPECT_TRUE(parse({"--qa_script"}).no_alerts());
    // Needs --load_smo as well, because --fps_test alone makes init_unix print its note and exit,
    // here the test process itself.
    EXPECT_TRUE(parse({"--fps_test", "--load_smo=r"}).no_alerts());
}

namespace {
int invoked = 0;
void bump() { ++invoked; }
UTL_remote_cmd first_cmd("first test command", bump);
UTL_remote_cmd second_cmd("second test command", nullptr);
} // namespace

TEST(Cmdline, NumberedCommandsRegisterStaticallyAndInvokeById)
{
    EXPECT_EQ(first_cmd.id + 1, second_cmd.id); // newest first, ids in order
    EXPECT_EQ(&first_cmd, second_cmd.next);
    UTL_remote_cmd::init_remote_cmds();
    invoked = 0;
    UTL_remote_cmd::invoke(nullptr, first_cmd.id);
    UTL_remote_cmd::invoke(nullptr, second_cmd.id); // no function: nothing happens
    UTL_remote_cmd::invoke(nullptr, 99999);
    EXPECT_EQ(1, invoked);
}
