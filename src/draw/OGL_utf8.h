// OGL_utf8: stepping through UTF-8 byte ranges the way the fonts read text.
// Lenient like the rest of the text code: continuation bytes are not
// checked, overlong forms and surrogates decode as they stand, a byte that
// cannot start a character decodes as 0. Nothing at or past end is read: a
// form cut short by the end decodes as one U+FFFD.
#pragma once

namespace OGL_utf8 {

constexpr unsigned k_replacement = 0xFFFD;

inline bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The code point starting at p; p < end.
inline unsigned decode(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = *p;
    unsigned c;
    int more;
    if (b < 0x80) return b;
    if (b >= 0xC0 && b <= 0xDF) {
        c = b & 0x1F;
        more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        c = b & 0x0F;
        more = 2;
    } else if (b >= 0xF0 && b <= 0xF7) {
        c = b & 0x07;
        more = 3;
    } else {
        return 0;
    }
    if (end - p <= more) return k_replacement;
    for (int k = 1; k <= more; ++k) c = (c << 6) | (p[k] & 0x3F);
    return c;
}

// The start of the character after the one at p. From inside a character
// it first goes back to that character's lead byte (never before begin);
// stray continuation bytes after a character count as part of it.
inline const unsigned char* next(const unsigned char* p, const unsigned char* begin, const unsigned char* end)
{
    while (p > begin && is_continuation(*p)) --p;
    ++p;
    while (p < end && is_continuation(*p)) ++p;
    return p;
}

// The start of the character before p (never before begin); p > begin.
inline const unsigned char* prev(const unsigned char* p, const unsigned char* begin)
{
    --p;
    while (p > begin && is_continuation(*p)) --p;
    return p;
}

} // namespace OGL_utf8
