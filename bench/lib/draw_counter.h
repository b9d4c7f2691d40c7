// Counts the draw calls that go through the GL dispatch table between
// install() and restore(), so a benchmark can report how many a frame takes.
#pragma once
#include "OGL_extensions.h"

struct bench_draw_counter {
    static inline int draws = 0;

    static void install()
    {
        real_elements = glExt.glDrawElements;
        real_arrays = glExt.glDrawArrays;
        glExt.glDrawElements = elements;
        glExt.glDrawArrays = arrays;
    }
    static void restore()
    {
        glExt.glDrawElements = real_elements;
        glExt.glDrawArrays = real_arrays;
    }

private:
    static inline decltype(glExt.glDrawElements) real_elements = nullptr;
    static inline decltype(glExt.glDrawArrays) real_arrays = nullptr;
    static void elements(GLenum mode, GLsizei count, GLenum type, const void* idx)
    {
        ++draws;
        real_elements(mode, count, type, idx);
    }
    static void arrays(GLenum mode, GLint first, GLsizei count)
    {
        ++draws;
        real_arrays(mode, first, count);
    }
};
