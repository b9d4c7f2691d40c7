/*
 * Wraps client controllers in floating windows and keeps them in layers on one desktop widget. The
 * manager's calls find a window by its client; the desktop keeps the window list front first, with
 * hidden windows in it, and rebuilds its child widgets from that list. A frame's opacity says
 * whether its window is mapped, while running transitions sit in a table keyed by frame, from
 * which painting reads how much to show. A timed hide stays mapped until the frame's timer
 * finishes it. Mouse input on a frame edits the controller's content bounds, and a repack then
 * carries them to the widgets.
 */
#include "gui_floating_window.h"

#include "gui_decorators.h"
#include "gui_event_dispatcher.h"
#include "gui_fbo_cache.h"

#include "OGL_blur.h"
#include "OGL_context.h"
#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_font_table.h"
#include "OGL_framebuffer.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_text.h"
#include "tman.h"
#include "xtim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// OS windows

namespace {

// The table used until a program installs its own. Each entry is filled with a harmless answer (no
// windows, empty rectangles, bounds mapped to themselves), because callers in this file invoke the
// entries without testing them.
gui_os_windows no_os_windows()
{
    gui_os_windows t{};
    t.count_windows = [] { return 0; };
    t.get_nth_window = [](int) -> halden_window* { return nullptr; };
    t.create_new_window = [](int, const int*, int, void*, int) -> halden_window* { return nullptr; };
    t.window_destroy = [](halden_window*) {};
    t.window_get_global_bounds = [](halden_window*, int* out) { std::fill(out, out + 4, 0); };
    t.get_global_desktop = [](int* out) { std::fill(out, out + 4, 0); };
    t.map_global_to_os_bounds = [](const int* global, int* os) { std::copy(global, global + 4, os); };
    t.window_get_hint_and_floating = [](halden_window*, void** hint, int* floating) {
        if (hint) *hint = nullptr;
        if (floating) *floating = 0;
    };
    return t;
}

// A function-local static is built on first use, so the table is ready even for code that runs
// during static initialization.
gui_os_windows& os_table()
{
    static gui_os_windows t = no_os_windows();
    return t;
}

constexpr int k_modal = gui_window_layer_modal;

// A ratio that is not a number counts as fully shown.
float shown(float r)
{
    return std::isnan(r) ? 1.0f : r;
}

// The box is left, bottom, right, top, and all four edges count as inside. A point on an edge
// shared by two boxes is therefore in both, and the order of testing decides which one gets it.
bool holds(int const* box, int x, int y)
{
    return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

// A size clamped into [lo, hi]; lo never below zero so edges never cross.
int limit_size(int size, int lo, int hi)
{
    // With limits 100 and 400, a size of 50 gives 100, 500 gives 400 and 250 stays. A size of -20
    // with a lower limit of -5 gives 0.
    lo = std::max(lo, 0);
    if (size < lo) return lo;
    return std::min(size, hi);
}

} // namespace

// Replaces the whole table, so each entry must be callable. References handed out earlier by
// gui_get_os_windows name the same object and see the new entries.
void gui_set_os_windows(const gui_os_windows& table)
{
    os_table() = table;
}

const gui_os_windows& gui_get_os_windows()
{
    return os_table();
}

void gui_reset_os_windows()
{
    os_table() = no_os_windows();
}

// ---------------------------------------------------------------------------
// the manager

gui_floating_window_mgr::gui_floating_window_mgr() : gui_widget_controller("Floating window mgr")
{
    desktop = new gui_desktop_widget(nullptr, this);
    set_this_as_my_root_widget(desktop);
}

// Runs while the desktop still exists, since destroy_window needs it to unlink each window. Each
// pass takes the front entry out of the list, which ends the loop.
gui_floating_window_mgr::~gui_floating_window_mgr()
{
    while (!desktop->windows.empty()) destroy_window(desktop->windows.front()->client);
}

void gui_floating_window_mgr::create_window(gui_widget_controller* client, gui_window_layer layer,
                                            gui_window_style style, bool show)
{
    // One client has at most one window, which is what lets the other calls use the client as the
    // key. A null or already wrapped client is ignored.
    if (!client || desktop->has_window(client)) return;
    desktop->add(client, layer, style, show);
}

bool gui_floating_window_mgr::destroy_window(gui_widget_controller* client)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    // The window's controller is linked to the manager from the time it is shown until its hide is
    // finalized, so a hidden window has no link to undo. The link goes first, while the frame is
    // still in the desktop's list.
    if (w->get_parent_controller() == this) internal_remove_child_widget_controller(w, true, desktop);
    return desktop->remove(client);
}

// Showing links the controller to the manager before the desktop maps the frame. Hiding leaves
// that link alone, because a timed hide still has a live window; finalize_hide cuts it at the end.
// Hiding a window that is not mapped does nothing and still returns true; false means the client
// has no window.
bool gui_floating_window_mgr::set_window_visible(gui_widget_controller* client, int visible,
                                                 gui_window_effect effect, float seconds)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    seconds = gui_held_seconds(seconds);
    if (visible) {
        if (w->get_parent_controller() != this) internal_add_child_widget_controller(w, true, desktop);
        desktop->show(client, effect, seconds);
    } else if (desktop->window_is_mapped_now(w)) {
        desktop->hide(client, effect, seconds);
    }
    return true;
}

// The choice follows the target of a running transition, so toggling in the middle of a hide
// brings the window back.
bool gui_floating_window_mgr::toggle_window_visible(gui_widget_controller* client, gui_window_effect effect,
                                                    float seconds)
{
    if (!has_window(client)) return false;
    return set_window_visible(client, window_is_visible(client) ? 0 : 1, effect, seconds);
}

bool gui_floating_window_mgr::window_is_visible(const gui_widget_controller* client) const
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    auto it = desktop->xon_states.find(w->frame);
    // A running transition answers with where it is heading: a window halfway through a hide is
    // already reported as not visible, although its frame is still mapped.
    if (it != desktop->xon_states.end()) return it->second.end_ratio > 0;
    return desktop->window_is_mapped_now(w);
}

bool gui_floating_window_mgr::bring_window_to_front(gui_widget_controller* client)
{
    return desktop->bring_to_front(client);
}

bool gui_floating_window_mgr::is_window_in_front(gui_widget_controller* client) const
{
    // The has_window test comes first because is_in_front answers true on an empty list.
    return desktop->has_window(client) && desktop->is_in_front(client);
}

bool gui_floating_window_mgr::has_window(const gui_widget_controller* client) const
{
    return desktop->has_window(client);
}

bool gui_floating_window_mgr::set_window_title(gui_widget_controller* client, const char* text)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    w->title = text ? text : "";
    return true;
}

bool gui_floating_window_mgr::set_window_flags(gui_widget_controller* client, gui_window_flags flags)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    w->flags = flags;
    return true;
}

// Gravity is the share of the desktop's growth by which a free window moves in repack: 0 keeps its
// distance to the left or bottom edge, 1 its distance to the right or top edge.
bool gui_floating_window_mgr::set_window_gravity(gui_widget_controller* client, float x, float y)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    w->gravity_x = gui_held_ratio(x);
    w->gravity_y = gui_held_ratio(y);
    return true;
}

bool gui_floating_window_mgr::set_window_position(gui_widget_controller* client, const int* bounds)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    w->bounds[0] = bounds[0];
    w->bounds[1] = bounds[1];
    // Left and bottom are taken as given, and the size limits act on the right and top. With a
    // width limit of 400, edges 50 and 500 become 50 and 450.
    w->bounds[2] = bounds[0] + limit_size(bounds[2] - bounds[0], w->min_width, w->max_width);
    w->bounds[3] = bounds[1] + limit_size(bounds[3] - bounds[1], w->min_height, w->max_height);
    w->frame->inval_repack(gui_repack_self);
    return true;
}

bool gui_floating_window_mgr::get_window_position(gui_widget_controller* client, int* out) const
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    std::copy(w->bounds, w->bounds + 4, out);
    return true;
}

// The order is minimum width, minimum height, maximum width, maximum height. The present bounds
// are not touched; the new limits apply at the next move, drag or layout that computes a size.
bool gui_floating_window_mgr::set_window_resizing_limits(gui_widget_controller* client, const int* limits)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    w->min_width = limits[0];
    w->min_height = limits[1];
    w->max_width = limits[2];
    w->max_height = limits[3];
    return true;
}

bool gui_floating_window_mgr::set_window_positioning_mode(gui_widget_controller* client,
                                                          gui_window_position_mode mode)
{
    gui_floating_window_controller* w = desktop->get_frame(client);
    if (!w) return false;
    w->set_window_position_mode(mode);
    return true;
}

// Last part of a hide, called by the desktop. The parent test makes it do nothing for a window
// that is already unlinked.
void gui_floating_window_mgr::finalize_hide(gui_floating_window_controller* window)
{
    if (window->get_parent_controller() == this) internal_remove_child_widget_controller(window, true, desktop);
}

// The window being drawn is known only by its bounds, so they are compared with those of each
// floating OS window. An exact match on all four edges clears colour and depth; otherwise only
// depth is cleared.
void gui_floating_window_mgr::bkgnd_erase_per_frame(int const* bounds)
{
    const gui_os_windows& os = gui_get_os_windows();
    OGL_context* gl = OGL_current_ctx();
    OGL_set_cached_cap(gl->depth_test_enabled, true, GL_DEPTH_TEST);
    // OpenGL ignores a depth clear while depth writes are off, so this has to come before either
    // clear below.
    OGL_set_depth_write(true);
    const int n = os.count_windows();
    for (int i = 0; i < n; ++i) {
        halden_window* w = os.get_nth_window(i);
        void* hint = nullptr;
        int floating = 0;
        os.window_get_hint_and_floating(w, &hint, &floating);
        if (!floating) continue;
        int g[4];
        os.window_get_global_bounds(w, g);
        if (!std::equal(g, g + 4, bounds)) continue;
        // a popped-out window starts every frame transparent
        OGL_clear_color_and_depth(0, 0, 0, 0);
        return;
    }
    // the main window keeps what was drawn behind the widgets
    OGL_clear_depth();
}

// Covers a window controller that dies without having been unwrapped. The child may be partly
// destroyed, so the desktop gets nothing but its address to compare; a child that is not a listed
// window matches nothing.
void gui_floating_window_mgr::remove_dying_child_widget_controller(gui_widget_controller* child)
{
    gui_widget_controller::remove_dying_child_widget_controller(child);
    desktop->frame_is_dead(child);
}

// ---------------------------------------------------------------------------
// the window controller

gui_floating_window_controller::gui_floating_window_controller(gui_floating_window_mgr* mgr,
                                                               gui_desktop_widget* desktop,
                                                               gui_widget_controller* client, gui_window_layer layer,
                                                               gui_window_style style)
    : gui_widget_controller("frame"), mgr(mgr), desktop(desktop), style(style), layer(layer)
{
    frame = new gui_floating_window_frame(this);
    set_this_as_my_root_widget(frame);
    // Here client is the constructor's parameter; gui_desktop_widget::add fills the member of that
    // name after construction. The frame must already be the root widget, as it acts as the host
    // of this link.
    internal_add_child_widget_controller(client, true, frame);
    frame->set_bounds(0, 0, 1, 1);
}

// After an unwrap the desktop pointer is null and just the client link and the OS window are left
// to undo. Otherwise the first block does the desktop's share of the work here.
gui_floating_window_controller::~gui_floating_window_controller()
{
    // Deleted while still listed (not through an unwrap): leave the desktop
    // now, while this object is whole.
    if (desktop) {
        gui_desktop_widget* d = desktop;
        // The list entry goes before sync_child_order below, which would otherwise put this frame
        // back among the desktop's children.
        d->windows.remove(this);
        d->xon_states.erase(frame);
        frame->timer_stop();
        // Cleared before the widgets are taken apart, so calls that come back into this object see
        // no desktop and return early.
        desktop = nullptr;
        if (client && client->get_root_widget() && client->get_root_widget()->get_parent() == frame)
            client->get_root_widget()->set_parent(nullptr);
        frame->set_parent(nullptr);
        d->sync_child_order();
    }
    // When the client itself is dying, remove_dying_child_widget_controller has set client_dying,
    // and the client must not be touched here.
    if (!client_dying && client && client->get_parent_controller() == this) {
        gui_widget* root = client->get_root_widget();
        if (root && root->get_parent() == frame) root->set_parent(nullptr);
        // the frame as host: the client's command link must not outlive the frame
        internal_remove_child_widget_controller(client, true, frame);
    }
    // The OS window was created with a pointer to this controller, so it must not outlive it.
    if (os_window) gui_get_os_windows().window_destroy(os_window);
    os_window = nullptr;
}

// Entering the OS window mode creates a window at the present bounds and reads back those it
// really got. Leaving that mode destroys it and puts the content at 10, 10 with its size kept:
// 300, 200, 700, 500 becomes 10, 10, 410, 310. Asking for the current mode returns at once, so no
// second OS window is made.
void gui_floating_window_controller::set_window_position_mode(gui_window_position_mode mode)
{
    if (mode == position_mode) return;
    const gui_os_windows& os = gui_get_os_windows();
    if (mode == gui_window_position_os_window) {
        int os_bounds[4];
        os.map_global_to_os_bounds(bounds, os_bounds);
        os_window = os.create_new_window(0, os_bounds, 0, this, 1);
        if (os_window) os.window_get_global_bounds(os_window, bounds);
    } else if (position_mode == gui_window_position_os_window) {
        os.window_destroy(os_window);
        os_window = nullptr;
        const int w = bounds[2] - bounds[0], h = bounds[3] - bounds[1];
        bounds[0] = 10;
        bounds[1] = 10;
        bounds[2] = 10 + w;
        bounds[3] = 10 + h;
    }
    position_mode = mode;
    frame->inval_repack(gui_repack_self);
}

void gui_floating_window_controller::finalize_hide()
{
    if (desktop) desktop->finalize_hide(client);
}

void gui_floating_window_controller::bring_to_front()
{
    if (desktop) desktop->bring_to_front(client);
}

// With the delete flag the window itself is not closed here: it goes when the dying client reaches
// remove_dying_child_widget_controller. Otherwise the window is hidden with zero seconds, which
// finalizes the hide within this call.
void gui_floating_window_controller::do_close()
{
    if (flags & gui_window_flag_close_deletes) {
        client->schedule_delete();
        return;
    }
    if (desktop && desktop->window_is_mapped_now(this)) desktop->hide(client, gui_window_effect_none, 0);
}

void gui_floating_window_controller::remove_dying_child_widget_controller(gui_widget_controller* c)
{
    gui_widget_controller::remove_dying_child_widget_controller(c);
    if (c != client) return;
    // Set before destroy_window so that this object's destructor, which runs later, leaves the
    // dead client alone.
    client_dying = true;
    // No desktop means the window is already unwrapped and nothing is left to remove.
    if (!desktop) return;
    mgr->destroy_window(client);
}

// ---------------------------------------------------------------------------
// the barrier

namespace {
constexpr int k_barrier_slot = 93;
constexpr float k_barrier_alpha = 0.3f;
} // namespace

// sync_child_order places this sheet directly behind the top modal window, where it dims what lies
// behind and answers for the points it covers.
gui_barrier_widget::gui_barrier_widget(gui_widget* parent) : gui_widget(parent, 0)
{
    add_decorator(new gui_decorator_solid_bkgnd(this, k_barrier_slot, k_barrier_alpha));
}

gui_event_result gui_barrier_widget::cursor_adjust(float, float, mouse_cursor_type* c)
{
    if (c) *c = mc_default;
    return gui_ate_it;
}

gui_event_result gui_barrier_widget::get_help_tip(float, float, std::string* tip)
{
    if (tip) tip->clear();
    return gui_ate_it;
}

// Opacity is not consulted, so the sheet already takes its points while the modal window is still
// fading in.
void gui_barrier_widget::get_all_click_eligible_widgets_recursive(float x, float y, int, int,
                                                                  std::vector<gui_widget*>& out)
{
    int b[4];
    get_bounds(b);
    if (holds(b, int(x), int(y))) out.push_back(this);
}

gui_widget* gui_barrier_widget::try_cursor_recursive(float x, float y, mouse_cursor_type* cursor)
{
    int b[4];
    get_bounds(b);
    if (!holds(b, int(x), int(y))) return nullptr;
    cursor_adjust(x, y, cursor);
    return this;
}

// ---------------------------------------------------------------------------
// the desktop

gui_desktop_widget::gui_desktop_widget(gui_widget*, gui_floating_window_mgr* mgr)
    : gui_widget(nullptr, gui_flag_composite), mgr(mgr)
{
}

// Frames belong to their controllers, so they are detached here before the base class deals with
// the remaining children. Each unwrap shortens the list, which ends the loop.
gui_desktop_widget::~gui_desktop_widget()
{
    while (!windows.empty()) unwrap(windows.front());
    xon_states.clear();
}

// Cuts the links in both directions before the controller goes: list entry, transition, client's
// root, frame, timer and back pointer. The child order is not rebuilt here, so a desktop that
// lives on must call sync_child_order afterwards, as remove does.
void gui_desktop_widget::unwrap(gui_floating_window_controller* w)
{
    windows.remove(w);
    xon_states.erase(w->frame);
    if (gui_widget* root = w->client ? w->client->get_root_widget() : nullptr)
        if (root->get_parent() == w->frame) root->set_parent(nullptr);
    w->frame->set_parent(nullptr);
    w->frame->timer_stop();
    w->desktop = nullptr;
    // Deletion is deferred because the call can come from a method of this same controller, as
    // when its client dies, and that method still has to return.
    w->schedule_delete();
}

void gui_desktop_widget::add(gui_widget_controller* client, gui_window_layer layer, gui_window_style style, bool show)
{
    auto* w = new gui_floating_window_controller(mgr, this, client, layer, style);
    // Opacity 0 marks the window as not mapped, so it is in the list but gets no place among the
    // children until it is shown.
    w->frame->set_opacity(0);
    w->client = client;
    w->title.clear();
    w->flags = 0;
    w->gravity_x = 0;
    // Together with the horizontal gravity of 0 this keeps a window at its distance from the
    // desktop's top left corner when the desktop is resized.
    w->gravity_y = 1.0f;
    if (gui_widget* root = client->get_root_widget()) {
        // The client's own size and place become the content bounds. They are read before the root
        // moves into the frame.
        root->get_bounds(w->bounds);
        root->set_parent(w->frame);
    }
    insert_into_list(w, false);
    // Goes through the manager and not straight to show(), because the manager also links the
    // controller.
    if (show) mgr->set_window_visible(client, 1, gui_window_effect_none, 0);
}

bool gui_desktop_widget::show(gui_widget_controller* client, gui_window_effect effect, float seconds)
{
    gui_floating_window_controller* w = get_frame(client);
    if (!w) return false;
    windows.remove(w);
    insert_into_list(w, true);
    // Must be read before the opacity is set: without a running transition the ratio comes from
    // the opacity, and a hidden window would then read as fully shown and get no transition.
    const float r = get_window_xon_state(w->frame, nullptr);
    w->frame->set_opacity(1);
    w->frame->set_parent(this);
    sync_child_order();
    const float now = xtim.real_time;
    // Only the missing part of the transition takes time. A window caught at 0.4 of a hide and
    // shown over 0.5 seconds is complete after 0.3 seconds.
    const float end = now + (1 - r) * seconds;
    if (end != now) xon_states[w->frame] = {now, r, end, 1, effect};
    else xon_states.erase(w->frame);
    // A hide that was under way has set this timer; left running, it would finalize that hide on a
    // window now being shown.
    w->frame->timer_stop();
    return true;
}

// The mirror of show: the time is scaled by how much is still visible. With time left, the frame
// stays mapped and its timer finalizes the hide at the end time; with none, the hide is finalized
// at once.
bool gui_desktop_widget::hide(gui_widget_controller* client, gui_window_effect effect, float seconds)
{
    gui_floating_window_controller* w = get_frame(client);
    if (!w) return false;
    const float r = get_window_xon_state(w->frame, nullptr);
    const float now = xtim.real_time;
    const float end = now + r * seconds;
    if (end != now) {
        xon_states[w->frame] = {now, r, end, 0, effect};
        w->frame->schedule_for(end);
        return true;
    }
    xon_states.erase(w->frame);
    w->frame->timer_stop();
    return finalize_hide(client);
}

bool gui_desktop_widget::finalize_hide(gui_widget_controller* client)
{
    gui_floating_window_controller* w = get_frame(client);
    if (!w) return false;
    // A hidden window goes behind its peers in the layer, so it does not stand in front of a shown
    // one when is_in_front is asked.
    windows.remove(w);
    insert_into_list(w, false);
    mgr->finalize_hide(w);
    // The opacity has to be 0 before sync_child_order runs, which decides by it who is mapped and
    // whether a modal barrier is still needed.
    w->frame->set_opacity(0);
    w->frame->set_parent(nullptr);
    sync_child_order();
    return true;
}

// Moves the window to the front of its own layer; higher layers stay ahead of it. A hidden window
// changes its place in the list and stays hidden.
bool gui_desktop_widget::bring_to_front(gui_widget_controller* client)
{
    gui_floating_window_controller* w = get_frame(client);
    if (!w) return false;
    windows.remove(w);
    insert_into_list(w, true);
    sync_child_order();
    return true;
}

bool gui_desktop_widget::remove(gui_widget_controller* client)
{
    gui_floating_window_controller* w = get_frame(client);
    if (!w) return false;
    unwrap(w);
    sync_child_order();   // a barrier left by a departed modal window would block everything
    return true;
}

// Takes the window out of the list and nothing more: its links, transition and timer stay, and the
// caller has to deal with them. Null when the client has no window.
gui_floating_window_controller* gui_desktop_widget::remove_from_list(gui_widget_controller* client)
{
    gui_floating_window_controller* w = get_frame(client);
    if (w) windows.remove(w);
    return w;
}

void gui_desktop_widget::frame_is_dead(gui_widget_controller* window)
{
    // Only the address is compared: the window may be half destroyed.
    windows.remove_if([window](gui_floating_window_controller* w) {
        return static_cast<gui_widget_controller*>(w) == window;
    });
}

// Keeps the list sorted by layer, highest first. With layers 3, 2, 2, 1, a window of layer 2 goes
// to index 1 when front is set and to index 3 otherwise. The window must not be in the list
// already, or it would be there twice.
void gui_desktop_widget::insert_into_list(gui_floating_window_controller* window, bool front)
{
    auto it = std::find_if(windows.begin(), windows.end(), [&](gui_floating_window_controller* o) {
        return front ? o->layer <= window->layer : o->layer < window->layer;
    });
    windows.insert(it, window);
}

bool gui_desktop_widget::has_window(const gui_widget_controller* client) const
{
    return get_frame(client) != nullptr;
}

// Returns the window controller that wraps the client, hidden windows included. The null test
// comes first so that a null client matches nothing.
gui_floating_window_controller* gui_desktop_widget::get_frame(const gui_widget_controller* client) const
{
    if (!client) return nullptr;
    for (gui_floating_window_controller* w : windows)
        if (w->client == client) return w;
    return nullptr;
}

bool gui_desktop_widget::is_in_front(const gui_widget_controller* client) const
{
    if (windows.empty()) return true;
    gui_floating_window_controller* before = nullptr;
    for (gui_floating_window_controller* w : windows) {
        // Front means first in its own layer: a predecessor from a higher layer does not count
        // against it, one from the same layer does.
        if (w->client == client) return !before || before->layer > w->layer;
        before = w;
    }
    return false;
}

gui_floating_window_controller* gui_desktop_widget::find_window_of_frame(const gui_widget* frame) const
{
    for (gui_floating_window_controller* w : windows)
        if (w->frame == frame) return w;
    return nullptr;
}

// The pointer is compared with the listed frames and never followed, so a caller can test one it
// kept from earlier.
gui_widget* gui_desktop_widget::recover_frame(gui_widget* w) const
{
    return find_window_of_frame(w) ? w : nullptr;
}

gui_floating_window_controller* gui_desktop_widget::get_top_modal() const
{
    for (gui_floating_window_controller* w : windows) {
        // Stopping at the first other layer relies on modal windows standing at the head of the
        // sorted list. A modal window that is fading out still counts, as its opacity stays up
        // until the hide is finalized.
        if (w->layer != k_modal) break;
        if (w->frame->get_opacity() != 0) return w;
    }
    return nullptr;
}

float gui_desktop_widget::get_modal_ratio()
{
    float s = 0;
    for (gui_floating_window_controller* w : windows) {
        if (w->layer != k_modal) break;
        const float a = shown(get_window_xon_state(w->frame, nullptr));
        // Ratios combine like stacked translucent sheets: two modal windows at 0.5 each give 0.75.
        // The result does not pass 1, and a hidden window adds nothing.
        s = s * (1 - a) + a;
        if (s >= 1) break;
    }
    return s;
}

// How much of the window is shown now, from 0 to 1, with the effect that is running or 0. Asking
// also removes a transition whose end has passed; after that the opacity alone gives 0 or 1.
float gui_desktop_widget::get_window_xon_state(gui_floating_window_frame* frame, gui_window_effect* effect)
{
    auto it = xon_states.find(frame);
    if (it == xon_states.end()) {
        if (effect) *effect = 0;
        return frame->get_opacity() > 0 ? 1.0f : 0.0f;
    }
    const gui_window_xon_info x = it->second;
    const float now = xtim.real_time;
    float r;
    // Equal times would divide by zero in the formula below, so the midpoint is used.
    if (x.end_time == x.start_time) {
        r = (x.start_ratio + x.end_ratio) / 2;
    } else {
        // From ratio 0.2 at time 10.0 to 1 at 10.4, a reading at 10.2 gives 0.2 + 0.8 x 0.5 = 0.6.
        r = x.start_ratio + (x.end_ratio - x.start_ratio) * (now - x.start_time) / (x.end_time - x.start_time);
        const float lo = std::min(x.start_ratio, x.end_ratio), hi = std::max(x.start_ratio, x.end_ratio);
        // Holds the ratio when the clock is outside the transition's span. A value that is not a
        // number passes both comparisons unchanged, which is why painting code sends the result
        // through shown().
        if (r < lo) r = lo;
        else if (r > hi) r = hi;
    }
    if (now >= x.end_time) {
        if (effect) *effect = 0;
        xon_states.erase(it);
    } else if (effect) {
        *effect = x.effect;
    }
    return r;
}

// Unlike get_window_xon_state this reads the end value and leaves the table as it is, even when
// the transition is over.
float gui_desktop_widget::get_window_xon_target(gui_floating_window_frame* frame) const
{
    auto it = xon_states.find(frame);
    if (it != xon_states.end()) return it->second.end_ratio;
    return frame->get_opacity() > 0 ? 1.0f : 0.0f;
}

bool gui_desktop_widget::window_is_mapped_now(const gui_floating_window_controller* window) const
{
    // Opacity serves as a mapped flag, set to 0 or 1 by add, show and finalize_hide. Partial
    // fading comes from the transition ratio and not from here.
    return window->frame->get_opacity() > 0;
}

// Makes the child list match the window list: mapped frames front first, with the barrier just
// behind the top modal one. It has to follow each change of order, mapping or membership. The
// barrier is created and deleted here, so it exists exactly while a modal window is mapped.
void gui_desktop_widget::sync_child_order()
{
    gui_floating_window_controller* top = get_top_modal();
    if (top && !barrier) {
        barrier = new gui_barrier_widget(this);
        int b[4];
        get_bounds(b);
        barrier->set_bounds(b);
    } else if (!top && barrier) {
        barrier->set_parent(nullptr);
        delete barrier;
        barrier = nullptr;
    }
    std::vector<gui_widget*> order;
    for (gui_floating_window_controller* w : windows) {
        if (w->frame->get_opacity() <= 0) continue;
        order.push_back(w->frame);
        // The block above made the barrier if top is set, so no null gets into the order.
        if (w == top) order.push_back(barrier);
    }
    // Whatever is not in the new order leaves; then each is moved to the
    // front, last first, which leaves the list in order.
    for (int i = count_children() - 1; i >= 0; --i) {
        // Walking from the last index down keeps a removal from shifting the children still to be
        // visited.
        gui_widget* c = get_nth_child(i);
        if (std::find(order.begin(), order.end(), c) == order.end()) c->set_parent(nullptr);
    }
    bool same = int(order.size()) == count_children();
    for (int i = 0; same && i < count_children(); ++i) same = get_nth_child(i) == order[size_t(i)];
    // An unchanged order leaves the children alone and spares them being re-parented.
    if (same) return;
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->set_parent_front(this);
}

void gui_desktop_widget::repack()
{
    int now_b[4];
    get_bounds(now_b);
    // Crossed edges mean there is no earlier layout to compare with, so no window is moved.
    if (last_bounds[0] <= last_bounds[2] && last_bounds[1] <= last_bounds[3]) {
        const int dl = now_b[0] - last_bounds[0], db = now_b[1] - last_bounds[1];
        const int dw = (now_b[2] - now_b[0]) - (last_bounds[2] - last_bounds[0]);
        const int dh = (now_b[3] - now_b[1]) - (last_bounds[3] - last_bounds[1]);
        for (gui_floating_window_controller* w : windows) {
            if (w->position_mode != gui_window_position_free) continue;
            // A free window moves by the shift of the desktop's origin plus its gravity share of
            // the growth. If the width goes from 1000 to 1200 with the left edge fixed, gravity
            // 0.5 gives a move of 100. Both edges move alike, so the size stays.
            const int mx = int(std::roundf(float(dw) * w->gravity_x + float(dl)));
            const int my = int(std::roundf(float(dh) * w->gravity_y + float(db)));
            w->bounds[0] += mx;
            w->bounds[2] += mx;
            w->bounds[1] += my;
            w->bounds[3] += my;
            w->frame->inval_repack(gui_repack_self);
        }
    }
    const gui_os_windows& os = gui_get_os_windows();
    // Filled and centred windows follow the first OS window and not this widget's bounds. Without
    // one they keep the bounds they have.
    halden_window* first = os.count_windows() > 0 ? os.get_nth_window(0) : nullptr;
    int g[4] = {0, 0, 0, 0};
    if (first) os.window_get_global_bounds(first, g);
    const int gw = g[2] - g[0], gh = g[3] - g[1];
    for (gui_floating_window_controller* w : windows) {
        switch (w->position_mode) {
        case gui_window_position_fill:
            // Inside the switch, continue goes on to the next window and so skips the repack
            // request after it.
            if (!first) continue;
            std::copy(g, g + 4, w->bounds);
            break;
        case gui_window_position_centered: {
            if (!first) continue;
            // Takes 85 percent of the width and 90 percent of the height before the limits. In a
            // 1000 by 800 window at 0, 0 that is 850 by 720, placed at 75, 40.
            long cw = std::lround(0.85 * double(gw)), ch = std::lround(0.9 * double(gh));
            cw = cw < w->min_width ? w->min_width : std::min<long>(cw, w->max_width);
            ch = ch < w->min_height ? w->min_height : std::min<long>(ch, w->max_height);
            w->bounds[0] = g[0] + (gw - int(cw)) / 2;
            w->bounds[1] = g[1] + (gh - int(ch)) / 2;
            w->bounds[2] = w->bounds[0] + int(cw);
            w->bounds[3] = w->bounds[1] + int(ch);
            break;
        }
        case gui_window_position_os_window:
            if (!w->os_window) continue;
            // Once popped out, the OS window decides the place and the content bounds follow it.
            os.window_get_global_bounds(w->os_window, w->bounds);
            break;
        default:
            continue;
        }
        w->frame->inval_repack(gui_repack_self);
    }
    std::copy(now_b, now_b + 4, last_bounds);
    if (barrier) barrier->set_bounds(now_b);
}

int gui_desktop_widget::want_composite_child(int, gui_widget* child, int const*)
{
    if (barrier && child == barrier) {
        // The sheet's opacity is refreshed whenever the compositor asks about it, so the dimming
        // follows the modal windows' transitions.
        barrier->set_opacity(get_modal_ratio());
        return 1;
    }
    gui_floating_window_controller* w = find_window_of_frame(child);
    if (!w) return 1;
    // The answer is 0 for a window with nothing to show, 2 during a transition and 3 for a frosted
    // window fully shown; the rest give 1.
    const float r = shown(get_window_xon_state(w->frame, nullptr));
    if (r <= 0) return 0;
    if (r < 1) return 2;
    return w->style == gui_window_style_frosted ? 3 : 1;
}

namespace {

// Blurs what is already drawn inside box, in place.
void blur_backdrop(int const* box, float radius, float alpha)
{
    // Both buffers are borrowed for this call alone. If either cannot be had, the backdrop stays
    // unblurred.
    OGL_framebuffer* a = gui_borrow_fbo(128, 128, gui_fbo_blur_first);
    OGL_framebuffer* b = gui_borrow_fbo(128, 128, gui_fbo_blur_second);
    if (a && b) OGL_blur_rect(nullptr, box, box, radius, a, b, 0, alpha);
    gui_return_fbo(a);
    gui_return_fbo(b);
}

// The composited image as one sRGB-correct quad over box.
void textured_quad(OGL_framebuffer* image, int const* box, float const* uv, float alpha)
{
    OGL_setstate_HALDENBAD(ogl_fog_mode(1), 1, ogl_lit_mode(1), ogl_al_mode(1), ogl_deR_mode(1), ogl_deW_mode(1));
    OGL_Color4f(1, 1, 1, alpha);
    // Enabled around this one quad and disabled under the same test below, so the setting does not
    // leak into later drawing.
    if (glExt.framebuffer_srgb) glExt.glEnable(GL_FRAMEBUFFER_SRGB);
    tman.bind_ref(image->tex_ref, 0);
    const float l = float(box[0]), b = float(box[1]), r = float(box[2]), t = float(box[3]);
    OGL_glBegin(GL_QUADS);
    // The four uv values run left, bottom, right, top, like the box. The corners go lower left,
    // upper left, upper right, lower right, and each must keep its matching pair.
    OGL_TexCoord2f(uv[0], uv[1]);
    OGL_Vertex2f(l, b);
    OGL_TexCoord2f(uv[0], uv[3]);
    OGL_Vertex2f(l, t);
    OGL_TexCoord2f(uv[2], uv[3]);
    OGL_Vertex2f(r, t);
    OGL_TexCoord2f(uv[2], uv[1]);
    OGL_Vertex2f(r, b);
    OGL_glEnd();
    if (glExt.framebuffer_srgb) glExt.glDisable(GL_FRAMEBUFFER_SRGB);
}

} // namespace

// Moves each edge on a straight line from the fixed box 10, 10, 40, 40 at ratio 0 to the window's
// bounds at ratio 1. For bounds 100, 200, 500, 600, ratio 0.5 gives 55, 105, 270, 320. The clamp
// keeps a ratio outside 0 to 1 from overshooting either box, and fractions are truncated.
void gui_window_zoom_rect(int const* bounds, float ratio, int* out)
{
    for (int k = 0; k < 4; ++k) {
        const float from = k < 2 ? 10.0f : 40.0f;
        const float c = float(bounds[k]);
        float v = from + (c - from) * ratio;
        const float lo = std::min(from, c), hi = std::max(from, c);
        if (v < lo) v = lo;
        else if (v > hi) v = hi;
        out[k] = int(v);
    }
}

void gui_desktop_widget::pre_composite_child(OGL_draw_context* ctx, int, gui_widget*, int const* bounds)
{
    // The blur does its own drawing outside ctx, so the context is released around it and taken up
    // again.
    ctx->stop_using_ctx();
    blur_backdrop(bounds, 45.1f, 1.0f);
    ctx->start_using_ctx();
}

void gui_desktop_widget::do_composite_child(int, gui_widget* child, OGL_framebuffer* image, float const* uv,
                                            int const* bounds)
{
    gui_floating_window_controller* w = find_window_of_frame(child);
    if (!w) return;
    gui_window_effect e = 0;
    // One call yields both the ratio and the effect, so the two belong to the same moment of the
    // transition.
    const float r = shown(get_window_xon_state(w->frame, &e));
    const bool frosted = w->style == gui_window_style_frosted;
    switch (e) {
    case gui_window_effect_blur: {
        OGL_framebuffer* a = gui_borrow_fbo(128, 128, gui_fbo_blur_first);
        OGL_framebuffer* b = gui_borrow_fbo(128, 128, gui_fbo_blur_second);
        if (a && b) {
            // While the window appears, the backdrop's blur grows from radius 0.1 to 45.1 and the
            // image's shrinks from 45.1 to 0.1; at ratio 0.5 both are 22.6. The final 45.1 equals
            // the radius in pre_composite_child, so the frosting does not jump when the transition
            // ends.
            if (frosted) OGL_blur_rect(nullptr, bounds, bounds, r * 45 + 0.1f, a, b, 0, 1.0f);
            const int src[4] = {0, 0, bounds[2] - bounds[0], bounds[3] - bounds[1]};
            OGL_blur_rect(image, src, bounds, (1 - r) * 45 + 0.1f, a, b, 1, r);
        }
        gui_return_fbo(a);
        gui_return_fbo(b);
        break;
    }
    case gui_window_effect_fade:
        if (frosted) blur_backdrop(bounds, 45.1f, r);
        textured_quad(image, bounds, uv, r);
        break;
    case gui_window_effect_zoom: {
        int z[4];
        gui_window_zoom_rect(bounds, r, z);
        // The frosting covers the zoomed box and not the final bounds, so it stays under the image
        // as it grows.
        if (frosted) blur_backdrop(z, 45.1f, r);
        textured_quad(image, z, uv, r);
        break;
    }
    default:
        break;   // no effect: not drawn while the transition runs
    }
}

// ---------------------------------------------------------------------------
// the frame

namespace {

// Per hit point 0 to 10, measured on the outer rectangle (see calc_hit_rect_from_content).
constexpr int s_floating_window_hit_rects[11][4] = {
    {10, -12, 20, -2},  {30, -12, 40, -2}, {0, 15, 15, -15}, {0, -15, 15, 0},
    {15, -15, -15, 0},  {-15, -15, 0, 0},  {-15, 15, 0, -15}, {-15, 0, 0, 15},
    {15, 0, -15, 15},   {0, 0, 15, 15},    {0, 0, 0, 0},
};

// Which edges {left, bottom, right, top} follow the pointer per hit point.
constexpr int s_grab_sides[11][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1},
    {0, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 1},
};

// Hit points 0 to 10 are row numbers in both tables above, with 2 to 9 for the edges and corners.
// The negative values used below have no row: -1 is the content, -2 the outer rectangle and -3
// nothing.
constexpr int k_close_hit = 0;
constexpr int k_pop_out_hit = 1;
constexpr int k_move_hit = 10;

} // namespace

gui_floating_window_frame::gui_floating_window_frame(gui_floating_window_controller* controller)
    : gui_widget(nullptr, 0), gui_timer(0), controller(controller)
{
}

bool gui_floating_window_frame::has_hit_type(int hit) const
{
    const int style = controller->style, flags = controller->flags;
    if (hit == -2 || hit == -1) return true;
    // Tested before the framed style, so a movable window without a frame can still be dragged,
    // whereas the boxes and resize edges need the frame.
    if (hit == k_move_hit) return style != gui_window_style_inert && (flags & gui_window_flag_movable);
    if (style != gui_window_style_framed) return false;
    if (hit == k_close_hit) return flags & gui_window_flag_close_box;
    if (hit == k_pop_out_hit) return flags & gui_window_flag_pop_out_box;
    if (hit >= 2 && hit <= 9) return flags & gui_window_flag_resizable;
    return false;
}

// Gives the rectangle of a hit point for the given content bounds, or false if the window's style
// or flags do not offer it. The has_hit_type test also keeps numbers without a row away from the
// table. Without a frame the rectangle is the content itself.
bool gui_floating_window_frame::calc_hit_rect_from_content(int hit, const int* content, int* out) const
{
    if (hit == -3) return false;
    if (!has_hit_type(hit)) return false;
    std::copy(content, content + 4, out);
    if (controller->style != gui_window_style_framed || hit == -1) return true;
    const int m = gui_window_frame_margin;
    const int o[4] = {content[0] - m, content[1] - m, content[2] + m, content[3] + m};
    if (hit == -2) {
        std::copy(o, o + 4, out);
        return true;
    }
    const int* row = s_floating_window_hit_rects[hit];
    // Offsets count from the left or bottom edge, negative ones from the right or top. In the last
    // two columns 0 also means the right or top edge. With an outer rectangle of 100, 100, 500,
    // 400, the row 10, -12, 20, -2 gives 110, 388, 120, 398.
    out[0] = row[0] < 0 ? o[2] + row[0] : o[0] + row[0];
    out[1] = row[1] < 0 ? o[3] + row[1] : o[1] + row[1];
    out[2] = row[2] <= 0 ? o[2] + row[2] : o[0] + row[2];
    out[3] = row[3] <= 0 ? o[3] + row[3] : o[1] + row[3];
    return true;
}

// The lowest matching number wins, so the boxes and resize edges come before the move area, which
// covers the whole outer rectangle. In a movable window a point in the content therefore gives 10;
// -1 is left for windows that cannot be moved.
int gui_floating_window_frame::find_hit_point(int x, int y, const int* content) const
{
    int r[4];
    for (int hit = 0; hit <= k_move_hit; ++hit)
        if (calc_hit_rect_from_content(hit, content, r) && holds(r, x, y)) return hit;
    return is_content_hit(x, y) ? -1 : -3;
}

bool gui_floating_window_frame::is_content_hit(int x, int y) const
{
    return holds(controller->bounds, x, y);
}

gui_event_result gui_floating_window_frame::click_down(float x, float y, int, int)
{
    if (controller->style == gui_window_style_inert) return gui_pass_it_up;
    // Raises the window before the hit test, so a press that matches no hit point brings it
    // forward as well.
    controller->bring_to_front();
    const int hit = find_hit_point(int(x), int(y), controller->bounds);
    if (hit == -3) {
        pressed_hit = -3;
        return gui_pass_it_up;
    }
    pressed_hit = hit;
    over_pressed_hit = 1;
    last_x = x;
    last_y = y;
    return gui_ate_it;
}

gui_event_result gui_floating_window_frame::click_drag(float x, float y, int)
{
    int d[4];
    gui_get_os_windows().get_global_desktop(d);
    // Holds the pointer 10 inside the left, right and bottom desktop edges and 28 below the top,
    // so that part of the window stays within reach. On a 1000 by 800 desktop, 1200, 900 becomes
    // 990, 772.
    const int px = int(x) < d[0] + 10 ? d[0] + 10 : std::min(int(x), d[2] - 10);
    const int py = int(y) < d[1] + 10 ? d[1] + 10 : std::min(int(y), d[3] - 28);
    const int dx = int(float(px) - last_x), dy = int(float(py) - last_y);
    // The held position is stored and not the raw one, so a pointer beyond the limit adds no
    // further movement.
    last_x = float(px);
    last_y = float(py);
    int* b = controller->bounds;
    // Compared against the bounds from before this step moves them.
    over_pressed_hit = find_hit_point(px, py, b) == pressed_hit;
    if (pressed_hit >= 0 && pressed_hit <= k_move_hit) {
        const int* g = s_grab_sides[pressed_hit];
        if (g[0]) b[0] += dx;
        if (g[1]) b[1] += dy;
        if (g[2]) b[2] += dx;
        if (g[3]) b[3] += dy;
        const int w = b[2] - b[0], h = b[3] - b[1];
        const int lw = limit_size(w, controller->min_width, controller->max_width);
        const int lh = limit_size(h, controller->min_height, controller->max_height);
        // The dragged edge gives way and the opposite one stays put. With edges 100 and 300 and a
        // minimum width of 150, dragging the left edge by 80 gives 180, then 150 after the limit.
        if (lw != w) {
            if (g[0]) b[0] = b[2] - lw;
            else b[2] = b[0] + lw;
        }
        if (lh != h) {
            if (g[1]) b[1] = b[3] - lh;
            else b[3] = b[1] + lh;
        }
    }
    inval_repack(gui_repack_self);
    return gui_ate_it;
}

void gui_floating_window_frame::click_up(float x, float y, int button)
{
    // The last movement is applied first, which also refreshes over_pressed_hit. A box thus acts
    // only if the pointer is still on it at release; moving away first calls the press off.
    click_drag(x, y, button);
    const int hit = pressed_hit;
    // Cleared after the drag step, which needs it, and before the actions below, which may hide or
    // delete the window.
    pressed_hit = -3;
    if (!over_pressed_hit) return;
    if (hit == k_close_hit) {
        if (controller->flags & gui_window_flag_close_deletes) controller->client->schedule_delete();
        else controller->mgr->set_window_visible(controller->client, 0, gui_window_effect_none, 0);
    } else if (hit == k_pop_out_hit) {
        controller->set_window_position_mode(gui_window_position_os_window);
    }
}

void gui_floating_window_frame::click_cancel(int)
{
    // Forgets the press without acting on it; movement already applied to the bounds stays.
    pressed_hit = -3;
}

gui_event_result gui_floating_window_frame::cursor_adjust(float, float, mouse_cursor_type* c)
{
    if (controller->style == gui_window_style_inert) return gui_pass_it_up;
    if (c) *c = mc_default;
    return gui_ate_it;
}

gui_event_result gui_floating_window_frame::get_help_tip(float, float, std::string* tip)
{
    if (controller->style == gui_window_style_inert) return gui_pass_it_up;
    if (tip) tip->clear();
    return gui_ate_it;
}

void gui_floating_window_frame::repack()
{
    gui_floating_window_controller* c = controller;
    gui_widget* content = get_nth_child(0);
    if (content && (c->flags & gui_window_flag_size_to_content)) {
        int w = 0, h = 0;
        content->get_minimum_width(w);
        content->get_minimum_height(w, h);
        // Left and top are kept, so the window grows to the right and downward. With the top at
        // 500 and a height of 120, the bottom becomes 380.
        c->bounds[2] = c->bounds[0] + limit_size(w, c->min_width, c->max_width);
        c->bounds[1] = c->bounds[3] - limit_size(h, c->min_height, c->max_height);
    }
    int f[4];
    // Hit point -2 is the outer rectangle, so the frame widget includes the margin when the style
    // has one and equals the content otherwise.
    calc_hit_rect_from_content(-2, c->bounds, f);
    set_bounds(f);
    if (content) content->set_bounds(c->bounds);
}

bool gui_floating_window_frame::in_front_of_its_layer() const
{
    // An inert window lets clicks through to its content wherever it stands in its layer, and a
    // window without a desktop has no peers to be behind.
    if (controller->style == gui_window_style_inert || !controller->desktop) return true;
    return controller->desktop->is_in_front(controller->client);
}

void gui_floating_window_frame::get_all_click_eligible_widgets_recursive(float x, float y, int button, int clicks,
                                                                         std::vector<gui_widget*>& out)
{
    // A window behind a peer offers just its frame and not the widgets inside. The first click
    // then reaches click_down, which raises the window, and its content takes part from the next
    // click on.
    if (in_front_of_its_layer()) {
        gui_widget::get_all_click_eligible_widgets_recursive(x, y, button, clicks, out);
        return;
    }
    if (get_opacity() <= 0) return;
    int b[4];
    get_bounds(b);
    if (holds(b, int(x), int(y))) out.push_back(this);
}

gui_widget* gui_floating_window_frame::try_cursor_recursive(float x, float y, mouse_cursor_type* cursor)
{
    if (in_front_of_its_layer()) return gui_widget::try_cursor_recursive(x, y, cursor);
    if (get_opacity() <= 0) return nullptr;
    int b[4];
    get_bounds(b);
    // A window behind its peers claims the point without choosing a cursor.
    return holds(b, int(x), int(y)) ? this : nullptr;
}

void gui_floating_window_frame::timer_fired()
{
    // The timer is meant for one shot at the end of a hide, so it is stopped before the hide is
    // finalized. After an unwrap there is no desktop and nothing to finalize.
    timer_stop();
    if (controller->desktop) controller->desktop->finalize_hide(controller->client);
}

void gui_floating_window_frame::draw(OGL_draw_context* ctx, int const* bounds, int const*)
{
    gui_floating_window_controller* c = controller;
    if (c->style != gui_window_style_framed) return;
    // The frame fades with its window's transition, at half strength when fully shown.
    const float r = c->desktop ? shown(c->desktop->get_window_xon_state(this, nullptr)) : 1.0f;
    const float a = 0.5f * r;
    OGL_draw_rounded_box(ctx, bounds, 15, 93, a);
    OGL_draw_rounded_border(ctx, bounds, 15, 87, a);
    OGL_font* ui = OGL_get_font_obj();
    const float ascent = ui ? ui->get_line_ascent() : 0, descent = ui ? ui->get_line_descent() : 0;
    // Distance from a strip's middle down to the baseline that centres the text in it. An ascent
    // of 12 and a descent of 4 give 4, so the text reaches 8 above and 8 below the middle.
    const float centre = (ascent + descent) / 2 - descent;
    OGL_font* font = font_from_enum(font_std);
    const float wrap = float(bounds[2] - bounds[0]);
    const auto text = [&](const char* s, int slot, float x, float y) {
        const auto* p = reinterpret_cast<const unsigned char*>(s);
        ctx->draw_string(0, font, slot, slot, x, y, p, p + std::strlen(s), 0, wrap, just_center, 1.0f);
    };
    const auto box = [&](int hit, const char* label) {
        int b[4];
        if (!calc_hit_rect_from_content(hit, c->bounds, b)) return;
        // The highlight needs both the press and the pointer still on the box, the same condition
        // under which click_up acts.
        const int slot = pressed_hit == hit && over_pressed_hit ? 72 : 69;
        text(label, slot, float((b[0] + b[2]) / 2), float((b[1] + b[3]) / 2) - centre);
    };
    if (c->flags & gui_window_flag_close_box) box(k_close_hit, "[x]");
    if (c->flags & gui_window_flag_pop_out_box) box(k_pop_out_hit, "[v]");
    // The title is centred in the strip between the top of the content and the top of the frame.
    if (!c->title.empty())
        text(c->title.c_str(), 72, float((bounds[0] + bounds[2]) / 2), float((bounds[3] + c->bounds[3]) / 2) - centre);
}
