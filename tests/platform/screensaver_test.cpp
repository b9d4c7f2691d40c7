// The screensaver inhibitor against the real things this machine has: X
// servers of the test's own started with the screensaver timeout asked for
// ("Xvfb -s <minutes>"), a session bus under dbus-run-session with the stub
// services of tools/screensaver_stubs.py, and "xscreensaver-command" as a
// stub first on PATH. Xvfb has no DPMS, so its queries go through a stand-in.
// Every run happens in a child process: the inhibitor's state is the
// process's, and its stop flag never goes back.
#include "display_fixture.h"
#include "private_xvfb.h"
#include "test_support.h"

#include "WIN_screensaver.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace halden_test;

namespace {

// Searches for each part from the end of the one before, so the parts must follow one another but
// other text may stand between them. A part listed twice needs two separate places in the text.
bool in_order(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos) return false;
        at += p.size();
    }
    return true;
}

// What the DPMS stand-in answers.
struct dpms_answer {
    bool info_ok;
    bool on;
    bool timeouts_ok;
    unsigned short standby, suspend, off;
};
dpms_answer g_dpms{};

const WIN_dpms_ops k_dpms_stand_in = {
    [](Display*, unsigned short* level, unsigned char* on) {
        *level = 0;
        *on = g_dpms.on;
        // The outputs are filled in even when the query is to fail, so the return value alone
        // tells the caller not to use them.
        return int(g_dpms.info_ok);
    },
    [](Display*, unsigned short* standby, unsigned short* suspend, unsigned short* off) {
        *standby = g_dpms.standby;
        *suspend = g_dpms.suspend;
        *off = g_dpms.off;
        return int(g_dpms.timeouts_ok);
    },
};

// In the child: the display of the server, with Xlib's threads on.
void open_display(const std::string& name)
{
    // Xlib wants this before its other calls in the process. The inhibitor's thread and the
    // child's main thread may both use the display.
    XInitThreads();
    WIN_x11.dpy = XOpenDisplay(name.c_str());
    if (!WIN_x11.dpy) {
        std::printf("no display %s\n", name.c_str());
        _exit(3);
    }
}

} // namespace

TEST(X11ScreensaverInterval, FollowsTheShortestTimeout)
{
    struct row {
        const char* name;
        int x_minutes;        // the X server's screensaver timeout
        bool xscreensaver;    // "xscreensaver-command -version" answers 0
        dpms_answer dpms;
        bool started;
        int interval;
        bool resets_x;
    };
    // The interval is half of the shortest timeout: 600 seconds against DPMS's 1200 gives 300, and
    // 2 gives 1, with the zero timeouts left out. Where something is active but its timeout is not
    // known the interval is 30. With nothing to inhibit no thread starts and the interval stays at
    // -1.
    const row rows[] = {
        {"600 s with DPMS 1200/1800/2400", 10, false, {true, true, true, 1200, 1800, 2400}, true, 300, true},
        {"DPMS on, its timeouts unreadable", 0, false, {true, true, false, 0, 0, 0}, true, 30, true},
        {"XScreenSaver only", 0, true, {true, false, false, 0, 0, 0}, true, 30, false},
        {"nothing to inhibit", 0, false, {true, false, false, 0, 0, 0}, false, -1, false},
        {"a 2 s timeout", 0, false, {true, true, true, 2, 0, 0}, true, 1, true},
        {"DPMS unanswered", 0, false, {false, false, false, 0, 0, 0}, false, -1, false},
    };
    // Both servers serve all the rows, so they are started once, before the loop. The one given 0
    // has its screensaver timeout switched off.
    private_xvfb ten_minutes(10), never(0);
    ASSERT_FALSE(ten_minutes.name().empty());
    ASSERT_FALSE(never.name().empty());
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A shell answers 127 for a command it cannot find, so this row looks like a machine
        // without XScreenSaver. The stub stands first on PATH until the row ends.
        path_stub xscreensaver("xscreensaver-command", r.xscreensaver ? "exit 0" : "exit 127");
        const std::string& server = r.x_minutes ? ten_minutes.name() : never.name();
        child_result c = run_in_child([&] {
            open_display(server);
            g_dpms = r.dpms;
            WIN_set_dpms_ops(&k_dpms_stand_in);
            const bool started = xscreensaver_inhibit();
            const xscr_data& d = WIN_screensaver_params();
            // The parent sees nothing of the child's memory, so the values travel as one printed
            // line that is compared as text below. They have to be printed before the stop.
            std::printf("result %d %d %d %d\n", int(started), d.interval, int(d.display != nullptr),
                        int(d.xscreensaver));
            // Also called in the rows where nothing was started; there it must return without a
            // thread to join.
            WIN_enable_screensaver();
        });
        ASSERT_EQ(0, c.status) << c.out;
        char want[64];
        std::snprintf(want, sizeof want, "result %d %d %d %d\n", int(r.started), r.interval, int(r.resets_x),
                      int(r.xscreensaver));
        EXPECT_EQ(1, count_of(c.out, want)) << c.out;
        if (r.started) {
            // the stop joins the thread: its last line comes before the stop's
            EXPECT_TRUE(in_order(c.out, {"XS inhibitor thread (timeout " + std::to_string(r.interval) + " seconds).\n",
                                         "Finishing the inhibitor thread.\n", "Inhibitor thread finished.\n"}))
                << c.out;
            // The signal's line has no fixed place against the thread's \"Finishing\" line, so it
            // is checked in a list of its own.
            EXPECT_TRUE(in_order(c.out, {"Signaled the inhibitor thread to stop.\n", "Inhibitor thread finished.\n"}))
                << c.out;
        } else {
            EXPECT_EQ(0, count_of(c.out, "inhibitor thread")) << c.out;
        }
        EXPECT_EQ(r.xscreensaver ? 1 : 0, count_of(c.out, "XscreenSaver found!\n")) << c.out;
    }
}

TEST(X11ScreensaverInterval, XServerPathLogsItsLines)
{
    private_xvfb one_minute(1);
    ASSERT_FALSE(one_minute.name().empty());
    path_stub xscreensaver("xscreensaver-command", "exit 127");
    child_result c = run_in_child([&] {
        open_display(one_minute.name());
        // No library has this name, so the D-Bus attempt fails and the result 1 below comes from
        // the X server's side alone.
        WIN_set_dbus_library_names({"libdbus-halden-absent.so.3"});
        std::printf("inhibited %d\n", int(inhibit_screensaver()));   // the server's own DPMS query
        WIN_enable_screensaver();
    });
    ASSERT_EQ(0, c.status) << c.out;
    EXPECT_TRUE(in_order(c.out, {"Xorg screensaver active with timeout 60 seconds.\n", "Can't query DPMS info.\n",
                                 "Xorg screensaver inhibited\n", "Trying 'libdbus-halden-absent.so.3'\n",
                                 "Can't load dbus functions!\n", "inhibited 1\n",
                                 "Signaled the inhibitor thread to stop.\n", "Inhibitor thread finished.\n"}))
        << c.out;
    // The thread writes while the main side goes on, so its lines are checked apart from the list
    // above, whose order does not depend on the thread's progress.
    EXPECT_TRUE(in_order(c.out, {"XS inhibitor thread (timeout 30 seconds).\n",
                                 "Sending inhibit command to xorg screenSaver.\n",
                                 "Finishing the inhibitor thread.\n", "Inhibitor thread finished.\n"}))
        << c.out;
}

TEST(ScreensaverXScreenSaver, FourFailuresInARowStopTheRequests)
{
    // the deactivations answer: fail, fail, fail, succeed, then fail for good
    path_stub xscreensaver("xscreensaver-command", "n=$(wc -l < \"$STUB_LOG\")\n"
                                                   "exit $(echo 111011111 | cut -c\"$n\")");
    // The stub exits with the digit of 111011111 at the position of the current call: calls 1 to 3
    // fail, call 4 succeeds and those after it fail.
    child_result c = run_in_child([] {
        xscr_data d;
        d.interval = 1;
        d.xscreensaver = true;
        int failures = 0;
        // The failure count goes 1, 2, 3, back to 0 in round 4, then 1, 2, 3 and 4 in round 8.
        // That fourth failure clears d.xscreensaver, so round 9 asks nothing and nine rounds make
        // eight calls.
        for (int round = 1; round <= 9; ++round) {
            x_screensaver_round(d, failures);
            std::printf("round %d failures %d asking %d\n", round, failures, int(d.xscreensaver));
        }
    });
    ASSERT_EQ(0, c.status) << c.out;
    EXPECT_EQ(8u, xscreensaver.calls().size()) << "no request after the fourth failure in a row";
    EXPECT_TRUE(in_order(c.out, {"round 3 failures 3 asking 1\n", "round 4 failures 0 asking 1\n",
                                 "round 7 failures 3 asking 1\n", "Failure count too high, stop trying.\n",
                                 "round 8 failures 4 asking 0\n", "round 9 failures 4 asking 0\n"}))
        << c.out;
    EXPECT_EQ(8, count_of(c.out, "Sending inhibit to XScreenSaver.\n")) << c.out;
    EXPECT_EQ(0, count_of(c.out, "xorg")) << "no display to reset";
}

namespace {

// A session bus of the test's own with the stub services; the child runs
// the inhibitor on it.
class stub_session {
public:
    // Starts the bus with the stub services and waits for the ready file, whose content is the bus
    // address. If the file does not appear in time the address stays empty, so a caller has to
    // check address() before run().
    explicit stub_session(std::vector<std::string> services)
    {
        std::vector<std::string> args = {"dbus-run-session", "--", "/usr/bin/python3",
                                         HALDEN_SOURCE_DIR "/tools/screensaver_stubs.py"};
        for (const std::string& s : services) args.push_back(s);
        for (const std::string& a : {std::string("--log"), dir_ / "calls.txt", std::string("--ready"),
                                     dir_ / "ready.txt"})
            args.push_back(a);
        bus_ = std::make_unique<spawned>(args, dir_ / "bus.txt");
        const std::string ready = dir_ / "ready.txt";
        if (eventually([&] { return access(ready.c_str(), F_OK) == 0; })) address_ = read_file(ready);
    }
    // The bus has to stop here, while dir_, which holds its log and output, still exists; the
    // members are destroyed after this body.
    ~stub_session() { bus_->stop(false); }
    // The inhibitor's output from start to stop in a child on this bus.
    child_result run()
    {
        return run_in_child([this] {
            // Set in the child, so the test process and the runs after it keep their own session
            // address.
            setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
            std::printf("inhibited %d\n", int(inhibit_screensaver()));
            WIN_enable_screensaver();
        });
    }
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(dir_ / "calls.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    const std::string& address() const { return address_; }
    std::string bus_output() const { return read_file(dir_ / "bus.txt"); }

private:
    temp_dir dir_;
    std::unique_ptr<spawned> bus_;
    std::string address_;
};

// The expected lines of the stubs' call log. They are compared whole, so a changed argument or
// wording fails the test. The 12 of the GNOME request returns in the query that follows it.
const std::string k_gnome_inhibit =
    "gnome Inhibit [Screensaver Inhibitor] [0] [Disable screensaver when Halden runs.] [12]";
const std::string k_gnome_query = "gnome IsInhibited [12]";
const std::string k_freedesktop_inhibit =
    "freedesktop Inhibit [Screensaver Inhibitor] [Disable screensaver while Halden runs.]";

} // namespace

TEST(ScreensaverDbus, GnomeFirstThenFreedesktop)
{
    struct row {
        const char* name;
        std::vector<std::string> services;
        bool inhibited;
        std::vector<std::string> calls;
        std::vector<std::string> printed;
    };
    // GNOME's acceptance is not taken as enough: a query follows, and if it says no, freedesktop
    // is asked as well. With neither service present there are two errors, one for each attempt,
    // and the result is 0.
    const row rows[] = {
        {"GNOME answers", {"--gnome", "--freedesktop"}, true, {k_gnome_inhibit, k_gnome_query},
         {"Trying 'libdbus-1.so.3'\n", "Gnome Screensaver inhibited.\n", "inhibited 1\n"}},
        {"GNOME does not inhibit", {"--gnome", "--not-inhibited", "--freedesktop"}, true,
         {k_gnome_inhibit, k_gnome_query, k_freedesktop_inhibit},
         {"Gnome Screensaver not inhibited.\n", "Freedesktop screensaver inhibited.\n", "inhibited 1\n"}},
        {"no GNOME", {"--freedesktop"}, true, {k_freedesktop_inhibit},
         {"Error '", "Freedesktop screensaver inhibited.\n", "inhibited 1\n"}},
        {"neither", {}, false, {}, {"Error '", "Error '", "inhibited 0\n"}},
    };
    // XScreenSaver must not answer here, or it could be what made the result 1.
    path_stub xscreensaver("xscreensaver-command", "exit 127");
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        stub_session bus(r.services);
        ASSERT_FALSE(bus.address().empty()) << bus.bus_output();
        child_result c = bus.run();
        ASSERT_EQ(0, c.status) << c.out;
        EXPECT_TRUE(in_order(c.out, r.printed)) << c.out;
        // The first row has both services running, so the equal lists also show that freedesktop
        // is left alone once GNOME has confirmed.
        EXPECT_EQ(r.calls, bus.calls()) << c.out;
        EXPECT_EQ(0, count_of(c.out, "inhibitor thread")) << "no X display, no thread";
        std::istringstream lines(c.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("Error '")) continue;
            // the location is the file's own name, never a build folder
            const size_t at = line.rfind(" (");
            // The last \" (\" is the one wanted, as the error's own text may hold brackets too.
            ASSERT_NE(std::string::npos, at) << line;
            EXPECT_TRUE(line.substr(at).starts_with(" (WIN_screensaver.cpp, line ")) << line;
        }
    }
}
