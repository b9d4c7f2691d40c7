// mesh_index: vertex welding through an ordered map, compaction and the
// dominant axis; see the header.
#include "mesh_index.h"

#include <cmath>
#include <map>

namespace {

template <class P>
void weld(P verts, int count, int stride, int key_floats, std::vector<P>& out_verts, std::vector<int>& out_indices)
{
    out_verts.clear();
    out_indices.clear();
    // Keys are compared in place through the pointers: nothing is copied.
    std::map<P, int, compare_typed_ptr<float>> welded(compare_typed_ptr<float>{key_floats});
    // Keys P, Q, P give indices 0, 1, 0. The map reads the keys through the stored pointers, so
    // the vertices must not change during the loop.
    for (int i = 0; i < count; ++i) {
        P v = verts + i * stride;
        // The current size is the index a new vertex will get; when the key is already known,
        // try_emplace ignores it and returns the earlier entry.
        const auto [it, fresh] = welded.try_emplace(v, int(out_verts.size()));
        if (fresh) out_verts.push_back(v);
        out_indices.push_back(it->second);
    }
}

} // namespace

void OGL_index(const float* verts, int count, int stride, int key_floats, std::vector<const float*>& out_verts,
               std::vector<int>& out_indices)
{
    weld(verts, count, stride, key_floats, out_verts, out_indices);
}

void OGL_index(float* verts, int count, int stride, int key_floats, std::vector<float*>& out_verts,
               std::vector<int>& out_indices)
{
    weld(verts, count, stride, key_floats, out_verts, out_indices);
}

void mesh_compact(std::vector<float*>& verts, std::vector<int>& indices)
{
    // -1 marks a vertex no index has reached yet. Indices 5, 2, 5 become 0, 1, 0, and the kept
    // list holds old vertices 5 and 2.
    std::vector<int> renumbered(verts.size(), -1);
    std::vector<float*> kept;
    std::vector<int> new_indices;
    new_indices.reserve(indices.size());
    for (int i : indices) {
        if (renumbered[i] == -1) {
            renumbered[i] = int(kept.size());
            kept.push_back(verts[i]);
        }
        new_indices.push_back(renumbered[i]);
    }
    indices.swap(new_indices);
    verts.swap(kept);
}

int longest_coord(const float* v, int n)
{
    int best = 0;
    // The strict comparison keeps the earlier component on a tie.
    for (int j = 1; j < n; ++j)
        if (std::fabs(v[j]) > std::fabs(v[best])) best = j;
    return best;
}
