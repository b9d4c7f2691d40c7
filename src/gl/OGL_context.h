// OGL_context: the GL state record of one thread. The layer never asks the
// driver what is bound: every binding and enable it changes is cached here,
// so GL is called only on a change, and the emulated matrices, the current
// vertex attributes and the pending shader-sync callback live here too.
// Each thread finds its record through the thread key g_cur_gl_ctx; the
// main thread's record is g_gl. A record is used by one thread at a time,
// without locks. The record itself calls no GL: the modules that change a
// binding or an enable (OGL_state, OGL_buffer_binding) do, then record it.
// [SECTION] the record
// [SECTION] per-thread installation
#pragma once

#include <GL/gl.h>

// ---------------------------------------------------------------------------
// [SECTION] the record
typedef void (*OGL_shader_sync_cb)(GLenum mode, void* data);

// Saved matrices per stack, not counting the live one.
constexpr int OGL_MODELVIEW_MATRIX_STACK_DEPTH = 40;
constexpr int OGL_PROJECTION_MATRIX_STACK_DEPTH = 10;

class OGL_context {
public:
    OGL_context();   // the initial values below, then the blend-state initialisation
    OGL_context(const OGL_context& o) { *this = o; }
    // A copy points at its own matrices and stacks, not at the source's.
    OGL_context& operator=(const OGL_context& o);
    // Back to the initial values: the caches of a record that serves a new GL
    // context must describe that context, not the one before.
    void reset();

    int dirty_flags = 1;   // 0x1 sync callback changed, 0x2 program changed, 0x8 a matrix changed
    float mv_matrix[16] = {};
    float proj_matrix[16] = {};
    float* cur_matrix = nullptr;   // mv_matrix
    float mv_stack[OGL_MODELVIEW_MATRIX_STACK_DEPTH][16] = {};
    float proj_stack[OGL_PROJECTION_MATRIX_STACK_DEPTH][16] = {};
    int mv_stack_top = 0;
    int proj_stack_top = 0;
    float* cur_stack = nullptr;      // mv_stack
    int* cur_stack_top = nullptr;    // &mv_stack_top
    int cur_stack_limit = OGL_MODELVIEW_MATRIX_STACK_DEPTH;
    int cur_viewport[4] = {};
    int mvp_loc = -1, mv_loc = -1, proj_loc = -1, mv_inv_loc = -1;
    int polygon_offset_mode = 0;
    unsigned char cull_disabled = 0;
    unsigned char blend_enabled = 0;
    unsigned char depth_test_enabled = 0;
    unsigned char depth_write_enabled = 0;
    int glow_active = 0;
    int blend_func = 0;
    int blend_stack[8] = {};
    int blend_stack_depth = 0;
    void (*glow_colors_fn)() = nullptr;
    void (*nrml_colors_fn)() = nullptr;
    unsigned bound_framebuffer = 0;
    // The kind of render target drawn into, as the framebuffers set it: 0 a
    // plain one or the window, 1 floating-point colour, 2 the g-buffer.
    int render_target_kind = 0;
    int scissor_rect[4] = {0, 0, -1, -1};   // left, bottom, right, top in window pixels
    unsigned char scissor_enabled = 0;
    unsigned tex_bindings[4][16] = {};   // 2D, 3D, cube map, 2D array; 0 = unknown
    void* attrib_owner = nullptr;        // whose layout the attribute pointers describe
    unsigned bound_array_buffer = 0;
    unsigned bound_element_buffer = 0;
    int enabled_attribs = 0;   // 0x1 normal, 0x2 colour, 0x4 texcoord 0, 0x8 texcoord 1
    unsigned bound_vao = 0;
    OGL_shader_sync_cb sync_cb = nullptr;
    void* sync_cb_data = nullptr;
    float cur_color[4] = {};
    float cur_texcoord[2] = {};
    float cur_normal[3] = {};
    unsigned query_names[12] = {};   // 3 per counter for 4 counters
    int query_states[12] = {};       // 0 idle, 1 running, 2 ended
    int owned = 0;                   // 1 when OGL_setup_ctx_for_thread allocated it
    int given_to_plugins = 0;
};

extern OGL_context g_gl;   // the main thread's record, never freed

// Render state (OGL_state) builds on it: mode 0 with its colour functions.
void OGL_init_blend_func_state(OGL_context* ctx);

// ---------------------------------------------------------------------------
// [SECTION] per-thread installation
// Installs a record for the calling thread and returns it: the given one
// (owned 0), or with null a new one the thread owns (owned 1). A given
// record starts afresh (reset): it is installed for a new GL context.
OGL_context* OGL_setup_ctx_for_thread(OGL_context* record);
// Makes record (may be null) the thread's current one; the previous one back.
OGL_context* OGL_swap_ctx_for_thread(OGL_context* record);
// Deletes the thread's record when it owns it; the thread then has none.
void OGL_cleanup_ctx_for_thread();
OGL_context* OGL_current_ctx();   // null on a thread that installed none
