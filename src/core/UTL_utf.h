// UTL_utf: the one UTF-8 codec, and conversions between UTF-8 byte strings
// and strings of 16-bit and 32-bit units. Bad forms are treated alike
// everywhere: each decodes to one U+FFFD that consumes its bad bytes, and
// a value that is no scalar value encodes as U+FFFD. Nothing at or past the
// end of the input is read. Any thread.
// [SECTION] one character
// [SECTION] whole strings
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// [SECTION] one character

constexpr uint32_t utf_replacement = 0xFFFD;

// 10xxxxxx: a byte that only continues a character.
constexpr bool utf8_is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A code point UTF-8 and UTF-16 can carry: up to U+10FFFF, no surrogate.
constexpr bool utf_is_scalar_value(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The halves of UTF-16's surrogate pairs, high first, and the code point
// (U+10000 to U+10FFFF) a high and a low half make together.
constexpr bool utf16_is_high_half(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool utf16_is_low_half(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr uint32_t utf16_join_halves(uint32_t high, uint32_t low)
{
    return 0x10000 + (((high & 0x3FF) << 10) | (low & 0x3FF));
}

// The character starting at p (p < end) and, in *length, how many bytes it
// takes (at least 1). U+FFFD for a bad form, taking its bad bytes: a form cut
// short by the end or by a byte that does not continue it, an encoded
// surrogate, an overlong form, a value past U+10FFFF; a byte that cannot start
// a character takes the continuation bytes after it.
uint32_t utf8_decode_char(const unsigned char* p, const unsigned char* end, size_t* length);

// The UTF-8 form of c in out (room for 4), its byte count returned; a value
// that is no scalar value gives U+FFFD's form.
int utf8_encode_char(uint32_t c, char out[4]);
void utf8_append_char(uint32_t c, std::string& out);

// True when the text holds no bad form.
bool utf8_is_valid(std::string_view text);

// ---------------------------------------------------------------------------
// [SECTION] whole strings
// Each empties its output first. A std::wstring holds one unit of the named
// width per element. A surrogate of UTF-16 without its partner, like a bad
// form of UTF-8, becomes U+FFFD.

void string_utf_8_to_16(const std::string& in, std::wstring& out);
void string_utf_8_to_16(const std::string& in, std::basic_string<unsigned short>& out);
void string_utf_16_to_8(const std::wstring& in, std::string& out);
void string_utf_16_to_8(const std::basic_string<unsigned short>& in, std::string& out);
void string_utf_32_to_8(const std::wstring& in, std::string& out);
void string_utf_32_to_8(const std::basic_string<unsigned int>& in, std::string& out);
