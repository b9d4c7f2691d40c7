#include "sheet_fixture.h"

#include "tman.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace halden_test {

namespace {

unsigned load_blank(int ref)
{
    auto* px = static_cast<unsigned char*>(std::malloc(16));   // the table takes it
    std::memset(px, 255, 16);
    tman.load_texture_mem_idx(ref, 0x2, px, 2, 2, 1, ref == 451 ? "interface sheet" : "elements sheet");
    const TEX_obj* t = tman.fetch_ref(ref);
    return t ? unsigned(t->gl_name) : 0u;
}

} // namespace

sheets_guard::sheets_guard()
{
    // GL objects a program, the fonts or the texture cache kept from an
    // earlier recording still carry that recording's names; every guard
    // hands out names from a range of its own, so none of those can be
    // taken for a sheet or for what is made after it
    static unsigned generation = 0;
    if (gl_recorder* gl = gl_recorder::active()) gl->state.next_name = 1000000u * ++generation;
    interface_name = load_blank(451);
    elements_name = load_blank(452);
}

sheets_guard::~sheets_guard()
{
    tman.unload_texture(451);
    tman.unload_texture(452);
}

std::vector<std::vector<sheet_quad>> sheet_draws(const gl_recorder& gl, unsigned gl_name, float width,
                                                 float height)
{
    std::vector<std::vector<sheet_quad>> out;
    for (const gl_draw& d : gl.draws()) {
        if (d.textures_2d[0] != gl_name) continue;
        // each vertex once, in the order it was written
        std::map<unsigned, const gl_vertex*> by_index;
        for (size_t i = 0; i < d.indices.size(); ++i) by_index.emplace(d.indices[i], &d.vertices[i]);
        std::vector<const gl_vertex*> v;
        for (auto& [index, vertex] : by_index) v.push_back(vertex);
        std::vector<sheet_quad> quads;
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            const gl_vertex& ll = *v[q];
            const gl_vertex& ur = *v[q + 2];
            quads.push_back({ll.position[0], ll.position[1], ur.position[0], ur.position[1],
                             ll.texcoord0[0] * width, ll.texcoord0[1] * height, ur.texcoord0[0] * width,
                             ur.texcoord0[1] * height});
        }
        // an untextured shape drawn while the sheet stays bound keeps one texel
        bool textured = false;
        for (const sheet_quad& q : quads) textured = textured || q.s1 != q.s2 || q.t1 != q.t2;
        if (textured) out.push_back(quads);
    }
    return out;
}

std::vector<sheet_quad> sheet_quads(const gl_recorder& gl, unsigned gl_name, float width, float height)
{
    std::vector<sheet_quad> all;
    for (const auto& d : sheet_draws(gl, gl_name, width, height)) all.insert(all.end(), d.begin(), d.end());
    return all;
}

} // namespace halden_test
