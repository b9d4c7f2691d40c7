// gui_splitter_widget: two panes (children 0 and 1) sharing the splitter's
// bounds, stacked (pane 1 at the bottom) or side by side (pane 1 on the
// left), with a draggable bar between them. The split, pane 1's size along
// the axis in points, is the control value of the splitter's own id; two
// more ids, when not 0, show or hide each pane. The split is kept within
// both panes' limits, follows the bar while it is dragged, and a double
// click on the bar swaps it with a remembered one (at first 0: pane 1 down
// to its lower limit). The bar exists only while both panes are shown; it
// takes presses 3 points either side of it, before the panes see them.
// Unlike the rest of the toolkit, the bar's hit tests leave out the right
// and top edges. Main thread only.
#pragma once

#include "UTL_broadcaster.h"
#include "gui_providers.h"
#include "gui_theme.h"
#include "gui_widget.h"

#include <string>

class gui_splitter_widget : public gui_widget, public UTL_listener {
public:
    // vertical: stacked panes with a horizontal bar. theme and provider are
    // not owned.
    gui_splitter_widget(int vertical, int pane1_id, int pane2_id, int split_id, gui_widget* parent, gui_theme* theme,
                        gui_controls_provider* provider);

    std::string debug_name() override { return "splitter"; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int) override { dragging = 0; }
    void repack() override;
    void lose_popup_focus() override {}
    void get_all_click_eligible_widgets_recursive(float x, float y, int button, int clicks,
                                                  std::vector<gui_widget*>& out) override;
    gui_widget* try_cursor_recursive(float x, float y, mouse_cursor_type* cursor) override;
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long msg, long param) override;

    // Limits of the two panes along the axis; the lower one wins a conflict.
    void set_limits(int pane1_min, int pane1_max, int pane2_min, int pane2_max);
    int get_split();
    bool has_c1();
    bool has_c2();
    // Brings the split within the limits; no_repack: without asking for a
    // repack (the layout itself calls it).
    void sanitize(bool no_repack);
    void swap_split();

private:
    bool shown(int pane_id, int child);
    void store_split(float v);   // dropped without a provider
    float along(float x, float y) const { return vertical ? y : x; }
    int start() const;   // the bottom (stacked) or left edge
    bool in_grab_zone(float p);
    bool owns_point(float x, float y);   // the bar's hit test

    gui_theme* theme;
    int vertical;
    int pane1_id;
    int pane2_id;
    int split_id;
    int dragging = 0;
    float alt_split = 0;   // swapped in by a double click
    float grab_offset = 0; // at the press: the pointer along the axis minus the bar's start
    int bar_size;
    int pane1_min = 0, pane1_max = 999999, pane2_min = 0, pane2_max = 999999;
    gui_controls_provider* provider;
};
