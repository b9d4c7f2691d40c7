#include "text_standin.h"

#include "standin_calls.h"

OGL_draw_context g_draw_context;

float OGL_string(int colour, float x, float y, const std::string& text, float wrap, charset_t charset,
                 just_t just, float alpha)
{
    if (text.empty()) return y;
    standin_call("OGL_string %d %g %g %s %g %d %d %g", colour, double(x), double(y), text.c_str(),
                 double(wrap), charset, just, double(alpha));
    return y - 12.0f;
}

float OGL_measure_string(const std::string& text)
{
    return 6.0f * float(text.size());
}

void OGL_draw_context::init(int vertex_bytes, int index_bytes)
{
    standin_call("OGL_draw_context::init %d %d", vertex_bytes, index_bytes);
}
