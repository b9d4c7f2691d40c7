// WIN_device_watch: how the event pump learns that a disc was mounted or an
// input device appeared: an inotify watch of the mount table file and of the
// input-device folder, and the exceptional condition of "/proc/mounts",
// which the kernel raises on every mount change (on Debian 12 "/etc/mtab" is
// a link to it, and inotify never fires on it).
// The watched paths are settings so tests can point them at their own files.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <sys/select.h>

struct WIN_watch_paths {
    std::string mount_table = "/etc/mtab";
    std::string input_devices = "/dev/input";
    std::string proc_mounts = "/proc/mounts";
};

constexpr unsigned WIN_mount_table_mask = 0x502;     // IN_MODIFY | IN_CREATE | IN_DELETE_SELF
constexpr unsigned WIN_input_devices_mask = 0x304;   // IN_ATTRIB | IN_CREATE | IN_DELETE

// What a watch reports.
struct WIN_watch_sink {
    void (*new_disc)(void* user);
    void (*new_input_device)(void* user);
    void* user;
};

class WIN_device_watch {
public:
    WIN_device_watch() = default;
    ~WIN_device_watch();
    WIN_device_watch(const WIN_device_watch&) = delete;
    WIN_device_watch& operator=(const WIN_device_watch&) = delete;

    // Opens the watches; prints "Unable to open /proc/mounts to monitor DVD
    // inserts." when the mount list cannot be opened. Without inotify, only
    // the mount list reports.
    void open(const WIN_watch_paths& paths);
    bool is_open() const { return opened; }
    void close();

    // Adds the descriptors to select's sets; returns the highest one (-1: none).
    int add_to(fd_set* read_set, fd_set* except_set) const;
    // After a select that reported ready descriptors: reports what changed.
    void handle(const fd_set* read_set, const fd_set* except_set, const WIN_watch_sink& sink);

    // Walks n bytes of inotify events read into buf; never reads past n.
    void walk_events(const char* buf, size_t n, const WIN_watch_sink& sink);

    int inotify_fd = -1;
    int mount_table_wd = -1;
    int input_devices_wd = -1;
    int proc_mounts_fd = -1;

private:
    WIN_watch_paths paths;
    bool opened = false;
};
