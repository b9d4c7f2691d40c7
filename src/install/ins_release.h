// ins_release: the records of a release as its manifest describes it: each
// file's versions and the description of what is being installed and from
// where. The catalogue's manifest readers fill them; ins_globals holds the
// one description the wizards and the engine share.
#pragma once
#include "UTL_analytics_data.h"   // ins_data_src
#include "ins_file_fields.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// One version of one file of a release, as its manifest line gives it, plus
// the fields the install engine fills while it works on it. Packed: a release
// has a record for every line of its manifest. The small numbers are int
// bit-fields, so they read and compute as ints; the manifest reader clamps
// the cell numbers to their width, which keeps every cell off the map off it.
struct file_version_struct {
    ins_rel_path path;            // relative to the installation folder
    int file_version = 0;
    float compressed_kb = 0;      // download size, kilobytes of 1000 bytes
    float installed_kb = 0;
    int disc = -1;                // the disc holding it; -1 when the source is no disc
    int target_os : 4 = 0;        // 0 every operating system, 1 to 3 one system
    int part_bits : 8 = 0;        // 0x10 regional, 0x20 global
    int packaging : 9 = 0;        // 0x00 raw, 0x40 zip, 0x80 7z, 0xC0 packed folder
    int scenery : 2 = 0;          // 1: scenery with the cell range below
    // Working fields of the engine, 0 or 1; 0 after reading.
    int install : 2 = 0;
    int to_delete : 2 = 0;
    int lon_first : 8 = 0;        // 10-degree cells, counted from -180 and -90
    int lat_first : 8 = 0;
    int lon_last : 8 = 0;         // inclusive
    int lat_last : 8 = 0;
    float progress_start = 0;     // working field of the engine
    ins_md5_text wanted_md5;      // 32 lower-case hex digits, or a marker word ("GONE")
    ins_md5_text installed_md5;   // set by the checksum scan; "NONE" when missing
    // Working field of the engine, 0 or 1. Written by the pipeline's workers
    // while the main thread reads the bit-fields above, so it is a byte of
    // its own, never a bit-field: it sits in what was padding.
    uint8_t up_to_date = 0;
};

// The versions of one file in manifest order; the last one is the newest.
// Nearly every file has only one, so the newest lies in place and older ones
// share one heap block. Reads like a vector.
class ins_version_list {
public:
    ins_version_list() = default;
    ins_version_list(const ins_version_list& other);
    ins_version_list(ins_version_list&& other) noexcept;
    ins_version_list& operator=(const ins_version_list& other);
    ins_version_list& operator=(ins_version_list&& other) noexcept;
    ins_version_list& operator=(std::initializer_list<file_version_struct> versions);
    ~ins_version_list() { drop_older(); }

    size_t size() const
    {
        return m_older == empty_marker() ? 0 : 1 + (m_older ? m_older->count : 0);
    }
    bool empty() const { return m_older == empty_marker(); }
    file_version_struct& operator[](size_t i) { return i + 1 == size() ? m_newest : m_older->items()[i]; }
    const file_version_struct& operator[](size_t i) const
    {
        return i + 1 == size() ? m_newest : m_older->items()[i];
    }
    file_version_struct& back() { return m_newest; }
    const file_version_struct& back() const { return m_newest; }
    file_version_struct& front() { return (*this)[0]; }
    const file_version_struct& front() const { return (*this)[0]; }
    void push_back(file_version_struct v); // the new newest
    void clear();

    template <typename List, typename Version>
    class iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = file_version_struct;
        using difference_type = std::ptrdiff_t;
        using pointer = Version*;
        using reference = Version&;
        iter() = default;
        iter(List* list, size_t at) : m_list(list), m_at(at) {}
        Version& operator*() const { return (*m_list)[m_at]; }
        Version* operator->() const { return &(*m_list)[m_at]; }
        iter& operator++()
        {
            ++m_at;
            return *this;
        }
        iter operator++(int)
        {
            iter was = *this;
            ++m_at;
            return was;
        }
        bool operator==(const iter& other) const { return m_at == other.m_at; }

    private:
        List* m_list = nullptr;
        size_t m_at = 0;
    };
    using iterator = iter<ins_version_list, file_version_struct>;
    using const_iterator = iter<const ins_version_list, const file_version_struct>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // The older versions, oldest first, right after this header in one block.
    struct older_block {
        uint32_t count;
        uint32_t capacity;
        file_version_struct* items() { return reinterpret_cast<file_version_struct*>(this + 1); }
        static older_block* make(uint32_t capacity);
        static void destroy(older_block* block);
    };
    static_assert(sizeof(older_block) % alignof(file_version_struct) == 0);
    // m_older: this marker while the list is empty, null while it holds the
    // newest alone.
    static older_block* empty_marker() { return &s_empty_marker; }
    inline static older_block s_empty_marker{0, 0};
    void drop_older();

    file_version_struct m_newest;
    older_block* m_older = empty_marker();
};

// A history is never empty: the manifest reader opens one only with its first
// version, so readers call newest() without a guard.
struct file_history_struct {
    ins_version_list versions;

    file_version_struct& newest() { return versions.back(); }
    const file_version_struct& newest() const { return versions.back(); }
};

// The description of what is being installed and from where.
class sim_info_struct {
public:
    void clear() { *this = sim_info_struct(); }

    int manifest_version = 0;         // 1000 or 1004 from the manifest header, 0 when rejected
    int data_source = ins_data_src_none;
    std::string disc_root;            // the disc's mount folder, ending in '/'
    std::string release_name;         // the release's folder on the servers
    ins_path_arena path_arena;        // the manifest's paths, which the versions borrow
    std::vector<std::string> disc_lines; // the disc marker's other lines, appended to
    std::vector<file_history_struct> histories; // one per manifest entry; the index is its slot
    int product_edition = 0;          // set by the disc manifest reader, reported by analytics
    // Manifest paths that would leave the installation folder, or whose line
    // gives sizes that are no sizes: never installed, logged, and reported at
    // the end of the run.
    std::vector<std::string> refused_paths;
    // What stood where the release puts a file or a folder and is not the
    // release's own: moved aside with its contents by delete_files and
    // make_dirs, as (full path, full path it now has), to be reported.
    std::vector<std::pair<std::string, std::string>> moved_aside;
};
