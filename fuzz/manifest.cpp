// Reads arbitrary bytes as a manifest, as from a mirror and as from a disc.
// Every entry it keeps must stay inside the installation folder.
//   make fuzz && build-fuzz/fuzz/fuzz_manifest -max_total_time=60
#include "UTL_installer.h"
#include "ins_globals.h"
#include "xmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int source : {int(ins_data_src_mirrors), int(ins_data_src_disc)}) {
        xmap_class file;
        file.open_memory(reinterpret_cast<const char*>(data), size, "directory.txt");
        sim_info_struct description;
        std::string folder;
        int result = UTL_scan_directory(file, description, source, &folder);
        if (result == UTL_read_names_folder && (folder.empty() || folder.back() != '/'))
            __builtin_trap();
        for (const file_history_struct& h : description.histories) {
            if (h.versions.empty()) __builtin_trap();
            for (const file_version_struct& v : h.versions) {
                if (v.path.empty() || v.path[0] == '/' || !UTL_path_stays_inside(v.path) ||
                    v.path != h.versions.front().path || v.target_os < 0 || v.target_os > 3)
                    __builtin_trap();
                int lon, lat;
                if (description.manifest_version == 1000 && v.scenery &&
                    !find_sector(&lon, &lat, v.path))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
