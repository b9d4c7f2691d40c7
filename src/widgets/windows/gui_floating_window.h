// gui_floating_window: movable, stackable windows over a desktop. Any widget
// controller (the client) can be wrapped as a window: the manager's root
// widget is the desktop, each window is a controller of its own whose root
// widget is the frame, and the client's root widget is the frame's content.
// Every manager call names a window by its client; a call naming a client no
// window wraps does nothing and answers false (or null).
// The desktop keeps the window list front to back (higher layers first),
// runs the timed show and hide transitions on the xtim clock, dims and blocks
// what lies behind the top visible modal window with a barrier, and places
// the windows by their position modes on each repack. The frame hit-tests its
// boxes, edges and move area, moves and resizes the window by dragging, and
// draws the framed style's panel.
// A window can leave the desktop for a floating OS window and come back; the
// OS window calls go through a table (gui_os_windows) the application fills
// at start-up; without it there are no OS windows.
// Main thread only. Deletions go through the toolkit's end-of-frame list.
// [SECTION] enums
// [SECTION] OS windows
// [SECTION] the manager
// [SECTION] the window controller
// [SECTION] the desktop and the barrier
// [SECTION] the frame
#pragma once

#include "gui_timer.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"

#include <list>
#include <map>
#include <string>

class halden_window;
class gui_desktop_widget;
class gui_floating_window_frame;

// ---------------------------------------------------------------------------
// [SECTION] enums

using gui_window_layer = int;   // higher layers stand in front
constexpr gui_window_layer gui_window_layer_modal = 2;

using gui_window_style = int;
constexpr gui_window_style gui_window_style_inert = 0;     // draws nothing, passes every event on
constexpr gui_window_style gui_window_style_plain = 1;     // no margin; takes what its content leaves
constexpr gui_window_style gui_window_style_frosted = 2;   // plain over a blurred backdrop when fully shown
constexpr gui_window_style gui_window_style_framed = 3;    // a 15-point frame: panel, title, boxes, edges

using gui_window_flags = int;
constexpr gui_window_flags gui_window_flag_close_box = 1;
constexpr gui_window_flags gui_window_flag_close_deletes = 2;   // closing deletes the client
constexpr gui_window_flags gui_window_flag_movable = 4;
constexpr gui_window_flags gui_window_flag_resizable = 8;
constexpr gui_window_flags gui_window_flag_size_to_content = 16;
constexpr gui_window_flags gui_window_flag_pop_out_box = 32;

using gui_window_effect = int;
constexpr gui_window_effect gui_window_effect_none = 0;   // not drawn while the transition runs
constexpr gui_window_effect gui_window_effect_blur = 1;
constexpr gui_window_effect gui_window_effect_fade = 2;
constexpr gui_window_effect gui_window_effect_zoom = 3;   // grows out of {10, 10, 40, 40}

using gui_window_position_mode = int;
constexpr gui_window_position_mode gui_window_position_free = 0;       // shifts by its gravity
constexpr gui_window_position_mode gui_window_position_centered = 1;   // 85% x 90% of the first OS window
constexpr gui_window_position_mode gui_window_position_fill = 2;       // the first OS window's bounds
constexpr gui_window_position_mode gui_window_position_os_window = 3;  // an OS window of its own

// ---------------------------------------------------------------------------
// [SECTION] OS windows

// The window manager's calls the floating windows make. Bounds are global
// {left, bottom, right, top}, y up, except map_global_to_os_bounds's output.
struct gui_os_windows {
    int (*count_windows)();
    halden_window* (*get_nth_window)(int n);   // null out of range
    halden_window* (*create_new_window)(int mode, const int* os_bounds, int monitor, void* hint, int floating);
    void (*window_destroy)(halden_window* w);   // null is ignored
    void (*window_get_global_bounds)(halden_window* w, int* out);
    void (*get_global_desktop)(int* out);   // the bounding box of every OS window
    void (*map_global_to_os_bounds)(const int* global, int* os);
    void (*window_get_hint_and_floating)(halden_window* w, void** hint, int* floating);
};

// Every entry must be set. The default has no OS windows.
void gui_set_os_windows(const gui_os_windows& table);
const gui_os_windows& gui_get_os_windows();
void gui_reset_os_windows();   // back to the default

class gui_floating_window_controller;

// ---------------------------------------------------------------------------
// [SECTION] the manager

class gui_floating_window_mgr : public gui_widget_controller {
public:
    gui_floating_window_mgr();
    // Unwraps every window first, as destroy_window does, so the teardown
    // never reaches a window controller the desktop still lists.
    ~gui_floating_window_mgr() override;

    void create_window(gui_widget_controller* client, gui_window_layer layer, gui_window_style style, bool show);
    bool destroy_window(gui_widget_controller* client);   // the client survives, detached
    bool set_window_visible(gui_widget_controller* client, int visible, gui_window_effect effect, float seconds);
    bool toggle_window_visible(gui_widget_controller* client, gui_window_effect effect, float seconds);
    bool window_is_visible(const gui_widget_controller* client) const;   // the target visibility
    bool bring_window_to_front(gui_widget_controller* client);
    bool is_window_in_front(gui_widget_controller* client) const;
    bool has_window(const gui_widget_controller* client) const;
    bool set_window_title(gui_widget_controller* client, const char* text);
    bool set_window_flags(gui_widget_controller* client, gui_window_flags flags);
    bool set_window_gravity(gui_widget_controller* client, float x, float y);
    // Within the size limits (never below zero size); repacks the frame.
    bool set_window_position(gui_widget_controller* client, const int* bounds);
    bool get_window_position(gui_widget_controller* client, int* out) const;
    // {min width, min height, max width, max height}
    bool set_window_resizing_limits(gui_widget_controller* client, const int* limits);
    bool set_window_positioning_mode(gui_widget_controller* client, gui_window_position_mode mode);
    void finalize_hide(gui_floating_window_controller* window);   // detaches it from this manager

    // Colour and depth for a floating OS window of exactly these bounds, else depth only.
    void bkgnd_erase_per_frame(int const* bounds) override;
    void remove_dying_child_widget_controller(gui_widget_controller* child) override;

    gui_desktop_widget* desktop;   // the root widget, owned through it
};

// ---------------------------------------------------------------------------
// [SECTION] the window controller

class gui_floating_window_controller : public gui_widget_controller {
public:
    gui_floating_window_controller(gui_floating_window_mgr* mgr, gui_desktop_widget* desktop,
                                   gui_widget_controller* client, gui_window_layer layer, gui_window_style style);
    // Detaches the client (it survives) and destroys the OS window.
    ~gui_floating_window_controller() override;

    void set_window_position_mode(gui_window_position_mode mode);
    void finalize_hide();
    void bring_to_front();
    void do_close();
    // The client dying unwraps the window.
    void remove_dying_child_widget_controller(gui_widget_controller* c) override;

    gui_floating_window_mgr* mgr;
    gui_desktop_widget* desktop;   // null once unwrapped
    gui_widget_controller* client = nullptr;
    gui_floating_window_frame* frame = nullptr;   // the root widget
    std::string title;
    gui_window_flags flags = 0;
    gui_window_style style;
    gui_window_layer layer;
    int bounds[4] = {0, 0, 0, 0};   // the content rectangle
    float gravity_x = 0;
    float gravity_y = 1.0f;
    int min_width = -1, min_height = -1;
    int max_width = 32767, max_height = 32767;
    gui_window_position_mode position_mode = gui_window_position_free;
    halden_window* os_window = nullptr;   // owned, in the OS window mode
    bool client_dying = false;
};

// ---------------------------------------------------------------------------
// [SECTION] the desktop and the barrier

struct gui_window_xon_info {
    float start_time;
    float start_ratio;
    float end_time;
    float end_ratio;   // 1 for a show, 0 for a hide
    gui_window_effect effect;
};

// Dims what lies behind the top modal window and takes every press on it.
class gui_barrier_widget : public gui_widget {
public:
    explicit gui_barrier_widget(gui_widget* parent);
    void draw(OGL_draw_context*, int const*, int const*) override {}
    gui_event_result click_down(float, float, int, int) override { return gui_ate_it; }
    gui_event_result cursor_adjust(float, float, mouse_cursor_type* c) override;
    gui_event_result get_help_tip(float, float, std::string* tip) override;
    // Takes presses while its opacity is still 0, the first frame of a fade-in.
    void get_all_click_eligible_widgets_recursive(float x, float y, int, int, std::vector<gui_widget*>& out) override;
    gui_widget* try_cursor_recursive(float x, float y, mouse_cursor_type* cursor) override;
};

class gui_desktop_widget : public gui_widget {
public:
    gui_desktop_widget(gui_widget* parent, gui_floating_window_mgr* mgr);   // parent unused
    ~gui_desktop_widget() override;   // unwraps every listed window

    void add(gui_widget_controller* client, gui_window_layer layer, gui_window_style style, bool show);
    bool show(gui_widget_controller* client, gui_window_effect effect, float seconds);
    bool hide(gui_widget_controller* client, gui_window_effect effect, float seconds);
    bool finalize_hide(gui_widget_controller* client);
    bool bring_to_front(gui_widget_controller* client);
    bool remove(gui_widget_controller* client);   // unwraps without detaching from the manager
    gui_floating_window_controller* remove_from_list(gui_widget_controller* client);   // not deleted
    void frame_is_dead(gui_widget_controller* window);
    void insert_into_list(gui_floating_window_controller* window, bool front);   // front or back of its layer
    bool has_window(const gui_widget_controller* client) const;
    gui_floating_window_controller* get_frame(const gui_widget_controller* client) const;
    bool is_in_front(const gui_widget_controller* client) const;
    gui_widget* recover_frame(gui_widget* w) const;   // w when it is a listed window's frame
    gui_floating_window_controller* get_top_modal() const;
    float get_modal_ratio();
    // The shown ratio, 0 hidden to 1 shown; a finished transition ends here.
    float get_window_xon_state(gui_floating_window_frame* frame, gui_window_effect* effect);
    float get_window_xon_target(gui_floating_window_frame* frame) const;
    bool window_is_mapped_now(const gui_floating_window_controller* window) const;
    void sync_child_order();   // the barrier kept or dropped, the children rebuilt in list order

    void repack() override;
    int want_composite_child(int index, gui_widget* child, int const* bounds) override;
    void pre_composite_child(OGL_draw_context* ctx, int index, gui_widget* child, int const* bounds) override;
    void do_composite_child(int index, gui_widget* child, OGL_framebuffer* image, float const* uv,
                            int const* bounds) override;

    std::map<gui_floating_window_frame*, gui_window_xon_info> xon_states;   // at most one per frame
    gui_floating_window_mgr* mgr;
    int last_bounds[4] = {0, 0, -1, -1};   // right below left: no repack yet
    std::list<gui_floating_window_controller*> windows;   // front to back
    gui_barrier_widget* barrier = nullptr;

private:
    gui_floating_window_controller* find_window_of_frame(const gui_widget* frame) const;
    void unwrap(gui_floating_window_controller* w);
};

// Rectangles of the zoom effect: {10, 10, 40, 40} at ratio 0 growing to bounds at 1.
void gui_window_zoom_rect(int const* bounds, float ratio, int* out);

// ---------------------------------------------------------------------------
// [SECTION] the frame

// Hit points: -3 none, -2 the whole frame, -1 the content, 0 close box,
// 1 pop-out box, 2 to 9 the edges and corners from the left edge clockwise
// (left, top-left, top, top-right, right, bottom-right, bottom, bottom-left), 10 move.
constexpr int gui_window_frame_margin = 15;

class gui_floating_window_frame : public gui_widget, public gui_timer {
public:
    explicit gui_floating_window_frame(gui_floating_window_controller* controller);

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* c) override;
    gui_event_result get_help_tip(float x, float y, std::string* tip) override;
    void repack() override;
    // Behind another window of its layer only the frame takes presses and the cursor.
    void get_all_click_eligible_widgets_recursive(float x, float y, int button, int clicks,
                                                  std::vector<gui_widget*>& out) override;
    gui_widget* try_cursor_recursive(float x, float y, mouse_cursor_type* cursor) override;
    void timer_fired() override;   // ends the window's hide

    // False when the style and flags do not allow the hit point.
    bool calc_hit_rect_from_content(int hit, const int* content, int* out) const;
    int find_hit_point(int x, int y, const int* content) const;
    bool has_hit_type(int hit) const;
    bool is_content_hit(int x, int y) const;

    gui_floating_window_controller* controller;
    int pressed_hit = -3;
    int over_pressed_hit = 0;
    float last_x = 0, last_y = 0;

private:
    bool in_front_of_its_layer() const;
};
