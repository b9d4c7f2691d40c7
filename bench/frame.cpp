// An installer-like frame drawn with the button toolkit at 1024 x 768 under
// llvmpipe with two rasterising threads: the window background, two panels,
// 20 lines of text, six push buttons, a progress bar and a column of check
// boxes. The frame is drawn once on the recording GL table to capture every
// vertex it emits; the baseline then replays those same vertices, texture
// and blend state per draw, through Mesa's own glBegin/glEnd with the fixed
// pipeline, in the same context. Both are timed on the wall clock per frame,
// glFinish included (llvmpipe rasterises on its threads), best of a few
// rounds; the ratio above 1 means the toolkit's frame is the faster.
// Calls whose layers are not built yet draw nothing in either form.
// Needs an X display: scripts/run-bench runs it under scripts/with-display.
#include "gl_recorder.h"

#include "BTN_buttons.h"
#include "BTN_frames.h"
#include "OGL_2d.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "ZAZOVO_screen_res.h"
#include "lib/bench_time.h"
#include "mnw.h"
#include "tman.h"
#include "window_mgr.h"
#include "wins.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

int g_checks[8] = {1, 0, 1, 1, 0, 0, 1, 0};

void installer_frame()
{
    const float w = wins.panel_w, h = wins.panel_h;
    OGL_plot_back_col();
    BTN_frame2(15, 0, 0, w, h, "Halden Installer", 1);
    BTN_frame2(16, 20, 60, w * 0.5f - 30, h - 140, "Scenery", 1);
    BTN_frame2(16, w * 0.5f + 10, 60, w * 0.5f - 30, h - 140, "Progress", 1);
    for (int i = 0; i < 20; ++i)
        OGL_string(52, 40, h - 120 - 25 * float(i),
                   "Line " + std::to_string(i + 1) + " of the installation's progress report, with a path.", 420,
                   charset_std, just_left, 1);
    const char* labels[] = {"Back", "Next", "Cancel", "Quit", "Help", "Choose a different folder"};
    for (int i = 0; i < 6; ++i) BTN_action(100 + 160 * float(i), 30, 0, 0, 1, labels[i], "-");
    BTN_frame1(5, w * 0.75f, 100, w * 0.5f - 80, 69, 1);
    BTN_frame1(6, w * 0.6f, 100, w * 0.2f, 69, 1);
    for (int i = 0; i < 8; ++i) BTN_bool(w * 0.5f + 220, h - 140 - 30 * float(i), &g_checks[i], "Region|on", 0);
}

// The fixed pipeline draws a recorded draw: its texture, blend, vertices.
void replay(const std::vector<halden_test::gl_draw>& draws)
{
    for (const halden_test::gl_draw& d : draws) {
        if (d.textures_2d[0]) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, d.textures_2d[0]);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        if (d.blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        // an indexed quad list goes back to quads: the same vertices, once each
        std::map<unsigned, const halden_test::gl_vertex*> unique;
        for (size_t i = 0; i < d.indices.size(); ++i) unique.emplace(d.indices[i], &d.vertices[i]);
        const bool quads = d.mode == GL_TRIANGLES && unique.size() * 6 == d.indices.size() * 4;
        auto put = [](const halden_test::gl_vertex& v) {
            glColor4f(v.color[0], v.color[1], v.color[2], v.color[3]);
            glTexCoord2f(v.texcoord0[0], v.texcoord0[1]);
            glVertex2f(v.position[0], v.position[1]);
        };
        glBegin(quads ? GL_QUADS : d.mode);
        if (quads)
            for (auto& [index, v] : unique) put(*v);
        else
            for (const halden_test::gl_vertex& v : d.vertices) put(v);
        glEnd();
    }
}

template <class F>
double ms_per_frame(F&& frame, int frames)
{
    for (int i = 0, n = bench_pick(10, 1); i < n; ++i) frame();
    glExt.glFinish();
    return 1e3 * bench_best_of(bench_pick(5, 1), [&] {
               for (int i = 0; i < frames; ++i) {
                   glExt.glClear(GL_COLOR_BUFFER_BIT);
                   frame();
                   glExt.glFinish();
               }
           }) /
           frames;
}

} // namespace

int main()
{
    setenv("LP_NUM_THREADS", "2", 1);   // "2 cores": llvmpipe's rasterising threads
    wins_x_res_wind = 1024;
    wins_y_res_wind = 768;
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("frame: no GL window\n");
        return 1;
    }
    wins.start_win(0);
    OGL_pix_specs(0);
    tman.TEX_init();
    tman.load_texture(4, 451, 0x240482, 2, "RESOURCE:interface.png");
    mnw.mouse_x = mnw.mouse_y = -100;   // nothing hovered

    // the frame once on the recording table, in a context record of its own
    std::vector<halden_test::gl_draw> draws;
    {
        halden_test::gl_recorded_context rc;
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        installer_frame();
        draws = rc.gl.draws();
        g_vbo.kill();
        OGL_legacy_forget_programs();
        OGL_shader::unbind_shaders();
    }
    size_t vertices = 0;
    for (const auto& d : draws) vertices += d.indices.size();

    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    const int frames = bench_pick(60, 1);
    const double ours = ms_per_frame(installer_frame, frames);

    // Mesa's fixed pipeline in the same context, the same projection
    OGL_shader::unbind_shaders();
    g_gl.attrib_owner = nullptr;
    g_gl.enabled_attribs = 0;
    for (GLuint a : {0u, 1u, 2u, 8u}) glExt.glDisableVertexAttribArray(a);
    glExt.glMatrixMode(GL_PROJECTION);
    glExt.glLoadMatrixf(g_gl.proj_matrix);
    glExt.glMatrixMode(GL_MODELVIEW);
    glExt.glLoadIdentity();
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double mesa = ms_per_frame([&] { replay(draws); }, frames);

    std::printf("installer frame 1024x768, llvmpipe 2 threads, %zu draws, %zu vertices: toolkit %.3f ms, "
                "Mesa glBegin/glEnd replay %.3f ms (goal under 33 ms) ratio %.3f\n",
                draws.size(), vertices, ours, mesa, mesa / ours);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "installer_frame\t%.6f\t%.6f\t%.3f\t-\n", ours / 1e3, mesa / 1e3, mesa / ours);
            std::fclose(f);
        }
    std::fflush(stdout);
    g_vbo.kill();
    ZAZOVO_setres(0);
    return 0;
}
