// gui_scroller: a window onto content larger than itself, and the ready
// scrolling pane built around it. The scroller lays its content out at its
// minimum size (never smaller than itself on an axis that scrolls), shifts
// it by two offsets and answers for both axes as a scroll-bar provider
// (axis 0 horizontal, 1 vertical); it also keeps a stepped zoom level that
// content able to zoom reads when it measures and draws. Every change of an
// offset asks for a repack of the scroller; the layout clamps the offsets.
// Main thread only.
// [SECTION] the scroller
// [SECTION] the scroll controller
#pragma once

#include "gui_containers.h"
#include "gui_scrollbar.h"
#include "gui_theme.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the scroller
// The zoom factors the wheel steps through when zooming; level 4 is 1.0.
inline constexpr float k_zoom[11] = {0.25f, 0.35f, 0.5f, 0.7f, 1.0f, 1.4f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};

class gui_scroller : public gui_container, public gui_scrollbar_provider {
public:
    // Takes drags its content gives up, clips it and is a focus subspace.
    gui_scroller(const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode, int scroll_h, int scroll_v, int zoomable,
                 gui_widget* parent);

    // The id lands on the owner (the parent it was built under); without
    // one the scroller keeps it itself.
    void setID(int id) override;
    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    // A zoom step with the point under the mouse kept, else 10 points a click
    // toward the content's top; always taken.
    gui_event_result scroll_wheel(float x, float y, int clicks) override;
    void lose_popup_focus() override {}
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;   // at the content's own minimum width
    void compute_child_area(const int* bounds, int index, int* out) override;

    float get_page(int axis) override;
    float get_value(int axis) override;   // clamps the offset first
    float get_range(int axis) override;   // from the content (child 0) as laid out
    void set_value(int axis, float value) override;   // unclamped until the next layout

    void scroll_to(float x, float y);
    void scroll_by(float dx, float dy);   // dy is y-up: positive moves toward the content's top
    // Scrolls until rect lies at least half its own size inside each edge,
    // as far as the ranges allow; nothing when it already does.
    void reveal_rect(const int* rect);
    float get_zoom() const { return k_zoom[zoom_level]; }
    gui_event_result zoom_by(float x, float y, int steps);   // nothing unless zoomable

    float scroll_x = 0;   // points the content is scrolled left
    float scroll_y = 0;   // points the content is scrolled up, from its top
    int zoom_level = 4;
    int zoomable;
    int scroll_h;
    int scroll_v;
    std::string bkgnd_res;   // empty: no background
    bkgnd_mode_t bkgnd_mode;
    gui_widget* owner;   // receives this scroller's id; not owned

private:
    void clamp_offsets();
};

// ---------------------------------------------------------------------------
// [SECTION] the scroll controller
// Children at fixed places: 0 the content area, 1 the horizontal bar, 2 the
// vertical bar. A bar gets its strip only while its flag is set and the
// content outgrows the pane on that axis; with neither flag the content
// area still scrolls both ways, but no bar ever gets room.
class gui_scroll_controller : public gui_container {
public:
    gui_scroll_controller(int scroll_h, int scroll_v, int zoomable, const std::string& bkgnd_res, gui_widget* parent,
                          gui_theme* theme);

    // The corner art under the bars, only with both flags.
    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void lose_popup_focus() override {}
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* out) override;

    gui_scroller* get_content_area() const { return content_area; }   // callers add the content here
    bool needs_horizontal_scroll(const int* bounds) const;
    bool needs_vertical_scroll(const int* bounds) const;

    gui_scroller* content_area;   // child 0, owned through the tree
    gui_theme* theme;             // not owned
    int scroll_h;
    int scroll_v;
};
