// UTL_utf: the UTF-8 codec and the UTF-8, UTF-16 and UTF-32 conversions.
#include "UTL_utf.h"

namespace {

// utf8_decode_char, telling a bad form from a U+FFFD that stands in the text.
uint32_t decode(const unsigned char* p, const unsigned char* end, size_t* length, bool* bad)
{
    const unsigned char lead = *p;
    *bad = false;
    *length = 1;
    if (lead < 0x80) return lead;
    size_t more;
    // least is the smallest value that needs this many bytes. The lead C0 is let in so that C0 80
    // is taken as one bad form of two bytes: it yields 0, below 0x80.
    uint32_t c, least;
    if (lead >= 0xC0 && lead <= 0xDF) {
        more = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        // F5 to F7 pass here although they only lead to values past U+10FFFF; the scalar check
        // below rejects them once their continuation bytes are counted.
        more = 3, c = lead & 0x07, least = 0x10000;
    } else {
        // a stray continuation or a byte above F7: it and the run after it
        while (p + *length < end && utf8_is_continuation(p[*length])) ++*length;
        *bad = true;
        return utf_replacement;
    }
    size_t n = 1;
    // Stops at the first byte that does not continue the character and leaves it for the next
    // call. E2 82 AC gives 2, then 0x82, then 0x20AC; E2 82 41 ends with n at 2, so 41 is still
    // read as a letter.
    for (; n <= more && p + n < end && utf8_is_continuation(p[n]); ++n) c = (c << 6) | (p[n] & 0x3F);
    *length = n;
    // cut short, overlong, a surrogate or past U+10FFFF
    *bad = n <= more || c < least || !utf_is_scalar_value(c);
    return *bad ? utf_replacement : c;
}

template <class Wide>
void utf8_to_16(const std::string& in, Wide& out)
{
    using unit = typename Wide::value_type;
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        size_t length;
        const uint32_t c = utf8_decode_char(p, end, &length);
        p += length;
        if (c > 0xFFFF) {
            // Taking off 0x10000 leaves at most 20 bits, ten for each half. U+1F600 leaves 0xF600,
            // giving D83D and DE00; the low half can skip the subtraction, which does not touch
            // the lowest ten bits.
            out += unit(0xD800 | ((c - 0x10000) >> 10));
            out += unit(0xDC00 | (c & 0x3FF));
        } else {
            out += unit(c);
        }
    }
}

template <class Wide>
void utf16_to_8(const Wide& in, std::string& out)
{
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = uint32_t(in[i]);
        // The last unit has no successor; 0 is no low half, so a high half there stays unpaired.
        const uint32_t low = i + 1 < n ? uint32_t(in[i + 1]) : 0;
        if (utf16_is_high_half(c) && utf16_is_low_half(low)) {
            c = utf16_join_halves(c, low);
            ++i;
        }
        utf8_append_char(c, out); // a half without its partner: U+FFFD
    }
}

template <class Wide>
void utf32_to_8(const Wide& in, std::string& out)
{
    out.clear();
    // Each element stands alone: surrogate halves are not joined here, and each becomes U+FFFD. A
    // negative element turns into a huge unsigned value and ends the same way.
    for (auto c : in) utf8_append_char(uint32_t(c), out);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] one character

uint32_t utf8_decode_char(const unsigned char* p, const unsigned char* end, size_t* length)
{
    bool bad;
    return decode(p, end, length, &bad);
}

int utf8_encode_char(uint32_t c, char out[4])
{
    // Replaced before the size is chosen, so the last branch only sees U+10000 to U+10FFFF and
    // four bytes suffice.
    if (!utf_is_scalar_value(c)) c = utf_replacement;
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

void utf8_append_char(uint32_t c, std::string& out)
{
    char bytes[4];
    // The bytes carry no terminator, so the returned count sets the length; this also lets U+0000
    // be appended.
    out.append(bytes, size_t(utf8_encode_char(c, bytes)));
}

bool utf8_is_valid(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        size_t length;
        bool bad;
        // Asks decode itself, since utf8_decode_char returns U+FFFD both for a bad form and for a
        // genuine EF BF BD.
        decode(p, end, &length, &bad);
        if (bad) return false;
        p += length;
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] whole strings

void string_utf_8_to_16(const std::string& in, std::wstring& out)
{
    utf8_to_16(in, out);
}

void string_utf_8_to_16(const std::string& in, std::basic_string<unsigned short>& out)
{
    utf8_to_16(in, out);
}

void string_utf_16_to_8(const std::wstring& in, std::string& out)
{
    utf16_to_8(in, out);
}

void string_utf_16_to_8(const std::basic_string<unsigned short>& in, std::string& out)
{
    utf16_to_8(in, out);
}

void string_utf_32_to_8(const std::wstring& in, std::string& out)
{
    utf32_to_8(in, out);
}

void string_utf_32_to_8(const std::basic_string<unsigned int>& in, std::string& out)
{
    utf32_to_8(in, out);
}
