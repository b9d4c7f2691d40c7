// gl_recorder: GL without a display, for unit tests of drawing code.
// While a gl_recorder lives, every slot of glExt's dispatch table points at a
// recording function: each call is logged with its arguments, queries are
// answered from a small fake state (strings, integer and float limits,
// enables, bindings, buffer contents, generated names), and every draw is
// captured with the vertices it would read (positions, normals, colours and
// texture coordinates from the client arrays or bound buffers, or the
// constant values of disabled attributes), the textures bound per unit, the
// blend, depth and scissor state and the bound program. The probe's driver
// seam is pointed at the recorder too, so glExt.init_extensions() runs on the
// fake driver. The guard puts the real table back when it dies.
// One recorder at a time; the thread that made it calls GL.
//
//   halden_test::gl_recorder gl;
//   OGL_DrawArrays(GL_TRIANGLES, 0, 3);
//   EXPECT_EQ(gl_call("glDrawArrays", GL_TRIANGLES, 0, 3), gl.calls().back());
#pragma once

#include "OGL_context.h"
#include "OGL_gl_table.h"

#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace halden_test {

// ---------------------------------------------------------------------------
// How a call is written in the log: "glBindBuffer(34962, 5)". Integers in
// decimal, floats with %g, null pointers and small pointer values (buffer
// offsets) as numbers, other pointers as "ptr", C strings quoted.
template <class T>
void gl_format_arg(std::ostream& out, T value)
{
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, const GLchar*>) {
        if (value)
            out << '"' << value << '"';
        else
            out << 0;
    } else if constexpr (std::is_pointer_v<T>) {
        const auto v = reinterpret_cast<uintptr_t>(value);
        if (v < 0x10000)
            out << v;
        else
            out << "ptr";
    } else if constexpr (std::is_floating_point_v<T>) {
        out << value;
    } else if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, signed char>) {
        out << int(value);
    } else {
        out << value;
    }
}

template <class... A>
std::string gl_call(const char* name, A... args)
{
    std::ostringstream out;
    out << name << '(';
    int i = 0;
    ((out << (i++ ? ", " : ""), gl_format_arg(out, args)), ...);
    out << ')';
    return out.str();
}

// ---------------------------------------------------------------------------
// One vertex as a draw reads it; a group is empty when the program would get
// nothing for it (never for position, colour, normal and texture coordinate
// 0, which fall back to the attribute's constant value).
struct gl_vertex {
    std::vector<float> position, normal, color, texcoord0, texcoord1;
};

struct gl_draw {
    std::string call;                // "glDrawArrays", "glDrawElementsInstancedARB" ...
    GLenum mode = 0;
    std::vector<unsigned> indices;   // the vertices read, in order
    int instances = 1;
    std::vector<gl_vertex> vertices; // one per index
    std::array<unsigned, 16> textures_2d{};          // GL_TEXTURE_2D per unit
    std::map<GLenum, std::array<unsigned, 16>> textures;   // every target bound
    bool blend = false;
    GLenum blend_src = GL_ONE, blend_dst = GL_ZERO, blend_src_alpha = GL_ONE, blend_dst_alpha = GL_ZERO;
    bool depth_test = false, depth_write = true;
    bool scissor = false;
    std::array<int, 4> scissor_box{};   // x, y, width, height
    unsigned program = 0;
};

// ---------------------------------------------------------------------------
struct gl_fake_attrib {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    GLsizei stride = 0;
    const void* pointer = nullptr;
    unsigned buffer = 0;                       // GL_ARRAY_BUFFER when the pointer was set
    std::array<float, 4> constant{0, 0, 0, 1};
};

// The fake driver. Tests set what queries answer before the code runs.
struct gl_fake_state {
    std::map<GLenum, std::string> strings;      // glGetString; a missing name answers null
    std::map<GLenum, std::vector<int>> ints;    // glGetIntegerv; a missing name leaves the output alone
    std::map<GLenum, std::vector<float>> floats;   // glGetFloatv (falls back to ints)
    std::string glx_client_extensions = "GLX_SGIX_fbconfig GLX_SGIX_pbuffer";
    std::set<std::string> missing_procs;        // names the lookup answers null for
    std::map<std::string, void*> extra_procs;   // names outside the table the driver has
    std::vector<std::string> asked_procs;       // every name the lookup was asked

    std::set<GLenum> enabled;
    unsigned next_name = 1;
    unsigned array_buffer = 0, element_buffer = 0, program = 0;
    std::map<unsigned, std::vector<unsigned char>> buffers;
    std::map<std::string, int> locations;   // "program:name" -> location
    unsigned active_unit = 0;
    std::map<GLenum, std::array<unsigned, 16>> textures;
    GLenum blend_src = GL_ONE, blend_dst = GL_ZERO, blend_src_alpha = GL_ONE, blend_dst_alpha = GL_ZERO;
    bool depth_write = true;
    std::array<int, 4> scissor_box{};
    std::array<gl_fake_attrib, 16> attribs;
    // glUniformMatrix4fv uploads in order: location and the first matrix
    std::vector<std::pair<int, std::array<float, 16>>> uniform_matrices;
};

class gl_recorder {
public:
    gl_recorder();   // generic attribute 0 enabled, as every window leaves it
    ~gl_recorder();
    gl_recorder(const gl_recorder&) = delete;
    gl_recorder& operator=(const gl_recorder&) = delete;

    gl_fake_state state;

    const std::vector<std::string>& calls() const { return calls_; }
    std::vector<std::string> calls_to(const std::string& name) const;   // those of one function
    int count(const std::string& name) const { return int(calls_to(name).size()); }
    const std::vector<gl_draw>& draws() const { return draws_; }
    void clear();   // forgets calls and draws, keeps the state

    // A driver that reports these strings, as Mesa would for the version given.
    void set_driver(const std::string& vendor, const std::string& renderer, const std::string& version,
                    const std::string& extensions, const char* glsl);

    // The recording machinery; tests do not call these.
    static gl_recorder* active();
    void log(std::string call) { calls_.push_back(std::move(call)); }
    void record_draw(const char* call, GLenum mode, const std::vector<unsigned>& indices, int instances);
    static void* lookup(const char* name);

private:
    OGL_gl_table saved_;
    std::vector<std::string> calls_;
    std::vector<gl_draw> draws_;
};

inline const char* const k_mesa_extensions =
    "GL_ARB_framebuffer_object GL_EXT_texture_filter_anisotropic GL_ARB_debug_output";

// A driver like llvmpipe's, with limits; tests change what they need.
inline void fake_llvmpipe(gl_recorder& gl, const char* version = "4.5 (Compatibility Profile) Mesa 22.3.6",
                          const char* glsl = "4.50", const char* renderer = "llvmpipe (LLVM 15.0.6, 256 bits)",
                          const char* vendor = "Mesa", const char* extensions = k_mesa_extensions)
{
    gl.set_driver(vendor, renderer, version, extensions, glsl);
    auto& ints = gl.state.ints;
    ints[GL_MAX_VERTEX_ATTRIBS] = {16};
    ints[GL_MAX_VERTEX_UNIFORM_COMPONENTS] = {4096};
    ints[GL_MAX_VARYING_FLOATS] = {128};
    ints[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = {192};
    ints[GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS] = {32};
    ints[GL_MAX_FRAGMENT_UNIFORM_COMPONENTS] = {4096};
    ints[GL_MAX_TEXTURE_IMAGE_UNITS] = {16};
    ints[GL_MAX_TEXTURE_UNITS] = {8};
    ints[GL_MAX_TEXTURE_COORDS] = {8};
    ints[GL_MAX_TEXTURE_SIZE] = {16384};
    gl.state.floats[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = {16};
    gl.state.floats[GL_POINT_SIZE_RANGE] = {1, 255};
}

// A fresh context record, current on the calling thread while the object
// lives; the thread's previous record comes back after.
class gl_test_context {
public:
    gl_test_context() : previous_(OGL_swap_ctx_for_thread(&ctx)) {}
    ~gl_test_context() { OGL_swap_ctx_for_thread(previous_); }
    gl_test_context(const gl_test_context&) = delete;
    gl_test_context& operator=(const gl_test_context&) = delete;
    OGL_context ctx;

private:
    OGL_context* previous_;
};

// The real driver with a log: while a gl_tap lives, every slot of glExt
// logs its call (written as gl_call writes it) and then calls the function
// it held before, so GL tests under Xvfb can check which call was made and
// still read the result back. Any thread may call GL meanwhile (workers
// with contexts of their own); the log is locked. Make it after the window
// is open and drop it before the window closes.
class gl_tap {
public:
    gl_tap();
    ~gl_tap();
    gl_tap(const gl_tap&) = delete;
    gl_tap& operator=(const gl_tap&) = delete;

    std::vector<std::string> calls_to(const std::string& name) const;   // those of one function
    int count(const std::string& name) const { return int(calls_to(name).size()); }
    void clear();

    void log(std::string call);   // the tapping machinery's

private:
    OGL_gl_table saved_;
};

// Both together, for unit tests of code that switches screens or runs
// frames (viewports, the frame end) where there is no window. The GL and
// drawing layers' module state made on it goes with it (programs, streams,
// fonts: their names mean nothing to the next recording).
struct gl_recorded_context {
    gl_recorded_context() = default;
    ~gl_recorded_context();
    gl_recorded_context(const gl_recorded_context&) = delete;
    gl_recorded_context& operator=(const gl_recorded_context&) = delete;

    gl_recorder gl;
    gl_test_context ctx;
};

} // namespace halden_test
