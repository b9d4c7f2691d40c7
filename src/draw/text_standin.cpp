// text_standin: the text calls until the fonts' range operations are built.
// Nothing is drawn: each call is noted (standin_calls.h), a line of text
// takes a fixed 12 units of height and a byte 6 units of width, so callers
// that stack lines or centre labels still get numbers that behave.
#include "OGL_text.h"
#include "standin_calls.h"

float OGL_string(int col, float x, float y, const std::string& text, float wrap, charset_t cs, just_t just,
                 float alpha)
{
    if (text.empty()) return y;
    standin_call("OGL_string %d %g %g %s %g %d %d %g", col, double(x), double(y), text.c_str(), double(wrap), cs,
                 just, double(alpha));
    return y - 12.0f;
}

void OGL_gray_string(int col, float x, float y, std::string text)
{
    standin_call("OGL_gray_string %d %g %g %s", col, double(x), double(y), text.c_str());
}

void OGL_number(int col, float x, float y, float value, int digits, int decimals, charset_t cs, str_format_type,
                just_t)
{
    standin_call("OGL_number %d %g %g %g %d %d %d", col, double(x), double(y), double(value), digits, decimals, cs);
}

void OGL_char(int col, float x, float y, int ch)
{
    standin_call("OGL_char %d %g %g %d", col, double(x), double(y), ch);
}

float OGL_measure_range(const unsigned char* begin, const unsigned char* end)
{
    return 6.0f * float(end - begin);
}

float OGL_measure_string(const std::string& text)
{
    return 6.0f * float(text.size());
}

const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width)
{
    long n = width <= 0 ? 0 : long(width / 6.0f);
    return end - begin < n ? end : begin + n;
}

const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width)
{
    long n = width <= 0 ? 0 : long(width / 6.0f);
    return end - begin < n ? begin : end - n;
}

OGL_font* OGL_get_font_obj()
{
    return nullptr;
}
