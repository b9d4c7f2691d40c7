// The embedded programs on the real driver (Xvfb with llvmpipe): every
// variant compiles and links at every GLSL level the driver reaches, and
// the fixed-function emulation draws the right pixels, read from GL_BACK
// before any swap.
#include "display_fixture.h"

#include "test_support.h"

#include "OGL_layer_reset.h"
#include "OGL_blur.h"
#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_shader_conditional.h"
#include "OGL_transform.h"
#include "UTL_log.h"
#include "colr.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

const char* const k_font_uniforms[] = {"u_mvp_matrix", "u_tex", nullptr};
const OGL_conditional_t k_font_flags[] = {{"BORDER", 2}, {nullptr, 0}};

// The main window with its context; the programs go before the context does.
class X11Shader : public testing::Test {
protected:
    void SetUp() override
    {
        ZAZOVO_setres(1);
        ASSERT_EQ(&g_gl, OGL_current_ctx());
    }
    void TearDown() override
    {
        OGL_blur_forget_programs();
        OGL_reset_layer_state();
        ZAZOVO_setres(0);
    }

    static bool linked(unsigned program)
    {
        GLint ok = GL_FALSE;
        glExt.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        return ok == GL_TRUE;
    }

    // Every legacy variant without tone mapping, both font and both blur
    // variants (with every uniform found); the names of those that did not
    // link. A failed compile ends the process through the shader alert, with
    // the compiler's log on standard output.
    std::vector<std::string> build_all()
    {
        std::vector<std::string> failed;
        OGL_shader_conditional& legacy = OGL_legacy_family();
        int built = 0;
        for (unsigned long long id = 0; id < legacy.get_id_range(); ++id) {
            int flags[6];
            legacy.flags_from_id(id, flags);
            if (flags[4]) continue;   // TONE_MAPPING needs a source the program does not carry
            ++built;
            EXPECT_EQ(3, legacy.bind(id));
            if (!linked(legacy.get_gl_id(id))) failed.push_back(legacy.variant_prefix(id));
        }
        EXPECT_EQ(72, built);
        OGL_shader_conditional font("font.glsl", nullptr, "font.glsl", k_font_uniforms, nullptr,
                                    k_std_attr_names, k_font_flags, nullptr);
        for (unsigned long long id = 0; id < 2; ++id) {
            EXPECT_EQ(3, font.bind(id));
            if (!linked(font.get_gl_id(id))) failed.push_back("font " + std::to_string(id));
            EXPECT_NE(-1, font.get_uniform_loc(id, 0));
            EXPECT_NE(-1, font.get_uniform_loc(id, 1));
        }
        OGL_shader_conditional& blur = OGL_blur_family();
        for (unsigned long long id = 0; id < 2; ++id) {
            EXPECT_EQ(3, blur.bind(id));
            if (!linked(blur.get_gl_id(id))) failed.push_back("blur " + std::to_string(id));
            for (int u = 0; u < 4; ++u) EXPECT_NE(-1, blur.get_uniform_loc(id, u)) << "blur " << id << " uniform " << u;
        }
        OGL_shader::unbind_shaders();
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        return failed;
    }
};

} // namespace

TEST_F(X11Shader, EveryVariantLinksAtEveryLevelOfTheLadder)
{
    // the header follows glsl_version: 150 compatibility, 130, 120 and none
    const int driver_level = glExt.glsl_version;
    for (int level : {driver_level, 130, 120, 110}) {
        if (level > driver_level) continue;
        SCOPED_TRACE("GLSL level " + std::to_string(level));
        glExt.glsl_version = level;
        OGL_legacy_forget_programs();
        OGL_blur_forget_programs();
        EXPECT_EQ(std::vector<std::string>{}, build_all());
    }
    glExt.glsl_version = driver_level;
    std::printf("built at GLSL level %d\n", driver_level);
}

// Mesa reads its overrides when the process starts: the same test again in
// a child process that imitates a GL 2.1 driver with GLSL 1.20.
TEST(X11ShaderOldDriver, EveryVariantLinksOnAGl21Driver)
{
    const std::string self = read_file("/proc/self/cmdline").c_str();
    const std::string command = "MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLSL_VERSION_OVERRIDE=120 '" + self +
                                "' --gtest_filter=X11Shader.EveryVariantLinksAtEveryLevelOfTheLadder 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(std::string::npos, out.find("built at GLSL level 120\n")) << out;
    EXPECT_NE(std::string::npos, out.find("[  PASSED  ] 1 test")) << out;
}

// ---------------------------------------------------------------------------
// Pixels through the emulation: one quad over the whole window, read back
// at its centre.

namespace {

struct vertex {
    float x, y, z;
    float nx, ny, nz;
    float r, g, b, a;
};

class X11LegacyPixels : public X11Shader {
protected:
    void SetUp() override
    {
        X11Shader::SetUp();
        saved_ = g_gl;
        glExt.glDisable(GL_CULL_FACE);
        glExt.glBlendFunc(GL_ONE, GL_ZERO);   // a blended fragment overwrites: only a discard keeps the clear
        glExt.glViewport(0, 0, wins.window_w, wins.window_h);
        OGL_MatrixMode(GL_PROJECTION);
        OGL_LoadIdentity();
        OGL_MatrixMode(GL_MODELVIEW);
        OGL_LoadIdentity();
    }
    void TearDown() override
    {
        g_gl.enabled_attribs = 0;
        for (GLuint a : {1u, 2u}) glExt.glDisableVertexAttribArray(a);
        g_gl.blend_enabled = saved_.blend_enabled;
        g_gl.depth_test_enabled = saved_.depth_test_enabled;
        g_gl.depth_write_enabled = saved_.depth_write_enabled;
        colr.gamma = 2.2f;
        g_gl.render_target_kind = 0;
        X11Shader::TearDown();
    }

    // Clears to blue, draws the quad with the state given, and reads the centre.
    std::vector<int> draw(ogl_fog_mode fog, ogl_lit_mode lit, ogl_al_mode alpha, const float normal[3],
                          const float color[4], float z = 0.0f)
    {
        glExt.glClearColor(0, 0, 1, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        OGL_set_legacy_shader(fog, 0, lit, alpha, ogl_deR_off, ogl_deW_off);
        vertex v[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            v[i] = {corners[i][0], corners[i][1], z,    normal[0], normal[1],
                    normal[2],     color[0],      color[1], color[2], color[3]};
        OGL_bind_vbo(0);
        OGL_set_pointers_uncached(OGL_current_ctx(), v, 3, 3, 4, 0, 0);
        OGL_DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        unsigned char px[4] = {};
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(wins.window_w / 2, wins.window_h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        return {px[0], px[1], px[2]};
    }

    OGL_context saved_;
};

const float k_up[3] = {0, 0, 1};
const std::vector<int> k_blue = {0, 0, 255};
const std::vector<int> k_red = {255, 0, 0};

bool near(const std::vector<int>& want, const std::vector<int>& got)
{
    for (size_t i = 0; i < want.size(); ++i)
        if (std::abs(want[i] - got[i]) > 2) return false;
    return true;
}

} // namespace

TEST_F(X11LegacyPixels, AlphaModesDiscardInTheFragmentStage)
{
    struct row {
        const char* name;
        ogl_al_mode alpha;
        float a;
        bool drawn;
    };
    const row rows[] = {
        {"blend keeps alpha 0", ogl_al_blend, 0.0f, true},
        {"opaque keeps alpha 0", ogl_al_opaque, 0.0f, true},
        {"test drops alpha 0", ogl_al_test, 0.0f, false},
        {"test and blend drop alpha 0", ogl_al_test_blend, 0.0f, false},
        {"test and blend keep alpha 0.5", ogl_al_test_blend, 0.5f, true},
        {"keep solid drops alpha 0.5", ogl_al_keep_solid, 0.5f, false},
        {"keep solid keeps alpha 1", ogl_al_keep_solid, 1.0f, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const float red[4] = {1, 0, 0, r.a};
        EXPECT_EQ(r.drawn ? k_red : k_blue, draw(ogl_fog_off, ogl_lit_off, r.alpha, k_up, red));
    }
}

TEST_F(X11LegacyPixels, GammaVariantRaisesUnlitColoursToTheDisplayGamma)
{
    colr.gamma = 2.2f;
    g_gl.render_target_kind = 1;   // a render target drawn with gamma in the program
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    const int want = int(std::lround(std::pow(0.5, 2.2) * 255));   // about 0.218
    const std::vector<int> got = draw(ogl_fog_off, ogl_lit_off, ogl_al_opaque, k_up, grey);
    EXPECT_TRUE(near({want, want, want}, got)) << got[0] << " " << got[1] << " " << got[2];

    g_gl.render_target_kind = 0;
    const std::vector<int> plain = draw(ogl_fog_off, ogl_lit_off, ogl_al_opaque, k_up, grey);
    EXPECT_TRUE(near({128, 128, 128}, plain)) << plain[0];
}

TEST_F(X11LegacyPixels, LitVariantShadesByLightZero)
{
    const float diffuse[4] = {1, 1, 1, 1};
    const float position[4] = {0, 0, 1, 0};
    OGL_Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    OGL_Lightfv(GL_LIGHT0, GL_POSITION, position);
    const float red[4] = {1, 0, 0, 1};
    const float facing[3] = {0, 0, 1}, edge_on[3] = {0, 1, 0};
    EXPECT_EQ(k_red, draw(ogl_fog_off, ogl_lit_on, ogl_al_opaque, facing, red));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), draw(ogl_fog_off, ogl_lit_on, ogl_al_opaque, edge_on, red));
}

TEST_F(X11LegacyPixels, FogVariantMixesTowardTheFogColour)
{
    const float green[4] = {0, 1, 0, 1};
    glExt.glFogf(GL_FOG_START, 0.0f);
    glExt.glFogf(GL_FOG_END, 1.0f);
    glExt.glFogfv(GL_FOG_COLOR, green);
    const float red[4] = {1, 0, 0, 1};
    // eye z -0.5: fog factor (end + z) / (end - start) = 0.5
    const std::vector<int> got = draw(ogl_fog_on, ogl_lit_off, ogl_al_opaque, k_up, red, -0.5f);
    EXPECT_TRUE(near({128, 128, 0}, got)) << got[0] << " " << got[1] << " " << got[2];
    EXPECT_EQ(k_red, draw(ogl_fog_off, ogl_lit_off, ogl_al_opaque, k_up, red, -0.5f));
}

// A source the driver rejects: the compiler's log goes to the log file with
// the texts in front of it and to standard output, then the start-up alert
// ends the program with status 1. In a child, with the log in a file.
TEST(X11ShaderFailure, BrokenSourceLogsTheCompilerAndStops)
{
    temp_dir dir;
    const std::string log_path = dir / "log.txt";
    const child_result r = run_in_child_with_log(log_path, [] {
        ZAZOVO_setres(1);
        OGL_shader p("shader_broken.glsl", nullptr, "shader_broken.glsl", "#define BROKEN 1\n", nullptr, nullptr,
                     k_std_attr_names);
        std::printf("went on\n");
    });
    const std::string log = read_file(log_path);
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on"));
    EXPECT_NE(std::string::npos, r.out.find("RESOURCE:shader_broken.glsl: ")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("no_such_function")) << "the compiler's own words";
    EXPECT_NE(std::string::npos,
              r.out.find("There was a problem processing a GLSL pixel shader.\n"
                         "You may need to rerun the installer or update your graphics drivers.\n"
                         "RESOURCE:shader_broken.glsl\nRESOURCE:shader_broken.glsl\n"))
        << r.out;
    const size_t block = log.find("=====RESOURCE:shader_broken.glsl=====\n   (prefix:\n#define APL 0\n");
    ASSERT_NE(std::string::npos, block) << log;
    const size_t prefix_end = log.find("#define HAS_ARRAY_TEX ", block);
    EXPECT_EQ(prefix_end + 24, log.find("#define BROKEN 1\nend prefix)\n", block)) << log;
    EXPECT_NE(std::string::npos, log.find("no_such_function", block));
    EXPECT_NE(std::string::npos, log.find("There was a problem processing a GLSL pixel shader.")) << "the framed box";
}
