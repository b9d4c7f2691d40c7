// Feeds arbitrary bytes to the zip reader the two ways the system uses it:
// extraction of a memory block into a folder, and entry by entry into memory
// through the memory-block file. Nothing may crash, leak or write outside the
// scratch folder.
//   make fuzz && mkdir -p /tmp/zipseed && (cd /tmp/zipseed && echo hi > a && zip -q -y s.zip a)
//   build-fuzz/fuzz/fuzz_zip_reader -max_total_time=60 -rss_limit_mb=4096 /tmp/zipseed
#include "FILE_compress.h"
#include "FILE_ops.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <minizip/unzip.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Made once per run and removed when the run ends.
struct scratch {
    std::string path;
    scratch()
    {
        char pattern[] = "/tmp/fuzz-zip-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        path = std::string(made) + "/";
    }
    ~scratch() { (void)recursive_delete_folder(path); }
};

const std::string& scratch_folder()
{
    static scratch folder;
    return folder.path;
}

void read_entries_into_memory(const uint8_t* data, size_t size)
{
    zip_mem_file mem(data, size);
    unzFile zf = unzOpen2_64("", &mem);
    if (!zf) return;
    std::vector<char> buf;
    for (int r = unzGoToFirstFile(zf); r == UNZ_OK; r = unzGoToNextFile(zf)) {
        unz_file_info64 info;
        char name[256];
        if (unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        if (info.uncompressed_size >= (uint64_t(1) << 24)) continue;
        if (unzOpenCurrentFile(zf) != UNZ_OK) continue;
        buf.resize(size_t(info.uncompressed_size) + 1);
        (void)unzReadCurrentFile(zf, buf.data(), unsigned(buf.size()));
        (void)unzCloseCurrentFile(zf);
    }
    unzClose(zf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& out = scratch_folder();
    std::string name = "renamed.bin";
    (void)mem_to_file(data, size, out, &name, int(size & 1));
    (void)recursive_delete_folder(out);
    ::mkdir(out.c_str(), 0755);

    read_entries_into_memory(data, size);
    return 0;
}
