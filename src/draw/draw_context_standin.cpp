// draw_context_standin: the batched draw context until it is built. Start-up
// hands it its stream sizes; the call is noted (standin_calls.h) and nothing
// is allocated.
#include "OGL_draw_context.h"
#include "standin_calls.h"

OGL_draw_context g_draw_context;

void OGL_draw_context::init(int vertex_bytes, int index_bytes)
{
    standin_call("OGL_draw_context::init %d %d", vertex_bytes, index_bytes);
}
