// The incremental hull on known solids and degenerate inputs, and its two
// ways out (arrays and OBJ text). Built with AddressSanitizer: a record the
// walk reaches after the clean-up freed it, or one never freed, fails here.
#include <gtest/gtest.h>

#include "Chull3D.h"
#include "test_support.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using points = std::vector<float>;

template <class T, class Fn>
void each(T* head, Fn fn)
{
    if (!head) return;
    T* x = head;
    do {
        fn(x);
        x = x->next;
    } while (x != head);
}

int edge_count(const Chull3D& h)
{
    int n = 0;
    each(h.edges, [&](const Chull3D_edge*) { ++n; });
    return n;
}

// (B - A) x (C - A) . (p - A) in double: exact for the small coordinates here
double outward(const Chull3D_face* f, const float* p)
{
    const float* a = f->verts[0]->pos;
    const float* b = f->verts[1]->pos;
    const float* c = f->verts[2]->pos;
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return n[0] * (p[0] - a[0]) + n[1] * (p[1] - a[1]) + n[2] * (p[2] - a[2]);
}

struct hull_case {
    const char* name;
    points xyz;
    const char* printed;
    int vertices, edges, faces;
    bool in_general_position; // no four hull vertices on one plane
};

const points k_tetra = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
const points k_cube = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};

const std::vector<hull_case>& hull_cases()
{
    static const std::vector<hull_case> cases = {
        {"tetrahedron", k_tetra, "", 4, 6, 4, true},
        {"cube", k_cube, "", 8, 18, 12, false},
        {"cube with its centre", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0.5f, 0.5f, 0.5f, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1},
         "", 8, 18, 12, false},
        {"point equal to a hull vertex", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, "", 4, 6, 4, true},
        // the last point added encloses the first corner of the starting
        // triangle, which is the vertex the walk would visit next
        {"first corner enclosed by the last point", {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10, -1, -1, -1}, "", 4, 6, 4,
         true},
        {"small tetrahedron inside a later big one",
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, -10, -10, -10, 30, -10, -10, -10, 30, -10, -10, -10, 30}, "", 4, 6, 4,
         true},
        {"collinear points", {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, "All the vertices are collinear\n", 4, 0, 0, true},
        {"two points", {0, 0, 0, 1, 2, 3}, "All the vertices are collinear\n", 2, 0, 0, true},
        {"three points, two of them equal", {0, 0, 0, 1, 2, 3, 1, 2, 3}, "All the vertices are collinear\n", 3, 0, 0,
         true},
        // the triple (0, 1, 2) is collinear: the flat hull is (1, 2, 3), and
        // the points before and after it are dropped
        {"coplanar points", {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0}, "All the vertices are coplanar\n", 3, 3, 2,
         true},
    };
    return cases;
}

} // namespace

TEST(Chull3D, KnownSolidsAndDegenerateInputs)
{
    for (const hull_case& c : hull_cases()) {
        SCOPED_TRACE(c.name);
        Chull3D hull(c.xyz.data(), int(c.xyz.size() / 3));
        testing::internal::CaptureStdout();
        hull.compute();
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.vertices, hull.get_n_vertices());
        EXPECT_EQ(c.edges, edge_count(hull));
        EXPECT_EQ(c.faces, hull.get_n_faces());

        // no input point lies outside any face, and in general position every
        // hull vertex off a face lies strictly behind it
        each(hull.faces, [&](const Chull3D_face* f) {
            if (c.faces == 2) return; // both sides of a flat hull
            for (size_t i = 0; i < c.xyz.size(); i += 3) EXPECT_LE(outward(f, &c.xyz[i]), 0.0) << i / 3;
            each(hull.vertices, [&](const Chull3D_vertex* v) {
                if (c.in_general_position && v != f->verts[0] && v != f->verts[1] && v != f->verts[2]) {
                    EXPECT_LT(outward(f, v->pos), 0.0);
                }
            });
        });
        // every edge is shared by two faces that both have its two ends
        each(hull.edges, [&](const Chull3D_edge* e) {
            for (const Chull3D_face* f : e->faces) {
                ASSERT_NE(nullptr, f);
                const std::set<const Chull3D_vertex*> corners(std::begin(f->verts), std::end(f->verts));
                EXPECT_TRUE(corners.count(e->ends[0]) && corners.count(e->ends[1]));
            }
        });

        // the arrays index the handed-out vertices, in list order
        float* xyz = nullptr;
        int* corners = nullptr;
        int nv = -1, nf = -1;
        const int handed = hull.get_convex_hull(&xyz, &nv, &corners, &nf);
        if (c.faces == 0) {
            EXPECT_EQ(0, handed);
            EXPECT_EQ(0, nv);
            EXPECT_EQ(0, nf);
            continue;
        }
        ASSERT_EQ(1, handed);
        ASSERT_EQ(c.vertices, nv);
        ASSERT_EQ(c.faces, nf);
        int k = 0;
        each(hull.faces, [&](const Chull3D_face* f) {
            for (const Chull3D_vertex* v : f->verts) {
                const int at = corners[k++];
                ASSERT_TRUE(at >= 0 && at < nv);
                EXPECT_EQ(v->pos[0], xyz[3 * at]);
                EXPECT_EQ(v->pos[1], xyz[3 * at + 1]);
                EXPECT_EQ(v->pos[2], xyz[3 * at + 2]);
            }
        });
        std::free(xyz);
        std::free(corners);
    }
}

TEST(Chull3D, CoplanarHullIsTheFirstNonCollinearConsecutiveTriple)
{
    const points xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
    Chull3D hull(xyz.data(), 5);
    testing::internal::CaptureStdout();
    hull.compute();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(2, hull.get_n_faces());
    const Chull3D_face* f0 = hull.faces;
    const Chull3D_face* f1 = f0->next;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(xyz[3 * (i + 1)], f0->verts[i]->pos[0]);
        EXPECT_EQ(xyz[3 * (i + 1) + 1], f0->verts[i]->pos[1]);
        EXPECT_EQ(f0->verts[i], f1->verts[2 - i]); // the back face runs the other way
    }
}

TEST(Chull3D, ExportObjWritesTheVerticesAndOneBasedFaces)
{
    halden_test::temp_dir dir;
    const std::string path = dir / "tetra.obj";
    Chull3D hull(k_tetra.data(), 4);
    hull.compute();
    hull.export_obj(path.c_str());

    std::istringstream text(halden_test::read_file(path));
    std::string line;
    int v_lines = 0, f_lines = 0;
    std::set<int> used;
    while (std::getline(text, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "v") {
            float x, y, z;
            EXPECT_TRUE(in >> x >> y >> z) << line;
            ++v_lines;
        } else if (kind == "f") {
            int a, b, c;
            ASSERT_TRUE(in >> a >> b >> c) << line;
            used.insert({a, b, c});
            ++f_lines;
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    EXPECT_EQ(4, v_lines);
    EXPECT_EQ(4, f_lines);
    EXPECT_EQ((std::set<int>{1, 2, 3, 4}), used);

    hull.export_obj((dir / "no/such/folder/x.obj").c_str()); // silently nothing
}
