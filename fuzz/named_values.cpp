// Reads arbitrary bytes as a named-value file, then writes the map back and
// reads values out of it.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "UTL_named_values.h"
#include "xmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::ofstream sink("/dev/null");
    xmap_class s;
    s.path = "fuzz.txt";
    s.begin = s.cursor = reinterpret_cast<const char*>(data);
    s.end = s.begin + size;
    s.borrowed = 1; // libFuzzer owns the bytes
    io_pmap_class m(IO_read);
    (void)m.read_from_disk(s, "END");
    if (s.cursor < s.begin || s.cursor > s.end) __builtin_trap();
    m.write_to_disk(sink);
    char buf[8];
    for (const auto& [key, value] : m.get_values()) {
        std::string k = key;
        float f;
        int i;
        m.io_obj(f, k);
        m.io_obj(i, k);
        m.io_cst(buf, sizeof buf, "%s", k.c_str());
    }
    return 0;
}
