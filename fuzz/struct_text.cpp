// Reads arbitrary bytes as structured text into a nested structure with every
// field kind, then writes it back.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "TEX_field.h"
#include "UTL_struct_text.h"
#include "xmap.h"

namespace {

struct inner_t {
    int n;
    float f;
};
struct outer_t {
    int w;
    float alpha;
    std::string label;
    inner_t inner;
    int mode;
    TEX_field tex;
};

// The names in the first column are the keys that helpers passes to add_field and its siblings, so
// a renamed row must be renamed there too.
const fieldinfo_t inner_fields[] = {
    {"n", ctype_xint, offsetof(inner_t, n), 4, 0, &xint_info, 0, 0, 0, 0},
    {"f", ctype_xflt, offsetof(inner_t, f), 4, 0, &xflt_info, 0, 0, 0, 0},
};
const typeinfo_t inner_info = {"inner_t", sizeof(inner_t), 2, inner_fields, 0, nullptr};
const fieldinfo_t outer_fields[] = {
    {"w", ctype_xint, offsetof(outer_t, w), 4, 0, &xint_info, 0, 0, 0, 0},
    {"alpha", ctype_xflt, offsetof(outer_t, alpha), 4, 0, &xflt_info, 0, 0, 0, 0},
    {"label", ctype_string, offsetof(outer_t, label), sizeof(std::string), 0, &string_info, 0, 0, 0, 0},
    {"inner", ctype_struct, offsetof(outer_t, inner), sizeof(inner_t), 0, &inner_info, 0, 0, 0, 0},
    {"mode", ctype_enum, offsetof(outer_t, mode), 4, 0, nullptr, 0, 0, 0, 0},
    {"tex", ctype_t(6), offsetof(outer_t, tex), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
};
// The 6 is the number of rows in outer_fields, as the 2 above is for inner_fields; a new row needs
// the count raised with it.
const typeinfo_t outer_info = {"outer_t", sizeof(outer_t), 6, outer_fields, 0, nullptr};
// The row with the null name ends the list.
const enum_io_t k_modes[] = {{"A", 0}, {"B", 1}, {nullptr, 0}};

struct helpers {
    UTL_io_struct_helper inner, outer;
    FILE* sink;
    helpers()
    {
        // The inner description is filled in before the outer one is given its address.
        inner.begin_spec(&inner_info, "END_INNER");
        inner.add_field("n", "N");
        inner.add_field("f", "F");
        outer.begin_spec(&outer_info, "END");
        outer.add_field("w", "W");
        outer.add_field("alpha", "ALPHA");
        outer.add_field("label", "LABEL");
        outer.add_sub_struct("inner", "INNER", &inner);
        outer.add_enum("mode", "MODE", k_modes);
        outer.add_texture("tex", "TEX", 1);
        sink = std::fopen("/dev/null", "w");
        std::freopen("/dev/null", "w", stdout); // "BAD TOKEN!!" lines
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for later ones, so the sink is opened and standard output
    // redirected once per process.
    static helpers h;
    xmap_class s;
    s.path = "fuzz/dir/input.txt";
    s.begin = s.cursor = reinterpret_cast<const char*>(data);
    s.end = s.begin + size;
    s.borrowed = 1; // libFuzzer owns the bytes
    // Zeroed first, so a field the input never sets still has a defined value when write_to reads
    // it.
    outer_t v{};
    h.outer.read_from(s, &v);
    // Stopping exactly at the end is allowed; one byte past it traps.
    if (s.cursor < s.begin || s.cursor > s.end) __builtin_trap();
    h.outer.write_to(h.sink, &v);
    return 0;
}
