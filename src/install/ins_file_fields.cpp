// ins_file_fields: MD5 texts, relative paths and the path arena.
// [SECTION] MD5 texts
// [SECTION] relative paths
// [SECTION] the path arena
#include "ins_file_fields.h"

#include "UTL_memory.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <ostream>
#include <stdexcept>

// ---------------------------------------------------------------------------
// [SECTION] MD5 texts
// ---------------------------------------------------------------------------

namespace {

constexpr char k_digits[] = "0123456789abcdef";

// 0 to 15 for a lower-case hex digit, else 0x10: upper-case digits are
// another text, which the checksums never equal. A table, as a manifest's
// digits fall at random between figures and letters, which branches guess
// wrong a third of the time.
constexpr std::array<uint8_t, 256> k_hex_values = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = c >= '0' && c <= '9' ? uint8_t(c - '0') : c >= 'a' && c <= 'f' ? uint8_t(c - 'a' + 10) : 0x10;
    return t;
}();

// The 16 bytes 32 lower-case hex digits spell; false for any other text.
bool parse_digest(std::string_view text, unsigned char out[16])
{
    if (text.size() != 32) return false;
    unsigned bad = 0;
    for (size_t i = 0; i < 16; ++i) {
        const unsigned high = k_hex_values[static_cast<unsigned char>(text[2 * i])];
        const unsigned low = k_hex_values[static_cast<unsigned char>(text[2 * i + 1])];
        bad |= high | low;
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return bad < 0x10;
}

void digest_text(const unsigned char bytes[16], char out[32])
{
    for (size_t i = 0; i < 16; ++i) {
        out[2 * i] = k_digits[bytes[i] >> 4];
        out[2 * i + 1] = k_digits[bytes[i] & 15];
    }
}

} // namespace

ins_md5_text::ins_md5_text(ins_md5_text&& other) noexcept
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    m_kind = other.m_kind;
    other.m_kind = 0; // the heap text, if any, is ours now
}

ins_md5_text& ins_md5_text::operator=(const ins_md5_text& other)
{
    if (this != &other) {
        release();
        copy_from(other);
    }
    return *this;
}

ins_md5_text& ins_md5_text::operator=(ins_md5_text&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        m_kind = other.m_kind;
        other.m_kind = 0;
    }
    return *this;
}

ins_md5_text& ins_md5_text::operator=(std::string_view text)
{
    ins_md5_text fresh(text); // text may be our own heap text
    return *this = std::move(fresh);
}

void ins_md5_text::set(std::string_view text)
{
    if (parse_digest(text, m_bytes)) {
        m_kind = k_hex;
    } else if (text.size() <= sizeof m_bytes) {
        std::memcpy(m_bytes, text.data(), text.size());
        m_kind = uint8_t(text.size());
    } else {
        auto* heap = new std::string(text);
        std::memcpy(m_bytes, &heap, sizeof heap);
        m_kind = k_heap;
    }
}

void ins_md5_text::copy_from(const ins_md5_text& other)
{
    if (other.m_kind == k_heap) {
        set(other.heap_text());
    } else {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        m_kind = other.m_kind;
    }
}

void ins_md5_text::release()
{
    if (m_kind == k_heap) delete &heap_text();
    m_kind = 0;
}

const std::string& ins_md5_text::heap_text() const
{
    std::string* heap;
    std::memcpy(&heap, m_bytes, sizeof heap);
    return *heap;
}

std::string ins_md5_text::str() const
{
    if (m_kind == k_heap) return heap_text();
    if (m_kind == k_hex) {
        char text[32];
        digest_text(m_bytes, text);
        return std::string(text, sizeof text);
    }
    return std::string(reinterpret_cast<const char*>(m_bytes), m_kind);
}

size_t ins_md5_text::size() const
{
    if (m_kind == k_heap) return heap_text().size();
    return m_kind == k_hex ? 32 : m_kind;
}

bool operator==(const ins_md5_text& a, const ins_md5_text& b)
{
    // each text has one form, so the forms must match
    if (a.m_kind != b.m_kind) return false;
    if (a.m_kind == ins_md5_text::k_heap) return a.heap_text() == b.heap_text();
    const size_t n = a.m_kind == ins_md5_text::k_hex ? sizeof a.m_bytes : a.m_kind;
    return std::memcmp(a.m_bytes, b.m_bytes, n) == 0;
}

bool operator==(const ins_md5_text& a, std::string_view b)
{
    if (a.m_kind == ins_md5_text::k_heap) return a.heap_text() == b;
    if (a.m_kind == ins_md5_text::k_hex) {
        unsigned char bytes[16];
        return parse_digest(b, bytes) && std::memcmp(bytes, a.m_bytes, sizeof bytes) == 0;
    }
    return b.size() == a.m_kind && std::memcmp(a.m_bytes, b.data(), b.size()) == 0;
}

std::ostream& operator<<(std::ostream& out, const ins_md5_text& md5) { return out << md5.str(); }

// ---------------------------------------------------------------------------
// [SECTION] relative paths
// ---------------------------------------------------------------------------

ins_rel_path::ins_rel_path(ins_rel_path&& other) noexcept
    : m_text(other.m_text), m_size(other.m_size), m_owned(other.m_owned)
{
    other.m_text = "";
    other.m_size = 0;
    other.m_owned = false;
}

ins_rel_path& ins_rel_path::operator=(const ins_rel_path& other)
{
    if (this != &other) assign(other.view());
    return *this;
}

ins_rel_path& ins_rel_path::operator=(ins_rel_path&& other) noexcept
{
    if (this != &other) {
        release();
        m_text = other.m_text;
        m_size = other.m_size;
        m_owned = other.m_owned;
        other.m_text = "";
        other.m_size = 0;
        other.m_owned = false;
    }
    return *this;
}

void ins_rel_path::borrow(const char* text, size_t size)
{
    if (size > UINT32_MAX) throw std::length_error("ins_rel_path");
    release();
    m_text = text;
    m_size = uint32_t(size);
}

void ins_rel_path::assign(std::string_view text)
{
    if (text.size() > UINT32_MAX) throw std::length_error("ins_rel_path");
    char* own = nullptr;
    if (!text.empty()) {
        // made before the old text goes: text may lie in it
        own = new char[text.size() + 1];
        std::memcpy(own, text.data(), text.size());
        own[text.size()] = '\0';
    }
    release();
    m_text = own ? own : "";
    m_size = uint32_t(text.size());
    m_owned = own != nullptr;
}

void ins_rel_path::release()
{
    if (m_owned) delete[] m_text;
    m_text = "";
    m_size = 0;
    m_owned = false;
}

std::string operator+(const std::string& a, const ins_rel_path& b)
{
    std::string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a).append(b.view());
}

std::string operator+(const ins_rel_path& a, std::string_view b)
{
    std::string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a.view()).append(b);
}

std::ostream& operator<<(std::ostream& out, const ins_rel_path& path) { return out << path.view(); }

// ---------------------------------------------------------------------------
// [SECTION] the path arena
// ---------------------------------------------------------------------------

namespace {
// The first block is small enough for a short manifest; each next one doubles
// up to the largest, which huge pages can back.
constexpr size_t k_first_block = 64 * 1024;
constexpr size_t k_largest_block = 4 * 1024 * 1024;
} // namespace

const char* ins_path_arena::join(std::string_view a, std::string_view b)
{
    const size_t need = a.size() + b.size() + 1;
    if (need > m_left) {
        m_block_size = m_block_size ? std::min(2 * m_block_size, k_largest_block) : k_first_block;
        const size_t size = std::max(need, m_block_size);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_free = m_blocks.back().get();
        m_left = size;
        UTL_advise_huge_pages(m_free, size);
    }
    char* text = m_free;
    if (!a.empty()) std::memcpy(text, a.data(), a.size());
    if (!b.empty()) std::memcpy(text + a.size(), b.data(), b.size());
    text[need - 1] = '\0';
    m_free += need;
    m_left -= need;
    return text;
}

void ins_path_arena::adopt(ins_path_arena&& other)
{
    if (m_blocks.empty()) {
        *this = std::move(other);
    } else {
        // kept in front of the last block, which the free room points into
        m_blocks.insert(m_blocks.end() - 1, std::make_move_iterator(other.m_blocks.begin()),
                        std::make_move_iterator(other.m_blocks.end()));
    }
    other.clear();
}

void ins_path_arena::clear()
{
    m_blocks.clear();
    m_block_size = 0;
    m_free = nullptr;
    m_left = 0;
}
