// An interface-like frame of 10,000 small rectangles in eight palette
// colours and 1,000 strings of about 30 characters, drawn through the
// batched draw context (chunks and queued text, one batch a frame) and the
// same picture through the immediate primitives (OGL_fillrect) and text
// calls (OGL_string), in one GL context under llvmpipe. Prints the
// wall-clock time per frame (each frame ends with glFinish, so the
// rasterising is counted too) and the draw calls of each, and the ratio
// (above 1: the context is faster). Then the context's two stream forms on
// the same frame: GL buffers written through mapped ranges against heap
// blocks drawn as client arrays (above 1: the buffers are faster). Needs an X display: scripts/run-bench
// runs it under scripts/with-display.
#include "lib/bench_time.h"
#include "lib/draw_counter.h"

#include "OGL_2d.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_font_table.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_state.h"
#include "OGL_sub_vbo.h"
#include "OGL_text.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "TEX_obj.h"
#include "colr.h"
#include "window_mgr.h"
#include "wins.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int k_rects = 10000;
constexpr int k_strings = 1000;
constexpr int k_slots[8] = {43, 44, 45, 46, 47, 52, 54, 56};

struct rect_t {
    float x, y, w, h;
    int slot;
    float alpha;
};

struct label_t {
    float x, y;
    int slot;
    std::string text;
};

std::vector<rect_t> make_rects(int w, int h)
{
    std::vector<rect_t> r;
    for (int i = 0; i < k_rects; ++i)
        r.push_back({float((i * 37) % (w - 12)), float((i * 53) % (h - 12)), float(4 + i % 9), float(4 + i % 7),
                     k_slots[i % 8], i % 3 ? 1.0f : 0.6f});
    return r;
}

std::vector<label_t> make_labels(int w, int h)
{
    static const char* const words[] = {"Install", "scenery", "region", "download", "checksum", "files",
                                        "update",  "Halden",  "server", "12.5",     "MB",       "ready:"};
    std::vector<label_t> l;
    unsigned x = 12345;
    for (int i = 0; i < k_strings; ++i) {
        std::string s;
        while (s.size() < 30) {
            x = x * 1103515245u + 12345u;
            s += words[(x >> 16) % (sizeof words / sizeof *words)];
            s += ' ';
        }
        l.push_back({float((i * 71) % (w - 200)), float(10 + (i * 29) % (h - 20)), k_slots[(i / 10) % 8], s});
    }
    return l;
}

void frame_context(OGL_draw_context& ctx, TEX_obj* white, OGL_font* font, const std::vector<rect_t>& rects,
                   const std::vector<label_t>& labels)
{
    ctx.start_using_ctx();
    ctx.set_texture(white);
    for (const rect_t& r : rects) {
        ctx.set_color(r.slot, r.alpha);
        float* v = nullptr;
        ctx.get_chunk(GL_TRIANGLES, 6, &v);
        const float x1 = r.x + r.w, y1 = r.y + r.h;
        const float q[24] = {r.x, r.y, 0, 0, r.x, y1, 0, 1, x1, y1, 1, 1, r.x, r.y, 0, 0, x1, y1, 1, 1, x1, r.y, 1, 0};
        std::copy(q, q + 24, v);
    }
    for (const label_t& l : labels) {
        const auto* b = reinterpret_cast<const unsigned char*>(l.text.data());
        ctx.draw_string(0, font, l.slot, l.slot, l.x, l.y, b, b + l.text.size(), 0, 9999, just_left, 1);
    }
    ctx.stop_using_ctx();
}

void frame_immediate(const std::vector<rect_t>& rects, const std::vector<label_t>& labels)
{
    for (const rect_t& r : rects) OGL_fillrect(r.slot, r.alpha, r.x, r.y, r.w, r.h);
    for (const label_t& l : labels) OGL_string(l.slot, l.x, l.y, l.text, 9999, charset_std, just_left, 1);
}

// Seconds per frame, best of five rounds, and the draw calls of one frame.
template <class F>
double per_frame(F&& frame, int frames, int& draws)
{
    for (int i = 0, n = bench_pick(3, 1); i < n; ++i) frame();   // warm up: programs, glyphs, caches
    glExt.glFinish();
    double best = 1e30;
    for (int round = 0, rounds = bench_pick(5, 1); round < rounds; ++round) {
        bench_draw_counter::draws = 0;
        best = std::min(best, bench_best_of(1, [&] {
                            for (int i = 0; i < frames; ++i) {
                                frame();
                                glExt.glFinish();
                            }
                        }) / frames);
        draws = bench_draw_counter::draws / frames;
    }
    return best;
}

int run()
{
    const int w = wins.window_w, h = wins.window_h;
    lookup_fill();
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    OGL_draw_context ctx;
    ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    glExt.glViewport(0, 0, w, h);
    OGL_Viewport(0, 0, w, h);
    glProjOrthof(0, float(w), 0, float(h), -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    glExt.glDisable(GL_CULL_FACE);

    // the white texture the context's untextured shapes use
    const unsigned char white_texel[4] = {255, 255, 255, 255};
    GLuint name = 0;
    glExt.glGenTextures(1, &name);
    glExt.glBindTexture(GL_TEXTURE_2D, name);
    glExt.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glExt.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white_texel);
    OGL_invalidate_tex_bindings();
    auto white = std::make_unique<TEX_obj>(600, name, "white-1x1", 1, 0x42, 0);
    white->loaded = 1;
    white->vram = 4;

    OGL_font* font = font_from_enum(font_std);   // the text calls' font 0
    if (!font) {
        std::printf("draw_context: no interface font\n");
        return 1;
    }
    const std::vector<rect_t> rects = make_rects(w, h);
    const std::vector<label_t> labels = make_labels(w, h);

    bench_draw_counter::install();
    const int frames = bench_pick(10, 1);
    int ours_draws = 0, theirs_draws = 0;
    const double ours = per_frame([&] { frame_context(ctx, white.get(), font, rects, labels); }, frames, ours_draws);
    const double theirs = per_frame([&] { frame_immediate(rects, labels); }, frames, theirs_draws);
    // the same frame with the streams in heap blocks, as on a driver that
    // cannot map buffer ranges
    const int map_range = glExt.map_range_avail;
    glExt.map_range_avail = 0;
    ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    int heap_draws = 0;
    const double heap = per_frame([&] { frame_context(ctx, white.get(), font, rects, labels); }, frames, heap_draws);
    glExt.map_range_avail = map_range;
    bench_draw_counter::restore();

    std::printf("2-D frame, %d rectangles and %d strings: draw context %.2f ms, %d draw calls; immediate "
                "primitives and text calls %.2f ms, %d draw calls ratio %.3f\n",
                k_rects, k_strings, ours * 1e3, ours_draws, theirs * 1e3, theirs_draws, theirs / ours);
    std::printf("draw context streams (%s): GL buffers by mapped range %.2f ms; heap blocks read as client arrays "
                "%.2f ms ratio %.3f\n",
                map_range ? "the driver maps ranges" : "the driver cannot map ranges: both heap", ours * 1e3,
                heap * 1e3, heap / ours);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "draw_context_frame\t%.6f\t%.6f\t%.3f\t-\n", ours, theirs, theirs / ours);
            std::fprintf(f, "draw_context_streams\t%.6f\t%.6f\t%.3f\t-\n", ours, heap, heap / ours);
            std::fclose(f);
        }
    std::fflush(stdout);
    ctx.kill();
    white->loaded = 0;
    white.reset();
    g_vbo.kill();
    return 0;
}

} // namespace

int main()
{
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("draw_context: no GL window\n");
        return 1;
    }
    const int status = run();
    OGL_font::forget_gl_objects();
    OGL_shader::unbind_shaders();
    ZAZOVO_setres(0);
    return status;
}
