// OGL_text: the interface's text calls over its two fonts (font 0 the
// standard face, font 1 the bold one). Positions are baselines in interface
// units of the current window; colours are palette slots; text is UTF-8.
// Main thread only.
#pragma once

#include <string>

#include "OGL_font.h"
#include "UTL_string.h"

typedef int charset_t;   // font and optional fixed pitch
enum : charset_t {
    charset_std = 0,
    charset_bold = 1,
    charset_bold_6 = 2,
    charset_bold_8 = 3,
    charset_bold_10 = 4,
};

// The y below the text; y itself for an empty text, which draws nothing.
// A wrap of 0 or less, or of 9999 or more, means no wrapping.
float OGL_string(int col, float x, float y, const std::string& text, float wrap, charset_t cs, just_t just,
                 float alpha);
void OGL_gray_string(int col, float x, float y, std::string text);   // centred on x over a shaded plate
void OGL_number(int col, float x, float y, float value, int digits, int decimals, charset_t cs,
                str_format_type format, just_t just);
void OGL_char(int col, float x, float y, int ch);   // the low byte of ch; nothing for 0
float OGL_measure_string(const std::string& text);
float OGL_measure_range(const unsigned char* begin, const unsigned char* end);
// End of the longest head of [begin, end) that fits width (no word break).
const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width);
// Start of the longest tail of [begin, end) that fits width.
const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width);
OGL_font* OGL_get_font_obj();   // font 0
