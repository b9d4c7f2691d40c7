// Mesh utilities on large meshes. Welding 1,000,000 vertices of a terrain's
// triangle list (stride 8, position as the key) with OGL_index's ordered map
// against what one would write by hand: sort the vertex numbers by key, group
// equal keys, number the groups by first appearance. Both give the same
// result, checked before timing. The ordered map is the chosen design; the
// ratio is for information. Then clip_mesh on 100,000 terrain triangles
// against 16 regions, with the pool's wasted bytes. Best of several rounds,
// one core.
#include "lib/bench_time.h"
#include "mesh_clip.h"
#include "mesh_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int k_stride = 8;

float height(int i, int j) { return 3.0f * std::sin(float(i) * 0.05f) * std::cos(float(j) * 0.07f); }

void put_vertex(std::vector<float>& out, int i, int j)
{
    const float x = float(i), z = float(j), y = height(i, j);
    out.insert(out.end(), {x, y, z, 0, 1, 0, x / 64, z / 64});
}

// Triangle-list corners of a grid of cells, two triangles each, cut to count
// vertices.
std::vector<float> terrain_corners(int cells_x, int cells_z, int count)
{
    std::vector<float> out;
    out.reserve(size_t(count) * k_stride);
    for (int j = 0; j < cells_z; ++j)
        for (int i = 0; i < cells_x; ++i) {
            const int tri[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
            for (const auto& c : tri) {
                if (int(out.size()) / k_stride == count) return out;
                put_vertex(out, i + c[0], j + c[1]);
            }
        }
    return out;
}

// Sort the vertex numbers by key, number equal keys by first appearance.
void sort_unique_weld(const float* verts, int count, int stride, int k, std::vector<const float*>& out_verts,
                      std::vector<int>& out_indices)
{
    const compare_typed_ptr<float> less{k};
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const float* pa = verts + size_t(a) * stride;
        const float* pb = verts + size_t(b) * stride;
        if (less(pa, pb)) return true;
        if (less(pb, pa)) return false;
        return a < b;
    });
    std::vector<int> group(static_cast<size_t>(count));
    int groups = 0;
    for (int n = 0; n < count; ++n) {
        if (n > 0 && less(verts + size_t(order[n - 1]) * stride, verts + size_t(order[n]) * stride)) ++groups;
        group[order[n]] = groups;
    }
    std::vector<int> number(size_t(groups) + 1, -1);
    out_verts.clear();
    out_indices.clear();
    out_indices.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        int& id = number[group[i]];
        if (id < 0) {
            id = int(out_verts.size());
            out_verts.push_back(verts + size_t(i) * stride);
        }
        out_indices.push_back(id);
    }
}

void add_result(const char* name, double ours, double theirs)
{
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "%s\t%.6f\t%.6f\t%.3f\t-\n", name, ours, theirs, theirs / ours);
            std::fclose(f);
        }
}

int bench_weld()
{
    const int count = bench_pick(1000000, 10000);
    const std::vector<float> corners = terrain_corners(409, 409, count);
    std::vector<const float*> ours_verts, theirs_verts;
    std::vector<int> ours_indices, theirs_indices;
    OGL_index(corners.data(), count, k_stride, 3, ours_verts, ours_indices);
    sort_unique_weld(corners.data(), count, k_stride, 3, theirs_verts, theirs_indices);
    if (ours_verts != theirs_verts || ours_indices != theirs_indices) {
        std::printf("mesh weld: the two welds disagree\n");
        return 1;
    }
    const int rounds = 5;
    const double t_ours =
        bench_best_of(rounds, [&] { OGL_index(corners.data(), count, k_stride, 3, ours_verts, ours_indices); });
    const double t_theirs = bench_best_of(
        rounds, [&] { sort_unique_weld(corners.data(), count, k_stride, 3, theirs_verts, theirs_indices); });
    std::printf("mesh weld %d vertices to %zu: OGL_index %.1f ms, sort-and-unique %.1f ms ratio %.2f\n", count,
                ours_verts.size(), t_ours * 1e3, t_theirs * 1e3, t_theirs / t_ours);
    add_result("mesh_weld_1m_vs_sort_unique", t_ours, t_theirs);
    return 0;
}

int bench_clip()
{
    // 250 x 200 cells: 100,000 triangles over 50,451 shared vertices
    const int cells_x = 250, cells_z = 200;
    std::vector<float> store;
    for (int j = 0; j <= cells_z; ++j)
        for (int i = 0; i <= cells_x; ++i) put_vertex(store, i, j);
    std::vector<float*> base_verts;
    for (size_t v = 0; v < store.size(); v += k_stride) base_verts.push_back(&store[v]);
    std::vector<int> base_indices;
    for (int j = 0; j < cells_z; ++j)
        for (int i = 0; i < cells_x; ++i) {
            const int a = j * (cells_x + 1) + i, b = a + 1, c = a + cells_x + 1, d = c + 1;
            base_indices.insert(base_indices.end(), {a, c, d, a, d, b});
        }

    // vertical planes through scattered points, each limited to 30 cells around it
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<float> regions;
    for (int r = 0; r < 16; ++r) {
        const float cx = unit(rng) * cells_x, cz = unit(rng) * cells_z, angle = unit(rng) * 6.2831853f;
        const float nx = std::cos(angle), nz = std::sin(angle);
        regions.insert(regions.end(), {nx, 0, nz, -(nx * cx + nz * cz), cx, height(int(cx), int(cz)), cz, 30 * 30});
    }

    const int rounds = 5;
    double best = 1e30;
    int wasted = 0, used = 0;
    size_t triangles_left = 0, verts_left = 0;
    for (int round = 0, n = bench_pick(rounds, 1); round < n; ++round) {
        std::vector<float*> verts = base_verts;
        std::vector<int> indices = base_indices;
        UTL_lazy_mempool pool(64 * 1024);
        const double t0 = bench_now();
        clip_mesh(verts, k_stride, indices, regions.data(), 16, &pool);
        best = std::min(best, bench_now() - t0);
        wasted = pool.wasted;
        used = pool.used;
        triangles_left = indices.size() / 3;
        verts_left = verts.size();
    }
    std::printf("mesh clip %zu triangles against 16 regions: clip_mesh %.1f ms, %zu triangles and %zu vertices left\n",
                base_indices.size() / 3, best * 1e3, triangles_left, verts_left);
    std::printf("mesh clip pool (64 KiB blocks): %d bytes of cut vertices, %d bytes wasted\n", used, wasted);
    return 0;
}

} // namespace

int main()
{
    if (int e = bench_weld()) return e;
    int e = bench_clip();
    std::fflush(stdout);
    return e;
}
