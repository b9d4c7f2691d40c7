#include "WIN_app.h"
#include "WIN_device_watch.h"
#include "gl_recorder.h"
#include "ZAZOVO_frame.h"
#include "mnw.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using halden_test::temp_dir;
using halden_test::write_file;

namespace {

struct counts {
    int discs = 0, devices = 0;
};

WIN_watch_sink sink_for(counts& c)
{
    return WIN_watch_sink{[](void* u) { ++static_cast<counts*>(u)->discs; },
                          [](void* u) { ++static_cast<counts*>(u)->devices; }, &c};
}

// inotify events as the kernel lays them out: header, then a padded name
std::string event_bytes(int wd, unsigned mask, const std::string& name)
{
    std::string padded = name;
    if (!padded.empty()) padded.resize((name.size() / 16 + 1) * 16, '\0');
    inotify_event ev{};
    ev.wd = wd;
    ev.mask = mask;
    ev.len = unsigned(padded.size());
    return std::string(reinterpret_cast<const char*>(&ev), sizeof(ev)) + padded;
}

// One round of the main loop with the new-disc flag cleared first.
int disc_seen_in_a_round()
{
    mnw.new_disc = 0;
    ZAZOVO_event_proc_once();
    return mnw.new_disc;
}

} // namespace

TEST(DeviceWatch, WalkReadsOnlyWholeEventsAndIgnoresUnsetWatches)
{
    WIN_device_watch w;
    w.mount_table_wd = 4;
    w.input_devices_wd = 7;
    const std::string all = event_bytes(4, IN_MODIFY, "") + event_bytes(7, IN_CREATE, "event12") +
                            event_bytes(4, IN_MODIFY, "mtab~");
    const size_t first = sizeof(inotify_event);
    const size_t second = first + sizeof(inotify_event) + 16;
    struct row {
        const char* name;
        size_t bytes;
        int discs, devices;
    };
    const row rows[] = {
        {"everything", all.size(), 2, 1},
        {"nothing", 0, 0, 0},
        {"cut inside the first header", first - 3, 0, 0},
        {"cut inside the second name", second - 5, 1, 0},
        {"cut after the second event", second, 1, 1},
        {"cut inside the third header", second + 4, 1, 1},
        {"cut inside the third name", all.size() - 1, 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // exactly the bytes read, on the heap: AddressSanitizer sees any over-read
        std::unique_ptr<char[]> buf(new char[r.bytes + 1]);
        std::memcpy(buf.get(), all.data(), r.bytes);
        counts c;
        w.walk_events(buf.get(), r.bytes, sink_for(c));
        EXPECT_EQ(r.discs, c.discs);
        EXPECT_EQ(r.devices, c.devices);
    }

    // a watch that could not be added (-1) matches no event, not even one of -1
    w.mount_table_wd = -1;
    w.input_devices_wd = -1;
    const std::string odd = event_bytes(-1, IN_MODIFY, "");
    counts c;
    w.walk_events(odd.data(), odd.size(), sink_for(c));
    EXPECT_EQ(0, c.discs + c.devices);
}

TEST(DeviceWatch, ReplacedMountTableIsWatchedAgain)
{
    halden_test::gl_recorded_context gl;   // the rounds end their frames
    temp_dir dir;
    write_file(dir / "mtab", "a\n");
    ASSERT_EQ(0, mkdir((dir / "input").c_str(), 0755));
    WIN_watch_paths paths;
    paths.mount_table = dir / "mtab";
    paths.input_devices = dir / "input";
    paths.proc_mounts = dir / "no-such-mounts"; // the inotify watch alone
    WIN_set_watch_paths(paths);
    testing::internal::CaptureStdout();
    WIN_set_app_deleate(WIN_make_app_delegate());
    EXPECT_EQ("Unable to open /proc/mounts to monitor DVD inserts.\n", testing::internal::GetCapturedStdout());

    EXPECT_EQ(0, disc_seen_in_a_round());
    write_file(dir / "mtab", "a\nb\n");
    EXPECT_EQ(1, disc_seen_in_a_round());
    EXPECT_EQ(0, disc_seen_in_a_round());

    write_file(dir / "mtab.new", "c\n");
    ASSERT_EQ(0, rename((dir / "mtab.new").c_str(), (dir / "mtab").c_str()));
    EXPECT_EQ(1, disc_seen_in_a_round());
    write_file(dir / "mtab", "d\n"); // the new file is watched
    EXPECT_EQ(1, disc_seen_in_a_round());

    mnw.new_input_device = 0;
    write_file(dir / "input/event3", "");
    ZAZOVO_event_proc_once();
    EXPECT_EQ(1, mnw.new_input_device);
}

// The kernel raises the exceptional condition of the mount list on every
// mount and unmount; the test mounts a tmpfs in a private mount namespace.
TEST(DeviceWatch, MountAndUnmountEachReportANewDisc)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    halden_test::gl_recorded_context gl;   // the rounds end their frames
    temp_dir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 10: no namespace (reported as a skip); 20 + step: a step failed
        if (unshare(CLONE_NEWNS) != 0) _exit(10);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(10);
        WIN_watch_paths paths;
        paths.mount_table = dir / "no-mtab";
        paths.input_devices = dir / "no-input";
        WIN_set_watch_paths(paths);
        WIN_set_app_deleate(WIN_make_app_delegate());
        if (disc_seen_in_a_round() != 0) _exit(21);
        if (mount("halden-test", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) _exit(22);
        if (disc_seen_in_a_round() != 1) _exit(23);
        if (disc_seen_in_a_round() != 0) _exit(24);
        if (umount(dir.path().c_str()) != 0) _exit(25);
        if (disc_seen_in_a_round() != 1) _exit(26);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(0, WEXITSTATUS(status));
}
