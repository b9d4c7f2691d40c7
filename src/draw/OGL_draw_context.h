// OGL_draw_context: the batched 2-D renderer the widget toolkit draws with.
// Callers reserve room in one shared vertex stream (four floats a vertex:
// x, y, s, t), write there, and the context keeps a short command list
// (texture, colour, matrix, draw) that it plays back when the batch ends, a
// scissor or depth change needs it, or a stream fills. Text is queued per
// layer and per font and drawn after the geometry, lower layers first, so
// each font is set up once per key and layer.
//
//   g_draw_context.start_using_ctx();
//   g_draw_context.set_texture(tex);
//   g_draw_context.set_color(52, 1.0f);
//   float* v = nullptr;
//   g_draw_context.get_chunk(GL_TRIANGLES, 6, &v);   // write 24 floats
//   g_draw_context.draw_string(0, font, 52, 52, x, y, text, nullptr, 0, 9999, just_left, 1);
//   g_draw_context.stop_using_ctx();                  // draws, then forgets its caches
//
// What a chunk holds must be written before the next flush. A single
// reservation must fit an empty stream; a larger one is refused (null
// pointers, nothing queued). The streams are GL buffers written through
// mapped ranges where the driver has them (glExt.map_range_avail), else
// heap blocks whose draws read client arrays.
// Main thread only: it uses the binding caches of the thread that ran init.
// [SECTION] queued text and commands
// [SECTION] the context
// [SECTION] shapes drawn into a context
#pragma once

#include "OGL_font.h"
#include "OGL_sub_vbo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class OGL_context;
class TEX_obj;

// ---------------------------------------------------------------------------
// [SECTION] queued text and commands

// Queued text is grouped by this key: font address, colour slot, alpha,
// second slot, each ascending.
struct font_choice_t {
    OGL_font* font = nullptr;
    int slot = 0;
    float alpha = 0;
    int second_slot = 0;
    bool operator<(const font_choice_t& o) const;
};

// One queued text draw; the text is the context's own copy.
struct font_call_t {
    float x = 0, y = 0;
    float advance = 0;   // fixed advance, 0 for the font's own
    float wrap = 0;
    just_t just = just_left;
    std::string text;
};

enum ctx_cmd_kind : int {
    cmd_texture = 0,         // tex: bound on unit 0
    cmd_color = 1,           // f[0..3]: RGBA
    cmd_matrix = 2,          // f[0..15]: loaded as the current matrix
    cmd_draw_arrays = 3,     // i: mode, vertex count, first vertex
    cmd_draw_elements = 4,   // i: mode, index count, first index
};

// Kinds above 4 are skipped on playback.
struct ctx_cmd {
    int kind = 0;
    union {
        TEX_obj* tex;
        float f[16];
        int i[16];
    };
};

// ---------------------------------------------------------------------------
// [SECTION] the context
// g_draw_context's streams from start-up: 65,536 vertices, 4,096 indices.
constexpr int OGL_draw_context_vertex_bytes = 1048576;
constexpr int OGL_draw_context_index_bytes = 16384;

class OGL_draw_context {
public:
    OGL_draw_context();    // no streams, caches invalid, depth test off
    ~OGL_draw_context();   // kill()
    OGL_draw_context(const OGL_draw_context&) = delete;
    OGL_draw_context& operator=(const OGL_draw_context&) = delete;

    // Room for vertex_bytes / 16 vertices and index_bytes / 4 indices; binds
    // the context to the calling thread's GL state record. Streams from an
    // earlier init are released first.
    void init(int vertex_bytes, int index_bytes);
    // Plays back what is pending, then releases the streams. GL is called
    // only while a GL context is current on the thread; without one (the
    // process's end after the window went) the pending work is dropped and
    // only the memory goes. init is the only way back.
    void kill();

    void set_invalid_state_cache();   // the next texture, colour and scissor call always acts
    // The blended, textured, unlit 2-D render state of a batch (depth test
    // as set_depth_testing chose); flushes nothing.
    void start_using_ctx();
    void setup_shader_state() { start_using_ctx(); }
    void stop_using_ctx();            // everything drawn, caches forgotten
    void flush_layers_if_needed();    // draws everything when text is queued

    void set_texture(TEX_obj* tex);   // never null
    void set_color(float r, float g, float b, float a);
    void set_color(const float rgba[4]);
    // The palette slot's colour; the alpha is kept as given (0.995 stays).
    void set_color(int slot, float alpha);
    void set_depth_testing(int on);
    // A rectangle in modelview units (x, y, width, height), as OGL_scissors_mv.
    void set_scissors_mv(float x, float y, float width, float height);
    void set_scissors_none();

    // Room for vertex_count vertices of one non-indexed draw: 4 floats each
    // at *out. Null when the request is larger than a whole stream or there
    // are no streams.
    void get_chunk(unsigned mode, int vertex_count, float** out);
    // Room for an indexed draw; returns the stream number of the first
    // vertex, to be added to every index written. 0 and null pointers when
    // refused as get_chunk is.
    unsigned get_chunk_indexed(unsigned mode, int vertex_count, int index_count, float** out_vertices,
                               unsigned** out_indices);

    // Queues [begin, end) (end null: up to the NUL) for drawing after the
    // geometry; an empty text, or one starting with NUL, queues nothing.
    void draw_string(int layer, OGL_font* font, int slot, int second_slot, float x, float y,
                     const unsigned char* begin, const unsigned char* end, float advance, float wrap, just_t just,
                     float alpha);

    // Plays the commands back; with text, draws and drops the queued text;
    // with forget, invalidates the caches.
    void flush_internal(bool text, bool forget);

    std::vector<std::map<font_choice_t, std::vector<font_call_t>>> layers;
    OGL_context* gl_ctx = nullptr;
    TEX_obj* last_tex = nullptr;
    float last_color[4] = {-1, -1, -1, -1};
    std::vector<ctx_cmd> cmds;
    int scissor_state = -1;   // 0 none, 1 a rectangle, -1 unknown
    float scissor_rect[4] = {};
    int depth_testing = 0;
    std::unique_ptr<OGL_vertex_range> vbo_range;
    std::unique_ptr<OGL_index_range> idx_range;

private:
    bool make_room(int floats, int indices);
    void note_matrix();
    void play_commands();
    void draw_text();
};

extern OGL_draw_context g_draw_context;

// ---------------------------------------------------------------------------
// [SECTION] shapes drawn into a context
// rect: left, bottom, right, top, without the panel origin; the outline of
// the immediate rounded shapes (OGL_2d), drawn in the white texture.
void OGL_draw_rounded_box(OGL_draw_context* ctx, const int rect[4], int radius, int slot, float alpha);
void OGL_draw_rounded_border(OGL_draw_context* ctx, const int rect[4], int radius, int slot, float alpha);
