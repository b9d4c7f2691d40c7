// Chull3D: the incremental hull. See the header for what it promises.
// [SECTION] lists
// [SECTION] records
// [SECTION] building
// [SECTION] clean-up
// [SECTION] tests of position
// [SECTION] handing out
#include "Chull3D.h"

#include "UTL_memory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] lists
// The records are owned by their circular list: one allocation each, made
// where a record is created and freed only here or by the hull's destructor.

template <class T>
void list_append(T*& head, T* x)
{
    if (!head) {
        head = x;
        x->next = x->prev = x;
        return;
    }
    x->next = head;
    x->prev = head->prev;
    head->prev->next = x;
    head->prev = x;
}

template <class T>
void list_delete(T*& head, T* x)
{
    if (!head) return;
    if (head == head->next)
        head = nullptr;
    else if (x == head)
        head = head->next;
    x->next->prev = x->prev;
    x->prev->next = x->next;
    delete x;
}

// Deletes every marked element; the survivors keep their order and the new
// head is the first survivor from the old head. about_to_go sees each element
// before it is freed.
template <class T, class Marked, class Going>
void list_delete_marked(T*& head, Marked marked, Going about_to_go)
{
    while (head && marked(head)) {
        about_to_go(head);
        list_delete(head, head);
    }
    if (!head) return;
    T* x = head->next;
    while (x != head) {
        T* after = x->next;
        if (marked(x)) {
            about_to_go(x);
            list_delete(head, x);
        }
        x = after;
    }
}

template <class T>
void list_delete_all(T*& head)
{
    while (head) list_delete(head, head);
}

template <class T>
int list_length(const T* head)
{
    if (!head) return 0;
    int n = 0;
    const T* x = head;
    do {
        ++n;
        x = x->next;
    } while (x != head);
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] records

Chull3D_vertex::Chull3D_vertex(float x, float y, float z) : pos{x, y, z} {}

Chull3D_edge::Chull3D_edge(Chull3D* hull) { hull->add_edge(this); }

Chull3D_face::Chull3D_face(Chull3D* hull, Chull3D_vertex* a, Chull3D_vertex* b, Chull3D_vertex* c,
                           Chull3D_face* fold)
{
    Chull3D_edge *e0, *e1, *e2;
    if (fold) {
        // the back face walks the same three edges the other way round
        e0 = fold->edges[2];
        e1 = fold->edges[1];
        e2 = fold->edges[0];
    } else {
        e0 = new Chull3D_edge(hull);
        e1 = new Chull3D_edge(hull);
        e2 = new Chull3D_edge(hull);
    }
    e0->ends[0] = a;
    e0->ends[1] = b;
    e1->ends[0] = b;
    e1->ends[1] = c;
    e2->ends[0] = c;
    e2->ends[1] = a;
    edges[0] = e0;
    edges[1] = e1;
    edges[2] = e2;
    verts[0] = a;
    verts[1] = b;
    verts[2] = c;
    hull->add_face(this);
    e0->faces[0] = e1->faces[0] = e2->faces[0] = this;
}

Chull3D_face::Chull3D_face(Chull3D* hull, Chull3D_edge* e, Chull3D_vertex* p)
{
    Chull3D_edge* side[2];
    for (int i = 0; i < 2; ++i) {
        Chull3D_vertex* end = e->ends[i];
        side[i] = end->cone_edge;
        if (!side[i]) {
            side[i] = new Chull3D_edge(hull);
            side[i]->ends[0] = end;
            side[i]->ends[1] = p;
            end->cone_edge = side[i];
        }
    }
    edges[0] = e;
    edges[1] = side[0];
    edges[2] = side[1];
    make_ccw(e, p);
    hull->add_face(this);
    for (Chull3D_edge* s : side) {
        if (!s->faces[0])
            s->faces[0] = this;
        else if (!s->faces[1])
            s->faces[1] = this;
    }
}

void Chull3D_face::make_ccw(Chull3D_edge* e, Chull3D_vertex* p)
{
    // the cone face takes the place of the visible face on e, so it runs
    // along e the same way that face did
    const Chull3D_face* fv = e->faces[0]->visible ? e->faces[0] : e->faces[1];
    int i = 0;
    while (fv->verts[i] != e->ends[0]) ++i;
    if (fv->verts[(i + 1) % 3] == e->ends[1]) {
        verts[0] = e->ends[0];
        verts[1] = e->ends[1];
        std::swap(edges[1], edges[2]);
    } else {
        verts[0] = e->ends[1];
        verts[1] = e->ends[0];
    }
    verts[2] = p;
}

// ---------------------------------------------------------------------------
// [SECTION] building

Chull3D::Chull3D(const float* xyz, int n)
{
    for (int i = 0; i < n; ++i) add_vertex(new Chull3D_vertex(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]));
}

Chull3D::~Chull3D()
{
    list_delete_all(faces);
    list_delete_all(edges);
    list_delete_all(vertices);
}

void Chull3D::compute()
{
    if (!vertices) return;
    // the signs are exact for finite coordinates only
    const Chull3D_vertex* v = vertices;
    do {
        for (float c : v->pos)
            if (!std::isfinite(c)) {
                std::printf("Some vertex coordinates are not finite\n");
                return;
            }
        v = v->next;
    } while (v != vertices);
    if (double_triangle() != 0 && !faces) return;
    // after a coplanar start every later point sees no face and is dropped
    construct_hull();
}

int Chull3D::double_triangle()
{
    Chull3D_vertex* a = vertices;
    while (are_collinear(a, a->next, a->next->next)) {
        if (a->next == vertices) {
            std::printf("All the vertices are collinear\n");
            return 1;
        }
        a = a->next;
    }
    Chull3D_vertex* b = a->next;
    Chull3D_vertex* c = b->next;
    a->processed = b->processed = c->processed = true;

    Chull3D_face* f0 = new Chull3D_face(this, a, b, c, nullptr);
    Chull3D_face* f1 = new Chull3D_face(this, c, b, a, f0);
    for (Chull3D_edge* e : f1->edges) e->faces[1] = f0;

    Chull3D_vertex* d = c->next;
    while (d != a && volume_sign(f0, d) == 0) d = d->next;
    if (d == a) {
        std::printf("All the vertices are coplanar\n");
        return 1;
    }
    // the first point off the plane is the first one added
    vertices = d;
    return 0;
}

void Chull3D::construct_hull()
{
    Chull3D_vertex* v = vertices;
    if (!v) return;
    for (;;) {
        Chull3D_vertex* next = v->next;
        bool head_dropped = false;
        if (!v->processed) {
            v->processed = true;
            const bool was_head = v == vertices;
            const bool changed = add_one(v);
            clean_up(next);
            // a dropped head hands the head on to next before the walk has
            // come round, so next being the head does not end it then
            head_dropped = was_head && !changed;
        }
        if (next == vertices && !head_dropped) break;
        v = next;
    }
}

bool Chull3D::add_one(Chull3D_vertex* p)
{
    bool any_visible = false;
    Chull3D_face* f = faces;
    do {
        if (volume_sign(f, p) < 0) {
            f->visible = true;
            any_visible = true;
        }
        f = f->next;
    } while (f != faces);
    if (!any_visible) {
        p->on_hull = false;
        return false;
    }

    // edges appended during the walk are reached too; each borders two new
    // faces that nothing sees, so they are left alone
    Chull3D_edge* e = edges;
    do {
        Chull3D_edge* after = e->next;
        const bool v0 = e->faces[0]->visible, v1 = e->faces[1]->visible;
        if (v0 && v1)
            e->removed = true;
        else if (v0 || v1)
            e->cone_face = new Chull3D_face(this, e, p);
        e = after;
    } while (e != edges);
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] clean-up

void Chull3D::clean_up(Chull3D_vertex*& next)
{
    clean_edges();
    clean_faces();
    clean_vertices(next);
}

void Chull3D::clean_edges()
{
    if (!edges) return;
    Chull3D_edge* e = edges;
    do {
        if (e->cone_face) {
            e->faces[e->faces[0]->visible ? 0 : 1] = e->cone_face;
            e->cone_face = nullptr;
        }
        e = e->next;
    } while (e != edges);
    list_delete_marked(edges, [](const Chull3D_edge* x) { return x->removed; }, [](const Chull3D_edge*) {});
}

void Chull3D::clean_faces()
{
    list_delete_marked(faces, [](const Chull3D_face* x) { return x->visible; }, [](const Chull3D_face*) {});
}

void Chull3D::clean_vertices(Chull3D_vertex*& next)
{
    if (edges) {
        Chull3D_edge* e = edges;
        do {
            e->ends[0]->on_hull = e->ends[1]->on_hull = true;
            e = e->next;
        } while (e != edges);
    }
    // a corner the new point enclosed may be the one the walk visits next:
    // the walk goes on from the vertex after it instead
    list_delete_marked(
        vertices, [](const Chull3D_vertex* x) { return x->processed && !x->on_hull; },
        [&next](const Chull3D_vertex* x) {
            if (x == next) next = x->next;
        });
    if (!vertices) return;
    Chull3D_vertex* v = vertices;
    do {
        v->cone_edge = nullptr;
        v->on_hull = false;
        v = v->next;
    } while (v != vertices);
}

// ---------------------------------------------------------------------------
// [SECTION] tests of position
// A sign that is wrong by rounding on nearly coplanar faces makes the region
// a point sees something other than a disc, and the cone then leaves an edge
// with one face. So the signs are exact: a double evaluation whose error is
// bounded answers when the bound allows, and otherwise the determinant is
// summed exactly as an expansion of doubles (error-free sums and products).
// Every finite float fits: the differences, products and error terms of
// float coordinates neither overflow nor underflow a double.

namespace {

struct two_part {
    double hi, lo; // hi + lo exactly
};

two_part two_sum(double a, double b)
{
    const double s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    return {s, (a - av) + (b - bv)};
}

two_part two_diff(double a, double b) { return two_sum(a, -b); }

two_part two_product(double a, double b)
{
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

// A sum of doubles kept exactly: components that do not overlap, smallest
// first, none zero, so the last one carries the sign of the whole.
struct exact_sum {
    static constexpr int capacity = 192; // six products of three two-part factors
    double c[capacity];
    int n = 0;

    void add(double x)
    {
        if (x == 0) return;
        double q = x;
        int out = 0;
        for (int i = 0; i < n; ++i) {
            const two_part s = two_sum(q, c[i]);
            if (s.lo != 0) c[out++] = s.lo;
            q = s.hi;
        }
        if (q != 0) c[out++] = q;
        n = out;
    }
    int sign() const { return n == 0 ? 0 : c[n - 1] > 0 ? 1 : -1; }
};

// sum += s * x * y (* z), each factor exactly hi + lo
void add_product(exact_sum& sum, double s, const two_part& x, const two_part& y)
{
    for (double xi : {x.hi, x.lo})
        for (double yi : {y.hi, y.lo}) {
            if (xi == 0 || yi == 0) continue;
            const two_part p = two_product(xi, yi);
            sum.add(s * p.hi);
            sum.add(s * p.lo);
        }
}

void add_product(exact_sum& sum, double s, const two_part& x, const two_part& y, const two_part& z)
{
    for (double xi : {x.hi, x.lo})
        for (double yi : {y.hi, y.lo}) {
            if (xi == 0 || yi == 0) continue;
            const two_part p = two_product(xi, yi);
            for (double pk : {p.hi, p.lo})
                for (double zi : {z.hi, z.lo}) {
                    if (pk == 0 || zi == 0) continue;
                    const two_part q = two_product(pk, zi);
                    sum.add(s * q.hi);
                    sum.add(s * q.lo);
                }
        }
}

int exact_orientation(const float* a, const float* b, const float* c, const float* p)
{
    const float* rows[3] = {a, b, c};
    two_part d[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) d[r][k] = two_diff(rows[r][k], p[k]);
    // the determinant as its six signed products, one column from each row
    static constexpr int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    exact_sum sum;
    for (int i = 0; i < 6; ++i)
        add_product(sum, i < 3 ? 1.0 : -1.0, d[0][perms[i][0]], d[1][perms[i][1]], d[2][perms[i][2]]);
    return sum.sign();
}

// The bound on the double evaluation's error relative to its permanent,
// rounded differences included: (7 + 56 eps) eps with eps = 2^-53.
constexpr double k_eps = 1.1102230246251565e-16;
constexpr double k_orientation_bound = (7.0 + 56.0 * k_eps) * k_eps;

} // namespace

int Chull3D::orientation(const float* a, const float* b, const float* c, const float* p)
{
    const double adx = double(a[0]) - p[0], ady = double(a[1]) - p[1], adz = double(a[2]) - p[2];
    const double bdx = double(b[0]) - p[0], bdy = double(b[1]) - p[1], bdz = double(b[2]) - p[2];
    const double cdx = double(c[0]) - p[0], cdy = double(c[1]) - p[1], cdz = double(c[2]) - p[2];
    const double bc = bdx * cdy, cb = cdx * bdy;
    const double ca = cdx * ady, ac = adx * cdy;
    const double ab = adx * bdy, ba = bdx * ady;
    const double det = adz * (bc - cb) + bdz * (ca - ac) + cdz * (ab - ba);
    const double permanent = (std::fabs(bc) + std::fabs(cb)) * std::fabs(adz) +
                             (std::fabs(ca) + std::fabs(ac)) * std::fabs(bdz) +
                             (std::fabs(ab) + std::fabs(ba)) * std::fabs(cdz);
    const double bound = k_orientation_bound * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    // no product of nonzero differences rounds to 0, so every term is 0
    if (permanent == 0) return 0;
    return exact_orientation(a, b, c, p);
}

int Chull3D::volume_sign(const Chull3D_face* f, const Chull3D_vertex* p)
{
    return orientation(f->verts[0]->pos, f->verts[1]->pos, f->verts[2]->pos, p->pos);
}

bool Chull3D::are_collinear(const Chull3D_vertex* a, const Chull3D_vertex* b, const Chull3D_vertex* c)
{
    two_part u[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = two_diff(c->pos[k], a->pos[k]);
        w[k] = two_diff(b->pos[k], a->pos[k]);
    }
    // every component of u x w is exactly 0
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        exact_sum sum;
        add_product(sum, 1.0, u[i], w[j]);
        add_product(sum, -1.0, u[j], w[i]);
        if (sum.sign() != 0) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] handing out

int Chull3D::get_n_vertices() const { return list_length(vertices); }
int Chull3D::get_n_faces() const { return list_length(faces); }

int Chull3D::get_vertex_index(const Chull3D_vertex* v) const
{
    if (!vertices) return -1;
    int i = 0;
    const Chull3D_vertex* x = vertices;
    do {
        if (x == v) return i;
        ++i;
        x = x->next;
    } while (x != vertices);
    return -1;
}

namespace {

// Every vertex's list position at once: asking the list per corner would
// cost the vertex count for each of them.
std::unordered_map<const Chull3D_vertex*, int> positions_of(const Chull3D_vertex* head)
{
    std::unordered_map<const Chull3D_vertex*, int> at;
    if (!head) return at;
    int i = 0;
    const Chull3D_vertex* x = head;
    do {
        at.emplace(x, i++);
        x = x->next;
    } while (x != head);
    return at;
}

int position_or(const std::unordered_map<const Chull3D_vertex*, int>& at, const Chull3D_vertex* v, int absent)
{
    const auto it = at.find(v);
    return it == at.end() ? absent : it->second;
}

} // namespace

int Chull3D::get_convex_hull(float** out_vertices, int* vertex_count, int** out_faces, int* face_count) const
{
    const int nv = get_n_vertices(), nf = get_n_faces();
    *vertex_count = *face_count = 0;
    if (nf == 0) return 0;
    auto* xyz = static_cast<float*>(malloc_retry(sizeof(float) * 3ul * static_cast<unsigned long>(nv)));
    auto* corners = static_cast<int*>(malloc_retry(sizeof(int) * 3ul * static_cast<unsigned long>(nf)));
    if (!xyz || !corners) {
        std::free(xyz);
        std::free(corners);
        return 0;
    }
    float* w = xyz;
    const Chull3D_vertex* v = vertices;
    do {
        for (float c : v->pos) *w++ = c;
        v = v->next;
    } while (v != vertices);

    const auto at = positions_of(vertices);
    int* k = corners;
    const Chull3D_face* f = faces;
    do {
        for (const Chull3D_vertex* c : f->verts) *k++ = position_or(at, c, -1);
        f = f->next;
    } while (f != faces);

    *out_vertices = xyz;
    *out_faces = corners;
    *vertex_count = nv;
    *face_count = nf;
    return 1;
}

void Chull3D::export_obj(const char* path) const
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "we"), &std::fclose);
    if (!file) return;
    if (vertices) {
        const Chull3D_vertex* v = vertices;
        do {
            std::fprintf(file.get(), "v %f %f %f\n", v->pos[0], v->pos[1], v->pos[2]);
            v = v->next;
        } while (v != vertices);
    }
    if (!faces) return;
    // OBJ counts vertices from 1; 0 marks a corner that is not in the list
    const auto at = positions_of(vertices);
    const Chull3D_face* f = faces;
    do {
        std::fprintf(file.get(), "f %d %d %d\n", position_or(at, f->verts[0], -1) + 1,
                     position_or(at, f->verts[1], -1) + 1, position_or(at, f->verts[2], -1) + 1);
        f = f->next;
    } while (f != faces);
}

void Chull3D::add_vertex(Chull3D_vertex* v) { list_append(vertices, v); }
void Chull3D::add_edge(Chull3D_edge* e) { list_append(edges, e); }
void Chull3D::add_face(Chull3D_face* f) { list_append(faces, f); }
void Chull3D::delete_vertex(Chull3D_vertex* v) { list_delete(vertices, v); }
void Chull3D::delete_edge(Chull3D_edge* e) { list_delete(edges, e); }
void Chull3D::delete_face(Chull3D_face* f) { list_delete(faces, f); }
