// Drives the text and binary scans and the conditional sections over
// arbitrary bytes: no scan may read outside them or fail to finish.
//   make fuzz && build-fuzz/fuzz/fuzz_xmap_scan -max_total_time=60
#include "xmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the mix of scans; the rest is the file.
    const uint8_t plan = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;

    xmap_class m;
    m.open_memory(bytes, n, "fuzz.txt");
    m.swap_bytes = plan & 1;
    std::string s;
    // each round advances or ends the data; the bound is only a safeguard
    for (size_t round = 0; m.cursor != m.end && round < 4 * n + 8; ++round) {
        const char* before = m.cursor;
        switch (((plan >> 1) + round) & 7) {
        case 0: (void)m.TXT_int_scan(); break;
        case 1: (void)m.TXT_flt_scan_no_inline(); break;
        case 2: m.TXT_word_scan(&s); break;
        case 3: (void)m.TXT_str_scan_match("IF", int(round & 1), '='); break;
        case 4:
            if (m.end - m.cursor >= 4) (void)m.BIN_int_scan();
            break;
        case 5:
            if (m.end - m.cursor >= 2) (void)m.BIN_shr_scan();
            break;
        case 6: {
            char dest[7];
            if (m.end - m.cursor >= 7) m.read_n_rev(dest, 7);
            break;
        }
        default: m.TXT_str_scan_eoln(&s); break;
        }
        (void)m.TXT_line_num();
        if (m.cursor == before) m.TXT_str_scan_eoln(nullptr);
    }

    static const conditional_t table[] = {{"A", 1}, {"B", 0}, {"AB", 1}, {nullptr, 0}};
    xmap_class c;
    c.open_memory(bytes, n, "fuzz.txt");
    conditional_scanner cs(&c, table);
    while (c.cursor != c.end) {
        c.TXT_str_scan_eoln(&s);
        cs.scan_more();
    }
    return 0;
}
