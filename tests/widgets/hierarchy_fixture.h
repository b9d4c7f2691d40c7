// A small in-memory client tree for the hierarchy tests: nodes of three
// registered types (a folder with every callback, a leaf that can only be
// shown, hidden and renamed, a box with children but nothing else) and one
// type never registered. Every change the contents asks for is written to
// one log ("add Alpha 3", "toggle Beta 1"), together with the postcards
// ("before", "after", "third") and the selection messages ("sel a1/leaf",
// "sel none"), so a test sees their order. Deleted nodes are reused by the
// next add, at the same address.
#pragma once

#include "gui_hierarchy_contents.h"

#include "UTL_broadcaster.h"
#include "UTL_reflect.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace widgets_test {

inline const typeinfo_t k_folder_type{"folder", 0, 0, nullptr, 0, nullptr};
inline const typeinfo_t k_leaf_type{"leaf", 0, 0, nullptr, 0, nullptr};
inline const typeinfo_t k_box_type{"box", 0, 0, nullptr, 0, nullptr};
inline const typeinfo_t k_stranger_type{"stranger", 0, 0, nullptr, 0, nullptr};

constexpr long k_sel_msg = 4242;
constexpr long k_before_msg = 1, k_after_msg = 2, k_third_msg = 3;

struct hier_node {
    std::string name;
    typeinfo_t const* type;
    int visible = 1;
    std::vector<hier_node*> kids;
};

class hier_client : public UTL_listener {
public:
    hier_node* make(const std::string& name, typeinfo_t const* type, std::vector<hier_node*> kids = {})
    {
        hier_node* n;
        if (!free_nodes.empty()) {   // a freed address first, as an allocator may hand it out
            n = free_nodes.back();
            free_nodes.pop_back();
            *n = hier_node{};
        } else {
            n = &store.emplace_back();
        }
        n->name = name;
        n->type = type;
        n->kids = std::move(kids);
        return n;
    }

    // Postcards and selection messages.
    void ReceiveMessage(long message, long parameter) override
    {
        if (message == k_sel_msg) {
            const auto* s = reinterpret_cast<const hierarchy_selection_t*>(parameter);
            if (!s->item && !s->type) log.push_back("sel none");
            else log.push_back("sel " + static_cast<hier_node*>(s->item)->name + "/" + s->type->name);
            return;
        }
        log.push_back(message == k_before_msg ? "before" : message == k_after_msg ? "after" : "third");
    }

    static void register_all(gui_hierarchy_table_interface* t, void* ref)
    {
        auto* c = static_cast<hier_client*>(ref);
        t->register_type(&k_folder_type, folder_cbs(), c);
        gui_hierarchy_cbs leaf;
        leaf.rename_item = rename;
        leaf.get_visible = get_visible;
        leaf.toggle_visible = toggle;
        t->register_type(&k_leaf_type, leaf, c);
        gui_hierarchy_cbs box;
        box.count_children = count;
        box.get_nth_child_name = child_name;
        box.get_nth_child = child;
        box.get_nth_child_type = child_type;
        t->register_type(&k_box_type, box, c);
    }
    static gui_hierarchy_cbs folder_cbs()
    {
        gui_hierarchy_cbs f;
        f.count_children = count;
        f.get_nth_child_name = child_name;
        f.get_nth_child = child;
        f.get_nth_child_type = child_type;
        f.add_child = add;
        f.delete_child = remove;
        f.rename_item = rename;
        f.swap_children = swap;
        f.get_visible = get_visible;
        f.toggle_visible = toggle;
        return f;
    }

    static int count(void* item, void*) { return int(node(item)->kids.size()); }
    static std::string child_name(void* item, int n, void*) { return node(item)->kids[size_t(n)]->name; }
    static void* child(void* item, int n, void*) { return node(item)->kids[size_t(n)]; }
    static typeinfo_t const* child_type(void* item, int n, void*) { return node(item)->kids[size_t(n)]->type; }
    // A new folder at the end, or with an index of an existing child, its copy at the end.
    static void* add(void* parent, int index, void* ref, int* query)
    {
        auto* c = static_cast<hier_client*>(ref);
        hier_node* p = node(parent);
        if (query) {
            c->queries.push_back("add " + p->name + " " + std::to_string(index));
            *query = c->can_add;
            return nullptr;
        }
        c->log.push_back("add " + p->name + " " + std::to_string(index));
        hier_node* made;
        if (size_t(index) < p->kids.size()) {
            hier_node* original = p->kids[size_t(index)];
            made = c->make(original->name + " copy", original->type);
        } else {
            made = c->make("New" + std::to_string(++c->added), &k_folder_type);
        }
        p->kids.push_back(made);
        return made;
    }
    static void remove(void* parent, int index, void* ref, int* query)
    {
        auto* c = static_cast<hier_client*>(ref);
        hier_node* p = node(parent);
        if (query) {
            c->queries.push_back("delete " + p->name + " " + std::to_string(index));
            *query = c->can_delete;
            return;
        }
        c->log.push_back("delete " + p->name + " " + std::to_string(index));
        c->free_nodes.push_back(p->kids[size_t(index)]);
        p->kids.erase(p->kids.begin() + index);
    }
    static void rename(void* item, std::string const& name, void* ref)
    {
        static_cast<hier_client*>(ref)->log.push_back("rename " + node(item)->name + " " + name);
        node(item)->name = name;
    }
    static void swap(void* parent, int a, int b, void* ref)
    {
        hier_node* p = node(parent);
        static_cast<hier_client*>(ref)->log.push_back("swap " + p->name + " " + std::to_string(a) + " " +
                                                       std::to_string(b));
        std::swap(p->kids[size_t(a)], p->kids[size_t(b)]);
    }
    static int get_visible(void* item, void*) { return node(item)->visible; }
    static void toggle(void* item, int option_key, void* ref)
    {
        static_cast<hier_client*>(ref)->log.push_back("toggle " + node(item)->name + " " + std::to_string(option_key));
        node(item)->visible = !node(item)->visible;
    }
    static hier_node* node(void* p) { return static_cast<hier_node*>(p); }

    hier_node* find(const std::string& name)
    {
        for (hier_node& n : store)
            if (n.name == name) return &n;
        return nullptr;
    }

    // The three-level tree: a folder with two leaves and a folder of one
    // leaf, a leaf, a box without children, and a folder of an unregistered
    // type with a child of its own.
    hier_node* three_level()
    {
        hier_node* sub = make("Sub", &k_folder_type, {make("s1", &k_leaf_type)});
        hier_node* alpha = make("Alpha", &k_folder_type, {make("a1", &k_leaf_type), make("a2", &k_leaf_type), sub});
        hier_node* ghost = make("Ghost", &k_stranger_type, {make("g1", &k_leaf_type)});
        return make("root", &k_folder_type, {alpha, make("Beta", &k_leaf_type), make("Gamma", &k_box_type), ghost});
    }

    std::deque<hier_node> store;   // addresses stay put
    std::vector<hier_node*> free_nodes;
    std::vector<std::string> log;
    std::vector<std::string> queries;
    int can_add = 1, can_delete = 1;
    int added = 0;
};

// The rows' names top-down as the table shows them, one level two spaces,
// the selected ones marked '*'.
inline std::string hier_rows(const gui_hierarchy_contents& h)
{
    std::string out;
    for (auto it = h.row_cache.rbegin(); it != h.row_cache.rend(); ++it) {
        if (!out.empty()) out += "|";
        out += std::string(size_t(2 * it->depth), ' ') + (it->item == h.sel_item ? "*" : "") +
               it->name;
    }
    return out;
}

// The row number of the first row (from the bottom) showing the named node.
inline int hier_row_of(const gui_hierarchy_contents& h, const std::string& name)
{
    for (size_t r = 0; r < h.row_cache.size(); ++r)
        if (h.row_cache[r].name == name) return int(r);
    return -1;
}

} // namespace widgets_test
