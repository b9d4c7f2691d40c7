// The probe and the draw wrappers on the real driver (Xvfb with llvmpipe):
// the report against glxinfo, Mesa's version overrides imitating older
// drivers, and pixels drawn through the wrappers, read from GL_BACK before
// any swap.
#include <gtest/gtest.h>

#include "test_support.h"

#include "OGL_layer_reset.h"
#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "window_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

using namespace halden_test;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct tool_run {
    // It stays -1 if the tool couldn't be started or was ended by a signal, which no exit code can
    // be mistaken for.
    int status = -1;
    std::string out;   // standard output and error
    std::string log;   // the log file
};

// The probe in a fresh process (Mesa reads its overrides when it starts).
tool_run run_probe_tool(const std::string& env, const std::string& args = "")
{
    temp_dir dir;
    const std::string log = dir / "log.txt";
    // The variables stand in front of the command, so the shell sets them for the tool alone. The
    // redirection comes last and sends standard error into the same pipe.
    const std::string command =
        env + " " + std::string(HALDEN_BINARY_DIR) + "/gl_probe_report '" + log + "' " + args + " 2>&1";
    tool_run r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    // The pipe is read to its end before pclose. A tool with more output than the pipe holds would
    // otherwise wait for a reader while this process waits for it.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The tool has ended, so the log is complete, and it must be read before dir goes out of
    // scope.
    r.log = read_file(log);
    return r;
}

// "OpenGL renderer string: llvmpipe ..." -> "llvmpipe ..."
std::string glxinfo_value(const std::string& info, const std::string& key)
{
    const std::string head = key + ": ";
    // The newline ties the key to the start of a line, so the same words inside another value
    // don't match. A missing key gives an empty string.
    const size_t at = info.find("\n" + head);
    if (at == std::string::npos) return "";
    const size_t begin = at + 1 + head.size();
    // If the value is on the last line without a newline, find returns npos and the resulting
    // large count makes substr take the rest.
    return info.substr(begin, info.find('\n', begin) - begin);
}

} // namespace

TEST(X11GlProbe, ReportOnLlvmpipeMatchesGlxinfo)
{
    const std::string info = run_command("glxinfo -B");
    const tool_run r = run_probe_tool("");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_FALSE(contains(r.out, "Corvane Error")) << r.out;
    // The three strings come from glxinfo, so the test follows whatever driver is installed. The
    // version numbers are fixed: 4.50 is expected as 450.
    for (const std::string& line : {
             "\nOpenGL Vendor    : " + glxinfo_value(info, "OpenGL vendor string") + "\n",
             "OpenGL Render    : " + glxinfo_value(info, "OpenGL renderer string") + "\n",
             "OpenGL Version   : " + glxinfo_value(info, "OpenGL version string") + " (450/0)\n",
             std::string("threaded_avail   : 0\t"),
             std::string("GLSL Version     :4.50/450\n"),
             std::string("This video card is: DX10 or 11 - With instancing\n"),
         }) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(contains(r.log, line)) << r.log;
    }
    EXPECT_FALSE(contains(r.log, "WARNING: extension missing proc")) << r.log;
}

// Without a log file the whole report reaches standard output, also when
// that is a file, together with what the program printed there itself.
TEST(X11GlProbe, ReportToStandardOutputRedirectedToAFileIsWhole)
{
    temp_dir dir;
    const std::string out = dir / "out.txt";
    // Standard error is dropped, so the file shows only what went to standard output. Output to a
    // file is fully buffered, unlike output to a terminal, so text left in a buffer at the end or
    // written out of turn would show up as a missing line.
    const int status = std::system((std::string(HALDEN_BINARY_DIR) + "/gl_probe_report --num_units=2 > '" + out +
                                    "' 2>/dev/null")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string text = read_file(out);
    for (const char* line : {"\nOpenGL Vendor    : ", "\nOpenGL Render    : ", "\nOpenGL Version   : ",
                             "\nOpenGL Extensions: ", "\nGLX Extensions: ", "\nmax tex units    : 2 (",
                             "\nThis video card is: "}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(contains(text, line)) << text;
    }
}

TEST(X11GlProbe, AnOldDriverRunsWithoutUniformBuffers)
{
    // The overrides make Mesa report GL 2.1 with GLSL 1.20, logged as 210 and 120. That is under
    // the 1.5 needed for uniform buffers, but the probe carries on and ends with 0.
    const tool_run r = run_probe_tool("MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLSL_VERSION_OVERRIDE=120");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(contains(r.log, "No UBOs if GLSL < 1.5.\n")) << r.log;
    EXPECT_TRUE(contains(r.log, " (210/0)\n")) << r.log;
    EXPECT_TRUE(contains(r.log, "GLSL Version     :1.20/120\n")) << r.log;
    EXPECT_FALSE(contains(r.out, "OpenGL 2.0 driver")) << r.out;
}

TEST(X11GlProbe, AGl14DriverIsRefusedAndTheProcessStopsWithOne)
{
    // Version 1.4 is below what the probe accepts. The message has to reach both the tool's output
    // and its log before the process ends with 1.
    const tool_run r = run_probe_tool("MESA_GL_VERSION_OVERRIDE=1.4");
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_TRUE(contains(r.out, "Halden requires a graphics card with 128 MB of VRAM and pixel shaders.")) << r.out;
    EXPECT_TRUE(contains(r.log, "128 MB of VRAM")) << "the framed box reaches the log";
}

// ---------------------------------------------------------------------------
// Pixels: a strip through the wrappers with byte colours.

namespace {

int g_syncs = 0;

GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glExt.glCreateShader(type);
    glExt.glShaderSource(shader, 1, &source, nullptr);
    glExt.glCompileShader(shader);
    GLint ok = 0;
    glExt.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A failed compile marks the test as failed but still returns the shader, so the caller goes
    // on to its cleanup.
    EXPECT_EQ(GL_TRUE, ok);
    return shader;
}

} // namespace

TEST(X11GlDraw, WrappersDrawInterleavedVerticesIntoTheBackBuffer)
{
    ZAZOVO_setres(1);
    ASSERT_NE(nullptr, OGL_current_ctx());
    EXPECT_EQ(&g_gl, OGL_current_ctx());

    const GLuint program = glExt.glCreateProgram();
    // The colours arrive as 0 to 255, not scaled to 1, so the shader divides them: 200 / 255 is
    // stored in the back buffer as 200 again.
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "#version 120\n"
                              "attribute vec4 a_vertex; attribute vec4 a_color; varying vec4 c;\n"
                              "void main() { gl_Position = a_vertex; c = a_color / 255.0; }\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "#version 120\nvarying vec4 c; void main() { gl_FragColor = c; }\n");
    glExt.glAttachShader(program, vs);
    glExt.glAttachShader(program, fs);
    // Attribute locations take effect when the program is linked, so the names are bound before
    // that. The name list ends with a null pointer.
    for (int i = 0; k_std_attr_names[i]; ++i) glExt.glBindAttribLocation(program, GLuint(i), k_std_attr_names[i]);
    glExt.glLinkProgram(program);
    glExt.glUseProgram(program);
    // Setting the callback makes it pending. The next draw through a wrapper runs it, and later
    // draws don't.
    OGL_set_shader_sync_cb([](GLenum, void*) { ++g_syncs; }, nullptr);

    // Two floats and four bytes make 12 bytes without padding, position first, which is the
    // interleaved layout the pointer setup below works from.
    struct vertex {
        float x, y;
        unsigned char rgba[4];
    };
    // left half green, right half blue: two strips from one array
    const vertex v[8] = {{-1, -1, {10, 200, 30, 255}}, {0, -1, {10, 200, 30, 255}},
                         {-1, 1, {10, 200, 30, 255}},  {0, 1, {10, 200, 30, 255}},
                         {0, -1, {0, 0, 250, 255}},    {1, -1, {0, 0, 250, 255}},
                         {0, 1, {0, 0, 250, 255}},     {1, 1, {0, 0, 250, 255}}};
    OGL_bind_vbo(0);
    OGL_set_pointers_uncached(OGL_current_ctx(), v, 2, 0, 1, 0, 0);
    glExt.glDisable(GL_CULL_FACE);
    glExt.glDisable(GL_BLEND);
    glExt.glViewport(0, 0, 800, 600);
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    // The count starts here so that it covers the two draws and nothing from the setup.
    g_syncs = 0;
    OGL_DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The indices pick the second half of the array. A wrapper that ignored them would draw the
    // left strip again and leave the right side black.
    const unsigned char right[4] = {4, 5, 6, 7};
    OGL_DrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(1, g_syncs) << "the pending callback runs once, before the first draw";

    unsigned char left_px[4] = {}, right_px[4] = {};
    glExt.glReadBuffer(GL_BACK);
    // The viewport is 800 wide and the strips meet at x = 400, so x = 200 and x = 600 are well
    // inside the left and right strip. Nothing is swapped before the read, since a swap leaves the
    // back buffer undefined.
    glExt.glReadPixels(200, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left_px);
    glExt.glReadPixels(600, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right_px);
    EXPECT_EQ((std::vector<int>{10, 200, 30}), (std::vector<int>{left_px[0], left_px[1], left_px[2]}));
    EXPECT_EQ((std::vector<int>{0, 0, 250}), (std::vector<int>{right_px[0], right_px[1], right_px[2]}));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());

    // A program in use is only marked for deletion, so it is released first. Its attached shaders
    // go in the same way once the program is gone.
    glExt.glUseProgram(0);
    glExt.glDeleteProgram(program);
    glExt.glDeleteShader(vs);
    glExt.glDeleteShader(fs);
    OGL_set_shader_sync_cb(nullptr, nullptr);
    // The cached mask and the driver's array state are cleared together. If only one were, later
    // pointer setup would skip a switch it needs, and the colour array would still refer to v.
    g_gl.enabled_attribs = 0;
    glExt.glDisableVertexAttribArray(2);
    OGL_reset_layer_state();
    ZAZOVO_setres(0);
}
