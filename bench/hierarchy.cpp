// The hierarchy editor's contents over a client tree of about 100,000
// objects, every one open (100 groups of 10 folders of 99 leaves): the time
// of an add, a delete and a move through the contents, each with the
// rebuild of every row it makes. The baseline is the least any flattening
// of the tree does: a plain recursive walk through the same client
// callbacks collecting the rows into a vector. Best of several rounds, one
// core; a ratio near 1 means the edit costs little more than one walk.
#include "lib/bench_time.h"

#include "gui_hierarchy_contents.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

const typeinfo_t k_folder{"folder", 0, 0, nullptr, 0, nullptr};
const typeinfo_t k_leaf{"leaf", 0, 0, nullptr, 0, nullptr};

struct node {
    std::string name;
    typeinfo_t const* type;
    std::vector<node*> kids;
};

node* as_node(void* p) { return static_cast<node*>(p); }

struct client {
    std::deque<node> store;
    node* make(std::string name, typeinfo_t const* type)
    {
        node& n = store.emplace_back();
        n.name = std::move(name);
        n.type = type;
        return &n;
    }
};

int count(void* item, void*) { return int(as_node(item)->kids.size()); }
std::string child_name(void* item, int n, void*) { return as_node(item)->kids[size_t(n)]->name; }
void* child(void* item, int n, void*) { return as_node(item)->kids[size_t(n)]; }
typeinfo_t const* child_type(void* item, int n, void*) { return as_node(item)->kids[size_t(n)]->type; }
void* add(void* parent, int, void* ref, int* query)
{
    if (query) {
        *query = 1;
        return nullptr;
    }
    node* made = static_cast<client*>(ref)->make("New", &k_folder);
    as_node(parent)->kids.push_back(made);
    return made;
}
void remove(void* parent, int index, void*, int* query)
{
    if (query) {
        *query = 1;
        return;
    }
    auto& kids = as_node(parent)->kids;
    kids.erase(kids.begin() + index);
}
void swap(void* parent, int a, int b, void*) { std::swap(as_node(parent)->kids[size_t(a)], as_node(parent)->kids[size_t(b)]); }

gui_hierarchy_cbs folder_cbs()
{
    gui_hierarchy_cbs c;
    c.count_children = count;
    c.get_nth_child_name = child_name;
    c.get_nth_child = child;
    c.get_nth_child_type = child_type;
    c.add_child = add;
    c.delete_child = remove;
    c.swap_children = swap;
    return c;
}

void register_types(gui_hierarchy_table_interface* t, void* ref)
{
    t->register_type(&k_folder, folder_cbs(), ref);
    t->register_type(&k_leaf, gui_hierarchy_cbs{}, ref);
}

struct row {
    std::string name;
    void* item;
    typeinfo_t const* type;
    int depth;
};

// The baseline: the same callbacks, every object open, rows into a vector.
void plain_walk(const gui_hierarchy_cbs& cbs, void* item, int depth, std::vector<row>& out)
{
    const int n = cbs.count_children(item, nullptr);
    for (int i = 0; i < n; ++i) {
        std::string name = cbs.get_nth_child_name(item, i, nullptr);
        void* c = cbs.get_nth_child(item, i, nullptr);
        typeinfo_t const* type = cbs.get_nth_child_type(item, i, nullptr);
        out.push_back({std::move(name), c, type, depth});
        if (type == &k_folder) plain_walk(cbs, c, depth + 1, out);
    }
}

} // namespace

int main()
{
    client cl;
    node* root = cl.make("root", &k_folder);
    std::vector<node*> folders;
    for (int g = 0; g < 100; ++g) {
        node* group = cl.make("group " + std::to_string(g), &k_folder);
        root->kids.push_back(group);
        folders.push_back(group);
        for (int f = 0; f < 10; ++f) {
            node* folder = cl.make("folder " + std::to_string(f), &k_folder);
            group->kids.push_back(folder);
            folders.push_back(folder);
            for (int l = 0; l < 99; ++l) folder->kids.push_back(cl.make("leaf " + std::to_string(l), &k_leaf));
        }
    }

    UTL_postcard none(nullptr, 0, 0);
    gui_hierarchy_contents h(root, &k_folder, 1, none, none, none);
    register_types(&h, &cl);
    for (node* f : folders) h.open_states[f] = 1;
    h.rebuild_cache();
    const size_t rows = h.row_cache.size();

    // In the middle of the tree, so every scan for the selection goes half-way.
    node* target = root->kids[50]->kids[5];   // a folder of 99 leaves
    const int rounds = bench_pick(15, 2);
    double add_time = 1e30, delete_time = 1e30;
    for (int i = 0; i < rounds; ++i) {
        h.set_sel(target, &k_folder);
        const double t0 = bench_now();
        h.do_add_now();   // the new folder is appended and selected
        const double t1 = bench_now();
        h.do_delete_now();   // and goes again
        const double t2 = bench_now();
        add_time = std::min(add_time, t1 - t0);
        delete_time = std::min(delete_time, t2 - t1);
    }
    node* leaf = target->kids[50];
    int moves = 0;
    const double move_time = bench_best_of(rounds, [&] {
        h.set_sel(leaf, &k_leaf);
        h.do_up_now();
        ++moves;
    });
    if (target->kids[size_t(50 - moves)] != leaf) {
        std::printf("hierarchy: the leaf did not move up %d places\n", moves);
        return 1;
    }

    std::vector<row> out;
    const gui_hierarchy_cbs cbs = folder_cbs();
    const double walk_time = bench_best_of(rounds, [&] {
        out.clear();
        plain_walk(cbs, root, 0, out);
    });
    if (out.size() != rows || h.row_cache.size() != rows) {
        std::printf("hierarchy: %zu rows from the walk, %zu from the contents, %zu at the start\n", out.size(),
                    h.row_cache.size(), rows);
        return 1;
    }

    std::printf("hierarchy, %zu open objects: plain walk collecting the rows %.2f ms\n", rows, walk_time * 1e3);
    struct {
        const char* what;
        const char* key;
        double t;
    } edits[] = {{"add", "hierarchy_add_100k_vs_plain_walk", add_time},
                 {"delete", "hierarchy_delete_100k_vs_plain_walk", delete_time},
                 {"move", "hierarchy_move_100k_vs_plain_walk", move_time}};
    for (const auto& e : edits) {
        std::printf("hierarchy, %zu open objects: %s with its rebuild %.2f ms, plain walk %.2f ms ratio %.2f\n", rows,
                    e.what, e.t * 1e3, walk_time * 1e3, walk_time / e.t);
        bench_result_row(e.key, e.t, walk_time);
    }
    return 0;
}
