// OGL_shader_conditional: one set of GLSL sources as a family of programs
// selected by small integer flags. Each flag is a preprocessor macro with a
// fixed number of values; a combination of values is one variant, numbered
// by a mixed-radix id with the first flag as the lowest digit, and each
// variant is an OGL_shader whose prefix defines the macros. A variant is
// built the first time it is bound and kept for the family's life.
// Lookups of an id that was never bound answer -1, 0 or null and build
// nothing. Drawing thread only; nothing is locked.
#pragma once

#include "OGL_shader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One flag. Lists end with a null name.
struct OGL_conditional_t {
    const char* name;
    int range;   // number of values, at least 1
};

class OGL_shader_conditional {
public:
    // Every list may be null; the string lists are null-terminated. Builds nothing.
    OGL_shader_conditional(const char* vertex, const char* geometry, const char* fragment,
                           const char* const* uniforms, const OGL_buniform_t* blocks, const char* const* attributes,
                           const OGL_conditional_t* flags, const char* prefix);
    ~OGL_shader_conditional();
    OGL_shader_conditional(const OGL_shader_conditional&) = delete;
    OGL_shader_conditional& operator=(const OGL_shader_conditional&) = delete;

    // Values are not checked against their ranges.
    unsigned long long id_from_flags(const int* values) const;
    void flags_from_id(unsigned long long id, int* values) const;
    unsigned long long get_id_range() const;
    void mark_frame() { ++frame; }

    // 0 already current; 1 bound, already used this frame; 2 bound, first
    // use this frame; 3 built now (and bound).
    int bind(unsigned long long id);

    unsigned get_gl_id(unsigned long long id) const;             // 0 when never bound
    int get_uniform_loc(unsigned long long id, int index) const;  // -1 when never bound
    OGL_shader* cache_from_id(unsigned long long id);             // null when never bound
    void apply_ubo(unsigned long long id, int index, OGL_ubo* ubo);
    void dump(unsigned long long id);

    // The variant's prefix: the family's text, then "#define NAME value" per flag.
    std::string variant_prefix(unsigned long long id) const;

private:
    OGL_shader* find(unsigned long long id) const;

    std::string prefix;
    std::string vertex_name;
    std::string geometry_name;
    std::string fragment_name;
    std::vector<std::string> uniform_names;
    std::vector<OGL_buniform_t> blocks;
    std::vector<std::string> attrib_names;
    std::vector<std::string> flag_names;
    std::vector<int> flag_ranges;
    std::map<unsigned long long, std::pair<std::unique_ptr<OGL_shader>, uint32_t>> variants;
    uint32_t frame = 0;
};

// Registers the standard transform sync for the variant (or program) with
// the locations of the given uniform-list indices (-1: none): projection x
// modelview, modelview, projection, rigid inverse of the modelview. Nothing
// for a variant that was never bound.
void OGL_set_shader_transforms(OGL_shader_conditional* family, unsigned long long id, int mvp_index,
                               int mv_index, int proj_index, int mv_inv_index);
void OGL_set_shader_transforms(OGL_shader* program, int mvp_index, int mv_index, int proj_index,
                               int mv_inv_index);
