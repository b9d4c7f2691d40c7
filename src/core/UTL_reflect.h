// UTL_reflect: run-time descriptions of plain structures (typeinfo_t) and the
// services on them: dotted field paths to records and offsets, where a
// sub-structure is embedded, two diagnostic printers to standard output, and a
// property interface over any described structure in memory.
// Descriptions are immutable static data and acyclic through `type`.
// A path or index that names nothing gives "not found" (null, -1, or
// prop_type 0), never a read or write outside the described memory.
// [SECTION] descriptions
// [SECTION] path lookup
// [SECTION] printers
// [SECTION] property interface
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

// ---------------------------------------------------------------------------
// [SECTION] descriptions
// ---------------------------------------------------------------------------

enum ctype_t : int {
    ctype_xint = 0,       // 32-bit signed int
    ctype_xflt = 1,       // 32-bit float
    ctype_string = 2,     // std::string
    ctype_struct = 3,     // embedded structure described by `type`
    ctype_struct_ptr = 4, // pointer to a structure described by `type`
    ctype_enum = 5,       // 32-bit int named by the enum description `type`
};
// Kinds above ctype_enum may stand in a table; every operation here skips them.

struct typeinfo_t;

struct enuminfo_t {
    const char* name;
    int value;
};

struct fieldinfo_t {
    const char* name;
    ctype_t kind;
    size_t offset;            // inside the structure
    size_t size;              // all array elements together
    int dim;                  // element count; 0 or 1 for a single value
    const typeinfo_t* type;   // kinds 3, 4 and 5 only
    int int_min, int_max;     // handed to editors
    float flt_min, flt_max;
};

struct typeinfo_t {
    const char* name;
    size_t size;
    size_t field_count;       // 0 for basic types and enums
    const fieldinfo_t* fields;
    size_t enum_count;        // enum descriptions only
    const enuminfo_t* enum_values;
};

extern const typeinfo_t string_info; // "string"
extern const typeinfo_t xint_info;   // "xint", 4 bytes
extern const typeinfo_t xflt_info;   // "xflt", 4 bytes

// ---------------------------------------------------------------------------
// [SECTION] path lookup
// ---------------------------------------------------------------------------
// A path is split at '.'; each component picks the first field whose name
// begins with it (an empty component picks the first field); every component
// but the last must pick an embedded structure (pointers are not followed).

// Null when the path names no field, is empty or ends in '.'.
const fieldinfo_t* fieldinfo_from_path(const typeinfo_t* ti, const char* path);
// -1 when the path names no field; 0 for the empty path; a path ending in '.'
// after an embedded structure gives that structure's offset.
int64_t offset_from_path(const typeinfo_t* ti, const char* path);
// Offset of the first embedded occurrence of child (depth first, table order),
// 0 when parent is child, -1 when there is none.
int64_t offset_of_child(const typeinfo_t* parent, const typeinfo_t* child);

// ---------------------------------------------------------------------------
// [SECTION] printers (standard output; development diagnostics)
// ---------------------------------------------------------------------------

void dump_typeinfo(const typeinfo_t* ti);
void dump_data(const typeinfo_t* ti, void* instance);
void dump_typeinfo_indent(const typeinfo_t* ti, int indent);
void dump_data_indent(const typeinfo_t* ti, void* instance, int indent);

// ---------------------------------------------------------------------------
// [SECTION] property interface
// ---------------------------------------------------------------------------

class UTL_property_interface;

struct UTL_property_info {
    std::string name;
    int prop_type = 0;                 // 0 none, 1 int, 2 float, 4 string, 5 enum, 6 sub-object
    int int_val = 0;
    int int_min = 0, int_max = 0;
    std::map<int, std::string> enum_names; // value to name
    float flt_val = 0.0f;
    float flt_min = 0.0f, flt_max = 0.0f;
    int flt_digits = 0;                // decimals worth showing, 0 to 4
    std::string string_val;
    UTL_property_interface* sub_props = nullptr; // owned by the interface that gave it
};

// Decimals suggested for showing a float: trunc(4 - log10(v)) kept to 0..4;
// 0 for 0, negative values and NaN.
int flt_digits_for(float v);

class UTL_property_interface {
public:
    virtual int get_num_properties() = 0;
    virtual int get_max_dim() = 0;
    virtual int get_nth_property_dim(int n) = 0;
    virtual void get_nth_property(int n, int element, UTL_property_info& info) = 0;
    virtual void set_nth_property(int n, int element, const UTL_property_info& info) = 0;

protected:
    // Not deleted through this base: owners hold the concrete class.
    ~UTL_property_interface() = default;
};

// Properties of a described structure in memory that it does not own.
class UTL_pod_interface : public UTL_property_interface {
public:
    UTL_pod_interface(const typeinfo_t* ti, void* instance);
    UTL_pod_interface(const UTL_pod_interface&) = delete;
    UTL_pod_interface& operator=(const UTL_pod_interface&) = delete;

    int get_num_properties() override;
    int get_max_dim() override;
    // 0 for an index that names no field.
    int get_nth_property_dim(int n) override;
    void get_nth_property(int n, int element, UTL_property_info& info) override;
    void set_nth_property(int n, int element, const UTL_property_info& info) override;

    virtual ~UTL_pod_interface();
    // A plain UTL_pod_interface on that description and address.
    virtual std::unique_ptr<UTL_pod_interface> clone(const typeinfo_t* ti, char* address);
    // Derived classes present sub-structures (kinds 3 and 4) their own way;
    // true when they handled the property.
    virtual bool get_custom_property(ctype_t kind, const typeinfo_t* ti, char* address,
                                     UTL_property_info& info);
    virtual bool set_custom_property(ctype_t kind, const typeinfo_t* ti, char* address,
                                     const UTL_property_info& info);

private:
    // The field's (element's) address, or null when the indexes name nothing.
    char* element_address(int n, int element) const;

    const typeinfo_t* desc;
    char* base;
    // Made on first request, never refreshed.
    std::map<std::pair<int, int>, std::unique_ptr<UTL_pod_interface>> children;
};
