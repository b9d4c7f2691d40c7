// mesh_index: welding a flat run of vertices into an indexed mesh, squeezing
// an indexed mesh down to the vertices its triangles use, and the dominant
// axis of a vector. Works on vertex pointers only: vertex data is never
// copied, moved or freed here, so the caller keeps its storage.
// [SECTION] weld keys
// [SECTION] welding and compaction
#pragma once
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] weld keys
// Orders two pointers by their first k elements, lexicographically with
// "less than" alone: exact, with no tolerance, so -0.0 and +0.0 are one key.
template <class T>
struct compare_typed_ptr {
    int k;
    bool operator()(const T* a, const T* b) const
    {
        for (int j = 0; j < k; ++j) {
            if (a[j] < b[j]) return true;
            if (b[j] < a[j]) return false;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------
// [SECTION] welding and compaction
// Vertex i is at verts + i * stride; its first key_floats floats are its
// key. Both outputs are emptied first (their capacity stays). out_indices
// gets count entries; out_verts points, in order of first appearance, at
// the first vertex of each distinct key, whose later floats win.
void OGL_index(const float* verts, int count, int stride, int key_floats, std::vector<const float*>& out_verts,
               std::vector<int>& out_indices);
// The same for callers that write to the welded vertices later.
void OGL_index(float* verts, int count, int stride, int key_floats, std::vector<float*>& out_verts,
               std::vector<int>& out_indices);

// Drops the vertices no index uses and renumbers the rest in order of first
// use, so triangles keep their corners and winding. Every index must lie
// inside verts.
void mesh_compact(std::vector<float*>& verts, std::vector<int>& indices);

// The index of v's component of greatest absolute value (of n); ties keep the
// earlier one, and n below 2 gives 0.
int longest_coord(const float* v, int n);
