// UTL_struct_text: see the header. Each field reader consumes its whole line,
// so the loop in read_from always stands on the next keyword.
#include "UTL_struct_text.h"

#include "TEX_field.h"
#include "xmap.h"

// [SECTION] field readers and writers

namespace {

void skip_line(xmap_class& s)
{
    s.TXT_str_scan_eoln(nullptr);
}

// The cast is unchecked. It relies on registration having paired the reader and writer with a
// field of the matching type and size.
template <typename T> T& at(void* field) { return *static_cast<T*>(field); }
template <typename T> const T& at(const void* field) { return *static_cast<const T*>(field); }

void read_int(xmap_class& s, void* field, intptr_t)
{
    at<int32_t>(field) = s.TXT_int_scan();
    skip_line(s);
}

void write_int(FILE* out, const char* kw, const void* field, intptr_t)
{
    // Field lines start with a space, while the line that opens a sub-structure and the closing
    // keyword start at the margin.
    std::fprintf(out, " %s %d\n", kw, at<int32_t>(field));
}

void read_float(xmap_class& s, void* field, intptr_t)
{
    at<float>(field) = s.TXT_flt_scan_no_inline();
    skip_line(s);
}

void write_float(FILE* out, const char* kw, const void* field, intptr_t)
{
    // %f writes six digits after the point, so 0.1234567 is stored as 0.123457.
    std::fprintf(out, " %s %f\n", kw, double(at<float>(field)));
}

void read_string(xmap_class& s, void* field, intptr_t)
{
    s.TXT_str_scan_eoln(&at<std::string>(field));
}

void write_string(FILE* out, const char* kw, const void* field, intptr_t)
{
    // The text goes out as it is, so the string must hold no line feed: the rest would land on a
    // line of its own, where read_from expects a keyword.
    std::fprintf(out, " %s %s\n", kw, at<std::string>(field).c_str());
}

void read_enum(xmap_class& s, void* field, intptr_t ref)
{
    std::string word;
    s.TXT_word_scan(&word);
    // A word the table does not hold stores -1, replacing the field's earlier value.
    int32_t value = -1;
    for (auto* e = reinterpret_cast<const enum_io_t*>(ref); e->name; ++e)
        if (word == e->name) {
            value = e->value;
            break;
        }
    at<int32_t>(field) = value;
    skip_line(s);
}

void write_enum(FILE* out, const char* kw, const void* field, intptr_t ref)
{
    // A value without a table entry writes no line at all, so a later read leaves that field as it
    // was.
    for (auto* e = reinterpret_cast<const enum_io_t*>(ref); e->name; ++e)
        if (e->value == at<int32_t>(field)) {
            std::fprintf(out, " %s %s\n", kw, e->name);
            return;
        }
}

void read_tex(xmap_class& s, void* field, intptr_t ref)
{
    std::string name;
    s.TXT_word_scan(&name);
    // The line is finished before the texture is set, so the scanner stands on the next keyword
    // whatever set answers; its result is dropped.
    skip_line(s);
    (void)at<TEX_field>(field).set(struct_text_folder_of(s.path), name, tex_filter_type(ref));
}

void write_tex(FILE* out, const char* kw, const void* field, intptr_t)
{
    // The name goes out without its folder, since read_tex adds the folder of the file being read.
    std::fprintf(out, " %s %s\n", kw, at<TEX_field>(field).name.c_str());
}

void read_struct(xmap_class& s, void* field, intptr_t ref)
{
    // The rest of the opening line has to go first, because the nested read_from expects to start
    // at a keyword. It returns after its own closing keyword, and the outer loop carries on from
    // there.
    skip_line(s);
    reinterpret_cast<const UTL_io_struct_helper*>(ref)->read_from(s, field);
}

void write_struct(FILE* out, const char* kw, const void* field, intptr_t ref)
{
    std::fprintf(out, "%s\n", kw);
    reinterpret_cast<const UTL_io_struct_helper*>(ref)->write_to(out, field);
}

} // namespace

std::string struct_text_folder_of(const std::string& path)
{
    // a '/' at the very end belongs to the final component
    size_t last = path.size() >= 3 && path.back() == '/' ? path.size() - 2 : std::string::npos;
    // "maps/town.txt" gives "maps/". For "maps/town/" the search starts before the final slash, so
    // the answer is again "maps/".
    size_t slash = path.rfind('/', last);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// [SECTION] field registration

void UTL_io_struct_helper::begin_spec(const typeinfo_t* desc_, const char* closing_keyword)
{
    desc = desc_;
    // Slot 0 of both lists belongs to the closing keyword, which keeps the indexes equal. Its
    // functions are null, so write_to starts at 1 and read_from treats a match at 0 apart. Calling
    // begin_spec again drops earlier registrations.
    keywords.assign(1, closing_keyword ? closing_keyword : "");
    funcs.assign(1, io_func_t{nullptr, nullptr, 0, 0});
}

bool UTL_io_struct_helper::add(const char* keyword, const io_func_t& f, int64_t offset, size_t bytes)
{
    if (!desc || keywords.empty() || !keyword || !*keyword) return false;
    // The sign is tested first because the sum is unsigned: an offset of -1 with 4 bytes would
    // wrap round to 3 and pass the size test.
    if (offset < 0 || uint64_t(offset) + bytes > desc->size) return false;
    keywords.emplace_back(keyword);
    funcs.push_back(f);
    // The callers leave the offset in their entry at 0; the one stored here has passed the bounds
    // test.
    funcs.back().offset = offset;
    return true;
}

bool UTL_io_struct_helper::add_field(const char* path, const char* keyword)
{
    const fieldinfo_t* fi = fieldinfo_from_path(desc, path);
    if (!fi) return false;
    const int64_t off = offset_from_path(desc, path);
    switch (fi->kind) {
    case ctype_xint: return add(keyword, {read_int, write_int, 0, 0}, off, sizeof(int32_t));
    case ctype_xflt: return add(keyword, {read_float, write_float, 0, 0}, off, sizeof(float));
    case ctype_string: return add(keyword, {read_string, write_string, 0, 0}, off, sizeof(std::string));
    default: return false;
    }
}

bool UTL_io_struct_helper::add_sub_struct(const char* path, const char* keyword, UTL_io_struct_helper* sub)
{
    const fieldinfo_t* fi = fieldinfo_from_path(desc, path);
    // the sub-helper must describe exactly the embedded structure
    if (!fi || fi->kind != ctype_struct || !sub || sub == this || !sub->desc || sub->desc != fi->type)
        return false;
    // The helper is kept as a pointer, so sub must outlive this one. Its begin_spec has to run
    // before this call, as its description is compared above, but its fields may be added later.
    return add(keyword, {read_struct, write_struct, reinterpret_cast<intptr_t>(sub), 0},
               offset_from_path(desc, path), sub->desc->size);
}

bool UTL_io_struct_helper::add_texture(const char* path, const char* keyword, int filter)
{
    const fieldinfo_t* fi = fieldinfo_from_path(desc, path);
    // The kind is not looked at here, just the size, so the caller must make sure that path names
    // a TEX_field.
    if (!fi || fi->size < sizeof(TEX_field)) return false;
    return add(keyword, {read_tex, write_tex, intptr_t(filter), 0}, offset_from_path(desc, path),
               sizeof(TEX_field));
}

bool UTL_io_struct_helper::add_enum(const char* path, const char* keyword, const enum_io_t* table)
{
    const fieldinfo_t* fi = fieldinfo_from_path(desc, path);
    // A plain integer field is accepted too, since the enum reader and writer treat the field as
    // an int32_t either way.
    if (!fi || !table || (fi->kind != ctype_enum && fi->kind != ctype_xint)) return false;
    return add(keyword, {read_enum, write_enum, reinterpret_cast<intptr_t>(table), 0},
               offset_from_path(desc, path), sizeof(int32_t));
}

// [SECTION] use

void UTL_io_struct_helper::write_to(FILE* out, const void* object) const
{
    // Before begin_spec there is no closing keyword to write, and such a helper writes nothing.
    if (keywords.empty()) return;
    const char* base = static_cast<const char*>(object);
    for (size_t i = 1; i < funcs.size(); ++i)
        funcs[i].write_fn(out, keywords[i].c_str(), base + funcs[i].offset, funcs[i].ref);
    std::fprintf(out, "%s\n", keywords[0].c_str());
}

void UTL_io_struct_helper::read_from(xmap_class& s, void* object) const
{
    char* base = static_cast<char*>(object);
    for (;;) {
        // one comment line may stand before each keyword line
        s.skip_blanks();
        if (s.cursor < s.end && *s.cursor == '#') skip_line(s);

        // The closing keyword is tried first, then the fields in the order they were added, so
        // when two entries share a keyword the earlier one takes the line.
        size_t hit = 0;
        while (hit < keywords.size() && !s.TXT_str_scan_match(keywords[hit].c_str(), 1, 0)) ++hit;
        // Fields read before the unknown word keep their new values. Inside a sub-structure the
        // return leads back to the outer loop, which then tries the same word against its own
        // keywords.
        if (hit == keywords.size()) {
            s.TXT_xer_line();
            std::printf("BAD TOKEN!!\n");
            return;
        }
        if (hit == 0) {
            skip_line(s);
            return;
        }
        funcs[hit].read_fn(s, base + funcs[hit].offset, funcs[hit].ref);
    }
}
