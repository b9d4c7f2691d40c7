// UTL_utf: UTF-8, UTF-16 and UTF-32 conversions.
// Lenient on purpose: surrogate values are encoded like any other value and
// continuation bytes are not checked, so text round-trips whatever it holds.
#include "UTL_utf.h"

#include <cstdint>

namespace {

void put_utf8(uint32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | ((c >> 6) & 0x1F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | ((c >> 12) & 0x0F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += char(0xF0 | ((c >> 18) & 0x07));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        put_utf8(0xFFFD, out); // no encoding exists
    }
}

template <class Wide>
void utf8_to_16(const std::string& in, Wide& out)
{
    using unit = typename Wide::value_type;
    out.clear();
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t lead = uint8_t(in[i]);
        uint32_t c = 0;
        size_t more = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            c = lead & 0x1F;
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            more = 2;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            c = lead & 0x07;
            more = 3;
        }
        if (i + more >= n && more) {
            c = 0; // cut off by the end of the input
        } else {
            for (size_t k = 1; k <= more; ++k) c = (c << 6) | (uint8_t(in[i + k]) & 0x3F);
        }
        if (c > 0xFFFF) {
            out += unit(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
            out += unit(0xDC00 | (c & 0x3FF));
        } else {
            out += unit(c);
        }
        // after a sequence (or a byte that cannot start one) the next character
        // starts at the first byte that is not a continuation; after ASCII, at
        // the next byte, so a stray continuation there shows up as a 0
        ++i;
        if (lead >= 0x80)
            while (i < n && (uint8_t(in[i]) & 0xC0) == 0x80) ++i;
    }
}

template <class Wide>
void utf16_to_8(const Wide& in, std::string& out)
{
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = uint32_t(in[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            c = 0x10000 + (((c & 0x3FF) << 10) | (uint32_t(in[i + 1]) & 0x3FF));
            ++i;
        }
        put_utf8(c, out);
    }
}

template <class Wide>
void utf32_to_8(const Wide& in, std::string& out)
{
    out.clear();
    for (auto c : in) put_utf8(uint32_t(c), out);
}

} // namespace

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
