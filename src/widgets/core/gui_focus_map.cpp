/*
 * Finds which widget should get the command focus when a direction button is pressed, by turning
 * the visible focusable widgets into nodes and linking them by geometry.
 * gui_focus_map_std_nav_handler builds a local map for each press it handles: a hook may add
 * nodes, the widget tree is walked, links are computed, and the focus follows one link. The order
 * counts, because the walk does not enter widgets that are already nodes and the linking skips
 * directions that already have a link. gui_focus_subgroup reuses the handler on its first child as
 * a separate inner space.
 */
#include "gui_focus_map.h"

#include "gui_theme.h"
#include "gui_widget.h"
#include "gui_widget_tree.h"

#include "OGL_immediate.h"
#include "OGL_legacy.h"

#include <cmath>

namespace {

using dir_t = UTL_focus_map_base::dir_t;
constexpr dir_t k_dirs[] = {UTL_focus_map_base::dir_left, UTL_focus_map_base::dir_down,
                            UTL_focus_map_base::dir_right, UTL_focus_map_base::dir_up};

// Middles of the facing edges, halved by integer division (T int), or as
// float halves (T float) for the drawing.
template <class T>
bool facing_points(int const* from, int const* to, dir_t dir, T* s, T* e)
{
    // The divisor has type T, so an edge from 0 to 5 has its middle at 2 for int and at 2.5 for
    // float.
    const T two = T(2);
    switch (dir) {
    case UTL_focus_map_base::dir_left:
        s[0] = T(from[0]), s[1] = (T(from[1]) + T(from[3])) / two;
        e[0] = T(to[2]), e[1] = (T(to[1]) + T(to[3])) / two;
        return true;
    case UTL_focus_map_base::dir_down:
        s[0] = (T(from[0]) + T(from[2])) / two, s[1] = T(from[1]);
        e[0] = (T(to[0]) + T(to[2])) / two, e[1] = T(to[3]);
        return true;
    case UTL_focus_map_base::dir_right:
        s[0] = T(from[2]), s[1] = (T(from[1]) + T(from[3])) / two;
        e[0] = T(to[0]), e[1] = (T(to[1]) + T(to[3])) / two;
        return true;
    case UTL_focus_map_base::dir_up:
        s[0] = (T(from[0]) + T(from[2])) / two, s[1] = T(from[3]);
        e[0] = (T(to[0]) + T(to[2])) / two, e[1] = T(to[1]);
        return true;
    }
    // Reached for a value that is not one of the four single directions; s and e are then left
    // unset, so a caller has to test the result first.
    return false;
}

// The room between the node and a candidate in the direction; negative when they overlap or it is behind.
int gap(int const* n, int const* c, dir_t dir)
{
    // With n ending at x = 10 and c starting at x = 25, the gap to the right is 15. Touching edges
    // give 0, which the callers still accept as ahead.
    switch (dir) {
    case UTL_focus_map_base::dir_left: return n[0] - c[2];
    case UTL_focus_map_base::dir_down: return n[1] - c[3];
    case UTL_focus_map_base::dir_right: return c[0] - n[2];
    case UTL_focus_map_base::dir_up: return c[1] - n[3];
    }
    return -1;
}

// Strict overlap across the movement.
bool overlaps_across(int const* n, int const* c, dir_t dir)
{
    // Up and down compare the x ranges, left and right the y ranges. Rectangles that merely share
    // an edge coordinate do not overlap here.
    if (dir == UTL_focus_map_base::dir_down || dir == UTL_focus_map_base::dir_up)
        return c[0] < n[2] && n[0] < c[2];
    return c[1] < n[3] && n[1] < c[3];
}

dir_t dir_of_button(controller_button b)
{
    // The default stands for down; the handler has already turned away buttons outside the four
    // directions before it calls this.
    switch (b) {
    case cb_left: return UTL_focus_map_base::dir_left;
    case cb_right: return UTL_focus_map_base::dir_right;
    case cb_up: return UTL_focus_map_base::dir_up;
    default: return UTL_focus_map_base::dir_down;
    }
}

} // namespace

UTL_focus_map_base::dir_t UTL_focus_map_base::opposite(dir_t d)
{
    switch (d) {
    case dir_left: return dir_right;
    case dir_down: return dir_up;
    case dir_right: return dir_left;
    case dir_up: return dir_down;
    }
    // A combined mask or another value comes back unchanged.
    return d;
}

// ---------------------------------------------------------------------------
// [SECTION] the map

bool get_visible_bounds_for_root(gui_widget* root, gui_widget* w, int* out)
{
    // An invisible widget returns before out is written, so out holds a usable rectangle only when
    // the result is true.
    if (w->get_opacity() <= 0) return false;   // NaN counts as visible
    w->get_bounds(out);
    // The root is not clipped by its own parents. For another widget each ancestor up to and
    // including the root cuts the rectangle; if root is not among the ancestors, the walk runs to
    // the top of the tree.
    if (w != root) {
        for (gui_widget* p = w->get_parent(); p; p = p->get_parent()) {
            if (p->get_opacity() <= 0) return false;
            int b[4];
            p->get_bounds(b);
            gui_intersect_rect(out, b, out);
            if (p == root) break;
        }
    }
    // A rectangle cut down to zero width or height, or turned inside out, counts as not visible.
    return out[0] < out[2] && out[1] < out[3];
}

// Returns how many targets were found at or below w. The caller uses the number to decide whether
// the parent may be a target itself, so nodes that go straight into the map have to be counted as
// well as those in out.
int gui_focus_map::get_focus_widgets_recursive(gui_widget* w, std::vector<gui_widget*>& out, gui_widget* root)
{
    if (nodes.count(w)) return 1;   // a hook's node: counted, not entered
    int r[4];
    if (!get_visible_bounds_for_root(root, w, r)) return 0;
    // A barrier's children are not visited, so the barrier can only be offered as a target itself.
    // A container without children goes straight to that test too.
    if (!w->is_focus_barrier() && w->count_children() > 0) {
        int count = 0;
        for (int i = 0; i < w->count_children(); ++i) {
            gui_widget* c = w->get_nth_child(i);
            // Each child of a subspace gets a map of its own, with that child as root. Its links
            // are therefore chosen among its own nodes first, and the later pass over the outer
            // map only fills directions still without a link.
            if (w->is_focus_subspace()) {
                // linked within itself before it joins this map
                gui_focus_map sub;
                sub.populate_widget_hierarchy(c);
                sub.auto_calculate_links();
                for (auto& [t, n] : sub.nodes) {
                    int v[4];
                    // The inner map clipped against the child alone. A node hidden by something
                    // between the child and the outer root stays in the map, but is disabled so
                    // that the outer pass does not link it.
                    if (!get_visible_bounds_for_root(root, t, v)) n.enabled = false;
                }
                // insert keeps an entry whose key is already present, so links and nodes that were
                // in this map earlier win over those of the inner one.
                links.insert(sub.links.begin(), sub.links.end());
                nodes.insert(sub.nodes.begin(), sub.nodes.end());
                count += int(sub.nodes.size());
            } else {
                count += get_focus_widgets_recursive(c, out, root);
            }
        }
        // Something below was found, so w itself is not offered. Otherwise it falls through and
        // may be a target on its own account.
        if (count > 0) return count;
    }
    if (w->can_take_focus()) {
        out.push_back(w);
        return 1;
    }
    return 0;
}

void gui_focus_map::populate_widget_hierarchy(gui_widget* root)
{
    std::vector<gui_widget*> targets;
    // Targets are gathered first and entered afterwards, while nodes of subspaces are put in
    // during the walk itself.
    get_focus_widgets_recursive(root, targets, root);
    for (gui_widget* w : targets) {
        int r[4];
        if (!get_visible_bounds_for_root(root, w, r)) continue;
        // Creates the node or overwrites an existing one; a found widget starts enabled and open
        // in all four directions.
        node_info& n = nodes[w];
        std::copy(r, r + 4, n.rect);
        n.enabled = true;
        n.mask = dir_all;
    }
}

// Divides the length by the cosine between the line and the direction, so sideways offset costs
// extra. For an offset of 10 ahead and 10 across, the length is 14.14 and the cosine 0.707, which
// gives 20; 10 straight ahead stays 10.
float gui_focus_map::find_direct_distance(int const* from, int const* to, dir_t dir)
{
    int s[2], e[2];
    if (!facing_points(from, to, dir, s, e)) return 0;
    const float ux = dir == dir_left ? -1.0f : dir == dir_right ? 1.0f : 0.0f;
    const float uy = dir == dir_down ? -1.0f : dir == dir_up ? 1.0f : 0.0f;
    float vx = float(e[0] - s[0]), vy = float(e[1] - s[1]);
    const float d = std::sqrt(vx * vx + vy * vy);
    // Coinciding points keep a zero vector instead of dividing by zero; the clamp below then makes
    // the result 0.
    if (d > 0) {
        vx /= d;
        vy /= d;
    }
    float c = vx * ux + vy * uy;
    // Keeps the divisor at least 0.1 in size, which limits the stretch to ten times the length,
    // and keeps its sign, so that a target behind still comes out negative.
    if (!(c < -0.1f || c > 0.1f)) c = c < 0 ? -0.1f : 0.1f;   // NaN too
    return d / c;
}

void gui_focus_map::auto_calculate_links()
{
    // the enabled nodes once, in map order, in a flat array: the walks below run over it n times 4
    struct entry {
        gui_widget* w;
        const node_info* info;
    };
    std::vector<entry> enabled;
    enabled.reserve(nodes.size());
    // The stored pointers stay good because the loops below add to links and leave nodes
    // untouched.
    for (auto& [w, info] : nodes)
        if (info.enabled) enabled.push_back({w, &info});

    for (const entry& self : enabled) {
        gui_widget* n = self.w;
        int const* nr = self.info->rect;
        for (dir_t dir : k_dirs) {
            // A direction that already has a link, from a hook or from a subspace, is left as it
            // is.
            if (!(self.info->mask & dir) || links.count({n, dir})) continue;

            // first choice: overlapping across the movement, nearest gap, then nearest
            const entry* best = nullptr;
            int best_gap = 0, best_dist = 0;
            for (const entry& c : enabled) {
                if (c.w == n) continue;
                const int g = gap(nr, c.info->rect, dir);
                // Wider gaps are dropped here, so the test below sees only smaller or equal ones,
                // and the distance decides between equal gaps. With gaps 8, 5 and 5 and distances
                // 8, 9 and 6, the third candidate wins.
                if (g < 0 || (best && g > best_gap) || !overlaps_across(nr, c.info->rect, dir)) continue;
                const int d = int(find_direct_distance(nr, c.info->rect, dir));
                if (!best || g < best_gap || d < best_dist) {
                    best = &c;
                    best_gap = g;
                    best_dist = d;
                }
            }
            // second choice: anything ahead, nearest by the direct distance
            if (!best) {
                for (const entry& c : enabled) {
                    if (c.w == n || gap(nr, c.info->rect, dir) < 0) continue;
                    const int d = int(find_direct_distance(nr, c.info->rect, dir));
                    // The distance has been cut to a whole number, so a candidate less than 1 away
                    // reads as 0 and is passed over.
                    if (d > 0 && (!best || d < best_dist)) {
                        best = &c;
                        best_dist = d;
                    }
                }
            }
            // Nothing lies ahead, so no link is made and a press that way leaves the focus where
            // it is.
            if (!best) continue;

            // a node whose near edge the line to the first choice crosses closer to n
            int s[2], e[2];
            facing_points(nr, best->info->rect, dir, s, e);
            // The line stays the one to the first choice even when best changes below; best_value
            // holds the squared length from s to the nearest crossing found so far.
            const int dx = e[0] - s[0], dy = e[1] - s[1];
            float best_value = float(dx) * float(dx) + float(dy) * float(dy);
            for (const entry& c : enabled) {
                if (c.w == n || &c == best) continue;
                int const* cr = c.info->rect;
                // Crossing of the candidate's near horizontal edge: its top when the line goes
                // down, its bottom when it goes up. The product test rejects edges that lie behind
                // s.
                if (dy != 0) {
                    const int ey = (dy < 0 ? cr[3] : cr[1]) - s[1];
                    // an edge farther away than the best can never be closer: no division for it
                    if (ey * dy >= 0 && float(ey) * float(ey) < best_value) {
                        const int x = s[0] + ey * dx / dy;
                        if (cr[0] < x && x < cr[2]) {
                            const float v = float(x - s[0]) * float(x - s[0]) + float(ey) * float(ey);
                            if (v < best_value) {
                                best = &c;
                                best_value = v;
                            }
                        }
                    }
                }
                // The same for the near vertical edge. With dx = 30, dy = 10 and an edge at ex =
                // 12, the line crosses it 4 higher, and 12 * 12 + 4 * 4 = 160 beats the first
                // choice's 1000.
                if (dx != 0 && &c != best) {
                    const int ex = (dx > 0 ? cr[0] : cr[2]) - s[0];
                    if (ex * dx >= 0 && float(ex) * float(ex) < best_value) {
                        const int y = s[1] + ex * dy / dx;
                        if (cr[1] < y && y < cr[3]) {
                            const float v = float(y - s[1]) * float(y - s[1]) + float(ex) * float(ex);
                            if (v < best_value) {
                                best = &c;
                                best_value = v;
                            }
                        }
                    }
                }
            }
            // The target must accept being reached from that side: a link to the right needs
            // dir_left in its mask. If it refuses, no other candidate is tried. The way back is
            // not set here; it is worked out when the target's own turn comes.
            if (best->info->mask & opposite(dir)) links[{n, dir}] = best->w;
        }
    }
}

// Has to run before auto_calculate_links to keep the widget out of the computed links, as from the
// edit_before hook; links that already exist are not removed.
void gui_focus_map::disable_by_id(gui_widget* w)
{
    if (!w) return;
    auto it = nodes.find(w);
    if (it == nodes.end()) return;
    it->second.enabled = false;
    it->second.mask = dir_all;
}

void gui_focus_map::debug_plot()
{
    debug_visualize(*this);
}

void gui_focus_map::visualize_node(gui_widget* w, int const* r, bool enabled, bool has_directions)
{
    // visualize_link sets no state of its own and relies on this one, since debug_visualize draws
    // the nodes before the links.
    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    // The null test keeps a null w from matching when nothing has the focus. The focus colour
    // takes precedence over the disabled one.
    if (w && static_cast<gui_commander*>(w) == gui_commander::get_command_focus())
        OGL_Color4f(1, 0.5f, 0.5f, 1);
    else if (!enabled)
        OGL_Color4f(1, 1, 1, 0.5f);
    else if (has_directions)
        OGL_Color4f(0.2f, 1, 0.2f, 1);
    else
        OGL_Color4f(0.2f, 0.3f, 0.7f, 1);
    OGL_glBegin(GL_LINE_LOOP);
    OGL_Vertex2i(r[0], r[1]);
    OGL_Vertex2i(r[0], r[3]);
    OGL_Vertex2i(r[2], r[3]);
    OGL_Vertex2i(r[2], r[1]);
    OGL_glEnd();
}

void gui_focus_map::visualize_link(gui_widget*, int const* from_rect, gui_widget*, int const* to_rect, dir_t dir)
{
    switch (dir) {
    case dir_left: OGL_Color4f(0.2f, 1, 0.2f, 1); break;
    case dir_down: OGL_Color4f(1, 1, 0, 1); break;
    case dir_right: OGL_Color4f(1, 0.3f, 0.3f, 1); break;
    case dir_up: OGL_Color4f(0.2f, 0.2f, 1, 1); break;
    }
    float s[2], e[2];
    if (!facing_points(from_rect, to_rect, dir, s, e)) return;
    float ux = e[0] - s[0], uy = e[1] - s[1];
    const float len = std::sqrt(ux * ux + uy * uy);
    if (len > 0) {
        ux /= len;
        uy /= len;
    }
    ux *= 5;
    uy *= 5;
    // 5 units to the left of the line: two opposite links stay apart
    const float px = -uy, py = ux;
    const float tx = e[0] + px, ty = e[1] + py;
    OGL_glBegin(GL_LINES);
    OGL_Vertex2f(s[0] + px, s[1] + py);
    OGL_Vertex2f(tx, ty);
    OGL_Vertex2f(tx, ty);
    // The two barbs of the arrow head go back from the tip at 45 degrees to either side; a link of
    // length zero shrinks to a point.
    OGL_Vertex2f(tx - ux + uy, ty - uy - ux);
    OGL_Vertex2f(tx, ty);
    OGL_Vertex2f(tx - ux - uy, ty - uy + ux);
    OGL_glEnd();
}

// ---------------------------------------------------------------------------
// [SECTION] the navigation handler

bool gui_focus_map_std_nav_handler(controller_button button, int flags, gui_widget_controller* controller,
                                   gui_widget* root, gui_commander* default_target, gui_focus_map_hook add_targets,
                                   gui_focus_map_hook edit_before, gui_focus_map_hook edit_after)
{
    if ((flags & cb_flag_released) || button < cb_left || button > cb_down) return false;
    const dir_t dir = dir_of_button(button);
    gui_commander* focus = gui_commander::get_command_focus();

    gui_focus_map map;
    // Runs before the tree is walked, so that the walk finds these nodes and treats them as
    // finished.
    if (add_targets) add_targets(controller, map);
    if (root) map.populate_widget_hierarchy(root);
    if (edit_before) edit_before(controller, map);
    map.auto_calculate_links();
    if (edit_after) edit_after(controller, map);
    // Not consumed, so the caller can offer the press elsewhere.
    if (map.nodes.empty()) return false;

    auto* focus_widget = dynamic_cast<gui_widget*>(focus);
    if (focus_widget && map.nodes.count(focus_widget)) {
        auto link = map.links.find({focus_widget, dir});
        // A hook may have stored a null target; that blocks the direction, because the automatic
        // pass leaves existing links alone.
        if (link != map.links.end() && link->second) (void)link->second->try_take_focus();
        return true;   // no link that way: consumed, the focus stays
    }
    auto* default_widget = dynamic_cast<gui_widget*>(default_target);
    if (default_widget && map.nodes.count(default_widget)) {
        (void)default_widget->try_take_focus();
        return true;
    }

    // enter from the far side
    gui_widget* pick = nullptr;
    int pick_edge = 0;
    for (auto& [w, n] : map.nodes) {
        if (!n.enabled) continue;
        int edge = 0;
        bool better = false;
        // Pressing right picks the largest right edge, pressing down the smallest bottom. With
        // right edges at 100 and 300, right enters at 300. The comparisons are strict, so the
        // earlier node in map order keeps a tie.
        switch (dir) {
        case UTL_focus_map_base::dir_left: edge = n.rect[0], better = edge < pick_edge; break;
        case UTL_focus_map_base::dir_down: edge = n.rect[1], better = edge < pick_edge; break;
        case UTL_focus_map_base::dir_right: edge = n.rect[2], better = edge > pick_edge; break;
        case UTL_focus_map_base::dir_up: edge = n.rect[3], better = edge > pick_edge; break;
        }
        // The first enabled node is taken whatever its edge, since pick_edge starts at 0 and means
        // nothing until there is a pick.
        if (!pick || better) {
            pick = w;
            pick_edge = edge;
        }
    }
    if (!pick) return false;
    (void)pick->try_take_focus();
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] the focus subgroup

gui_focus_subgroup::gui_focus_subgroup(int id, gui_widget* parent, const std::string& focus_res, bool can_focus)
    : gui_unary_container(id, parent, gui_flag_focus_barrier), m_focus_res(focus_res), m_can_focus(can_focus)
{
}

bool gui_focus_subgroup::can_take_focus()
{
    // Without a child there is no inner space to enter, so the group refuses the focus.
    return m_can_focus && count_children() > 0;
}

bool gui_focus_subgroup::handle_controller_input(controller_button button, int flags)
{
    gui_widget* first = get_nth_child(0);
    if (!first) return false;
    const bool released = flags & cb_flag_released;
    const bool focused = has_focus();
    // The focus is on something below this group rather than on the group itself.
    const bool inside = !focused && is_in_focus_chain();
    switch (button) {
    case cb_activate:
        // The press is swallowed and the action waits for the release, so the release does not act
        // in a space that was entered by its own press.
        if (!released) return true;
        // The group itself is not a node of the inner map and no default target is given, so this
        // made-up press of down ends in the handler's choice of the lowest node. It has to be
        // passed as a press, since the handler refuses releases.
        if (focused) {
            (void)gui_focus_map_std_nav_handler(cb_down, cb_flag_pressed, nullptr, first, nullptr);
            return true;
        }
        if (inside) {
            (void)try_take_focus();   // leaves the inner space
            return true;
        }
        return false;
    case cb_back:
    case cb_menu:
        // With the focus on the group itself, back and menu belong to the outer space and are
        // passed on.
        if (focused || !inside) return false;
        if (released) (void)try_take_focus();
        return true;
    default:
        if (focused) return false;   // the outer space navigates
        // Only the first child's tree is searched, so links cannot lead out of the group; at its
        // border the press is consumed and the focus stays.
        return gui_focus_map_std_nav_handler(button, flags, nullptr, first, nullptr);
    }
}

void gui_focus_subgroup::draw(OGL_draw_context* ctx, int const*, int const*)
{
    gui_draw_focus_if_necessary(ctx, this, m_focus_res);
}
