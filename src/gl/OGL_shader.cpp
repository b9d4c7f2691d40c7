/*
 * Builds GLSL programs from named resources and tracks which one is bound. A constructor records
 * the names, sizes the vectors that run parallel to them and calls reload, which compiles each
 * stage through build_stage, links, and looks up the locations. Afterwards bind, push and pop move
 * current_shader, and the uniform setters compare with the value cache before they reach GL. A
 * reload keeps the program object and its id but renews locations, cached values and block
 * descriptors.
 */
#include "OGL_shader.h"

#include "FILE_paths.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_stat.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "xmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

// bind goes by this pointer and does not ask GL, so a glUseProgram call made outside this class
// would leave the two out of step.
OGL_shader* OGL_shader::current_shader = nullptr;
// An entry may be null: nothing was bound at the push, or the saved program has been destroyed
// since.
std::vector<OGL_shader*> OGL_shader::stack;
std::set<OGL_shader*> OGL_shader::shaders;

namespace {

constexpr int k_program_bit = 0x2;
// The main text is scanned with 10 and each included text with one less, so a file that includes
// itself is pasted ten times before its directive is left standing.
constexpr int k_include_depth = 10;
constexpr int k_interactive_attempts = 3;

UTL_stat g_num_shaders("shader/total_shaders", stat_type_total, 0.0f);
UTL_remote_cmd cmd_do_pick_tex("Reload Pixel Shaders...", &OGL_shader::do_reload);

std::string resource_path(const std::string& name)
{
    return "RESOURCE:" + name;
}

std::vector<std::string> list_of(const char* const* names)
{
    std::vector<std::string> out;
    for (const char* const* n = names; n && *n; ++n) out.emplace_back(*n);
    return out;
}

// Copies the entries shallowly: name and desc still point at the caller's data, which must live as
// long as the program because reload reads it again.
std::vector<OGL_buniform_t> list_of(const OGL_buniform_t* blocks)
{
    std::vector<OGL_buniform_t> out;
    for (const OGL_buniform_t* b = blocks; b && b->name; ++b) out.push_back(*b);
    return out;
}

// The whole text of a file or resource; false when it yields nothing.
bool read_source(const std::string& path, std::string& out)
{
    // The bytes are copied into out, so no pointer into the mapped file is needed after this call.
    xmap_class file(path);
    if (!file.begin || file.begin == file.end) return false;
    out.assign(file.begin, size_t(file.end - file.begin));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] source assembly

std::string OGL_shader_header(OGL_shader_stage stage, int glsl_version, bool core_profile)
{
    // GLSL wants #version ahead of everything but comments and blanks, so this text has to be the
    // first piece handed to the compiler. Outside the core profile the highest matching step wins:
    // 330 gives "150 compatibility", 140 gives 130, 120 gives 120, and 110 gets no version line at
    // all.
    std::string h;
    if (core_profile) {
        switch (stage) {
        case OGL_shader_stage::vertex:
            // Maps the old storage words to the new ones. A varying is an output here and an input
            // in the fragment stage, so one source text can serve both kinds of profile.
            h = "#version 150\n#define varying out\n#define attribute in\n#define HAS_CORE 1\n";
            break;
        case OGL_shader_stage::geometry: h = "#version 150\n#define HAS_CORE 1\n"; break;
        case OGL_shader_stage::fragment:
            // Writes to gl_FragColor land in out_frag_color, the name that reload binds to colour
            // output 0; the two spellings must stay the same.
            h = "#version 150\n#define varying in\n#define gl_FragColor out_frag_color\n"
                "out vec4 out_frag_color;\n#define HAS_CORE 1\n";
            break;
        }
    } else if (glsl_version > 149) {
        h = "#version 150 compatibility\n";
    } else if (glsl_version > 129) {
        h = "#version 130\n";
    } else if (glsl_version > 119) {
        h = "#version 120\n";
    }
    switch (stage) {
    case OGL_shader_stage::vertex: h += "#define VSHADER 1\n#define GSHADER 0\n#define FSHADER 0\n"; break;
    case OGL_shader_stage::geometry: break;
    case OGL_shader_stage::fragment: h += "#define VSHADER 0\n#define GSHADER 0\n#define FSHADER 1\n"; break;
    }
    return h;
}

std::string OGL_shader_common_block(const OGL_extensions& ext, bool has_gshader)
{
    // A capability that is off is defined as 0, not left undefined, so sources have to test these
    // macros with #if and not with #ifdef.
    std::string b = "#define APL 0\n#define IBM 0\n#define LIN 1\n#define MOBILE 0\n";
    const struct {
        const char* name;
        bool on;
    } macros[] = {
        {"LIMITED", ext.first_gen_shaders != 0}, {"HAS_GSHADER", has_gshader},
        {"HAS_SRGB", ext.framebuffer_srgb != 0}, {"HAS_SHADER_LOD", ext.shad_lod_avail != 0},
        {"HAS_UBO", ext.ubo_avail != 0},         {"HAS_ARRAY_TEX", ext.array_tex_avail != 0},
    };
    for (const auto& m : macros) b += std::string("#define ") + m.name + (m.on ? " 1\n" : " 0\n");
    return b;
}

std::string OGL_expand_includes(std::string_view text, int depth)
{
    // The match is literal, with one space and a double quote. Other spellings pass through to the
    // compiler, and a directive inside a GLSL comment is expanded too.
    static constexpr std::string_view directive = "#include \"";
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find(directive, pos);
        if (at == std::string_view::npos) break;
        const size_t name_begin = at + directive.size();
        const size_t close = text.find('"', name_begin);
        // pos still marks the end of the last handled directive, so the append after the loop
        // carries over this unclosed one together with the text in front of it.
        if (close == std::string_view::npos) {
            halden_log_text("Aborted #include directive because there was no closign quote.\n");
            break;
        }
        const std::string name(text.substr(name_begin, close - name_begin));
        out.append(text.substr(pos, at - pos));
        // From here the directive counts as consumed, so each branch below has to put something in
        // its place: the included text or the directive itself.
        pos = close + 1;
        std::string included;
        if (depth < 1) {
            halden_log_line() << "Aborted #include directive because " << name
                              << " is part of an include-infinite loop, or at least too many includes.\n";
            out.append(text.substr(at, pos - at));
        } else if (!read_source(resource_path(name), included)) {
            out.append(text.substr(at, pos - at));   // the compiler decides; nothing to report
        } else {
            out += OGL_expand_includes(included, depth - 1);
        }
    }
    out.append(text.substr(pos));
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] the program

OGL_shader::OGL_shader(const char* vertex, const char* geometry, const char* fragment, const char* prefix_text,
                       const char* const* uniforms, const OGL_buniform_t* block_list, const char* const* attributes)
    : OGL_shader(std::string(vertex ? vertex : ""), std::string(geometry ? geometry : ""),
                 std::string(fragment ? fragment : ""), prefix_text, list_of(uniforms), list_of(block_list),
                 list_of(attributes))
{
}

// Does the work for both constructors. The program object and the sized vectors must exist before
// reload runs, since it attaches shaders to the one and writes the others by index.
OGL_shader::OGL_shader(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                       const char* prefix_text, const std::vector<std::string>& uniforms,
                       const std::vector<OGL_buniform_t>& block_list, const std::vector<std::string>& attributes)
{
    g_num_shaders.value += 1;
    shaders.insert(this);
    vertex_path = resource_path(vertex);
    if (!geometry.empty()) geometry_path = resource_path(geometry);
    fragment_path = resource_path(fragment);
    // A null or empty prefix becomes a comment line, which changes nothing in the GLSL but shows
    // in the log that none was given.
    prefix = prefix_text && *prefix_text ? prefix_text : "// no prefix\n";
    program = glExt.glCreateProgram();
    uniform_names = uniforms;
    attrib_names = attributes;
    // The index taken by apply_ubo counts in this filtered list; an entry without a name takes no
    // place in it.
    for (const OGL_buniform_t& b : block_list)
        if (b.name) blocks.push_back(b);
    uniform_locs.assign(uniform_names.size(), -1);
    uniform_cache.assign(uniform_names.size(), uniform_cache_t{});
    attrib_locs.assign(attrib_names.size(), -1);
    applied_generations.assign(blocks.size(), 0);
    block_descs.assign(blocks.size(), nullptr);
    reload(0);
}

OGL_shader::~OGL_shader()
{
    g_num_shaders.value -= 1;
    shaders.erase(this);
    // A later OGL_shader may be allocated at the same address, and bind would then take it for the
    // bound program if the pointer stayed.
    if (current_shader == this) current_shader = nullptr;
    // Entries become null and are not removed, so the depth stays right for pushes that still wait
    // for their pop. Such a pop ends with no program bound.
    std::replace(stack.begin(), stack.end(), this, static_cast<OGL_shader*>(nullptr));
    // without a loaded table (a run that never probed) there is nothing to delete
    if (glExt.glDeleteShader && glExt.glDeleteProgram) {
        // GL only marks a shader for deletion while it is attached; it goes once the program that
        // holds it is gone.
        for (unsigned obj : {fragment_obj, geometry_obj, vertex_obj})
            if (obj) glExt.glDeleteShader(obj);
        glExt.glDeleteProgram(program);
    }
    for (uni_desc_for_shader_t* d : block_descs) std::free(d);
}

// The unconditional form, for bind and pop, which have made their own checks. Without a current
// context the dirty bit is skipped but glUseProgram is still called.
void OGL_shader::make_current()
{
    if (OGL_context* ctx = OGL_current_ctx()) ctx->dirty_flags |= k_program_bit;
    glExt.glUseProgram(program);
    current_shader = this;
}

int OGL_shader::bind()
{
    if (current_shader == this) return 0;
    make_current();
    return 1;
}

void OGL_shader::unbind_shaders()
{
    if (!current_shader) return;
    glExt.glUseProgram(0);
    current_shader = nullptr;
}

// Only records the pointer; the bound program stays bound.
void OGL_shader::push()
{
    stack.push_back(current_shader);
}

void OGL_shader::pop()
{
    if (!rel_assert(!stack.empty())) return;
    OGL_shader* saved = stack.back();
    stack.pop_back();
    // The saved program is bound already, so neither GL nor the dirty bit is touched.
    if (saved == current_shader) return;
    if (saved)
        saved->make_current();
    else
        unbind_shaders();
}

// An index outside the list throws at the first line, which keeps the unchecked subscript further
// down in range. The kind is part of the comparison: after set_uniform_2f has stored 1.0 in
// value[0], setting the int 1 still goes to GL.
void OGL_shader::set_uniform_1i(int index, int value)
{
    uniform_cache_t& c = uniform_cache.at(size_t(index));
    if (c.kind == 1 && c.value[0] == float(value)) return;
    // Recorded even if the program lacks the uniform. glUniform acts on the bound program, so a
    // call made while another one is bound would leave this cache claiming a value that its own
    // program never received.
    c.kind = 1;
    c.value[0] = float(value);
    const int location = uniform_locs[size_t(index)];
    if (location != -1) glExt.glUniform1i(location, value);
}

// Both components must match for the call to be skipped: going from (1, 2) to (1, 3) sends both
// again.
void OGL_shader::set_uniform_2f(int index, float x, float y)
{
    uniform_cache_t& c = uniform_cache.at(size_t(index));
    if (c.kind == 6 && c.value[0] == x && c.value[1] == y) return;
    c.kind = 6;
    c.value[0] = x;
    c.value[1] = y;
    const int location = uniform_locs[size_t(index)];
    if (location != -1) glExt.glUniform2f(location, x, y);
}

// With uniform buffers, the buffer goes to the binding point that reload tied to the program's
// block. Otherwise OGL_legacy_apply gets the descriptor made at link time and this program's own
// generation slot; a null descriptor means nothing is done.
void OGL_shader::apply_ubo(int index, OGL_ubo* ubo)
{
    const size_t i = size_t(index);
    if (glExt.ubo_avail)
        OGL_bind_ubo(blocks.at(i).binding, ubo);
    else if (block_descs.at(i))
        OGL_legacy_apply(block_descs[i], ubo, &applied_generations[i]);
}

namespace {

// The compiler's or linker's log of a shader or program object.
std::string info_log(GLuint object, PFNGLGETSHADERIVPROC get_iv, PFNGLGETSHADERINFOLOGPROC get_log)
{
    // The length includes the terminator, while got does not, so the final resize trims it. Shader
    // and program queries have the same signatures, which lets one function serve both.
    GLint length = 0;
    get_iv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 0)), '\0');
    GLsizei got = 0;
    if (length > 0) get_log(object, length, &got, log.data());
    log.resize(size_t(std::max(got, 0)));
    return log;
}

} // namespace

void OGL_shader::write_log(const std::string& name, const std::string& log, const std::string& common) const
{
    halden_log_text("=====" + name + "=====\n" + "   (prefix:\n" + common + prefix + "end prefix)\n" + log + "\n");
    std::printf("%s: %s\n", name.c_str(), log.c_str());
    // Flushed at once because the alert that follows a failure may end the program.
    std::fflush(stdout);
}

// Replaces the stage's object by a freshly compiled one; false when the
// source is missing or does not compile.
bool OGL_shader::build_stage(unsigned& object, OGL_shader_stage stage, const std::string& path,
                             const std::string& common)
{
    // On a first build object is 0 and this is skipped. Later the old shader must leave the
    // program, or the next link would still include it.
    if (object) {
        glExt.glDetachShader(program, object);
        glExt.glDeleteShader(object);
        object = 0;
    }
    const GLenum type = stage == OGL_shader_stage::vertex     ? GL_VERTEX_SHADER
                        : stage == OGL_shader_stage::geometry ? GL_GEOMETRY_SHADER_EXT
                                                              : GL_FRAGMENT_SHADER;
    object = glExt.glCreateShader(type);
    std::string source;
    if (!read_source(path, source)) {
        ZAZOVO_ALERT(UTL_translate_string("We were unable to load the shader file:"), path, "",
                     UTL_translate_string("Re-run the Halden installer/updater to correct this problem."),
                     ZAZOVO_alert_stop);
        return false;   // only where the alert does not end the program
    }
    const std::string text = OGL_expand_includes(source, k_include_depth);
    const std::string header = OGL_shader_header(stage, glExt.glsl_version, glExt.core_profile != 0);
    // The order is fixed: the version line, then the macros, then the prefix that may test them,
    // then the text that uses all of it. Explicit lengths spare GL the search for terminators, and
    // it copies the text during the call, so the local strings may go afterwards.
    const GLchar* pieces[4] = {header.data(), common.data(), prefix.data(), text.data()};
    const GLint lengths[4] = {GLint(header.size()), GLint(common.size()), GLint(prefix.size()),
                              GLint(text.size())};
    glExt.glShaderSource(object, 4, pieces, lengths);
    glExt.glCompileShader(object);
    GLint ok = GL_FALSE;
    glExt.glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
    if (!ok) write_log(path, info_log(object, glExt.glGetShaderiv, glExt.glGetShaderInfoLog), common);
    // Attached even when compilation failed, so that the next build finds it attached when it
    // detaches it.
    glExt.glAttachShader(program, object);
    return ok == GL_TRUE;
}

// Starts over from the files on each round, so with interactive set a source corrected in the
// meantime is picked up. Success leaves at once; without interactive there is a single round.
void OGL_shader::reload(int interactive)
{
    for (int attempt = 1;; ++attempt) {
        // Linking resets uniforms to their defaults, so an old cached value would suppress a set
        // call that is needed. Clearing kind is enough, as value is compared only after kind
        // matches.
        for (uniform_cache_t& c : uniform_cache) c.kind = 0;
        const std::string common = OGL_shader_common_block(glExt, !geometry_path.empty());

        bool ok = build_stage(vertex_obj, OGL_shader_stage::vertex, vertex_path, common);
        if (geometry_obj) {
            glExt.glDetachShader(program, geometry_obj);
            glExt.glDeleteShader(geometry_obj);
            geometry_obj = 0;
        }
        if (!geometry_path.empty())
            ok = build_stage(geometry_obj, OGL_shader_stage::geometry, geometry_path, common) && ok;
        // build_stage stands left of && so that this stage is compiled and logged even when an
        // earlier one has failed.
        ok = build_stage(fragment_obj, OGL_shader_stage::fragment, fragment_path, common) && ok;
        if (geometry_obj) {
            // These parameters, the attribute locations and the fragment output take effect at the
            // next link, so they must precede glLinkProgram. The geometry stage takes triangles
            // and may emit at most three vertices for each.
            glExt.glProgramParameteriEXT(program, GL_GEOMETRY_VERTICES_OUT_EXT, 3);
            glExt.glProgramParameteriEXT(program, GL_GEOMETRY_INPUT_TYPE_EXT, GL_TRIANGLES);
            glExt.glProgramParameteriEXT(program, GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_TRIANGLE_STRIP);
        }
        // The position in the list is the location: the third name gets 2.
        for (size_t i = 0; i < attrib_names.size(); ++i)
            glExt.glBindAttribLocation(program, GLuint(i), attrib_names[i].c_str());
        if (glExt.core_profile) glExt.glBindFragDataLocationEXT(program, 0, "out_frag_color");

        glExt.glLinkProgram(program);
        GLint linked = GL_FALSE;
        glExt.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            write_log(vertex_path + "+" + fragment_path,
                      info_log(program, glExt.glGetProgramiv, glExt.glGetProgramInfoLog), common);
            ok = false;
        }

        // Asked for after linking, because a link may hand out new locations. A name that the
        // linked program does not use gives -1.
        for (size_t i = 0; i < attrib_names.size(); ++i)
            attrib_locs[i] = glExt.glGetAttribLocation(program, attrib_names[i].c_str());
        for (size_t i = 0; i < uniform_names.size(); ++i)
            uniform_locs[i] = glExt.glGetUniformLocation(program, uniform_names[i].c_str());

        for (size_t i = 0; i < blocks.size(); ++i) {
            if (glExt.ubo_avail) {
                // A link puts the blocks back on their default binding, hence the repeat on each
                // reload. A block listed as "view" is looked up as "ubo_view"; one that the
                // program does not use has no index and is passed over.
                const std::string name = std::string("ubo_") + blocks[i].name;
                const GLuint index = glExt.glGetUniformBlockIndex(program, name.c_str());
                if (index != GL_INVALID_INDEX) glExt.glUniformBlockBinding(program, index, GLuint(blocks[i].binding));
            } else {
                // The descriptor was made for the previous link, so it is released and made anew;
                // free ignores the null of a first build.
                std::free(block_descs[i]);
                block_descs[i] = OGL_apply_desc_to_shader(program, blocks[i].name, blocks[i].desc);
                applied_generations[i] = 0;   // linking reset the uniforms
            }
        }

        if (ok) return;
        (void)glExt.glGetError();   // the failure's own error is reported above
        // With current_shader null, the next bind calls glUseProgram again instead of taking the
        // earlier binding as still in force.
        unbind_shaders();
        ZAZOVO_ALERT("There was a problem processing a GLSL pixel shader.",
                     "You may need to rerun the installer or update your graphics drivers.", vertex_path,
                     fragment_path, interactive ? ZAZOVO_alert_notice : ZAZOVO_alert_stop);
        if (!interactive) return;   // only where the alert does not end the program
        // attempt runs 1, 2, 3, so the third failure still shows its notice and then returns.
        if (attempt == k_interactive_attempts) {
            halden_log_line() << "Gave up rebuilding " << vertex_path << "+" << fragment_path << " after "
                              << k_interactive_attempts << " failed attempts in a row.\n";
            return;
        }
    }
}

void OGL_shader::reload_all_shaders(int interactive)
{
    // Each program gets its own rounds of attempts. reload neither adds nor removes entries, so
    // the iteration stays valid.
    for (OGL_shader* s : shaders) s->reload(interactive);
}

void OGL_shader::do_reload()
{
    reload_all_shaders(1);
}

void OGL_shader::dump()
{
    const struct {
        unsigned object;
        const char* title;
        const char* file;
        const std::string& path;
    } stages[] = {
        {vertex_obj, "SHADER SOURCE FOR VERTEX SHADER: ", "broken_vshad.glsl", vertex_path},
        {geometry_obj, "SHADER SOURCE FOR GEOMETRY SHADER: ", "broken_gshad.glsl", geometry_path},
        {fragment_obj, "SHADER SOURCE FOR FRAGMENT SHADER: ", "broken_fshad.glsl", fragment_path},
    };
    for (const auto& s : stages) {
        if (!s.object) continue;
        halden_log_text(s.title + s.path + "\n");
        GLint length = 0;
        // The length counts the terminator and got does not: 100 characters give 101 and 100, and
        // the resize drops the spare byte. GL returns the pieces joined, so header, macros and
        // prefix show up in the dump as well.
        glExt.glGetShaderiv(s.object, GL_SHADER_SOURCE_LENGTH, &length);
        std::string source(size_t(std::max(length, 0)), '\0');
        GLsizei got = 0;
        if (length > 0) glExt.glGetShaderSource(s.object, length, &got, source.data());
        source.resize(size_t(std::max(got, 0)));
        halden_log_text(source + "\n");
        std::string file = resource_path(s.file);
        set_path_to_full(file);
        // The file names are shared by all programs, so each dump replaces the last one. If the
        // file cannot be opened, the log still has the text.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (out) out << source;
    }
    if (geometry_obj) {
        GLint vertices = 0, input = 0, output = 0;
        glExt.glGetProgramiv(program, GL_GEOMETRY_VERTICES_OUT_EXT, &vertices);
        glExt.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE_EXT, &input);
        glExt.glGetProgramiv(program, GL_GEOMETRY_OUTPUT_TYPE_EXT, &output);
        halden_log_line() << "Prog: " << program << "\n"
                          << "GL_GEOMETRY_VERTICES_OUT_EXT: " << vertices << "\n"
                          << "GL_GEOMETRY_INPUT_TYPE_EXT: " << OGL_get_token_name(unsigned(input)) << "\n"
                          << "GL_GEOMETRY_OUTPUT_TYPE_EXT: " << OGL_get_token_name(unsigned(output)) << "\n";
    }
}
