// Draw lists and instance records on the real driver (Xvfb with llvmpipe),
// read from GL_BACK before any swap: a group drawn from GL buffers and from
// memory gives the same picture, and instanced drawing matches its
// per-record fallback pixel for pixel.
#include "display_fixture.h"

#include "OGL_layer_reset.h"
#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_transform.h"
#include "OGL_vbo.h"
#include "OGL_xdl.h"

#include <vector>

using namespace halden_test;

namespace {

class X11Xdl : public testing::Test {
protected:
    void SetUp() override
    {
        ZAZOVO_setres(1);
        ASSERT_EQ(&g_gl, OGL_current_ctx());
        w = wins.window_w;
        h = wins.window_h;
        glExt.glDisable(GL_CULL_FACE);
        glExt.glViewport(0, 0, w, h);
        OGL_Viewport(0, 0, w, h);
        glProjOrthof(0, 1, 0, 1, -1, 1);
        OGL_MatrixMode(GL_MODELVIEW);
        OGL_LoadIdentity();
    }
    void TearDown() override
    {
        OGL_shader::unbind_shaders();
        g_gl.attrib_owner = nullptr;
        g_gl.enabled_attribs = 0;
        for (GLuint a : {1u, 2u, 8u, 9u}) glExt.glDisableVertexAttribArray(a);
        OGL_bind_vbo(0);
        OGL_bind_vbo_ind(0);
        OGL_reset_layer_state();
        ZAZOVO_setres(0);
    }

    std::vector<unsigned char> read()
    {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        return px;
    }
    static int lit(const std::vector<unsigned char>& px)
    {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += px[i] || px[i + 1] || px[i + 2];
        return n;
    }

    int w = 0, h = 0;
};

} // namespace

TEST_F(X11Xdl, GroupFromGlBuffersMatchesGroupFromMemory)
{
    std::vector<unsigned char> images[2];
    const xdl_storage_option kinds[2] = {xdl_storage_vram, xdl_storage_sys};
    for (int k = 0; k < 2; ++k) {
        xdl_group* g = xdl_allocate_group(kinds[k]);
        xdl* fan = xdl_allocate(g, GL_TRIANGLES, 0, 1, 0, 0, 0);
        xdl* strip = xdl_allocate(g, GL_TRIANGLES, 0, 1, 0, 0, 0);
        const float fan_pos[] = {.3f, .3f, 0, .1f, .1f, 0, .5f, .1f, 0, .5f, .5f, 0, .1f, .5f, 0, .1f, .1f, 0};
        const float fan_col[] = {1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1};
        xdl_add_command(fan, GL_TRIANGLE_FAN, 6, fan_pos, nullptr, fan_col, nullptr, nullptr);
        std::vector<float> sp, sc;
        for (int i = 0; i < 12; ++i) {
            sp.insert(sp.end(), {.55f + .03f * float(i / 2), .6f + .3f * float(i % 2), 0});
            sc.insert(sc.end(), {float(i) / 12, 1 - float(i) / 12, .5f, 1});
        }
        xdl_add_command(strip, GL_TRIANGLE_STRIP, 12, sp.data(), nullptr, sc.data(), nullptr, nullptr);
        xdl_finish(fan, nullptr);
        xdl_finish(strip, nullptr);
        ASSERT_EQ(g, xdl_finalize_group(g));
        EXPECT_EQ(kinds[k] == xdl_storage_vram, g->vertex_buffer.vbo != 0);
        OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        xdl_draw(fan, 0);
        xdl_draw(strip, 0);
        images[k] = read();
        xdl_destroy(fan);
        xdl_destroy(strip);
    }
    const int fan_px = int(.4f * w) * int(.4f * h), strip_px = int(.15f * w) * int(.3f * h);
    EXPECT_GT(lit(images[0]), (fan_px + strip_px) * 9 / 10);
    EXPECT_TRUE(images[0] == images[1]) << "GL storage and memory storage differ";
}

namespace {

const char* const k_inst_vs =
    "#version 120\n"
    "attribute vec3 a_vertex;\n"
    "attribute vec4 a_row0;\n"
    "attribute vec4 a_row1;\n"
    "attribute vec4 a_row2;\n"
    "void main() {\n"
    "  vec4 v = vec4(a_vertex, 1.0);\n"
    "  gl_Position = vec4(dot(a_row0, v), dot(a_row1, v), dot(a_row2, v), 1.0);\n"
    "}\n";
const char* const k_inst_fs = "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

GLuint instance_program()
{
    auto compile = [](GLenum kind, const char* src) {
        const GLuint s = glExt.glCreateShader(kind);
        glExt.glShaderSource(s, 1, &src, nullptr);
        glExt.glCompileShader(s);
        return s;
    };
    const GLuint p = glExt.glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, k_inst_vs), fs = compile(GL_FRAGMENT_SHADER, k_inst_fs);
    glExt.glAttachShader(p, vs);
    glExt.glAttachShader(p, fs);
    glExt.glBindAttribLocation(p, 0, "a_vertex");
    glExt.glBindAttribLocation(p, 3, "a_row0");
    glExt.glBindAttribLocation(p, 4, "a_row1");
    glExt.glBindAttribLocation(p, 5, "a_row2");
    glExt.glLinkProgram(p);
    glExt.glDeleteShader(vs);
    glExt.glDeleteShader(fs);
    GLint ok = 0;
    glExt.glGetProgramiv(p, GL_LINK_STATUS, &ok);
    EXPECT_EQ(GL_TRUE, ok);
    return p;
}

} // namespace

TEST_F(X11Xdl, InstancesMatchTheirPerRecordFallback)
{
    if (!glExt.instance_avail) GTEST_SKIP() << "the driver offers no instanced arrays";
    xdl_group* g = xdl_allocate_group(xdl_storage_vram);
    xdl* table = xdl_allocate(g, GL_POINTS, 1, 1, 1, 0, 1);   // 48-byte records
    float* rec = nullptr;
    xdl_reserve_command(table, 3, 0, &rec, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const float at[3][2] = {{-.7f, -.6f}, {0, .2f}, {.5f, -.3f}};
    for (int i = 0; i < 3; ++i) {
        const float r[12] = {.2f, 0, 0, at[i][0], 0, .2f, 0, at[i][1], 0, 0, 1, 0};
        std::copy(r, r + 12, rec + 12 * i);
    }
    xdl_finish(table, nullptr);
    ASSERT_EQ(g, xdl_finalize_group(g));

    OGL_shader::unbind_shaders();
    const GLuint prog = instance_program();
    glExt.glUseProgram(prog);
    const float quad[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    xdl_set_instance(GL_TRIANGLE_FAN, 4);
    std::vector<unsigned char> images[2];
    const int saved = glExt.instance_avail;
    for (int k = 0; k < 2; ++k) {
        glExt.instance_avail = k == 0 ? saved : 0;   // what "--no_instancing" leaves
        OGL_bind_vbo(0);
        g_gl.attrib_owner = nullptr;
        glExt.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, quad);
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        xdl_draw_instanced(table, 0);
        images[k] = read();
    }
    glExt.instance_avail = saved;
    glExt.glUseProgram(0);
    glExt.glDeleteProgram(prog);
    float row[4];
    glExt.glGetVertexAttribfv(4, GL_CURRENT_VERTEX_ATTRIB, row);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0}), std::vector<float>(row, row + 4));
    xdl_destroy(table);

    // Three squares of 0.2 x 0.2 of the clip square: each 10% of the width and height.
    const int one = int(.1f * w) * int(.1f * h);
    EXPECT_GT(lit(images[0]), 3 * one * 9 / 10);
    EXPECT_LT(lit(images[0]), 3 * one * 11 / 10);
    EXPECT_TRUE(images[0] == images[1]) << "instanced and per-record drawing differ";
}
