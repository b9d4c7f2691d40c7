/*
 * Runs the hierarchy editor over a tree of nodes held by demo_client, which registers one set of
 * callbacks for folders and one for leaves. The editor reads and changes the tree through those
 * callbacks, which print the changes as they happen, and a new selection reaches the client as a
 * message. report_hierarchy polls the editor after a draw and prints its rows, buttons and name
 * editor when they differ from the last print. The client is made before the editor and must
 * outlive it, because the editor works on the client's nodes.
 */
#include "hierarchy.h"
#include "art_folder.h"

#include "gui_button.h"
#include "gui_hierarchy_controller.h"
#include "gui_scroller.h"
#include "pnl_table.h"
#include "wins.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

const typeinfo_t k_folder{"folder", 0, 0, nullptr, 0, nullptr};
const typeinfo_t k_leaf{"leaf", 0, 0, nullptr, 0, nullptr};

// The kids are plain pointers into demo_client's store, which owns the nodes; the order of kids is
// the order the editor is given.
struct demo_node {
    std::string name;
    typeinfo_t const* type;
    int visible = 1;
    std::vector<demo_node*> kids;
};

void say(const std::string& s)
{
    std::printf("hier %s\n", s.c_str());
    std::fflush(stdout);
}

demo_node* node(void* p) { return static_cast<demo_node*>(p); }

class demo_client : public UTL_listener {
public:
    // Arguments are built before the call that takes them, so children exist before their parent
    // and each parent receives finished pointers.
    demo_client()
    {
        demo_node* sub = make("Sub", &k_folder, {make("s1", &k_leaf)});
        demo_node* alpha = make("Alpha", &k_folder, {make("a1", &k_leaf), make("a2", &k_leaf), sub});
        demo_node* gamma = make("Gamma", &k_folder, {make("g1", &k_leaf)});
        root = make("root", &k_folder, {alpha, make("Beta", &k_leaf), gamma});
    }
    // Adding to the end of a deque leaves references to its elements valid, so the pointer
    // returned here survives later calls. A vector could move the nodes and break the kids, the
    // root and what the editor holds.
    demo_node* make(const std::string& name, typeinfo_t const* type, std::vector<demo_node*> kids = {})
    {
        demo_node& n = store.emplace_back();
        n.name = name;
        n.type = type;
        n.kids = std::move(kids);
        return &n;
    }
    // The message's long carries the address of a selection record; a null item in it means that
    // nothing is selected.
    void ReceiveMessage(long, long parameter) override
    {
        const auto* s = reinterpret_cast<const hierarchy_selection_t*>(parameter);
        say(std::string("sel ") + (s->item ? node(s->item)->name : "none"));
    }

    // The callbacks capture nothing; those that need the client get it through ref, which is
    // handed on with each type. Folders get the callbacks for children, while folders and leaves
    // alike can be renamed and toggled.
    static void register_types(gui_hierarchy_table_interface* t, void* ref)
    {
        gui_hierarchy_cbs folder;
        folder.count_children = [](void* item, void*) { return int(node(item)->kids.size()); };
        folder.get_nth_child_name = [](void* item, int n, void*) { return node(item)->kids[size_t(n)]->name; };
        folder.get_nth_child = [](void* item, int n, void*) -> void* { return node(item)->kids[size_t(n)]; };
        folder.get_nth_child_type = [](void* item, int n, void*) { return node(item)->kids[size_t(n)]->type; };
        folder.add_child = [](void* parent, int index, void* ref, int* query) -> void* {
            // A non-null query asks whether adding is possible: the answer is 1 and the tree must
            // stay untouched. The real call passes null. delete_child follows the same rule.
            if (query) {
                *query = 1;
                return nullptr;
            }
            say("add " + node(parent)->name + " " + std::to_string(index));
            auto* c = static_cast<demo_client*>(ref);
            // The counter goes up first, so added folders are called New1, New2 and so on, and a
            // deletion does not free a name for reuse.
            demo_node* made = c->make("New" + std::to_string(++c->added), &k_folder);
            node(parent)->kids.push_back(made);
            return made;
        };
        folder.delete_child = [](void* parent, int index, void*, int* query) {
            if (query) {
                *query = 1;
                return;
            }
            say("delete " + node(parent)->name + " " + std::to_string(index));
            auto& kids = node(parent)->kids;
            // Takes the pointer out of the parent; the node itself stays in the store, so an
            // address still held elsewhere does not dangle.
            kids.erase(kids.begin() + index);
        };
        folder.swap_children = [](void* parent, int a, int b, void*) {
            say("swap " + node(parent)->name + " " + std::to_string(a) + " " + std::to_string(b));
            std::swap(node(parent)->kids[size_t(a)], node(parent)->kids[size_t(b)]);
        };
        gui_hierarchy_cbs leaf;
        for (gui_hierarchy_cbs* c : {&folder, &leaf}) {
            c->rename_item = [](void* item, std::string const& name, void*) {
                // Printed before the assignment, because the line needs the old name as well as
                // the new one.
                say("rename " + node(item)->name + " " + name);
                node(item)->name = name;
            };
            c->get_visible = [](void* item, void*) { return node(item)->visible; };
            c->toggle_visible = [](void* item, int option, void*) {
                say("toggle " + node(item)->name + " " + std::to_string(option));
                // Flips between 1 and 0; the option is printed but does not steer the result.
                node(item)->visible = !node(item)->visible;
            };
        }
        t->register_type(&k_folder, folder, ref);
        t->register_type(&k_leaf, leaf, ref);
    }

    std::deque<demo_node> store;   // addresses stay put
    demo_node* root = nullptr;
    int added = 0;
};

std::unique_ptr<demo_client> g_client;
gui_hierarchy_controller* g_editor = nullptr;   // owned by the harness
int g_frames = 0;

// Finds the table by its place in the widget tree: the root's second child is the scroll pane, and
// the first child of the pane's content area is the table. The casts are unchecked, so a change in
// the editor's layout has to be followed here.
pnl_table* editor_table()
{
    gui_widget* root = g_editor->get_root_widget();
    auto* pane = static_cast<gui_scroll_controller*>(root->get_nth_child(1));
    return static_cast<pnl_table*>(pane->get_content_area()->get_nth_child(0));
}

// The casts cut fractions towards zero, so 12.7 prints as 12.
std::string box(const float* b)
{
    return std::to_string(int(b[0])) + " " + std::to_string(int(b[1])) + " " + std::to_string(int(b[2])) + " " +
           std::to_string(int(b[3]));
}

} // namespace

std::unique_ptr<gui_widget_controller> make_hierarchy_demo()
{
    use_art_beside_executable_unless_here("disclose.png");
    g_client = std::make_unique<demo_client>();
    UTL_postcard none(nullptr, 0, 0);
    std::unique_ptr<gui_widget_controller> c(gui_make_hierarchy_editor(demo_client::register_types, g_client.get(),
                                                                       g_client->root, &k_folder, g_client.get(), 1,
                                                                       nullptr, none, none, none));
    g_editor = static_cast<gui_hierarchy_controller*>(c.get());
    return c;
}

// Gathers the whole picture as lines first and compares it with the last one, so a single changed
// cell prints the full set again and a script never has to merge partial updates. The first two
// calls do nothing but count.
void report_hierarchy()
{
    if (!g_editor) return;
    if (++g_frames < 3) return;
    gui_hierarchy_contents& h = g_editor->contents;
    pnl_table* t = editor_table();

    std::vector<std::string> lines;
    std::string shown;
    // Goes from the highest row index down to 0, which lists the rows top-down because row 0 is
    // the lowest.
    for (int r = int(h.row_cache.size()) - 1; r >= 0; --r) {
        const auto& row = h.row_cache[size_t(r)];
        float name[4], eye[4];
        t->get_cell_bounds(r, 1, name);
        t->get_cell_bounds(r, 0, eye);
        lines.push_back("row " + std::to_string(r) + " " + std::to_string(row.depth) + " " + row.name + " " +
                        box(name) + " " + box(eye));
        // The comma goes in front of each name but the first: Alpha, Beta and Gamma become
        // "Alpha,Beta,Gamma".
        shown += (shown.empty() ? "" : ",") + row.name;
    }
    gui_widget* buttons = g_editor->get_root_widget()->get_nth_child(0);
    for (int i = 0; i < buttons->count_children(); ++i) {
        auto* b = static_cast<gui_action_button*>(buttons->get_nth_child(i));
        int r[4];
        b->get_bounds(r);
        const float f[4] = {float(r[0]), float(r[1]), float(r[2]), float(r[3])};
        lines.push_back("button " + std::to_string(b->getID()) + " " + box(f) + " " +
                        std::to_string(g_editor->is_button_enabled(b->getID()) ? 1 : 0));
    }
    lines.push_back("shown " + shown + " sel " + (h.sel_item ? node(h.sel_item)->name : std::string("none")));
    static std::vector<std::string> last;
    if (lines != last) {
        last = lines;
        for (const std::string& l : lines) say(l);
    }
    static std::string last_editor;
    // Both conditions are needed: a table that is editing but has lost the key focus counts as
    // having no editor.
    const std::string editor =
        std::string("editor ") + (t->editing && t->has_key_focus() ? std::to_string(t->edit_row) : "none");
    if (editor != last_editor) {
        last_editor = editor;
        say(editor);
    }
    // Comes last in the third call, so a script that waits for this line has already received the
    // rows and buttons.
    if (g_frames == 3) say("ready " + std::to_string(wins.window_h));
}

// Clearing the pointer turns later report_hierarchy calls into no-ops.
void end_hierarchy_demo()
{
    g_editor = nullptr;
    g_client.reset();   // after the editor, whose contents listened to it
}
