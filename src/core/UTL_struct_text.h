// UTL_struct_text: writes a plain structure described by a typeinfo_t as
// keyword-per-line text and reads it back through the text scanner.
// A helper is set up once (begin_spec, add_..., end_spec) and then used for
// any number of reads and writes; sub-helpers and enum tables are borrowed.
// Reading is lenient: keywords in any order, repeats (the last wins), absent
// fields keep their values, an unknown word ends the structure with a message.
// [SECTION] field registration
// [SECTION] use
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "UTL_reflect.h"

class xmap_class;

// One entry of an enum table; a table ends with an entry whose name is null.
// The first match wins both ways.
struct enum_io_t {
    const char* name;
    int value;
};

struct io_func_t {
    void (*read_fn)(xmap_class& scanner, void* field, intptr_t ref);
    void (*write_fn)(FILE* out, const char* keyword, const void* field, intptr_t ref);
    intptr_t ref;   // sub-helper, enum table or texture filter, by reader
    int64_t offset; // of the field inside the structure
};

class UTL_io_struct_helper {
public:
    // [SECTION] field registration
    // Each add_ answers false and registers nothing when the path names no
    // field of the right kind, the field would not fit inside the structure,
    // or the keyword is empty: such an entry could only write out of bounds.
    void begin_spec(const typeinfo_t* desc, const char* closing_keyword);
    bool add_field(const char* path, const char* keyword); // xint, xflt or string
    bool add_sub_struct(const char* path, const char* keyword, UTL_io_struct_helper* sub);
    bool add_texture(const char* path, const char* keyword, int filter); // a TEX_field
    bool add_enum(const char* path, const char* keyword, const enum_io_t* table);
    void end_spec() {}

    // [SECTION] use
    // The registered fields in order, then the closing keyword. Stream errors
    // are the caller's to check.
    void write_to(FILE* out, const void* object) const;
    // Reads field lines up to this structure's closing keyword. An unknown
    // word writes "BAD TOKEN!!" and returns with the cursor on it.
    void read_from(xmap_class& scanner, void* object) const;

    const typeinfo_t* description() const { return desc; }

private:
    bool add(const char* keyword, const io_func_t& f, int64_t offset, size_t bytes);

    std::vector<std::string> keywords; // [0]: the closing keyword
    std::vector<io_func_t> funcs;      // parallel; [0] has no functions
    const typeinfo_t* desc = nullptr;
};

// The folder part of a scanner path, with its final '/': texture names in a
// file are relative to the file's own folder. Empty when there is none.
std::string struct_text_folder_of(const std::string& path);
