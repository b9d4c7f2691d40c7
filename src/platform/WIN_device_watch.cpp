/*
 * Turns kernel notifications into sink calls. open() sets up the descriptors, add_to() puts them
 * into the caller's select sets, and handle() must then get those same sets after select has
 * filled them in. A failed descriptor or watch stays at -1 and is skipped, so the others go on
 * reporting.
 */
#include "WIN_device_watch.h"

#include "WIN_say.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

WIN_device_watch::~WIN_device_watch()
{
    close();
}

void WIN_device_watch::close()
{
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (proc_mounts_fd >= 0) ::close(proc_mounts_fd);
    inotify_fd = proc_mounts_fd = mount_table_wd = input_devices_wd = -1;
    opened = false;
}

// Overwrites the descriptors, so a watch already open must be closed first. is_open() turns true
// even when nothing could be opened.
void WIN_device_watch::open(const WIN_watch_paths& p)
{
    paths = p;
    opened = true;
    inotify_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_fd >= 0) {
        mount_table_wd = inotify_add_watch(inotify_fd, paths.mount_table.c_str(), WIN_mount_table_mask);
        input_devices_wd = inotify_add_watch(inotify_fd, paths.input_devices.c_str(), WIN_input_devices_mask);
    }
    proc_mounts_fd = ::open(paths.proc_mounts.c_str(), O_RDONLY | O_CLOEXEC);
    if (proc_mounts_fd < 0) {
        WIN_say("Unable to open /proc/mounts to monitor DVD inserts.\n");
        std::fflush(stdout);
    }
}

int WIN_device_watch::add_to(fd_set* read_set, fd_set* except_set) const
{
    int highest = -1;
    if (inotify_fd > 0) {
        FD_SET(inotify_fd, read_set);
        highest = inotify_fd;
    }
    if (proc_mounts_fd != -1) {
        FD_SET(proc_mounts_fd, except_set);
        if (proc_mounts_fd > highest) highest = proc_mounts_fd;
    }
    return highest;
}

void WIN_device_watch::handle(const fd_set* read_set, const fd_set* except_set, const WIN_watch_sink& sink)
{
    if (proc_mounts_fd != -1 && FD_ISSET(proc_mounts_fd, except_set) && sink.new_disc) sink.new_disc(sink.user);
    if (inotify_fd > 0 && FD_ISSET(inotify_fd, read_set)) {
        alignas(inotify_event) char buf[16384];
        // One read for each ready report; events that do not fit keep the descriptor readable for
        // the next select.
        ssize_t n = ::read(inotify_fd, buf, sizeof(buf));
        if (n > 0) walk_events(buf, size_t(n), sink);
    }
}

void WIN_device_watch::walk_events(const char* buf, size_t n, const WIN_watch_sink& sink)
{
    size_t at = 0;
    // an event is a fixed header and its name; a cut one is not read at all
    while (n - at >= sizeof(inotify_event)) {
        inotify_event ev;
        std::memcpy(&ev, buf + at, sizeof(ev));
        // The loop condition keeps this subtraction from wrapping. With n = 40 and a 16-byte
        // header, a len of 32 exceeds the 24 bytes left and ends the walk.
        if (ev.len > n - at - sizeof(inotify_event)) break;
        at += sizeof(inotify_event) + ev.len;
        // The kernel's queue-overflow event carries wd -1, which would otherwise match a watch
        // that failed to open.
        if (mount_table_wd != -1 && ev.wd == mount_table_wd) {
            if (sink.new_disc) sink.new_disc(sink.user);
            // the file was replaced: watch the new one
            if (ev.mask & IN_IGNORED)
                mount_table_wd = inotify_add_watch(inotify_fd, paths.mount_table.c_str(), WIN_mount_table_mask);
        } else if (input_devices_wd != -1 && ev.wd == input_devices_wd) {
            if (sink.new_input_device) sink.new_input_device(sink.user);
        }
    }
}
