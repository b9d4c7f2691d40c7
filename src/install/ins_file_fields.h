// ins_file_fields: the compact fields of a release's file records. A
// manifest of a million lines gives a million records, so each field takes
// what it needs and no heap block of its own: an MD5 text in 17 bytes, a
// path that points into one arena its description owns, and the versions of
// one file with the newest in place.
// [SECTION] MD5 texts
// [SECTION] relative paths
// [SECTION] the path arena
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] MD5 texts
// An MD5 as text. 32 lower-case hex digits are kept as the 16 bytes they
// spell; any other word ("NONE", "GONE", "", whatever a damaged manifest
// holds) is kept as it is, in place up to 16 characters, else on the heap.
// Reads, compares and prints as the text it was given.
class ins_md5_text {
public:
    ins_md5_text() = default;
    explicit ins_md5_text(std::string_view text) { set(text); }
    ins_md5_text(const ins_md5_text& other) { copy_from(other); }
    ins_md5_text(ins_md5_text&& other) noexcept;
    ins_md5_text& operator=(const ins_md5_text& other);
    ins_md5_text& operator=(ins_md5_text&& other) noexcept;
    ins_md5_text& operator=(std::string_view text);
    ins_md5_text& operator=(const std::string& text) { return *this = std::string_view(text); }
    ins_md5_text& operator=(const char* text) { return *this = std::string_view(text); }
    ~ins_md5_text() { release(); }

    std::string str() const;
    operator std::string() const { return str(); }
    size_t size() const;
    bool empty() const { return m_kind == 0; }

    friend bool operator==(const ins_md5_text& a, const ins_md5_text& b);
    friend bool operator==(const ins_md5_text& a, std::string_view b);
    friend bool operator==(const ins_md5_text& a, const std::string& b)
    {
        return a == std::string_view(b);
    }
    friend bool operator==(const ins_md5_text& a, const char* b)
    {
        return a == std::string_view(b);
    }

private:
    static constexpr uint8_t k_hex = 0x80;  // m_bytes: the digest the 32 digits spell
    static constexpr uint8_t k_heap = 0x81; // m_bytes: a pointer to a heap std::string
    void set(std::string_view text);
    void copy_from(const ins_md5_text& other);
    void release();
    const std::string& heap_text() const;

    unsigned char m_bytes[16] = {};
    uint8_t m_kind = 0; // 0 to 16: that many characters in place
};
std::ostream& operator<<(std::ostream& out, const ins_md5_text& md5);

// ---------------------------------------------------------------------------
// [SECTION] relative paths
// A path relative to the installation folder, read like a const std::string.
// Its text is either its own (assigned, or copied from another path) or
// borrowed from an arena that outlives it: the manifest reader borrows from
// its description's arena, and moving a path keeps what it borrows. Copies
// always own their text, so a copied record never depends on an arena.
class ins_rel_path {
public:
    ins_rel_path() = default;
    explicit ins_rel_path(std::string_view text) { assign(text); }
    ins_rel_path(const ins_rel_path& other) { assign(other.view()); }
    ins_rel_path(ins_rel_path&& other) noexcept;
    ins_rel_path& operator=(const ins_rel_path& other);
    ins_rel_path& operator=(ins_rel_path&& other) noexcept;
    ins_rel_path& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    ins_rel_path& operator=(const std::string& text) { return *this = std::string_view(text); }
    ins_rel_path& operator=(const char* text) { return *this = std::string_view(text); }
    ~ins_rel_path() { release(); }

    // Points at size characters and a zero byte that the caller keeps alive
    // and unchanged for as long as this path or any path moved from it.
    void borrow(const char* text, size_t size);

    const char* c_str() const { return m_text; }
    const char* data() const { return m_text; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    char operator[](size_t i) const { return m_text[i]; }
    char front() const { return m_text[0]; }
    char back() const { return m_text[m_size - 1]; }
    std::string_view view() const { return {m_text, m_size}; }
    std::string str() const { return std::string(m_text, m_size); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    friend bool operator==(const ins_rel_path& a, const ins_rel_path& b)
    {
        return a.view() == b.view();
    }
    friend bool operator==(const ins_rel_path& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const ins_rel_path& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const ins_rel_path& a, const char* b) { return a.view() == b; }

private:
    void assign(std::string_view text);
    void release();

    const char* m_text = "";
    uint32_t m_size = 0;
    bool m_owned = false;
};
std::string operator+(const std::string& a, const ins_rel_path& b);
std::string operator+(const ins_rel_path& a, std::string_view b);
std::ostream& operator<<(std::ostream& out, const ins_rel_path& path);

// ---------------------------------------------------------------------------
// [SECTION] the path arena
// Zero-terminated texts packed into blocks that never move, all freed at
// once. A copy starts empty: copied paths own their text.
class ins_path_arena {
public:
    ins_path_arena() = default;
    ins_path_arena(const ins_path_arena&) {}
    ins_path_arena& operator=(const ins_path_arena&)
    {
        clear();
        return *this;
    }
    ins_path_arena(ins_path_arena&&) noexcept = default;
    ins_path_arena& operator=(ins_path_arena&&) noexcept = default;

    // a then b, and a zero byte; the result lives until clear().
    const char* join(std::string_view a, std::string_view b);
    void clear();
    // Takes over other's texts, which live on here until clear(); other is
    // left empty. New texts still go after this arena's own.
    void adopt(ins_path_arena&& other);

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr; // in the last block
    size_t m_left = 0;
    size_t m_block_size = 0; // of the last block, unless one path needed more
};
