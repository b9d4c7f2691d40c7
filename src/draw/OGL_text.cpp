// OGL_text: the string calls over fonts 0 and 1 of the font table.
#include "OGL_text.h"

#include "OGL_2d.h"
#include "OGL_font.h"
#include "OGL_font_table.h"

#include <cmath>
#include <cstdint>

namespace {

// The fonts of the two interface faces, refreshed by each call that uses one.
OGL_font* tt_font[2] = {};

OGL_font* interface_font(int index)
{
    tt_font[index] = font_from_enum(index == 0 ? font_std : font_bold);
    return tt_font[index];
}

// A charset's font and fixed advance (0: the glyphs' own).
OGL_font* charset_font(charset_t cs, float* fixed_advance)
{
    switch (cs) {
    case charset_bold: *fixed_advance = 0; return interface_font(1);
    case charset_bold_6: *fixed_advance = 6; return interface_font(1);
    case charset_bold_8: *fixed_advance = 8; return interface_font(1);
    case charset_bold_10: *fixed_advance = 10; return interface_font(1);
    default: *fixed_advance = 0; return interface_font(0);
    }
}

const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// One character in a 10-unit cell of the bold face.
void draw_cell(int col, float x, float y, char ch)
{
    const unsigned char b = static_cast<unsigned char>(ch);
    interface_font(1)->draw_range(col, x, y, &b, &b + 1, 10, k_wrap_off, just_left, 1.0f);
}

} // namespace

float OGL_string(int col, float x, float y, const std::string& text, float wrap, charset_t cs, just_t just,
                 float alpha)
{
    if (text.empty()) return y;
    float fixed = 0;
    OGL_font* f = charset_font(cs, &fixed);
    return f->draw_range(col, x, y, bytes(text), bytes(text) + text.size(), fixed, wrap, just, alpha);
}

void OGL_gray_string(int col, float x, float y, std::string text)
{
    OGL_font* f = interface_font(0);
    const float h = f->measure_string(text) / 2;
    OGL_grayrect(x - h - 2, y - 1, x + h + 2, y + 9, 0.6f);
    if (!text.empty()) f->draw_range(col, x - h, y, bytes(text), bytes(text) + text.size(), 0, k_wrap_off, just_left, 1.0f);
}

void OGL_number(int col, float x, float y, float value, int digits, int decimals, charset_t cs,
                str_format_type format, just_t just)
{
    if (cs != charset_bold_10) {
        const std::string text = flt_to_str(value, digits, decimals, format);
        if (text.empty()) return;
        float fixed = 0;
        OGL_font* f = charset_font(cs, &fixed);
        f->draw_range(col, x, y, bytes(text), bytes(text) + text.size(), fixed, k_wrap_off, just, 1.0f);
        return;
    }
    // figures in 10-unit cells: the point and the group commas sit in the
    // middle of the cell of the digit they follow
    float x0 = std::round(x) - 10;
    const float y0 = std::round(y);
    const double m = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    double v = m * std::fabs(double(value));
    if (value < 0 && v > 0.1) draw_cell(col, x0 + 1, y0, '-');
    const int n = digits - decimals;
    if (decimals >= 1) draw_cell(col, x0 + (float(n) + 0.5f) * 10, y0, '.');
    for (int k : {3, 6, 9})
        if (n > k) draw_cell(col, x0 + (float(n - k) + 0.5f) * 10, y0, ',');
    v += 0.5;
    for (int place = std::min(digits, 11) - 1; place >= 0; --place) {
        x0 += 10;
        const double shifted = v / std::pow(10.0, place);
        // out of the int range counts as no digit
        const int d = shifted < 2147483648.0 ? int32_t(shifted) % 10 : -1;
        draw_cell(col, x0, y0, d >= 0 && d <= 9 ? char('0' + d) : '0');
    }
}

void OGL_char(int col, float x, float y, int ch)
{
    const char b = char(ch & 0xFF);
    if (b == 0) return;
    draw_cell(col, x, y, b);
}

float OGL_measure_string(const std::string& text)
{
    return interface_font(0)->measure_string(text);
}

float OGL_measure_range(const unsigned char* begin, const unsigned char* end)
{
    return interface_font(0)->measure_range(begin, end);
}

const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width)
{
    return interface_font(0)->fit_forward(begin, end, width, false);
}

const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width)
{
    return interface_font(0)->fit_reverse(begin, end, width);
}

OGL_font* OGL_get_font_obj()
{
    return font_from_enum(font_std);
}
