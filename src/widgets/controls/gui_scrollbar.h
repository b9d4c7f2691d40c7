// gui_scrollbar: the scroll bars and the interface they read and set one
// axis through. The full bar has a button at each end, a track and a thumb
// that grows in whole thirds of its art; the simple bar only shows where
// the view lies and takes no clicks. Neither keeps a copy of the value:
// every draw and event asks the provider again.
// Main thread only.
// [SECTION] the provider interface
// [SECTION] the full bar
// [SECTION] the simple bar
#pragma once

#include "gui_widget.h"

struct gui_theme;

// ---------------------------------------------------------------------------
// [SECTION] the provider interface
// One value per axis, from 0 to the range; on a vertical axis it grows
// upward, so the range means the start (top) of the content is shown.
class gui_scrollbar_provider {
public:
    virtual float get_page(int axis) = 0;    // the visible amount, in value units
    virtual float get_value(int axis) = 0;
    virtual void set_value(int axis, float value) = 0;   // the bars pass values within [0, range]
    virtual float get_range(int axis) = 0;   // 0: nothing to scroll

protected:
    ~gui_scrollbar_provider() = default;   // never deleted through the interface
};

// ---------------------------------------------------------------------------
// [SECTION] the full bar
// Splits along the bar, from its low end (left, or bottom when vertical):
// [0] end of the low button, [1] and [2] the thumb, [3] start of the high
// button. A press (parts: 0 low button, 1 low trough, 2 thumb, 3 high
// trough, 4 high button) steps once, a tenth of a page by the buttons and a
// page by the troughs; a thumb press drags until release or cancel, and the
// pressed look of a button lasts as long, wherever the pointer goes.
class gui_scrollbar : public gui_widget {
public:
    // The art sizes are read here, once.
    gui_scrollbar(int vertical, gui_scrollbar_provider* provider, int axis, gui_widget* parent, gui_theme* theme);

    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float, float, int) override { click_part = -1; }
    void click_cancel(int) override { click_part = -1; }
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // False when the range is 0: no thumb, only splits[0] and [3] are set.
    bool get_splits(int* splits);
    // The same, and the thumb's rectangle across the whole bar.
    bool get_thumb_bounds_and_splits(int* thumb, int* splits);

    int click_part = -1;   // set by a press, cleared by release and cancel
    float drag_last = 0;   // last pointer position along the bar during a press
    gui_scrollbar_provider* provider;   // not owned
    gui_theme* theme;                   // not owned
    int axis;
    int vertical;
    float thickness;    // across the bar: the bar art's width (vertical) or height
    float button_len;   // one end button along the bar: half its 2 x 2 art
    int thumb_min;      // the bar art's length: the shortest thumb
    int thumb_step;     // a third of it: the thumb grows in these
};

// ---------------------------------------------------------------------------
// [SECTION] the simple bar
// A track and a proportional thumb; presses fall through to what lies behind.
class gui_simple_scrollbar : public gui_widget {
public:
    gui_simple_scrollbar(bool vertical, gui_scrollbar_provider* provider, int axis, gui_widget* parent,
                         gui_theme* theme);

    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    gui_scrollbar_provider* provider;   // not owned
    gui_theme* theme;                   // not owned
    bool vertical;
    int axis;
};
