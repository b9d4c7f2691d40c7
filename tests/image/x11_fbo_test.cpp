// Render targets on the real driver (Xvfb with llvmpipe), read back with
// glReadPixels: drawing lands in the target, textures are made once per
// size, split targets draw in halves, nesting restores the outer target,
// copies to the window take the blit or the textured quad, and an
// incomplete target logs its attachments and stops the program.
#include "fbo_fixture.h"

#include "test_support.h"

#include "UTL_log.h"

#include <GL/glext.h>

#include <string>
#include <vector>

using namespace halden_test;

namespace {

// The tests take OGL_framebuffer targets from the fixture's make(), draw between begin_render and
// end_render, and read pixels back while the target under test is still current. What counts as
// current is kept in several places that must agree: mObjNow and mTypeNow, the window record wins,
// and the binding in GL. Textures exist only after a first begin or after a copy into the target,
// so color_tex is read after one of those. The expected values of g_fbo_checks and g_fbo_blits are
// absolute, which needs both counters at zero when a test starts.
const std::vector<int> k_black = {0, 0, 0};
const std::vector<int> k_white = {255, 255, 255};
const std::vector<int> k_red = {255, 0, 0};
const std::vector<int> k_green = {0, 255, 0};

unsigned bound_in_gl()
{
    // A failed query leaves n untouched, and -1 turned unsigned matches neither 0, the window, nor
    // the name of a target.
    GLint n = -1;
    glExt.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &n);
    return unsigned(n);
}

// The window record's projection bounds: left, bottom, right, top.
std::vector<float> bounds()
{
    return {wins.bounds_left, wins.bounds_bottom, wins.bounds_right, wins.bounds_top};
}

class X11Framebuffer : public fbo_window {};

TEST_F(X11Framebuffer, DrawingLandsInTheTargetAndItsTexture)
{
    OGL_framebuffer& a = make(0x2, 64, 32);
    EXPECT_EQ(nullptr, tman.get_known_obj(a.tex_ref)) << "no texture before the first begin";
    a.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(&a, OGL_framebuffer::mObjNow);
    EXPECT_EQ(a.fbo, bound_in_gl());
    EXPECT_EQ(64, wins.window_w);
    EXPECT_EQ(32, wins.window_h);
    EXPECT_EQ((std::vector<float>{0, 0, 64, 32}), bounds());
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    pixel_projection();
    // fill takes two corners, and the upper one is exclusive: x 10 to 20 and y 5 to 15 colour
    // columns 10 to 19 and rows 5 to 14. The four reads sit on both sides of those limits, so a
    // picture shifted by one pixel or turned upside down fails.
    fill(10, 5, 20, 15, 1, 1, 1);
    EXPECT_EQ(k_white, rgb(10, 5));
    EXPECT_EQ(k_white, rgb(19, 14));
    EXPECT_EQ(k_black, rgb(20, 14));
    EXPECT_EQ(k_black, rgb(10, 15));
    a.end_render();

    EXPECT_EQ(nullptr, OGL_framebuffer::mObjNow);
    EXPECT_EQ(0u, bound_in_gl());
    EXPECT_EQ(w, wins.window_w);
    EXPECT_EQ(h, wins.window_h);
    const TEX_obj* t = tman.get_known_obj(a.tex_ref);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(t, a.color_tex);
    EXPECT_EQ("fbo-test-fbo", t->name);
    EXPECT_EQ(64, t->dx_tot);
    EXPECT_EQ(32, t->dy_tot);
    EXPECT_EQ(0x210402u, t->flags);
    // the texture holds the picture: drawn onto the window through it
    pixel_projection();
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    // The quad is 64 x 32 window pixels for a texture of 64 x 32 texels, one to one, so a position
    // in the target is the same position in the window: (15, 10) lies in the white rectangle and
    // (25, 10) to the right of it.
    a.color_tex->bind(0);
    OGL_Color4f(1, 1, 1, 1);
    OGL_glBegin(GL_QUADS);
    OGL_TexCoord2f(0, 0);
    OGL_Vertex2f(0, 0);
    OGL_TexCoord2f(0, 1);
    OGL_Vertex2f(0, 32);
    OGL_TexCoord2f(1, 1);
    OGL_Vertex2f(64, 32);
    OGL_TexCoord2f(1, 0);
    OGL_Vertex2f(64, 0);
    OGL_glEnd();
    EXPECT_EQ(k_white, rgb(15, 10));
    EXPECT_EQ(k_black, rgb(25, 10));
}

TEST_F(X11Framebuffer, TexturesAreMadeOncePerSize)
{
    OGL_framebuffer& a = make(0x2, 64, 32);
    a.begin_render(fbo_begin_token{}, false, 0);
    a.end_render();
    EXPECT_EQ(1, g_fbo_checks);
    // The GL name is kept to show that the same texture is reused; the check count alone would not
    // reveal a texture made again.
    const unsigned name = a.color_tex->gl_name;

    // an unchanged size: one bind, no check
    EXPECT_FALSE(a.set_render_size(64, 32, 1));
    a.begin_render(fbo_begin_token{}, false, 0);
    a.end_render();
    EXPECT_EQ(1, g_fbo_checks);
    EXPECT_EQ(name, a.color_tex->gl_name.load());

    // the depth alone is a new size
    EXPECT_TRUE(a.set_render_size(64, 32, 2));
    a.begin_render(fbo_begin_token{}, false, 0);
    a.end_render();
    EXPECT_EQ(2, g_fbo_checks);
    EXPECT_EQ(2, tman.get_known_obj(a.tex_ref)->dz_tot);

    // set_render_size answers whether the size differs from the present one. The effect is looked
    // at after the next begin_render, where the check count rises and the texture has its new
    // width.
    EXPECT_TRUE(a.set_render_size(20, 10, 2));
    a.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(3, g_fbo_checks);
    EXPECT_EQ(20, a.color_tex->dx_tot);
    glExt.glClearColor(0, 1, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    // (19, 9) is the last pixel of a 20 x 10 target, so the clear has covered the whole new size.
    EXPECT_EQ(k_green, rgb(19, 9));
    a.end_render();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
}

TEST_F(X11Framebuffer, AMipmappedTargetRegeneratesItsLevelsAtTheEnd)
{
    OGL_framebuffer& a = make(0x42, 16, 16);
    a.begin_render(fbo_begin_token{}, false, 0);
    glExt.glClearColor(0, 1, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    a.end_render();
    // Level 2 of a 16 x 16 texture is 4 x 4 pixels of four bytes. Only level 0 is cleared, so
    // green can reach level 2 only by regeneration. Byte 20 starts pixel 5, which is (1, 1) in
    // that level.
    std::vector<unsigned char> px(4 * 4 * 4);
    a.color_tex->bind(0);
    glExt.glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(k_green, (std::vector<int>{px[20], px[21], px[22]}));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
}

TEST_F(X11Framebuffer, LayersOfAnArrayTargetAreAttachedPerBeginWithoutACheck)
{
    OGL_framebuffer& a = make(0x32, 8, 8, 2);
    const float colours[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (int layer : {0, 1}) {
        a.begin_render(fbo_begin_token{}, false, layer);
        glExt.glClearColor(colours[layer][0], colours[layer][1], colours[layer][2], 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        a.end_render();
    }
    // One check serves both layers. The layers are read only after both have been drawn: had the
    // second begin attached layer 0 again, the green clear would have replaced the red there.
    EXPECT_EQ(1, g_fbo_checks);
    std::vector<unsigned char> px(8 * 8 * 2 * 4);
    a.color_tex->bind(0);
    glExt.glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(k_red, (std::vector<int>{px[0], px[1], px[2]}));
    // A layer takes 8 * 8 * 4 = 256 bytes, so byte 256 is the first pixel of layer 1.
    EXPECT_EQ(k_green, (std::vector<int>{px[256], px[257], px[258]}));
}

TEST_F(X11Framebuffer, SplitTargetDrawsEachHalfInItsOwnBounds)
{
    // The odd width shows the rounding: 1001 / 2 gives halves of 500, covering columns 0 to 499
    // and 500 to 999. Column 1000 belongs to neither and keeps the black of the clear.
    OGL_framebuffer& a = make(0x2, 1001, 16, 1, 0, true);
    a.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(500, a.view_width);
    EXPECT_EQ(16, a.view_height);
    EXPECT_EQ(500, wins.window_w);
    EXPECT_EQ((std::vector<float>{0, 0, 500, 16}), bounds());
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    pixel_projection();
    fill(0, 0, 500, 16, 1, 1, 1);
    a.end_render();

    // The second half is begun without a clear, because glClear ignores the viewport and would
    // wipe the white half too. The bounds now start at 500, so drawing keeps the coordinates of
    // the full picture.
    a.begin_render(fbo_begin_token{}, true, 0);
    EXPECT_EQ((std::vector<float>{500, 0, 1000, 16}), bounds());
    pixel_projection();
    OGL_Viewport(a.view_width, 0, a.view_width, a.view_height);   // the caller places the half
    fill(500, 0, 1000, 16, 0, 1, 0);
    const std::vector<unsigned char> row = read(0, 8, 1001, 1);
    a.end_render();
    // Wrong columns are counted, so a misplaced half gives one failure and not hundreds.
    int wrong = 0;
    for (int x = 0; x < 1001; ++x) {
        const std::vector<int> want = x < 500 ? k_white : x < 1000 ? k_green : k_black;
        const std::vector<int> got = {row[size_t(x) * 4], row[size_t(x) * 4 + 1], row[size_t(x) * 4 + 2]};
        if (got != want) ++wrong;
    }
    EXPECT_EQ(0, wrong);
}

TEST_F(X11Framebuffer, NestedTargetsRestoreTheOuterOne)
{
    OGL_framebuffer& a = make(0x2, 64, 32);
    OGL_framebuffer& b = make(0x2002, 16, 16);   // floating point: a kind of its own
    // This counter is compared with its value at the start, not with zero. Each end_render adds
    // one, the nested one included, hence the + 2 at the end.
    const float ends = g_fbo_flush_per_frame.value;
    a.begin_render(fbo_begin_token{}, false, 0);
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    b.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(&b, OGL_framebuffer::mObjNow);
    EXPECT_EQ(fbo_type_float, OGL_framebuffer::mTypeNow);
    EXPECT_EQ(16, wins.window_w);
    EXPECT_EQ(b.fbo, bound_in_gl());
    b.end_render();

    EXPECT_EQ(&a, OGL_framebuffer::mObjNow);
    EXPECT_EQ(fbo_type_plain, OGL_framebuffer::mTypeNow);
    EXPECT_EQ(a.fbo, bound_in_gl());
    EXPECT_EQ(a.fbo, OGL_current_ctx()->bound_framebuffer);
    EXPECT_EQ(64, wins.window_w);
    EXPECT_EQ(32, wins.window_h);
    EXPECT_EQ((std::vector<float>{0, 0, 64, 32}), bounds());
    pixel_projection();
    fill(0, 0, 64, 32, 1, 0, 0);
    // The far corner turns red only if drawing reaches the outer target's full 64 x 32 again; an
    // area left at the inner target's 16 x 16 would miss it.
    EXPECT_EQ(k_red, rgb(63, 31));
    a.end_render();

    EXPECT_EQ(nullptr, OGL_framebuffer::mObjNow);
    EXPECT_EQ(0u, bound_in_gl());
    EXPECT_EQ(w, wins.window_w);
    EXPECT_EQ(k_black, rgb(10, 10)) << "the window was not drawn on";
    EXPECT_EQ(ends + 2, g_fbo_flush_per_frame.value);
}

TEST_F(X11Framebuffer, CopiesToTheWindowBlitWithoutAntiAliasingAndDrawAQuadWithIt)
{
    ASSERT_TRUE(glExt.frameblit_avail);
    OGL_framebuffer& a = make(0x2, 64, 32);
    a.begin_render(fbo_begin_token{}, false, 0);
    glExt.glClearColor(1, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    a.end_render();

    // A null destination means the window. g_fbo_blits counts only copies made by blit, so the
    // count tells which path was taken while the pixels show that both give the same picture.
    a.blit_to(nullptr);
    EXPECT_EQ(1, g_fbo_blits);
    EXPECT_EQ(k_red, rgb(w / 2, h / 2));
    EXPECT_EQ(k_red, rgb(w - 1, h - 1)) << "stretched over the whole window";
    EXPECT_EQ(0u, bound_in_gl());

    // The window is cleared to black first, or the red left by the blit would pass for the quad's
    // result.
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    WIN_ogl_window_set_actual_fsaa(2);
    a.blit_to(nullptr);
    EXPECT_EQ(1, g_fbo_blits) << "a multisampled window takes the quad";
    EXPECT_EQ(k_red, rgb(w / 2, h / 2));
    EXPECT_EQ(k_red, rgb(w - 1, h - 1));
    // The setting goes back to 0 before the copies between targets, whose blit count is checked
    // next.
    WIN_ogl_window_set_actual_fsaa(0);

    // into a target that was never begun: its textures are made first
    OGL_framebuffer& b = make(0x2, 16, 16);
    a.blit_to(&b);
    EXPECT_EQ(2, g_fbo_blits);
    ASSERT_NE(nullptr, b.color_tex);
    b.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(k_red, rgb(8, 8));
    b.end_render();

    // another kind: drawn, not blitted
    OGL_framebuffer& f = make(0x2002, 16, 16);
    a.blit_to(&f);
    EXPECT_EQ(2, g_fbo_blits);
    // begin_render keeps what the target holds, so the copied red can be read after it.
    f.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(k_red, rgb(8, 8));
    f.end_render();
    EXPECT_EQ(nullptr, OGL_framebuffer::mObjNow);
    EXPECT_EQ(0u, bound_in_gl());
}

TEST_F(X11Framebuffer, SrgbFollowsTheCurrentTarget)
{
    OGL_framebuffer& plain = make(0x2, 8, 8);
    OGL_framebuffer& srgb = make(0x8002, 8, 8);
    // Where the driver has no sRGB framebuffers, is_srgb is expected to be false even for the
    // window and the sRGB target, so the expectation follows the driver.
    const bool driver = glExt.framebuffer_srgb != 0;
    EXPECT_EQ(driver, OGL_framebuffer::is_srgb()) << "the window";
    plain.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_FALSE(OGL_framebuffer::is_srgb());
    srgb.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(driver, OGL_framebuffer::is_srgb());
    srgb.end_render();
    plain.end_render();
    EXPECT_FALSE(OGL_framebuffer::is_fsaa(&plain));
    EXPECT_FALSE(OGL_framebuffer::is_fsaa(nullptr));
}

TEST_F(X11Framebuffer, DepthAndGBufferTargetsAreComplete)
{
    OGL_framebuffer& d = make(0x2, 32, 32, 1, fbo_depth_tex | fbo_make_depth_stencil_rb);
    d.begin_render(fbo_begin_token{}, false, 0);
    d.end_render();
    // A target uses consecutive texture references: colour at tex_ref and the depth texture at
    // tex_ref + 1, while the G-buffer below takes five, tex_ref to tex_ref + 4. References given
    // to different targets must therefore not overlap.
    EXPECT_EQ("fbo-test-fbo_depth_tex", tman.get_known_obj(d.tex_ref + 1)->name);

    OGL_framebuffer& g = make(0x2, 32, 32, 1, fbo_gbuffer);
    g.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(fbo_type_gbuffer, OGL_framebuffer::mTypeNow);
    g.end_render();
    const char* const names[5] = {"fbo-test-fbo_gbuf1_alb", "fbo-test-fbo_gbuf1_mat", "fbo-test-fbo_gbuf2_nrm",
                                  "fbo-test-fbo_gbuf3_lit", "fbo-test-fbo_gbuf4_pos"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(names[i], tman.get_known_obj(g.tex_ref + i)->name);
    EXPECT_EQ(0x232c8au, tman.get_known_obj(g.tex_ref + 4)->flags);
    EXPECT_EQ(2, g_fbo_checks) << "both passed the check (an incomplete one would have ended the program)";
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
}

TEST_F(X11Framebuffer, StatusDumpListsTheAttachments)
{
    const std::string long_name(1500, 'n');   // names are not cut
    OGL_framebuffer& a = make(0x2, 64, 32, 1, fbo_make_depth_rb, false, long_name.c_str());
    a.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ("fbo-" + long_name + "-fbo", a.color_tex->name);
    // The log is opened after begin_render and read once the dump is made, since the text must
    // begin with the dump's first line.
    log_file log;
    const std::string status = OGL_framebuffer::fbo_status(a.name, GL_FRAMEBUFFER_COMPLETE_EXT);
    a.end_render();
    EXPECT_EQ(OGL_get_token_name(GL_FRAMEBUFFER_COMPLETE_EXT), status);
    const std::string text = log.text();
    const std::string head = "Info for FBO: " + std::to_string(a.fbo) + " (" + long_name + ")\n" +
                             "   Attachment GL_COLOR_ATTACHMENT0_EXT: GL_TEXTURE " +
                             std::to_string(a.color_tex->gl_name.load()) +
                             "\n       Mip level 0: 64 x 32 format = GL_RGBA8\n"
                             "       Red: 8, Green: 8, Blue: 8 Alpha: 8\n"
                             "       Depth bits: 0 Stencil: 0\n"
                             "   Attachment GL_COLOR_ATTACHMENT1_EXT: 0\n";
    // The depth line is compared only up to "format = ", which leaves the renderbuffer's actual
    // format to the driver.
    EXPECT_EQ(0u, text.find(head)) << text;
    EXPECT_NE(std::string::npos, text.find("   Attachment GL_STENCIL_ATTACHMENT_EXT: 0\n"
                                           "   Attachment GL_DEPTH_ATTACHMENT_EXT: GL_RENDERBUFFER " +
                                           std::to_string(a.depth_rb) + "\n       64 x 32 format = "))
        << text;
    EXPECT_EQ(std::string::npos, text.find("Failed with")) << text;
}

// A depth-format texture at the colour attachment cannot be complete: the
// dump goes to the log and the framebuffer alert ends the program with
// status 1. In a child.
TEST(X11FramebufferFailure, IncompleteTargetLogsItsAttachmentsAndStops)
{
    temp_dir dir;
    const std::string log_path = dir / "log.txt";
    const child_result r = run_in_child_with_log(log_path, [] {
        ZAZOVO_setres(1);
        OGL_framebuffer broken(k_first_target_ref, 0x7, fbo_depth_tex, 16, 16, 1, 0, 0, "broken", false);
        broken.begin_render(fbo_begin_token{}, false, 0);
        // Reached only if begin_render returns. The parent looks for this text as well as the exit
        // status, so a failure that was merely logged would be noticed.
        std::printf("went on\n");
    });
    const std::string log = read_file(log_path);
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on"));
    EXPECT_NE(std::string::npos, r.out.find("There was a problem setting up OpenGL.")) << r.out;
    // The match starts after the framebuffer's number, which the parent does not know.
    EXPECT_NE(std::string::npos, log.find(" (broken)\n   Attachment GL_COLOR_ATTACHMENT0_EXT: GL_TEXTURE ")) << log;
    // Only the common start of the status name is matched, because which kind of incompleteness is
    // reported may depend on the driver.
    EXPECT_NE(std::string::npos, log.find("Failed with: GL_FRAMEBUFFER_INCOMPLETE")) << log;
}

} // namespace
