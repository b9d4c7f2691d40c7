/*
 * Turns a combination of flag values into a numbered program variant and builds it on demand.
 * id_from_flags packs the values into an id; bind looks it up in the variants map and, on a miss,
 * creates an OGL_shader with the macros written by variant_prefix. The other calls that take an id
 * and reach a program go through find, so a variant must be bound once before its locations,
 * blocks or transforms can be used.
 */
#include "OGL_shader_conditional.h"

#include "OGL_transform.h"

namespace {

std::vector<std::string> names_of(const char* const* list)
{
    std::vector<std::string> out;
    for (const char* const* n = list; n && *n; ++n) out.emplace_back(*n);
    return out;
}

} // namespace

OGL_shader_conditional::OGL_shader_conditional(const char* vertex, const char* geometry, const char* fragment,
                                               const char* const* uniforms, const OGL_buniform_t* block_list,
                                               const char* const* attributes, const OGL_conditional_t* flags,
                                               const char* prefix_text)
    : prefix(prefix_text ? prefix_text : ""), vertex_name(vertex ? vertex : ""),
      geometry_name(geometry ? geometry : ""), fragment_name(fragment ? fragment : ""),
      uniform_names(names_of(uniforms)), attrib_names(names_of(attributes))
{
    // name and desc are copied as pointers, so the caller's table must outlive the family: a
    // variant may be built from it much later.
    for (const OGL_buniform_t* b = block_list; b && b->name; ++b) blocks.push_back(*b);
    for (const OGL_conditional_t* f = flags; f && f->name; ++f) {
        flag_names.emplace_back(f->name);
        flag_ranges.push_back(f->range);
    }
}

OGL_shader_conditional::~OGL_shader_conditional() = default;

// With ranges 2, 3, 4 the weights are 1, 2, 6, so values 1, 2, 3 give 1 + 4 + 18 = 23. A value
// outside its range spills into the next digit: 2, 0, 0 gives the same id as 0, 1, 0.
unsigned long long OGL_shader_conditional::id_from_flags(const int* values) const
{
    unsigned long long id = 0, weight = 1;
    for (size_t i = 0; i < flag_ranges.size(); ++i) {
        id += static_cast<unsigned long long>(values[i]) * weight;
        weight *= static_cast<unsigned long long>(flag_ranges[i]);
    }
    return id;
}

// Takes the digits off again, lowest first: 23 gives 23 % 2 = 1, 11 % 3 = 2 and 3 % 4 = 3. A range
// of 0 would divide by zero.
void OGL_shader_conditional::flags_from_id(unsigned long long id, int* values) const
{
    for (size_t i = 0; i < flag_ranges.size(); ++i) {
        const auto range = static_cast<unsigned long long>(flag_ranges[i]);
        values[i] = int(id % range);
        id /= range;
    }
}

// Ids run from 0 to one less than this product: 24 for ranges 2, 3, 4, and 1 for a family without
// flags.
unsigned long long OGL_shader_conditional::get_id_range() const
{
    unsigned long long n = 1;
    for (int r : flag_ranges) n *= static_cast<unsigned long long>(r);
    return n;
}

std::string OGL_shader_conditional::variant_prefix(unsigned long long id) const
{
    std::vector<int> values(flag_ranges.size());
    flags_from_id(id, values.data());
    // The family's text must end in a newline, or the first #define would continue its last line.
    // The macros follow it, so preprocessor tests inside that text do not see them.
    std::string text = prefix;
    for (size_t i = 0; i < flag_names.size(); ++i)
        text += "#define " + flag_names[i] + " " + std::to_string(values[i]) + "\n";
    return text;
}

int OGL_shader_conditional::bind(unsigned long long id)
{
    auto found = variants.find(id);
    if (found == variants.end()) {
        const std::string variant = variant_prefix(id);
        auto program = std::make_unique<OGL_shader>(vertex_name, geometry_name, fragment_name, variant.c_str(),
                                                    uniform_names, blocks, attrib_names);
        OGL_shader* s = program.get();
        // Moving the unique_ptr does not move the program, so s stays valid. The current frame is
        // stored with it, so a rebind within this frame answers 1.
        variants.emplace(id, std::make_pair(std::move(program), frame));
        s->bind();
        return 3;
    }
    OGL_shader* s = found->second.first.get();
    // The frame stamp is left as it is here, so only binds that really switch programs update it.
    if (s == OGL_shader::current_shader) return 0;
    s->bind();
    if (found->second.second == frame) return 1;
    found->second.second = frame;
    return 2;
}

OGL_shader* OGL_shader_conditional::find(unsigned long long id) const
{
    auto found = variants.find(id);
    return found == variants.end() ? nullptr : found->second.first.get();
}

unsigned OGL_shader_conditional::get_gl_id(unsigned long long id) const
{
    const OGL_shader* s = find(id);
    return s ? s->get_gl_id() : 0;
}

int OGL_shader_conditional::get_uniform_loc(unsigned long long id, int index) const
{
    const OGL_shader* s = find(id);
    return s ? s->get_uniform_loc(index) : -1;
}

OGL_shader* OGL_shader_conditional::cache_from_id(unsigned long long id)
{
    return find(id);
}

void OGL_shader_conditional::apply_ubo(unsigned long long id, int index, OGL_ubo* ubo)
{
    if (OGL_shader* s = find(id)) s->apply_ubo(index, ubo);
}

void OGL_shader_conditional::dump(unsigned long long id)
{
    if (OGL_shader* s = find(id)) s->dump();
}

// ---------------------------------------------------------------------------

void OGL_set_shader_transforms(OGL_shader_conditional* family, unsigned long long id, int mvp_index,
                               int mv_index, int proj_index, int mv_inv_index)
{
    if (OGL_shader* s = family->cache_from_id(id))
        OGL_set_shader_transforms(s, mvp_index, mv_index, proj_index, mv_inv_index);
}

void OGL_set_shader_transforms(OGL_shader* program, int mvp_index, int mv_index, int proj_index,
                               int mv_inv_index)
{
    // -1 must not reach get_uniform_loc, where it would become a huge size_t and throw. A uniform
    // that the program lacks also comes out as -1, so both cases look alike to the callee.
    auto loc = [program](int index) { return index == -1 ? -1 : program->get_uniform_loc(index); };
    OGL_set_transform_uniforms(program, loc(mvp_index), loc(mv_index), loc(proj_index), loc(mv_inv_index));
}
