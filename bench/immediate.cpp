// Immediate-mode drawing of an interface-like frame: 2,000 coloured and
// textured quads in 200 primitives (100 triangle strips and 100 fans of 22
// vertices each), drawn through the emulation (OGL_glBegin on g_vbo and the
// legacy program) and through Mesa's own glBegin/glEnd with the fixed
// pipeline, in the same compatibility context under llvmpipe. Prints the
// drawing thread's CPU time per frame (the submission cost; each frame ends
// with glFinish so no frame piles onto the next), the draw calls per frame
// and the ratio (above 1: the emulation is cheaper). Needs an X display:
// scripts/run-bench runs it under scripts/with-display.
#include "lib/bench_time.h"
#include "lib/draw_counter.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "window_mgr.h"
#include "wins.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int k_prims = 200;
constexpr int k_verts = 22;   // 10 quads' worth of triangles each

struct vert {
    float x, y, s, t, r, g, b, a;
};

// The frame's vertices, fixed: strips are bars, fans are rounded badges.
std::vector<vert> make_frame(int w, int h)
{
    std::vector<vert> v;
    for (int p = 0; p < k_prims; ++p) {
        const float cx = float((p * 37) % w), cy = float((p * 53) % h);
        const float r = float(p % 7) / 7, g = float(p % 5) / 5, b = float(p % 3) / 3;
        for (int k = 0; k < k_verts; ++k) {
            vert q{};
            if (p % 2 == 0) {   // strip
                q.x = cx + float(k / 2) * 12;
                q.y = cy + float(k % 2) * 20;
            } else if (k == 0) {   // fan centre
                q.x = cx;
                q.y = cy;
            } else {
                const float ang = float(k - 1) / float(k_verts - 2) * 6.2831853f;
                q.x = cx + 30 * std::cos(ang);
                q.y = cy + 30 * std::sin(ang);
            }
            q.s = q.x / float(w);
            q.t = q.y / float(h);
            q.r = r;
            q.g = g;
            q.b = b;
            q.a = 0.5f + float(k) / 44;
            v.push_back(q);
        }
    }
    return v;
}

double thread_cpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void frame_emulated(const std::vector<vert>& v)
{
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_context* ctx = OGL_current_ctx();
    for (int p = 0; p < k_prims; ++p) {
        OGL_glBegin(p % 2 == 0 ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN);
        for (int k = 0; k < k_verts; ++k) {
            const vert& q = v[size_t(p * k_verts + k)];
            ctx->cur_color[0] = q.r;
            ctx->cur_color[1] = q.g;
            ctx->cur_color[2] = q.b;
            ctx->cur_color[3] = q.a;
            ctx->cur_texcoord[0] = q.s;
            ctx->cur_texcoord[1] = q.t;
            OGL_Vertex2f(q.x, q.y);
        }
        OGL_glEnd();
    }
}

void frame_mesa(const std::vector<vert>& v)
{
    for (int p = 0; p < k_prims; ++p) {
        ++bench_draw_counter::draws;
        glBegin(p % 2 == 0 ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN);
        for (int k = 0; k < k_verts; ++k) {
            const vert& q = v[size_t(p * k_verts + k)];
            glColor4f(q.r, q.g, q.b, q.a);
            glTexCoord2f(q.s, q.t);
            glVertex2f(q.x, q.y);
        }
        glEnd();
    }
}

// Thread CPU seconds per frame over the best of a few rounds, and the draw
// calls of one frame.
template <class F>
double per_frame(F&& frame, int frames, int& draws)
{
    for (int i = 0, n = bench_pick(20, 1); i < n; ++i) frame();   // warm up: programs, caches
    glExt.glFinish();
    double best = 1e30;
    for (int round = 0, rounds = bench_pick(5, 1); round < rounds; ++round) {
        bench_draw_counter::draws = 0;
        const double t0 = thread_cpu();
        for (int i = 0; i < frames; ++i) {
            frame();
            glExt.glFinish();
        }
        best = std::min(best, (thread_cpu() - t0) / frames);
        draws = bench_draw_counter::draws / frames;
    }
    return best;
}

} // namespace

int main()
{
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("immediate: no GL window\n");
        return 1;
    }
    const int w = wins.window_w, h = wins.window_h;
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    glExt.glViewport(0, 0, w, h);
    OGL_Viewport(0, 0, w, h);
    glProjOrthof(0, float(w), 0, float(h), -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    glExt.glDisable(GL_CULL_FACE);

    GLuint tex = 0;
    std::vector<unsigned char> texels(64 * 64 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = (unsigned char)(i * 7);
    glExt.glGenTextures(1, &tex);
    glExt.glActiveTexture(GL_TEXTURE0);
    glExt.glBindTexture(GL_TEXTURE_2D, tex);
    glExt.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glExt.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    const std::vector<vert> v = make_frame(w, h);
    bench_draw_counter::install();

    const int frames = bench_pick(100, 2);
    int ours_draws = 0, mesa_draws = 0;
    const double ours = per_frame([&] { frame_emulated(v); }, frames, ours_draws);

    // Mesa's fixed pipeline in the same context: no program, no arrays.
    OGL_shader::unbind_shaders();
    g_gl.attrib_owner = nullptr;
    g_gl.enabled_attribs = 0;
    for (GLuint a : {1u, 2u, 8u}) glExt.glDisableVertexAttribArray(a);
    glExt.glDisableVertexAttribArray(0);
    glExt.glMatrixMode(GL_PROJECTION);
    glExt.glLoadMatrixf(g_gl.proj_matrix);
    glExt.glMatrixMode(GL_MODELVIEW);
    glExt.glLoadIdentity();
    glExt.glEnable(GL_TEXTURE_2D);
    glExt.glEnable(GL_BLEND);
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double mesa = per_frame([&] { frame_mesa(v); }, frames, mesa_draws);

    std::printf("immediate frame, %d quads in %d strips and fans: emulation %.3f ms CPU, %d draw calls; "
                "Mesa glBegin/glEnd %.3f ms CPU, %d draw calls ratio %.3f\n",
                k_prims * 10, k_prims, ours * 1e3, ours_draws, mesa * 1e3, mesa_draws, mesa / ours);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "immediate_frame\t%.6f\t%.6f\t%.3f\t-\n", ours, mesa, mesa / ours);
            std::fclose(f);
        }
    std::fflush(stdout);
    bench_draw_counter::restore();
    glExt.glDeleteTextures(1, &tex);
    g_vbo.kill();
    ZAZOVO_setres(0);
    return 0;
}
