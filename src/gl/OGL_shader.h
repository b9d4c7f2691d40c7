// OGL_shader: one linked GLSL program built from embedded sources
// ("RESOURCE:<name>"). Each stage gets, in front of its text with the
// #include directives expanded, a generated header (GLSL version and stage
// macros), a common block (platform and capability macros) and the caller's
// prefix. Standard attributes are bound to fixed locations, the listed
// uniforms are looked up by index, uniform blocks are bound, and a value
// cache per uniform lets callers reach GL only when a value changes.
// The class also keeps the bound program (current_shader), a stack to save
// and restore it, and a registry of every live program for reloading.
// A source that cannot be read, or a failed compile or link at start-up,
// ends the program through an alert; every failure writes its log to the
// log file first.
// Drawing thread only: the statics are unlocked.
// [SECTION] source assembly
// [SECTION] the program
#pragma once

#include "OGL_ubo.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class OGL_extensions;

// One uniform block of a program. Lists end with a null name.
struct OGL_buniform_t {
    const char* name;
    int binding;
    const uni_desc_entry_t* desc;
};

// ---------------------------------------------------------------------------
// [SECTION] source assembly
enum class OGL_shader_stage { vertex, geometry, fragment };

// The version line (by glsl_version, or the core header) and the stage's
// macros; the geometry stage has no stage macros.
std::string OGL_shader_header(OGL_shader_stage stage, int glsl_version, bool core_profile);
// APL, IBM, LIN, MOBILE, then the six capability macros as 0 or 1.
std::string OGL_shader_common_block(const OGL_extensions& ext, bool has_gshader);
// Replaces each `#include "name"` by the expanded text of RESOURCE:name, to
// depth levels; what the directive cannot reach stays in the text.
std::string OGL_expand_includes(std::string_view text, int depth);

// ---------------------------------------------------------------------------
// [SECTION] the program
class OGL_shader {
public:
    struct uniform_cache_t {
        int kind = 0;   // 0 nothing cached, 1 one int (as a float), 6 two floats
        float value[4] = {};
    };

    // Names without "RESOURCE:"; geometry, prefix and the null-terminated
    // lists may be null. Returns once linked (or the program has ended).
    OGL_shader(const char* vertex, const char* geometry, const char* fragment, const char* prefix,
               const char* const* uniforms, const OGL_buniform_t* blocks, const char* const* attributes);
    // An empty geometry name means no geometry stage.
    OGL_shader(const std::string& vertex, const std::string& geometry, const std::string& fragment,
               const char* prefix, const std::vector<std::string>& uniforms,
               const std::vector<OGL_buniform_t>& blocks, const std::vector<std::string>& attributes);
    ~OGL_shader();
    OGL_shader(const OGL_shader&) = delete;
    OGL_shader& operator=(const OGL_shader&) = delete;

    unsigned get_gl_id() const { return program; }
    // -1 when the program lacks it; an index outside the list throws
    // std::out_of_range (a programming error).
    int get_uniform_loc(int index) const { return uniform_locs.at(size_t(index)); }

    // 0 when already bound; else bit 0x2 in dirty_flags, glUseProgram, 1.
    int bind();
    static void unbind_shaders();
    static void push();
    static void pop();   // pairs with push

    // The program must be bound. GL is called only when the cached value
    // differs and the program has the uniform.
    void set_uniform_1i(int index, int value);            // kind 1
    void set_uniform_2f(int index, float x, float y);     // kind 6
    const uniform_cache_t& cache(int index) const { return uniform_cache.at(size_t(index)); }

    void apply_ubo(int index, OGL_ubo* ubo);

    // Builds again from the sources. interactive 0: a failure ends the
    // program; 1: the user is told and it tries again, at most three times.
    void reload(int interactive);
    static void reload_all_shaders(int interactive);
    static void do_reload();   // the "Reload Pixel Shaders..." command

    // The stage sources as GL holds them, to the log and to files named
    // "RESOURCE:broken_?shad.glsl" in the installation folder.
    void dump();

    static OGL_shader* current_shader;
    static std::vector<OGL_shader*> stack;
    static std::set<OGL_shader*> shaders;

private:
    bool build_stage(unsigned& object, OGL_shader_stage stage, const std::string& path,
                     const std::string& common);
    void write_log(const std::string& name, const std::string& log, const std::string& common) const;
    void make_current();

    unsigned program = 0;
    unsigned vertex_obj = 0;
    unsigned geometry_obj = 0;
    unsigned fragment_obj = 0;
    std::string vertex_path;
    std::string geometry_path;
    std::string fragment_path;
    std::string prefix;
    std::vector<std::string> uniform_names;
    std::vector<std::string> attrib_names;
    std::vector<int> uniform_locs;
    std::vector<int> attrib_locs;
    std::vector<uniform_cache_t> uniform_cache;
    std::vector<OGL_buniform_t> blocks;
    std::vector<unsigned long long> applied_generations;
    std::vector<uni_desc_for_shader_t*> block_descs;
};
