// Checks arbitrary bytes as a common file header of every kind and format.
//   make fuzz && build-fuzz/fuzz/fuzz_header_check -max_total_time=60
#include "xmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int servers[] = {1000, 0};
    static const int manifest[] = {1000, 1004, 0};
    static const int prefs[] = {10, 0};
    struct check {
        int kind;
        const int* versions;
        const char* keyword;
    };
    static const check checks[] = {
        {file_header_text, servers, "SERVERS"}, {file_header_text, manifest, "INSTALLER"},
        {file_header_text, prefs, nullptr},     {file_header_text, manifest, "DVD"},
        {file_header_binary, prefs, nullptr},
    };
    const char* bytes = reinterpret_cast<const char*>(data);
    for (const check& c : checks) {
        // binary headers shorter than 5 bytes raise a notice on standard output
        if (c.kind == file_header_binary && size < 5) continue;
        xmap_class m;
        m.open_memory(bytes, size, "fuzz.txt");
        std::string rest;
        int version = m.check_file(c.kind, c.versions, c.keyword, &rest);
        if (version != 0) {
            // the body begins at the cursor: read it as a reader would
            std::string line;
            while (m.cursor != m.end) m.TXT_str_scan_eoln(&line);
        }
    }
    return 0;
}
