// gui_prop_helpers: see the header.
#include "gui_prop_helpers.h"

#include "FILE_paths.h"
#include "UTL_string.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The offset counts bytes, since element is a char pointer: an element at 1000 with offset 24
// gives the field at 1024. Nothing checks T, so it must be the field's real type, and an offset of
// -1 must not get here.
template <class T>
T& field_at(char* element, long offset)
{
    return *reinterpret_cast<T*>(element + offset);
}

// Tells whether the limits form a range at all, not whether a value lies in it. Equal limits
// count: 5 to 5 pins the field to 5.
bool in_limits(int lo, int hi) { return lo <= hi; }

// The last dot decides: "a.old.png" gives "png", while "photo." gives an empty extension and is no
// image.
bool is_image_extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    return iequals(ext, "bmp") || iequals(ext, "png") || iequals(ext, "dds");
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the kinds

void gui_prop_helper_check_box::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_check_box;
    cell.can_edit = 1;
    cell.int_value = field_at<int>(element, offset);
}

// Writes a whole int exactly as the cell gives it, not folded to 0 or 1. On a bool or char field
// it would overwrite the neighbouring bytes.
bool gui_prop_helper_check_box::set(char* element, int, const pnl_cell_content& cell)
{
    field_at<int>(element, offset) = cell.int_value;
    return true;
}

void gui_prop_helper_eyeball::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_eyeball;
    cell.can_edit = 1;
    cell.int_value = field_at<int>(element, offset);
}

bool gui_prop_helper_eyeball::set(char* element, int, const pnl_cell_content& cell)
{
    field_at<int>(element, offset) = cell.int_value;
    return true;
}

// The cell carries the limits as floats, which hold integers exactly only up to 16777216 in size.
// The set method clamps with the int members instead.
void gui_prop_helper_int::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_int;
    cell.can_edit = 1;
    cell.int_value = field_at<int>(element, offset);
    cell.min_value = float(min_value);
    cell.max_value = float(max_value);
}

bool gui_prop_helper_int::set(char* element, int, const pnl_cell_content& cell)
{
    int v = cell.int_value;
    // With limits 0 to 10, 15 is stored as 10 and -3 as 0; the edit still counts as accepted.
    if (in_limits(min_value, max_value)) v = v < min_value ? min_value : v > max_value ? max_value : v;
    field_at<int>(element, offset) = v;
    return true;
}

void gui_prop_helper_float::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_float;
    cell.can_edit = 1;
    cell.float_value = field_at<float>(element, offset);
    cell.min_value = min_value;
    cell.max_value = max_value;
    cell.digits = int(digits);
}

bool gui_prop_helper_float::set(char* element, int, const pnl_cell_content& cell)
{
    float v = cell.float_value;
    if (min_value <= max_value) {
        if (!(v >= min_value)) v = min_value;   // NaN too
        if (v > max_value) v = max_value;
    }
    field_at<float>(element, offset) = v;
    return true;
}

void gui_prop_helper_string::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_text;
    cell.can_edit = 1;
    cell.text = field_at<std::string>(element, offset);
}

bool gui_prop_helper_string::set(char* element, int, const pnl_cell_content& cell)
{
    field_at<std::string>(element, offset) = cell.text;
    return true;
}

// Adding "Low" as 5 and "High" as 9 gives the labels "Low-High", the map 5 to 0 and 9 to 1, and
// the values 5, 9. The separator depends on the entry count, not on the text, so an empty first
// name still keeps labels and indexes aligned.
void gui_prop_helper_enum::add_entry(const char* name, int value)
{
    if (!value_of_index.empty()) labels += "-";
    labels += name ? name : "";
    index_of_value[value] = int(value_of_index.size());
    value_of_index.push_back(value);
}

// Reading can therefore grow the map, but set looks only at value_of_index, so a value entered
// this way is never offered for writing.
void gui_prop_helper_enum::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_list;
    cell.can_edit = 1;
    // operator[] enters an unknown value with index 0: the first entry shows
    cell.int_value = index_of_value[field_at<int>(element, offset)];
    cell.text = labels;
}

bool gui_prop_helper_enum::set(char* element, int, const pnl_cell_content& cell)
{
    if (cell.int_value < 0 || size_t(cell.int_value) >= value_of_index.size()) return false;
    field_at<int>(element, offset) = value_of_index[size_t(cell.int_value)];
    return true;
}

// Labels are appended, so the cell must arrive with empty text. A value that no entry has shows
// index 0, as does a row without a source.
void gui_prop_helper_enum_dynamic::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_list;
    cell.can_edit = 1;
    prop_enum_entries entries;
    if (source) source(entries, source_refcon);
    const int value = field_at<int>(element, offset);
    cell.int_value = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first == value) cell.int_value = int(i);
        if (i) cell.text += "-";
        cell.text += entries[i].second;
    }
}

// The index is resolved against a freshly asked list, so the source must keep the order it gave at
// the read for the choice to mean the same value. Without a source every index is refused.
bool gui_prop_helper_enum_dynamic::set(char* element, int, const pnl_cell_content& cell)
{
    prop_enum_entries entries;
    if (source) source(entries, source_refcon);
    if (cell.int_value < 0 || size_t(cell.int_value) >= entries.size()) return false;
    field_at<int>(element, offset) = entries[size_t(cell.int_value)].first;
    return true;
}

void gui_prop_helper_texture::get(char* element, int, pnl_cell_content& cell)
{
    cell.kind = cell_completion;
    cell.can_edit = 1;
    cell.text = field_at<TEX_field>(element, offset).name;
    cell.filter_cb = source.filter_cb;
    cell.complete_cb = source.complete_cb;
    cell.filter_ref = source.ref;
}

bool gui_prop_helper_texture::set(char* element, int, const pnl_cell_content& cell)
{
    if (!prop_texture_name_is_inside(cell.text)) return false;
    field_at<TEX_field>(element, offset).set(*source.dir, cell.text, filter);
    return true;
}

// Tests the name step by step between slashes. "a/../b" fails at its second step, while "a..b/c"
// passes because a step must equal ".." as a whole. An empty name passes.
bool prop_texture_name_is_inside(const std::string& name)
{
    if (!name.empty() && name[0] == '/') return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        if (name.compare(start, end - start, "..") == 0) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] texture folder walk

namespace {

// Both numbers are needed, since inode numbers repeat across file systems.
struct folder_id {
    dev_t dev;
    ino_t ino;
};

// One folder of the walk: full is its path in the file system's form
// (ending in '/'), relative its name under the texture folder. Entries are
// those the folder listing would give (no hidden names, none holding ':' or a
// backslash); the entry's type from the folder itself spares a stat per file.
void walk_textures(const std::string& full, const std::string& relative, std::set<std::string>& names,
                   std::vector<folder_id>& chain)
{
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return;
    // Only the folders above this one are compared, not all those visited. A folder reached
    // through two separate links is thus listed under both names, while a loop still ends.
    for (const folder_id& f : chain)
        if (f.dev == st.st_dev && f.ino == st.st_ino) return;   // a link back up the walk's path
    DIR* dir = opendir(full.c_str());
    if (!dir) return;
    // Must precede the loop below, which reuses st for the entries.
    chain.push_back({st.st_dev, st.st_ino});
    // Subfolders wait here until the folder is closed, so the walk holds one open directory at a
    // time, however deep it goes.
    std::vector<std::string> folders;
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        // The leading dot also drops "." and "..", which would lead the walk back into itself or
        // its parent.
        if (name[0] == '.' || std::strpbrk(name, ":\\")) continue;
        bool is_folder = e->d_type == DT_DIR;
        // A link's type says nothing of its target, and some file systems report no type; stat
        // follows the link and settles both.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            if (stat((full + name).c_str(), &st) != 0) continue;   // a link to nowhere
            is_folder = S_ISDIR(st.st_mode);
        }
        if (is_folder) folders.emplace_back(name);
        else if (is_image_extension(name)) names.insert(relative + name);
    }
    closedir(dir);
    for (const std::string& f : folders) walk_textures(full + f + "/", relative + f + "/", names, chain);
    // The early returns all come before the push, so the chain leaves as it came.
    chain.pop_back();
}

} // namespace

// The two parts are joined as they stand, so relative must be empty or end in "/": "tex" and "ui/"
// give "tex/ui/". Names already in the set stay.
void rebuild_textures_recursive(const std::string& root, const std::string& relative, std::set<std::string>& names)
{
    std::string base = root;
    // An empty root stays empty; a slash added to it would name the top of the file system.
    if (!base.empty() && base.back() != '/') base += '/';   // the listing ends the program without it
    std::vector<folder_id> chain;
    walk_textures(path_to_full_helper(base + relative), relative, names, chain);
}
