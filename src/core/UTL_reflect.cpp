// UTL_reflect: path lookup, printers and the property interface over
// typeinfo_t descriptions. See the header for the promises.
#include "UTL_reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

// These three have no field table, so a path lookup that starts at one finds nothing and the
// printers give it an empty body. The string size comes from sizeof because it depends on the
// standard library in use.
const typeinfo_t string_info = {"string", sizeof(std::string), 0, nullptr, 0, nullptr};
const typeinfo_t xint_info = {"xint", 4, 0, nullptr, 0, nullptr};
const typeinfo_t xflt_info = {"xflt", 4, 0, nullptr, 0, nullptr};

// ---------------------------------------------------------------------------
// [SECTION] path lookup
// ---------------------------------------------------------------------------

namespace {

// The ways a walk can end are kept apart because the two callers differ: fieldinfo_from_path
// accepts only field, while offset_from_path refuses only none.
enum class walk_end { none, field, trailing_dot, empty_path };

// The first field whose name begins with the component (len bytes of comp,
// which need not be terminated there).
const fieldinfo_t* match_component(const typeinfo_t* ti, const char* comp, size_t len)
{
    if (!ti || !ti->fields) return nullptr;
    for (size_t i = 0; i < ti->field_count; ++i) {
        const fieldinfo_t& f = ti->fields[i];
        // The comparison covers only the component's length, so "po" picks "pos" or "position",
        // whichever stands first in the table. Reordering a table can therefore change what a
        // shortened path means.
        if (f.name && std::strncmp(f.name, comp, len) == 0) return &f;
    }
    return nullptr;
}

// Adds up field offsets while descending: "a.b" with a at 16 and b at 4 inside it gives 20. After
// walk_end::none the offset may hold a partial sum, so callers must look at the result first.
walk_end walk_path(const typeinfo_t* ti, const char* path, const fieldinfo_t** field,
                   int64_t* offset)
{
    *field = nullptr;
    *offset = 0;
    if (!path || !*path) return walk_end::empty_path;
    const char* p = path;
    for (;;) {
        const char* dot = std::strchr(p, '.');
        size_t len = dot ? size_t(dot - p) : std::strlen(p);
        const fieldinfo_t* f = match_component(ti, p, len);
        if (!f) return walk_end::none;
        *offset += int64_t(f->offset);
        if (!dot) {
            *field = f;
            return walk_end::field;
        }
        // A pointer's target lies in other memory, so its field offsets could not be added to this
        // sum; the walk stops there.
        if (f->kind != ctype_struct) return walk_end::none;
        ti = f->type;
        p = dot + 1;
        // The structure's own offset is already in the sum, so "a." with a at 16 ends here with 16
        // and no field.
        if (!*p) return walk_end::trailing_dot;
    }
}

} // namespace

const fieldinfo_t* fieldinfo_from_path(const typeinfo_t* ti, const char* path)
{
    const fieldinfo_t* f;
    int64_t off;
    return walk_path(ti, path, &f, &off) == walk_end::field ? f : nullptr;
}

int64_t offset_from_path(const typeinfo_t* ti, const char* path)
{
    const fieldinfo_t* f;
    int64_t off;
    // For an empty path walk_path has already set off to 0, which is why only walk_end::none needs
    // a case of its own.
    return walk_path(ti, path, &f, &off) == walk_end::none ? -1 : off;
}

int64_t offset_of_child(const typeinfo_t* parent, const typeinfo_t* child)
{
    if (!parent || !child) return -1;
    // Descriptions are compared by address, not by name, so two descriptions with equal names
    // remain different structures.
    if (parent == child) return 0;
    if (!parent->fields) return -1;
    for (size_t i = 0; i < parent->field_count; ++i) {
        const fieldinfo_t& f = parent->fields[i];
        if (f.kind != ctype_struct || !f.type) continue;
        // The recursion ends because descriptions are acyclic through type. An inner result of 0
        // means the field itself is the child, hence the test for >= 0; a field at 8 holding the
        // child at 12 gives 20.
        int64_t inner = offset_of_child(f.type, child);
        if (inner >= 0) return int64_t(f.offset) + inner;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// [SECTION] printers
// ---------------------------------------------------------------------------

namespace {

std::string spaces(int indent)
{
    // The clamp comes before the conversion, since a negative indent would become a huge size_t.
    // Deep nesting stops moving right at 16 spaces.
    return std::string(size_t(std::clamp(indent, 0, 16)), ' ');
}

std::string dims_text(int dim)
{
    // Only 0 counts as no array here; a dim of 1 is printed as "[1]".
    return dim ? "[" + std::to_string(dim) + "]" : std::string();
}

// The %zd conversion takes the signed counterpart of size_t, so sizes and offsets pass through
// here before they reach printf.
ssize_t zd(size_t v) { return ssize_t(v); }

template <typename T> T load(const char* at)
{
    T v;
    // Copying the bytes works for an address of whatever alignment and avoids reading the memory
    // through a pointer of another type. T must be trivially copyable.
    std::memcpy(&v, at, sizeof v);
    return v;
}

void print_header(const typeinfo_t* ti, const std::string& sp)
{
    std::printf("%sstruct %s { // sizeof(%s) == %zd\n", sp.c_str(), ti->name, ti->name,
                zd(ti->size));
}

} // namespace

// Leaves the line open after the closing brace, so the caller can finish it: dump_typeinfo adds a
// semicolon, and an enclosing structure adds the member name, dimensions and offset.
void dump_typeinfo_indent(const typeinfo_t* ti, int indent)
{
    if (!ti) return;
    const std::string hdr = spaces(indent), fld = spaces(indent + 2);
    print_header(ti, hdr);
    for (size_t i = 0; ti->fields && i < ti->field_count; ++i) {
        const fieldinfo_t& f = ti->fields[i];
        const std::string dims = dims_text(f.dim);
        switch (f.kind) {
        case ctype_xint:
            std::printf("%sxint %s%s; // offset: %zd\n", fld.c_str(), f.name, dims.c_str(), zd(f.offset));
            break;
        case ctype_xflt:
            std::printf("%sxflt %s%s; // offset: %zd\n", fld.c_str(), f.name, dims.c_str(), zd(f.offset));
            break;
        case ctype_string:
            std::printf("%sstring %s%s; // offset: %zd\n", fld.c_str(), f.name, dims.c_str(), zd(f.offset));
            break;
        case ctype_struct:
            dump_typeinfo_indent(f.type, indent + 2);
            std::printf(" %s%s // offset: %zd\n", f.name, dims.c_str(), zd(f.offset));
            break;
        case ctype_struct_ptr:
            // The pointed-to structure is expanded like an embedded one. This relies on the
            // acyclic descriptions too: a type that led back to itself would never stop printing.
            dump_typeinfo_indent(f.type, indent + 2);
            std::printf(" * %s%s // offset: %zd\n", f.name, dims.c_str(), zd(f.offset));
            break;
        case ctype_enum:
            std::printf("%s%s %s%s; // offset: %zd, size = %zd\n", fld.c_str(),
                        f.type ? f.type->name : "", f.name, dims.c_str(), zd(f.offset), zd(f.size));
            break;
        default:
            break;
        }
    }
    std::printf("%s}", hdr.c_str());
}

void dump_data_indent(const typeinfo_t* ti, void* instance, int indent)
{
    if (!ti || !instance) return;
    const std::string hdr = spaces(indent), fld = spaces(indent + 2);
    const char* base = static_cast<const char*>(instance);
    print_header(ti, hdr);
    for (size_t i = 0; ti->fields && i < ti->field_count; ++i) {
        const fieldinfo_t& f = ti->fields[i];
        const char* at = base + f.offset; // arrays show their first element
        switch (f.kind) {
        case ctype_xint:
            std::printf("%sxint %s = %d; // offset: %zd\n", fld.c_str(), f.name, load<int32_t>(at), zd(f.offset));
            break;
        case ctype_xflt:
            std::printf("%sxflt %s = %f; // offset: %zd\n", fld.c_str(), f.name, double(load<float>(at)), zd(f.offset));
            break;
        case ctype_string:
            // The address must hold a live std::string. Printing through c_str ends at the first
            // zero byte, so text after an embedded zero is not shown.
            std::printf("%sstring %s = \"%s\"; // offset: %zd\n", fld.c_str(), f.name,
                        reinterpret_cast<const std::string*>(at)->c_str(), zd(f.offset));
            break;
        case ctype_struct:
            dump_data_indent(f.type, const_cast<char*>(at), indent + 2);
            std::printf(" %s // offset: %zd\n", f.name, zd(f.offset));
            break;
        case ctype_struct_ptr: {
            char* target = load<char*>(at);
            if (target && f.type) {
                // Depth is bounded by the chain of descriptions rather than by the data, so even
                // pointers that form a loop in memory are followed a limited number of times.
                dump_data_indent(f.type, target, indent + 2);
                std::printf(" * %s // offset: %zd\n", f.name, zd(f.offset));
            } else {
                // nothing to follow: say so on one line instead of printing a body
                std::printf("%s%s * %s = NULL; // offset: %zd\n", fld.c_str(),
                            f.type ? f.type->name : "", f.name, zd(f.offset));
            }
            break;
        }
        case ctype_enum: {
            std::printf("%s%s %s = ", fld.c_str(), f.type ? f.type->name : "", f.name);
            const int32_t v = load<int32_t>(at);
            // The first entry with the value supplies the name. A value without an entry leaves
            // nothing between the equals sign and the offset note.
            for (size_t k = 0; f.type && f.type->enum_values && k < f.type->enum_count; ++k)
                if (f.type->enum_values[k].value == v) {
                    std::printf("%s (%d)", f.type->enum_values[k].name, v);
                    break;
                }
            std::printf(" // offset: %zd\n", zd(f.offset));
            break;
        }
        default:
            break;
        }
    }
    std::printf("%s}", hdr.c_str());
}

void dump_typeinfo(const typeinfo_t* ti)
{
    dump_typeinfo_indent(ti, 0);
    std::printf(";\n");
}

void dump_data(const typeinfo_t* ti, void* instance)
{
    dump_data_indent(ti, instance, 0);
    std::printf(";\n");
}

// ---------------------------------------------------------------------------
// [SECTION] property interface
// ---------------------------------------------------------------------------

int flt_digits_for(float v)
{
    if (!(v > 0.0f)) return 0; // zero, negative and NaN
    // Larger values get fewer decimals: 5 gives 3.3 and so 3, 250 gives 1.6 and so 1, 0.01 gives 6
    // and is held at 4. Clamping before the conversion to int also brings infinity down to 0.
    double d = 4.0 - std::log10(double(v));
    return int(std::trunc(std::clamp(d, 0.0, 4.0)));
}

// Keeps both pointers as they are, so the description and the structure must outlive this object.
// A null instance is allowed: names and dimensions still work, but values are neither read nor
// written.
UTL_pod_interface::UTL_pod_interface(const typeinfo_t* ti, void* instance)
    : desc(ti), base(static_cast<char*>(instance))
{
}

// The children go with this object, so every sub_props pointer taken from them ends here too.
UTL_pod_interface::~UTL_pod_interface() = default;

int UTL_pod_interface::get_num_properties()
{
    return desc ? int(desc->field_count) : 0;
}

int UTL_pod_interface::get_max_dim()
{
    // Starting at 1 makes single values with dim 0, and a structure without fields, count as one
    // element.
    int m = 1;
    for (int i = 0; i < get_num_properties(); ++i)
        m = std::max(m, desc->fields[i].dim);
    return m;
}

int UTL_pod_interface::get_nth_property_dim(int n)
{
    if (n < 0 || n >= get_num_properties()) return 0;
    // A dim of 0 is raised to 1, which leaves 0 to mean a bad index.
    return std::max(desc->fields[n].dim, 1);
}

// Does not check the indexes itself; the callers run index_ok first.
char* UTL_pod_interface::element_address(int n, int element) const
{
    if (!base) return nullptr; // a child made on a null pointer describes no memory
    const fieldinfo_t& f = desc->fields[n];
    char* at = base + f.offset;
    // The stride comes from the size of the whole array: size 12 with dim 3 gives 4 bytes, so
    // element 2 lies 8 bytes on.
    if (f.dim > 1) at += size_t(element) * (f.size / size_t(f.dim));
    return at;
}

namespace {

bool index_ok(const typeinfo_t* desc, int n, int element)
{
    // The test for a negative n must come before the cast to size_t, which would turn it into a
    // large positive number.
    if (!desc || !desc->fields || n < 0 || size_t(n) >= desc->field_count || element < 0)
        return false;
    // element 0 is always there, also for single values
    return element == 0 || element < desc->fields[n].dim;
}

} // namespace

// Fills only the members that belong to the field's kind; the others keep what a reused info held
// before, so readers must go by prop_type.
void UTL_pod_interface::get_nth_property(int n, int element, UTL_property_info& info)
{
    info.prop_type = 0;
    if (!index_ok(desc, n, element)) return;
    const fieldinfo_t& f = desc->fields[n];
    info.name = f.name ? f.name : "";
    char* at = element_address(n, element);
    // The name is already set at this point, so a child made on a null pointer still lists its
    // field names, with prop_type 0.
    if (!at) return;

    // The derived class is asked first. When it returns true, nothing more is filled in, so it
    // must set prop_type and the rest itself.
    if ((f.kind == ctype_struct || f.kind == ctype_struct_ptr) &&
        get_custom_property(f.kind, f.type, at, info))
        return;

    switch (f.kind) {
    case ctype_xint:
        info.prop_type = 1;
        info.int_val = load<int32_t>(at);
        info.int_min = f.int_min;
        info.int_max = f.int_max;
        break;
    case ctype_xflt:
        info.prop_type = 2;
        info.flt_val = load<float>(at);
        info.flt_min = f.flt_min;
        info.flt_max = f.flt_max;
        info.flt_digits = flt_digits_for(info.flt_val);
        break;
    case ctype_string:
        info.prop_type = 4;
        info.string_val = *reinterpret_cast<const std::string*>(at);
        break;
    case ctype_enum:
        info.prop_type = 5;
        info.int_val = load<int32_t>(at);
        // Without this, a reused info would keep names from the enum read before. If two entries
        // share a value, the last name stays, whereas dump_data_indent shows the first.
        info.enum_names.clear();
        for (size_t k = 0; f.type && f.type->enum_values && k < f.type->enum_count; ++k)
            info.enum_names[f.type->enum_values[k].value] = f.type->enum_values[k].name;
        break;
    case ctype_struct:
    case ctype_struct_ptr: {
        // One child is kept for each field and element, so repeated reads give the same sub_props
        // pointer. An embedded structure passes its own address, a pointer field the address
        // stored in it.
        auto& child = children[{n, element}];
        if (!child) child = clone(f.type, f.kind == ctype_struct ? at : load<char*>(at));
        info.prop_type = 6;
        info.sub_props = child.get();
        break;
    }
    default:
        break;
    }
}

// The field's kind, not info.prop_type, decides which member is stored. Numbers go in as given:
// the limits are not applied, and an enum accepts values that have no name.
void UTL_pod_interface::set_nth_property(int n, int element, const UTL_property_info& info)
{
    if (!index_ok(desc, n, element)) return;
    const fieldinfo_t& f = desc->fields[n];
    char* at = element_address(n, element);
    if (!at) return;
    switch (f.kind) {
    case ctype_xint:
    case ctype_enum: {
        int32_t v = info.int_val;
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case ctype_xflt:
        std::memcpy(at, &info.flt_val, sizeof info.flt_val);
        break;
    case ctype_string:
        *reinterpret_cast<std::string*>(at) = info.string_val;
        break;
    case ctype_struct:
    case ctype_struct_ptr:
        (void)set_custom_property(f.kind, f.type, at, info); // otherwise left alone
        break;
    default:
        break;
    }
}

// Being virtual, this lets a derived class make children of its own type, so its custom handling
// continues inside sub-structures.
std::unique_ptr<UTL_pod_interface> UTL_pod_interface::clone(const typeinfo_t* ti, char* address)
{
    return std::make_unique<UTL_pod_interface>(ti, address);
}

bool UTL_pod_interface::get_custom_property(ctype_t, const typeinfo_t*, char*, UTL_property_info&)
{
    // Returning false sends get_nth_property on to the generic sub-object.
    return false;
}

bool UTL_pod_interface::set_custom_property(ctype_t, const typeinfo_t*, char*,
                                            const UTL_property_info&)
{
    // With false the structure's memory stays untouched; its fields are changed one by one through
    // the child interface.
    return false;
}
