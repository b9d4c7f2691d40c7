// OGL_utf8: stepping through UTF-8 byte ranges the way the fonts read text,
// over the one codec (UTL_utf): a bad form is one U+FFFD taking its bad
// bytes, and a step goes over exactly what the codec decoded. Nothing at or
// past end is read.
#pragma once
#include "UTL_utf.h"

namespace OGL_utf8 {

constexpr unsigned k_replacement = utf_replacement;

inline bool is_continuation(unsigned char b)
{
    return utf8_is_continuation(b);
}

// The code point starting at p; p < end.
inline unsigned decode(const unsigned char* p, const unsigned char* end)
{
    size_t length;
    return utf8_decode_char(p, end, &length);
}

// A byte that is no continuation always starts a character, and so does
// begin: the characters are found by decoding forward from there.
inline const unsigned char* back_to_a_start(const unsigned char* p, const unsigned char* begin)
{
    while (p > begin && is_continuation(*p)) --p;
    return p;
}

// The start of the character after the one at p (p < end), also from inside
// a character.
inline const unsigned char* next(const unsigned char* p, const unsigned char* begin, const unsigned char* end)
{
    const unsigned char* at = back_to_a_start(p, begin);
    for (size_t length;; at += length) {
        utf8_decode_char(at, end, &length);
        if (at + length > p) return at + length;
    }
}

// The start of the character before p (never before begin); p > begin.
// Only bytes before p are read.
inline const unsigned char* prev(const unsigned char* p, const unsigned char* begin)
{
    const unsigned char* at = back_to_a_start(p - 1, begin);
    for (size_t length;; at += length) {
        utf8_decode_char(at, p, &length);
        if (at + length >= p) return at;
    }
}

} // namespace OGL_utf8
