// Chull3D: the convex hull of a point set in three dimensions, grown one
// point at a time. It starts from a double-sided triangle, then each new
// point removes the faces it can see and closes the hole with a cone of new
// faces to itself. Vertices, edges and faces live on three circular doubly
// linked lists owned by the hull; each record is its own heap allocation, so
// a record freed too early is caught by the address checker.
// Single-precision coordinates; the sign tests are exact for every finite
// float, so nearly coplanar points never leave the hull open. The only
// reports are a line on standard output for collinear or coplanar input, or
// for a coordinate that is not finite (then nothing is built).
// One hull belongs to one thread.
// [SECTION] records
// [SECTION] the hull
#pragma once

struct Chull3D_vertex;
struct Chull3D_edge;
struct Chull3D_face;
class Chull3D;

// ---------------------------------------------------------------------------
// [SECTION] records

struct Chull3D_vertex {
    Chull3D_vertex(float x, float y, float z);

    float pos[3];
    Chull3D_edge* cone_edge = nullptr; // during one addition: the edge from here to the new point
    bool on_hull = false;              // during the clean-up: an end of a surviving edge
    bool processed = false;            // added, or a corner of the starting triangle
    Chull3D_vertex* prev = nullptr;
    Chull3D_vertex* next = nullptr;
};

struct Chull3D_edge {
    explicit Chull3D_edge(Chull3D* hull); // appends itself to the hull's edge list

    Chull3D_face* faces[2] = {nullptr, nullptr};
    Chull3D_vertex* ends[2] = {nullptr, nullptr};
    Chull3D_face* cone_face = nullptr; // during one addition: the new face built on this edge
    bool removed = false;              // between two visible faces: goes at the clean-up
    Chull3D_edge* prev = nullptr;
    Chull3D_edge* next = nullptr;
};

struct Chull3D_face {
    // A face of the starting triangle; with fold it shares fold's three edges.
    Chull3D_face(Chull3D* hull, Chull3D_vertex* a, Chull3D_vertex* b, Chull3D_vertex* c, Chull3D_face* fold);
    // A cone face on e with apex p, oriented like the visible face it replaces.
    Chull3D_face(Chull3D* hull, Chull3D_edge* e, Chull3D_vertex* p);
    void make_ccw(Chull3D_edge* e, Chull3D_vertex* p);

    Chull3D_edge* edges[3] = {nullptr, nullptr, nullptr};
    Chull3D_vertex* verts[3] = {nullptr, nullptr, nullptr}; // corners A, B, C
    bool visible = false;                                   // the point being added sees this face
    Chull3D_face* prev = nullptr;
    Chull3D_face* next = nullptr;
};

// ---------------------------------------------------------------------------
// [SECTION] the hull
// Built once: construct, compute, read (get_convex_hull or export_obj),
// destroy. In a finished hull every face's corners run counter-clockwise seen
// from outside, so (B - A) x (C - A) points out of the hull.
class Chull3D {
public:
    Chull3D(const float* xyz, int n); // n points as consecutive x, y, z; n <= 0 makes none
    ~Chull3D();
    Chull3D(const Chull3D&) = delete;
    Chull3D& operator=(const Chull3D&) = delete;

    void compute();
    int double_triangle(); // 0 done, 1 failed (the reason printed)
    void construct_hull();
    bool add_one(Chull3D_vertex* p); // false: p is inside or on the hull
    // The clean-up may delete the vertex the walk goes to next: next then
    // moves on to the first vertex after it that is still in the list.
    void clean_up(Chull3D_vertex*& next);
    void clean_edges();
    void clean_faces();
    void clean_vertices(Chull3D_vertex*& next);

    static int volume_sign(const Chull3D_face* f, const Chull3D_vertex* p); // -1 p sees f, 0 on its plane, +1
    // The exact sign of (a - p) . ((b - p) x (c - p)) for finite coordinates:
    // +1 when a, b, c run clockwise seen from p.
    static int orientation(const float* a, const float* b, const float* c, const float* p);
    static bool are_collinear(const Chull3D_vertex* a, const Chull3D_vertex* b, const Chull3D_vertex* c);

    // 1: hands out count x 3 floats and face count x 3 vertex positions,
    // both from malloc_retry, released by the caller with free. 0: no face,
    // nothing handed out, both counts 0.
    int get_convex_hull(float** vertices, int* vertex_count, int** faces, int* face_count) const;
    void export_obj(const char* path) const; // silent when the file cannot be opened

    int get_n_vertices() const;
    int get_n_faces() const;
    int get_vertex_index(const Chull3D_vertex* v) const; // -1 when absent

    void add_vertex(Chull3D_vertex* v); // the list takes ownership
    void add_edge(Chull3D_edge* e);
    void add_face(Chull3D_face* f);
    void delete_vertex(Chull3D_vertex* v);
    void delete_edge(Chull3D_edge* e);
    void delete_face(Chull3D_face* f);

    // list heads, null for an empty list
    Chull3D_vertex* vertices = nullptr;
    Chull3D_edge* edges = nullptr;
    Chull3D_face* faces = nullptr;
};
