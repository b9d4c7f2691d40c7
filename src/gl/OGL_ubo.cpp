/*
 * Computes where each uniform member lies, keeps the values directly behind the block's header,
 * and delivers them to GL by one of two routes. Block sizes and location tables both come from
 * walk_layout, so they agree on offsets. Values are written through the mapped pointer and
 * published by unmap, which stamps a new generation and refreshes the GL buffer if there is one.
 * Programs then read a bound buffer, or OGL_legacy_apply sends plain uniforms when the stamps
 * differ.
 */
#include "OGL_ubo.h"

#include "OGL_extensions.h"
#include "UTL_memory.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Starts at 1 and is shared by all blocks, so a stamp is never the 0 of an unpublished block and
// no two blocks carry the same one.
int64_t g_generation = 1;
unsigned last_ubos[OGL_ubo_binding_count] = {};

struct member_layout {
    int align, size;
};

member_layout layout_of(int kind)
{
    switch (kind) {
    case 1: return {4, 4};
    case 2: return {8, 8};
    // Aligned to 16 but only 12 long, so a float after a vec3 at 0 lands at 12, while a vec4 goes
    // to 16.
    case 3: return {16, 12};
    case 4: return {16, 16};
    case 5: return {4, 4};
    case 6: return {64, 64};   // not std140's 16: blocks are declared to match
    default: return {16, 0};
    }
}

// Calls f(entry, offset) for every member and returns the block size.
template <class F>
int walk_layout(const uni_desc_entry_t* desc, F&& f)
{
    int offset = 0;
    for (const uni_desc_entry_t* e = desc; e && e->name; ++e) {
        const member_layout l = layout_of(e->kind);
        // Rounds up to the alignment: a vec3 after one float gets (4 + 15) / 16 * 16 = 16 and ends
        // at 28.
        const int position = (offset + l.align - 1) / l.align * l.align;
        f(*e, position);
        offset = position + l.size;
    }
    return offset;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] descriptors and layout

int OGL_size_for_desc(const uni_desc_entry_t* desc)
{
    return walk_layout(desc, [](const uni_desc_entry_t&, int) {});
}

// ---------------------------------------------------------------------------
// [SECTION] blocks

OGL_ubo* OGL_ubo_create(const uni_desc_entry_t* desc)
{
    const int size = OGL_size_for_desc(desc);
    auto* ubo = new (malloc_retry(sizeof(OGL_ubo) + unsigned(size))) OGL_ubo{0, 0, uint32_t(size)};
    if (glExt.ubo_avail) {
        glExt.glGenBuffers(1, &ubo->buffer);
        glExt.glBindBuffer(GL_UNIFORM_BUFFER, ubo->buffer);
        glExt.glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_STATIC_DRAW);
        glExt.glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    return ubo;
}

unsigned char* OGL_ubo_map(OGL_ubo* ubo)
{
    return ubo->data();
}

void OGL_ubo_unmap(OGL_ubo* ubo)
{
    // Stamped before the early return, because without a GL buffer the generation is the only sign
    // that the values changed.
    ubo->generation = g_generation++;
    if (!ubo->buffer) return;
    glExt.glBindBuffer(GL_UNIFORM_BUFFER, ubo->buffer);
    glExt.glBufferSubData(GL_UNIFORM_BUFFER, 0, ubo->size, ubo->data());
    glExt.glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void OGL_ubo_destroy(OGL_ubo* ubo)
{
    if (!ubo) return;
    if (ubo->buffer) {
        glExt.glDeleteBuffers(1, &ubo->buffer);
        // a later buffer may get the same name: the binding is no longer known
        for (unsigned& b : last_ubos)
            if (b == ubo->buffer) b = 0;
    }
    // The block was built by placement new in malloc memory, so it is destroyed by hand and freed,
    // never deleted.
    ubo->~OGL_ubo();
    std::free(ubo);
}

void OGL_ubo_forget_bindings()
{
    std::fill(std::begin(last_ubos), std::end(last_ubos), 0u);
}

void OGL_bind_ubo(int binding, OGL_ubo* ubo)
{
    if (binding < 0 || binding >= OGL_ubo_binding_count) return;
    // A block without a GL buffer has name 0 and matches an entry of 0, so no GL call is made.
    if (last_ubos[binding] == ubo->buffer) return;
    last_ubos[binding] = ubo->buffer;
    glExt.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(binding), ubo->buffer);
}

// ---------------------------------------------------------------------------
// [SECTION] the path without buffer objects

uni_desc_for_shader_t* OGL_apply_desc_to_shader(unsigned program, const char* block_name,
                                                const uni_desc_entry_t* desc)
{
    std::vector<uni_desc_entry_for_shader_t> found;
    // Offsets advance past members the program lacks too, so the entries that are kept still match
    // the block's data.
    walk_layout(desc, [&](const uni_desc_entry_t& e, int offset) {
        const std::string name = std::string(block_name) + "." + e.name;
        const int location = glExt.glGetUniformLocation(program, name.c_str());
        if (location != -1) found.push_back({e.kind, offset, location});
    });
    const size_t bytes = sizeof(uni_desc_for_shader_t) + found.size() * sizeof(uni_desc_entry_for_shader_t);
    auto* table = new (malloc_retry(bytes)) uni_desc_for_shader_t{program, unsigned(found.size())};
    for (size_t i = 0; i < found.size(); ++i) table->entries()[i] = found[i];
    return table;
}

void OGL_legacy_apply(const uni_desc_for_shader_t* table, OGL_ubo* ubo, unsigned long long* applied)
{
    // An *applied that starts at 0 equals the generation of a block never unmapped, so nothing is
    // sent before the first unmap.
    if (*applied == static_cast<unsigned long long>(ubo->generation)) return;
    *applied = static_cast<unsigned long long>(ubo->generation);
    for (unsigned i = 0; i < table->count; ++i) {
        const uni_desc_entry_for_shader_t& e = table->entries()[i];
        const unsigned char* at = ubo->data() + e.offset;
        const auto* f = reinterpret_cast<const GLfloat*>(at);
        switch (e.kind) {
        case 1: glExt.glUniform1fv(e.location, 1, f); break;
        case 2: glExt.glUniform2fv(e.location, 1, f); break;
        case 3: glExt.glUniform3fv(e.location, 1, f); break;
        case 4: glExt.glUniform4fv(e.location, 1, f); break;
        case 5: glExt.glUniform1iv(e.location, 1, reinterpret_cast<const GLint*>(at)); break;
        case 6: glExt.glUniformMatrix4fv(e.location, 1, GL_FALSE, f); break;
        default: break;
        }
    }
}
