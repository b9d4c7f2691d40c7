// Reads arbitrary bytes as a server list.
//   make fuzz && build-fuzz/fuzz/fuzz_server_list -max_total_time=60
#include "UTL_installer.h"
#include "xmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xmap_class file;
    file.open_memory(reinterpret_cast<const char*>(data), size, "server_list_10.txt");
    UTL_server_info_list list;
    if (UTL_scan_server_list(file, list) == UTL_read_ok) {
        // A mirror's host, path and name may together be no longer than the input: with 10 bytes
        // of data, 11 characters in total trap. The list is checked only after UTL_read_ok.
        for (const UTL_server_info& m : list.mirrors)
            if (m.host.size() + m.path.size() + m.name.size() > size) __builtin_trap();
    }
    return 0;
}
