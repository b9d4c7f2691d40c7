// gui_focus_map: directional navigation of the command focus. For each
// direction press a map is built afresh: the visible widgets under a root
// that can take the focus become nodes with their visible rectangles, the
// controllers' hooks may add nodes and links, and every node is then linked
// to its neighbour in each direction it allows. The press moves the focus
// along the link that leaves the current focus. A focus subgroup is a
// nested navigation space entered with activate and left with back.
// The map is ordered by the widgets' addresses: on a tie the first in that
// order wins. Rectangles are {left, bottom, right, top}, y up.
// Main thread only.
// [SECTION] the map
// [SECTION] the navigation handler
// [SECTION] the focus subgroup
#pragma once

#include "gui_commander.h"
#include "gui_unary_container.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class OGL_draw_context;
class gui_widget;
class gui_widget_controller;

// ---------------------------------------------------------------------------
// [SECTION] the map
class UTL_focus_map_base {
public:
    enum dir_t : int { dir_left = 1, dir_down = 2, dir_right = 4, dir_up = 8 };
    static constexpr int dir_all = 15;
    static dir_t opposite(dir_t d);

    struct node_info {
        int rect[4] = {0, 0, 0, 0};   // the visible rectangle
        bool enabled = false;         // a disabled node takes no part in automatic links
        int mask = 0;                 // directions it links in, and is reached from
    };
};

template <class T>
class UTL_focus_map : public UTL_focus_map_base {
public:
    std::map<T, node_info> nodes;
    std::map<std::pair<T, dir_t>, T> links;   // (from, direction) to target

    // Every node, then every link, through the drawer's visualize_node and visualize_link.
    template <class D>
    void debug_visualize(D& drawer)
    {
        for (auto& [t, n] : nodes) drawer.visualize_node(t, n.rect, n.enabled, n.mask != 0);
        for (auto& [key, to] : links) {
            node_info& a = nodes[key.first];
            node_info& b = nodes[to];
            drawer.visualize_link(key.first, a.rect, to, b.rect, key.second);
        }
    }
};

class gui_focus_map : public UTL_focus_map<gui_widget*> {
public:
    void populate_widget_hierarchy(gui_widget* root);
    // The targets at or below w (appended to out, subspaces entered into the
    // map directly); a widget is a target only when nothing below it is.
    int get_focus_widgets_recursive(gui_widget* w, std::vector<gui_widget*>& out, gui_widget* root);
    void auto_calculate_links();   // never over a link already present
    // From the middle of from's edge facing dir to the middle of to's
    // opposite edge: the distance straight ahead, up to ten times it beside,
    // negative behind; 0 for an unknown direction.
    static float find_direct_distance(int const* from, int const* to, dir_t dir);
    void disable_by_id(gui_widget* w);   // nothing unless w is a node

    void debug_plot();   // in the window's coordinates, with the GL current
    void visualize_node(gui_widget* w, int const* rect, bool enabled, bool has_directions);
    void visualize_link(gui_widget* from, int const* from_rect, gui_widget* to, int const* to_rect, dir_t dir);
};

// w's rectangle cut by its ancestors up to root (w itself or an ancestor);
// false when that is empty or w or one of them has opacity 0 or less.
bool get_visible_bounds_for_root(gui_widget* root, gui_widget* w, int* out);

// ---------------------------------------------------------------------------
// [SECTION] the navigation handler

using gui_focus_map_hook = void (*)(gui_widget_controller*, gui_focus_map&);

// One controller event by direction (buttons 1 left, 2 right, 3 up, 4 down;
// a release is not handled). True when consumed, also when the focus cannot
// move that way. Without a focus in the map the default target, else the
// node farthest in the pressed direction, takes it.
bool gui_focus_map_std_nav_handler(controller_button button, int flags, gui_widget_controller* controller,
                                   gui_widget* root, gui_commander* default_target,
                                   gui_focus_map_hook add_targets = nullptr,
                                   gui_focus_map_hook edit_before = nullptr,
                                   gui_focus_map_hook edit_after = nullptr);

// ---------------------------------------------------------------------------
// [SECTION] the focus subgroup

// A focus barrier: the outer map sees it as one target. Activate's release
// enters it (at the inner node with the smallest bottom); activate, back or
// menu from inside hands the focus back to it.
class gui_focus_subgroup : public gui_unary_container {
public:
    gui_focus_subgroup(int id, gui_widget* parent, const std::string& focus_res, bool can_focus = true);

    void set_focus_res(const std::string& res) { m_focus_res = res; }
    bool handle_controller_input(controller_button button, int flags) override;
    bool can_take_focus() override;
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;

private:
    std::string m_focus_res;
    bool m_can_focus;
};
