/*
 * Two ways to watch the GL calls made through glExt. gl_recorder replaces the whole table: each
 * function is logged and answers zero, or acts on a small fake state of buffers, attributes,
 * bindings and switches, from which the draw functions build a full record of every draw. gl_tap
 * instead logs each call and passes it on to the function the slot held before. Both save the
 * table when made and put it back when they die, and both are reached through a file-level
 * pointer, so GL calls through their functions are valid only during their lifetime.
 */
#include "gl_recorder.h"

#include "OGL_draw_reset.h"
#include "OGL_layer_reset.h"

#include "OGL_extensions.h"
#include "OGL_font.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace halden_test {

namespace {

// The table holds plain function pointers, which carry no object, so the fakes find their recorder
// here. rec() and st() follow it without a check: it must be set whenever a recorded function
// runs.
gl_recorder* g_active = nullptr;
OGL_gl_table g_recording;   // the recording table, for the lookup

gl_recorder& rec()
{
    return *g_active;
}
gl_fake_state& st()
{
    return g_active->state;
}

// Every function without a fake behaviour: logged, answers zero.
template <int I, class F>
struct recording;
template <int I, class R, class... A>
struct recording<I, R (*)(A...)> {
    static R call(A... a)
    {
        rec().log(gl_call(k_ogl_fn_names[I], a...));
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// Types not listed count as four bytes, which fits GL_INT, GL_UNSIGNED_INT and GL_FLOAT.
size_t type_size(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
    }
}

// Normalized bytes and shorts are divided by the largest value of their type, so an unsigned byte
// of 51 reads as 0.2 and 255 as 1. The flag has no effect on the wider types.
float read_component(const unsigned char* p, GLenum type, bool normalized)
{
    // The argument only tells which type to read. The bytes are copied, not read through a cast
    // pointer, because a component may lie at any alignment.
    auto get = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    switch (type) {
    case GL_BYTE: return normalized ? float(get(int8_t())) / 127.0f : float(get(int8_t()));
    case GL_UNSIGNED_BYTE: return normalized ? float(get(uint8_t())) / 255.0f : float(get(uint8_t()));
    case GL_SHORT: return normalized ? float(get(int16_t())) / 32767.0f : float(get(int16_t()));
    case GL_UNSIGNED_SHORT: return normalized ? float(get(uint16_t())) / 65535.0f : float(get(uint16_t()));
    case GL_INT: return float(get(int32_t()));
    case GL_UNSIGNED_INT: return float(get(uint32_t()));
    case GL_DOUBLE: return float(get(double()));
    default: return get(float());
    }
}

// Where a pointer set with a bound buffer (an offset) or without (client
// memory) points, for `bytes` bytes from `offset`; null outside the buffer.
const unsigned char* resolve(unsigned buffer, const void* pointer, size_t offset, size_t bytes)
{
    if (!buffer) return pointer ? static_cast<const unsigned char*>(pointer) + offset : nullptr;
    auto found = st().buffers.find(buffer);
    if (found == st().buffers.end()) return nullptr;
    // With a buffer bound, the pointer is a byte offset into it: pointer 8 and stride 16 put
    // vertex 2 at 8 + 32 = 40.
    const size_t start = reinterpret_cast<uintptr_t>(pointer) + offset;
    if (start + bytes > found->second.size()) return nullptr;
    return found->second.data() + start;
}

// The attribute's values for one vertex; the constant (cut to `keep`
// components) when its array is off.
std::vector<float> attrib_values(int location, unsigned index, size_t keep)
{
    const gl_fake_attrib& a = st().attribs[size_t(location)];
    if (!a.enabled) return std::vector<float>(a.constant.begin(), a.constant.begin() + long(keep));
    const size_t size = type_size(a.type);
    // A stride of 0 means tightly packed, as in GL: three floats then step by 12 bytes.
    const size_t stride = a.stride ? size_t(a.stride) : size * size_t(a.size);
    const unsigned char* p = resolve(a.buffer, a.pointer, stride * index, size * size_t(a.size));
    std::vector<float> out;
    // Data outside its buffer gives an empty list, so the vertex stays in the draw but without
    // values; drawn_text skips such quads.
    if (!p) return out;
    for (int k = 0; k < a.size; ++k) out.push_back(read_component(p + size * size_t(k), a.type, a.normalized));
    return out;
}

std::vector<unsigned> read_indices(GLsizei count, GLenum type, const void* indices)
{
    std::vector<unsigned> out;
    const size_t size = type_size(type);
    // With an element buffer bound, indices is an offset into it, otherwise an address in client
    // memory. If the range does not fit the buffer the list is empty, and the draw is recorded
    // with no vertices.
    const unsigned char* p = resolve(st().element_buffer, indices, 0, size * size_t(count));
    if (!p) return out;
    for (GLsizei i = 0; i < count; ++i)
        out.push_back(unsigned(read_component(p + size * size_t(i), type, false)));
    return out;
}

// The indices a non-indexed draw stands for, so that both kinds share record_draw: first 4 and
// count 3 give 4, 5, 6.
std::vector<unsigned> sequence(GLint first, GLsizei count)
{
    std::vector<unsigned> out;
    for (GLsizei i = 0; i < count; ++i) out.push_back(unsigned(first + i));
    return out;
}

// Textures, buffers, queries and the other generated objects share one counter with shaders and
// programs, so a name mixed up between two kinds shows in the log.
void gen_names(GLsizei n, GLuint* out)
{
    for (GLsizei i = 0; i < n; ++i) out[i] = st().next_name++;
}

// Attributes past the end of the fake state are logged by the caller but not stored.
void set_constant(GLuint index, float x, float y, float z, float w)
{
    if (index < st().attribs.size()) st().attribs[index].constant = {x, y, z, w};
}

// Uniform and attribute locations: each new name of a program gets the next number.
GLint fake_location(GLuint program, const GLchar* name)
{
    const std::string key = std::to_string(program) + ":" + name;
    auto found = st().locations.find(key);
    if (found != st().locations.end()) return found->second;
    // Numbers run on across programs, and uniforms and attributes share them. If program 3 asks
    // for a and b, and program 5 then asks for a, they get 0, 1 and 2; asking again returns the
    // same number.
    const int next = int(st().locations.size());
    st().locations[key] = next;
    return next;
}

std::vector<unsigned char>& bound_bytes(GLenum target)
{
    // The map makes an empty entry for a name it has not seen, so a buffer needs no set-up before
    // its first upload.
    return st().buffers[target == GL_ELEMENT_ARRAY_BUFFER ? st().element_buffer : st().array_buffer];
}

// The functions with a fake behaviour: each logs, then acts on the state.
void install_fakes(OGL_gl_table& t)
{
    // The lambdas capture nothing, which is what lets them convert to the plain function pointers
    // of the table. The pointer returned here aims into the string held by the state and lasts
    // until that entry is changed.
    t.glGetString = [](GLenum name) -> const GLubyte* {
        rec().log(gl_call("glGetString", name));
        auto found = st().strings.find(name);
        return found == st().strings.end() ? nullptr
                                           : reinterpret_cast<const GLubyte*>(found->second.c_str());
    };
    t.glGetIntegerv = [](GLenum name, GLint* out) {
        rec().log(gl_call("glGetIntegerv", name, out));
        // A name with no entry leaves the caller's memory as it was, so callers see their own
        // initial value.
        auto found = st().ints.find(name);
        if (found != st().ints.end())
            for (size_t i = 0; i < found->second.size(); ++i) out[i] = found->second[i];
    };
    t.glGetFloatv = [](GLenum name, GLfloat* out) {
        rec().log(gl_call("glGetFloatv", name, out));
        // Float values win; without them the integer entry is converted, so a test need set a
        // value only once for both queries.
        if (auto f = st().floats.find(name); f != st().floats.end()) {
            for (size_t i = 0; i < f->second.size(); ++i) out[i] = f->second[i];
        } else if (auto n = st().ints.find(name); n != st().ints.end()) {
            for (size_t i = 0; i < n->second.size(); ++i) out[i] = float(n->second[i]);
        }
    };
    t.glGetBooleanv = [](GLenum name, GLboolean* out) {
        rec().log(gl_call("glGetBooleanv", name, out));
        auto found = st().ints.find(name);
        if (found != st().ints.end())
            for (size_t i = 0; i < found->second.size(); ++i) out[i] = found->second[i] ? GL_TRUE : GL_FALSE;
    };
    t.glIsEnabled = [](GLenum cap) -> GLboolean {
        rec().log(gl_call("glIsEnabled", cap));
        return st().enabled.count(cap) ? GL_TRUE : GL_FALSE;
    };
    t.glEnable = [](GLenum cap) {
        rec().log(gl_call("glEnable", cap));
        st().enabled.insert(cap);
    };
    t.glDisable = [](GLenum cap) {
        rec().log(gl_call("glDisable", cap));
        st().enabled.erase(cap);
    };
    t.glGenTextures = [](GLsizei n, GLuint* out) {
        rec().log(gl_call("glGenTextures", n, out));
        gen_names(n, out);
    };
    t.glGenBuffers = [](GLsizei n, GLuint* out) {
        rec().log(gl_call("glGenBuffers", n, out));
        gen_names(n, out);
    };
    t.glGenQueries = [](GLsizei n, GLuint* out) {
        rec().log(gl_call("glGenQueries", n, out));
        gen_names(n, out);
    };
    t.glGenVertexArrays = [](GLsizei n, GLuint* out) {
        rec().log(gl_call("glGenVertexArrays", n, out));
        gen_names(n, out);
    };
    t.glGenFramebuffersEXT = [](GLsizei n, GLuint* out) {
        rec().log(gl_call("glGenFramebuffersEXT", n, out));
        gen_names(n, out);
    };
    t.glGenRenderbuffersEXT = [](GLsizei n, GLuint* out) {
        rec().log(gl_call("glGenRenderbuffersEXT", n, out));
        gen_names(n, out);
    };
    t.glCreateShader = [](GLenum type) -> GLuint {
        rec().log(gl_call("glCreateShader", type));
        return st().next_name++;
    };
    t.glCreateProgram = []() -> GLuint {
        rec().log(gl_call("glCreateProgram"));
        return st().next_name++;
    };
    // Every compile succeeds, and any other query answers 0. glGetProgramiv does the same for
    // linking and validation.
    t.glGetShaderiv = [](GLuint shader, GLenum name, GLint* out) {
        rec().log(gl_call("glGetShaderiv", shader, name, out));
        *out = name == GL_COMPILE_STATUS ? GL_TRUE : 0;
    };
    t.glGetProgramiv = [](GLuint program, GLenum name, GLint* out) {
        rec().log(gl_call("glGetProgramiv", program, name, out));
        *out = name == GL_LINK_STATUS || name == GL_VALIDATE_STATUS ? GL_TRUE : 0;
    };
    t.glGetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
        rec().log(gl_call("glGetUniformLocation", program, name));
        return fake_location(program, name);
    };
    t.glGetAttribLocation = [](GLuint program, const GLchar* name) -> GLint {
        rec().log(gl_call("glGetAttribLocation", program, name));
        return fake_location(program, name);
    };
    t.glCheckFramebufferStatusEXT = [](GLenum target) -> GLenum {
        rec().log(gl_call("glCheckFramebufferStatusEXT", target));
        return GL_FRAMEBUFFER_COMPLETE_EXT;
    };
    t.glFenceSync = [](GLenum condition, GLbitfield flags) -> GLsync {
        rec().log(gl_call("glFenceSync", condition, flags));
        // Callers only need a pointer that is not null, so all fences share the address of this
        // static; glClientWaitSync reports them as signaled at once.
        static int s_fence;
        return reinterpret_cast<GLsync>(&s_fence);
    };
    t.glClientWaitSync = [](GLsync sync, GLbitfield flags, GLuint64 timeout) -> GLenum {
        rec().log(gl_call("glClientWaitSync", sync, flags, timeout));
        return GL_ALREADY_SIGNALED;
    };
    t.glBindBuffer = [](GLenum target, GLuint name) {
        rec().log(gl_call("glBindBuffer", target, name));
        if (target == GL_ARRAY_BUFFER) st().array_buffer = name;
        if (target == GL_ELEMENT_ARRAY_BUFFER) st().element_buffer = name;
    };
    t.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        rec().log(gl_call("glBufferData", target, size, data, usage));
        auto& bytes = bound_bytes(target);
        // An upload replaces the whole contents. Null data still sets the size, filled with zeros,
        // so that a later glMapBufferRange finds room.
        bytes.assign(size_t(size), 0);
        if (data) std::memcpy(bytes.data(), data, size_t(size));
    };
    t.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
        rec().log(gl_call("glBufferSubData", target, offset, size, data));
        auto& bytes = bound_bytes(target);
        // The buffer grows when the write ends past it: offset 8 and size 16 need 24 bytes.
        if (size_t(offset + size) > bytes.size()) bytes.resize(size_t(offset + size));
        std::memcpy(bytes.data() + offset, data, size_t(size));
    };
    t.glMapBuffer = [](GLenum target, GLenum access) -> void* {
        rec().log(gl_call("glMapBuffer", target, access));
        // This is the stored data itself, not a copy: writes through it are seen by the next draw,
        // and flush and unmap have nothing to do but log. A later upload that resizes the buffer
        // can move the bytes and leave the pointer stale.
        return bound_bytes(target).data();
    };
    t.glMapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) -> void* {
        rec().log(gl_call("glMapBufferRange", target, int(offset), int(length), access));
        auto& bytes = bound_bytes(target);
        if (offset < 0 || length <= 0 || size_t(offset + length) > bytes.size()) return nullptr;
        return bytes.data() + offset;
    };
    t.glFlushMappedBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr length) {
        rec().log(gl_call("glFlushMappedBufferRange", target, int(offset), int(length)));
    };
    t.glUnmapBuffer = [](GLenum target) -> GLboolean {
        rec().log(gl_call("glUnmapBuffer", target));
        return GL_TRUE;
    };
    t.glActiveTexture = [](GLenum unit) {
        rec().log(gl_call("glActiveTexture", unit));
        // Kept as a plain number, GL_TEXTURE3 as 3, to index the units in glBindTexture, which
        // stores bindings for units 0 to 15.
        st().active_unit = unit - GL_TEXTURE0;
    };
    t.glBindTexture = [](GLenum target, GLuint name) {
        rec().log(gl_call("glBindTexture", target, name));
        if (st().active_unit < 16) st().textures[target][st().active_unit] = name;
    };
    t.glBlendFunc = [](GLenum src, GLenum dst) {
        rec().log(gl_call("glBlendFunc", src, dst));
        // One pair sets both color and alpha, so the alpha fields hold the factors in force
        // whichever of the two blend functions was called.
        st().blend_src = st().blend_src_alpha = src;
        st().blend_dst = st().blend_dst_alpha = dst;
    };
    t.glBlendFuncSeparate = [](GLenum src, GLenum dst, GLenum src_alpha, GLenum dst_alpha) {
        rec().log(gl_call("glBlendFuncSeparate", src, dst, src_alpha, dst_alpha));
        st().blend_src = src;
        st().blend_dst = dst;
        st().blend_src_alpha = src_alpha;
        st().blend_dst_alpha = dst_alpha;
    };
    t.glDepthMask = [](GLboolean on) {
        rec().log(gl_call("glDepthMask", on));
        st().depth_write = on != GL_FALSE;
    };
    t.glScissor = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        rec().log(gl_call("glScissor", x, y, w, h));
        st().scissor_box = {x, y, w, h};
    };
    t.glUseProgram = [](GLuint program) {
        rec().log(gl_call("glUseProgram", program));
        st().program = program;
    };
    t.glUniformMatrix4fv = [](GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
        rec().log(gl_call("glUniformMatrix4fv", location, count, transpose, v));
        std::array<float, 16> m;
        // A 4 x 4 matrix is 16 floats. It is copied because the caller's array may be gone when
        // the test looks, and appended, so the list keeps the order of the uploads.
        std::copy(v, v + 16, m.begin());
        st().uniform_matrices.emplace_back(location, m);
    };
    t.glVertexAttribPointer = [](GLuint index, GLint size, GLenum type, GLboolean normalized,
                                 GLsizei stride, const void* pointer) {
        rec().log(gl_call("glVertexAttribPointer", index, size, type, normalized, stride, pointer));
        if (index >= st().attribs.size()) return;
        gl_fake_attrib& a = st().attribs[index];
        a.size = size;
        a.type = type;
        a.normalized = normalized != GL_FALSE;
        a.stride = stride;
        a.pointer = pointer;
        // GL ties an attribute to the buffer bound at this call, not at the draw, so the name is
        // saved here; binding another buffer afterwards does not change where the attribute reads.
        a.buffer = st().array_buffer;
    };
    t.glEnableVertexAttribArray = [](GLuint index) {
        rec().log(gl_call("glEnableVertexAttribArray", index));
        if (index < st().attribs.size()) st().attribs[index].enabled = true;
    };
    t.glDisableVertexAttribArray = [](GLuint index) {
        rec().log(gl_call("glDisableVertexAttribArray", index));
        if (index < st().attribs.size()) st().attribs[index].enabled = false;
    };
    t.glVertexAttrib1f = [](GLuint i, GLfloat x) {
        rec().log(gl_call("glVertexAttrib1f", i, x));
        // GL fills the components not given with 0, 0 and 1; the two- and three-value forms below
        // do the same.
        set_constant(i, x, 0, 0, 1);
    };
    t.glVertexAttrib2f = [](GLuint i, GLfloat x, GLfloat y) {
        rec().log(gl_call("glVertexAttrib2f", i, x, y));
        set_constant(i, x, y, 0, 1);
    };
    t.glVertexAttrib3f = [](GLuint i, GLfloat x, GLfloat y, GLfloat z) {
        rec().log(gl_call("glVertexAttrib3f", i, x, y, z));
        set_constant(i, x, y, z, 1);
    };
    t.glVertexAttrib4f = [](GLuint i, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
        rec().log(gl_call("glVertexAttrib4f", i, x, y, z, w));
        set_constant(i, x, y, z, w);
    };
    t.glVertexAttrib4fv = [](GLuint i, const GLfloat* v) {
        // Logs the four values instead of the address, so the entry can be compared with an
        // expected one.
        rec().log(gl_call("glVertexAttrib4fv", i, v[0], v[1], v[2], v[3]));
        set_constant(i, v[0], v[1], v[2], v[3]);
    };
    t.glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        rec().log(gl_call("glDrawArrays", mode, first, count));
        rec().record_draw("glDrawArrays", mode, sequence(first, count), 1);
    };
    t.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        rec().log(gl_call("glDrawElements", mode, count, type, indices));
        rec().record_draw("glDrawElements", mode, read_indices(count, type, indices), 1);
    };
    t.glDrawArraysInstancedARB = [](GLenum mode, GLint first, GLsizei count, GLsizei instances) {
        rec().log(gl_call("glDrawArraysInstancedARB", mode, first, count, instances));
        rec().record_draw("glDrawArraysInstancedARB", mode, sequence(first, count), instances);
    };
    t.glDrawElementsInstancedARB = [](GLenum mode, GLsizei count, GLenum type, const void* indices,
                                      GLsizei instances) {
        rec().log(gl_call("glDrawElementsInstancedARB", mode, count, type, indices, instances));
        rec().record_draw("glDrawElementsInstancedARB", mode, read_indices(count, type, indices),
                          instances);
    };
}

const char* glx_client_extensions()
{
    return st().glx_client_extensions.c_str();
}

} // namespace

// Only one recorder may live at a time: a second would take over g_active, and its end would leave
// null there for the first.
gl_recorder::gl_recorder()
{
    saved_ = glExt;
    OGL_gl_table& t = g_recording;
// Each slot first gets the plain logging function, then install_fakes overwrites those that need
// behaviour. The other order would wipe out the fakes.
#define HALDEN_RECORD_SLOT(name, type) t.name = &recording<ogl_fn_##name, type>::call;
    OGL_GL_FUNCS(HALDEN_RECORD_SLOT)
#undef HALDEN_RECORD_SLOT
    install_fakes(t);
    // The cast limits the assignment to the table part of glExt.
    static_cast<OGL_gl_table&>(glExt) = t;
    // Set before the driver hooks go in, because both of them read the active recorder's state.
    g_active = this;
    OGL_set_probe_driver({&gl_recorder::lookup, &glx_client_extensions});
    // record_draw takes attribute 0 as the position. It starts switched on, so a draw reads its
    // pointer even if nobody enabled it.
    state.attribs[0].enabled = true;
}

// The hooks and the table go first and g_active last, since the functions behind them follow that
// pointer.
gl_recorder::~gl_recorder()
{
    OGL_set_probe_driver({});
    static_cast<OGL_gl_table&>(glExt) = saved_;
    g_active = nullptr;
}

// Null when no recorder is alive.
gl_recorder* gl_recorder::active()
{
    return g_active;
}

namespace {

// The opening parenthesis is part of the match, so asking for glDrawArrays does not also return
// the calls to glDrawArraysInstancedARB.
std::vector<std::string> calls_named(const std::vector<std::string>& calls, const std::string& name)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
    return out;
}

} // namespace

std::vector<std::string> gl_recorder::calls_to(const std::string& name) const
{
    return calls_named(calls_, name);
}

// The fake state stays: buffers, bindings and switches set up before the call still count for the
// draws after it.
void gl_recorder::clear()
{
    calls_.clear();
    draws_.clear();
}

void gl_recorder::set_driver(const std::string& vendor, const std::string& renderer,
                             const std::string& version, const std::string& extensions, const char* glsl)
{
    state.strings[GL_VENDOR] = vendor;
    state.strings[GL_RENDERER] = renderer;
    state.strings[GL_VERSION] = version;
    state.strings[GL_EXTENSIONS] = extensions;
    // Without a version string the entry is removed, so glGetString answers null for it, even if
    // an earlier call had set one.
    if (glsl)
        state.strings[GL_SHADING_LANGUAGE_VERSION] = glsl;
    else
        state.strings.erase(GL_SHADING_LANGUAGE_VERSION);
}

void* gl_recorder::lookup(const char* name)
{
    // Noted before any decision, so the list also shows the names that are answered with null. A
    // name in missing_procs wins over one in extra_procs, and both win over the recording table.
    st().asked_procs.push_back(name);
    if (st().missing_procs.count(name)) return nullptr;
    if (auto extra = st().extra_procs.find(name); extra != st().extra_procs.end()) return extra->second;
    void* found = nullptr;
    int index = 0;
    OGL_for_each_gl_slot(g_recording, [&](const char* slot_name, auto& slot) {
        // index follows the slot order and must advance for every slot, which is why it is stepped
        // in the first test, the one that always runs. Slots before glDrawBuffers are never found
        // by name.
        if (index++ >= ogl_fn_glDrawBuffers && std::strcmp(slot_name, name) == 0)
            found = reinterpret_cast<void*>(slot);
    });
    return found;
}

// Reads all attribute values at the time of the call, so later uploads cannot alter the record. A
// repeated index gives a repeated vertex, which keeps vertices[i] paired with indices[i];
// drawn_text relies on that.
void gl_recorder::record_draw(const char* call, GLenum mode, const std::vector<unsigned>& indices,
                              int instances)
{
    gl_draw d;
    d.call = call;
    d.mode = mode;
    d.indices = indices;
    d.instances = instances;
    for (unsigned i : indices) {
        gl_vertex v;
        // The last argument cuts only constants: a normal whose array is off yields three of its
        // four stored values, while an enabled array yields as many as its own size.
        v.position = attrib_values(0, i, 4);
        v.normal = attrib_values(1, i, 3);
        v.color = attrib_values(2, i, 4);
        v.texcoord0 = attrib_values(8, i, 2);
        // Left empty when the array is off, so a test can tell a draw with one set of texture
        // coordinates from one with two.
        if (state.attribs[9].enabled) v.texcoord1 = attrib_values(9, i, 2);
        d.vertices.push_back(std::move(v));
    }
    d.textures = state.textures;
    if (auto found = state.textures.find(GL_TEXTURE_2D); found != state.textures.end())
        d.textures_2d = found->second;
    d.blend = state.enabled.count(GL_BLEND) != 0;
    d.blend_src = state.blend_src;
    d.blend_dst = state.blend_dst;
    d.blend_src_alpha = state.blend_src_alpha;
    d.blend_dst_alpha = state.blend_dst_alpha;
    d.depth_test = state.enabled.count(GL_DEPTH_TEST) != 0;
    d.depth_write = state.depth_write;
    d.scissor = state.enabled.count(GL_SCISSOR_TEST) != 0;
    d.scissor_box = state.scissor_box;
    d.program = state.program;
    draws_.push_back(std::move(d));
}

} // namespace halden_test

// ---------------------------------------------------------------------------
// The tap: log, then the function the slot held.

namespace halden_test {

namespace {

gl_tap* g_tap = nullptr;
// Guards g_tap_calls only. g_tap and the saved functions are read without it, so a tap must be
// made and destroyed while no other thread is making GL calls.
std::mutex g_tap_mutex;
std::vector<std::string> g_tap_calls;

template <int I, class F>
struct tapping;
template <int I, class R, class... A>
struct tapping<I, R (*)(A...)> {
    // The function the slot held. There is one per slot, because a plain function pointer has no
    // place to keep it.
    static inline R (*real)(A...) = nullptr;
    static R call(A... a)
    {
        // Logged before the real call, so the entry is there even if the driver does not return.
        g_tap->log(gl_call(k_ogl_fn_names[I], a...));
        return real(a...);
    }
};

} // namespace

gl_tap::gl_tap()
{
    saved_ = glExt;
    OGL_gl_table& t = glExt;
// A slot that was null stays null, so code that tests a slot to see whether a function exists gets
// the same answer with the tap in place.
#define HALDEN_TAP_SLOT(name, type) \
    tapping<ogl_fn_##name, type>::real = saved_.name; \
    t.name = saved_.name ? &tapping<ogl_fn_##name, type>::call : nullptr;
    OGL_GL_FUNCS(HALDEN_TAP_SLOT)
#undef HALDEN_TAP_SLOT
    g_tap = this;
}

gl_tap::~gl_tap()
{
    // The table is restored before g_tap is cleared, because a tapped function follows that
    // pointer. The log is not a member and would outlive the tap, so it is emptied for the next
    // one.
    static_cast<OGL_gl_table&>(glExt) = saved_;
    g_tap = nullptr;
    clear();
}

void gl_tap::log(std::string call)
{
    std::lock_guard<std::mutex> hold(g_tap_mutex);
    g_tap_calls.push_back(std::move(call));
}

// Returns copies made under the lock, so the result stays valid while more calls are logged.
std::vector<std::string> gl_tap::calls_to(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(g_tap_mutex);
    return calls_named(g_tap_calls, name);
}

void gl_tap::clear()
{
    std::lock_guard<std::mutex> hold(g_tap_mutex);
    g_tap_calls.clear();
}

} // namespace halden_test

namespace halden_test {

// A destructor's body runs before its members and bases are destroyed, so both resets happen while
// those still exist.
gl_recorded_context::~gl_recorded_context()
{
    OGL_reset_draw_state();
    OGL_reset_layer_state();
}

} // namespace halden_test
