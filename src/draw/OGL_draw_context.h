// OGL_draw_context: the batched 2-D drawing context of the widget toolkit.
// Main thread only.
#pragma once

class OGL_draw_context {
public:
    void init(int vertex_bytes, int index_bytes);   // start-up, once
};
extern OGL_draw_context g_draw_context;
