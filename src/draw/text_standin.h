// text_standin: the least of the text layer and the batched draw context
// that the platform calls before they are built. Nothing is drawn: each call
// is noted (standin_calls.h), a line of text takes a fixed 12 units of height
// and a byte 6 units of width, so callers that stack lines or centre labels
// still get numbers that behave. The text and draw-context modules replace
// this file.
// Main thread only.
#pragma once

#include <string>

typedef int charset_t;   // 0 the standard face, 1 the bold one
typedef int just_t;      // 0 left

// Draws text at (x, y) of the current panel; the y of the next line (y
// itself for an empty text, which draws nothing).
float OGL_string(int colour, float x, float y, const std::string& text, float wrap, charset_t charset,
                 just_t just, float alpha);
float OGL_measure_string(const std::string& text);   // width in interface units

class OGL_draw_context {
public:
    void init(int vertex_bytes, int index_bytes);   // start-up, once
};
extern OGL_draw_context g_draw_context;
