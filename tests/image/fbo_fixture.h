// The main window opened for render-target tests, with counters on the
// framebuffer completeness check and the framebuffer blit (the table's
// entries wrapped for the fixture's life), targets made at texture
// references 506 and up, and helpers that fill and read the current target.
// Teardown deletes the targets, then the texture table (texture_table_guard),
// while the context lives and puts back the render-target statics and the
// anti-aliasing level.
#pragma once

#include "pixel_window.h"
#include "texture_table_guard.h"

#include "OGL_blur.h"
#include "OGL_framebuffer.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "WIN_ogl_window.h"
#include "tman.h"

#include <memory>
#include <optional>
#include <vector>

namespace halden_test {

inline int g_fbo_checks = 0;
inline int g_fbo_blits = 0;
inline PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC g_real_check = nullptr;
inline PFNGLBLITFRAMEBUFFEREXTPROC g_real_blit = nullptr;

inline GLenum APIENTRY counting_check(GLenum target)
{
    ++g_fbo_checks;
    return g_real_check(target);
}

inline void APIENTRY counting_blit(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1,
                                   GLint dy1, GLbitfield mask, GLenum filter)
{
    ++g_fbo_blits;
    g_real_blit(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}

constexpr int k_first_target_ref = 506;

class fbo_window : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        OGL_pix_specs(0);   // the window's projection bounds, which targets replace
        textures.emplace();
        g_real_check = glExt.glCheckFramebufferStatusEXT;
        g_real_blit = glExt.glBlitFramebufferEXT;
        glExt.glCheckFramebufferStatusEXT = counting_check;
        glExt.glBlitFramebufferEXT = counting_blit;
        g_fbo_checks = g_fbo_blits = 0;
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        targets.clear();
        textures.reset();
        if (g_real_check) glExt.glCheckFramebufferStatusEXT = g_real_check;
        if (g_real_blit) glExt.glBlitFramebufferEXT = g_real_blit;
        WIN_ogl_window_set_actual_fsaa(0);
        OGL_framebuffer::mObjNow = nullptr;
        OGL_framebuffer::mTypeNow = fbo_type_plain;
        OGL_blur_forget_programs();
        pixel_window_close();
    }

    // A target at the next free reference (G-buffers take five).
    OGL_framebuffer& make(tex_filter_type flags, int width, int height, int depth = 1, int options = 0,
                          bool split = false, const char* name = "test")
    {
        targets.push_back(std::make_unique<OGL_framebuffer>(next_ref, flags, options, width, height, depth, 0u, 0u,
                                                            name, split));
        next_ref += 5;
        return *targets.back();
    }

    // Whole-surface pixel projection of the current target (or window).
    static void pixel_projection() { OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1); }

    // An opaque rectangle in the projection's units.
    static void fill(float x0, float y0, float x1, float y1, float r, float g, float b)
    {
        OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
        OGL_Color4f(r, g, b, 1);
        OGL_glBegin(GL_QUADS);
        OGL_Vertex2f(x0, y0);
        OGL_Vertex2f(x0, y1);
        OGL_Vertex2f(x1, y1);
        OGL_Vertex2f(x1, y0);
        OGL_glEnd();
    }

    // Pixels of a rectangle in window pixels, scissored clear: no program.
    static void paint(int x, int y, int width, int height, float r, float g, float b)
    {
        OGL_scissors_pix(float(x), float(y), float(width), float(height));
        glExt.glClearColor(r, g, b, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        OGL_scissors_end();
    }

    // RGBA bytes of the bound read framebuffer (GL_BACK for the window).
    static std::vector<unsigned char> read(int x, int y, int width, int height)
    {
        std::vector<unsigned char> px(size_t(width) * size_t(height) * 4);
        if (OGL_current_ctx()->bound_framebuffer == 0) glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        return px;
    }
    static std::vector<int> rgb(int x, int y)
    {
        const std::vector<unsigned char> p = read(x, y, 1, 1);
        return {p[0], p[1], p[2]};
    }
    static std::vector<float> read_red(int x, int y, int width, int height)
    {
        std::vector<float> px(size_t(width) * size_t(height) * 4);
        glExt.glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, px.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        std::vector<float> red(size_t(width) * size_t(height));
        for (size_t i = 0; i < red.size(); ++i) red[i] = px[i * 4];
        return red;
    }

    int w = 0, h = 0;
    int next_ref = k_first_target_ref;
    std::vector<std::unique_ptr<OGL_framebuffer>> targets;
    std::optional<texture_table_guard> textures;
};

} // namespace halden_test
