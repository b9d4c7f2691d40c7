// Walks arbitrary bytes as a read of inotify events; the walk must never
// read past the bytes it was given.
//   make fuzz && build-fuzz/fuzz/fuzz_inotify_walk -max_total_time=60
#include "WIN_device_watch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WIN_device_watch watch;
    watch.mount_table_wd = 1;
    watch.input_devices_wd = 2;
    // no inotify descriptor: a "replaced" event re-adds nothing
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    watch.walk_events(exact.get(), size, WIN_watch_sink{nullptr, nullptr, nullptr});
    return 0;
}
