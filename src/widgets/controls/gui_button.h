// gui_button: the toolkit's buttons. gui_basic_button draws one of six
// phases (art row, label lines, icon, focus ring), follows a mouse or
// controller press and turns a completed one into got_action_click. It keeps
// no value: the subclasses ask their provider, by widget id, whether they
// are enabled and on, and report completed presses to it.
//
// Phases (the index of every per-phase array):
//   0 normal off   1 pressed off   2 normal on   3 pressed on
//   4 disabled off 5 disabled on
// A press (click_hilite for the mouse, controller_hilite for the select
// button; either shows the pressed phases):
//   mouse down inside the clickable bounds  -> pressed, got_down_click
//   mouse down elsewhere on the widget      -> not pressed, the widget keeps the mouse
//   release inside while enabled            -> got_action_click, then got_up_click
//   release elsewhere, or cancel            -> got_up_click
//   a drag past the swipe slop              -> got_up_click, the drag passes up
//   select pressed / released while enabled -> pressed / got_action_click
//   focus lost                              -> not pressed, no action
// Main thread only.
// [SECTION] the base
// [SECTION] the kinds
#pragma once

#include "gui_swipe_detector.h"
#include "gui_widget.h"

#include "OGL_font.h"
#include "OGL_font_table.h"

#include <string>

class gui_command_provider;
class gui_controls_provider;
class gui_radio_button_provider;
class gui_text_provider;

// ---------------------------------------------------------------------------
// [SECTION] the base
class gui_basic_button : public gui_widget {
public:
    gui_basic_button(int id, gui_widget* parent, const std::string& art_res, const std::string& focus_res,
                     int art_rows, bool stretch_art, const gui_font_style_info& style, bool art_scales_with_width,
                     bool clickable_whole_bounds);

    bool handle_controller_input(controller_button button, int flags) override;
    bool can_take_focus() override { return is_enabled() != 0; }
    void will_lose_focus() override { controller_hilite = 0; }
    std::string debug_name() override;   // the current phase's label
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    bool is_hovered() override;   // over the clickable bounds
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    bool gesture_can_begin(gui_gesture_recognizer const* r) const override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    virtual int is_enabled() = 0;
    virtual int is_on() = 0;
    virtual void got_down_click() {}
    virtual void got_up_click() {}
    virtual void got_action_click() = 0;
    // Rectangles in the tree's coordinates; {0, 0, 0, 0} for missing art.
    virtual void get_background_bounds(int* out);
    virtual void get_icon_bounds(int* out);
    virtual void get_textured_bounds(int* out);    // the union of the two
    virtual void get_clickable_bounds(int* out);   // the textured bounds grown by 10, or the whole widget

    int get_state_now();

    // Appearance; phase is 0 to 5 (another is logged and ignored). All but
    // the first four mark the minimum sizes stale.
    void set_label_align(just_t a) { label_align = a; }
    void set_icon_align(just_t a) { icon_align = a; }
    void set_icon_keep_aspect_ratio(bool k) { icon_keep_aspect_ratio = k; }
    void set_focus_res(const std::string& res) { focus_res = res; }
    void set_phase_label(int phase, const std::string& label);
    void set_phase_label(int phase, const std::string& label, int color);
    void set_all_label(const std::string& label);
    void set_all_label(const std::string& label, int color);
    void set_phase_pic(int phase, int row);
    void set_all_pic(int row);
    // rows: six art rows, one per phase; a row count below 1 counts as 1.
    void reset_image_stack(int art_rows, int* rows, int art_label_gap);
    void set_phase_icon(int phase, int row, int color);
    void set_all_icon(const std::string& icon_res, int icon_rows, int row, int color);
    void set_width_minima(int min_width, int label_margin);

    int click_hilite = 0;        // a mouse press that began on the clickable bounds is held
    int controller_hilite = 0;   // the select button is held on this button
    int phase_pic[6] = {};
    std::string phase_label[6];   // lines separated by line feeds
    gui_font_style_info phase_style[6];
    int phase_icon[6] = {};
    int phase_icon_color[6] = {69, 69, 69, 69, 69, 69};
    std::string art_res;
    std::string focus_res;
    std::string icon_res;   // empty: no icon
    int art_rows;
    int icon_rows = 0;
    bool stretch_art;
    int art_label_gap = 0;   // 0: the art fills the button; else a left-justified label this far right of it
    int min_width = 0;
    int label_margin = 0;
    gui_swipe_drag_gesture_detector swipe_detector;
    bool art_scales_with_width;
    just_t label_align = just_center;
    just_t icon_align = just_center;
    bool icon_keep_aspect_ratio = false;
    bool clickable_whole_bounds;

private:
    void sizes_changed() { inval_repack(gui_repack_min_width | gui_repack_min_height); }
    float label_line_height();
    bool inside_clickable(float x, float y);
};

// ---------------------------------------------------------------------------
// [SECTION] the kinds
// has_disabled_art: the art carries rows for the disabled look.

// Fires a command; never on.
class gui_action_button : public gui_basic_button {
public:
    gui_action_button(gui_widget* parent, const std::string& art_res, const std::string& focus_res, int id,
                      bool has_disabled_art, bool stretch_art, gui_command_provider* provider, bool owns_provider,
                      const gui_font_style_info& style, bool art_scales_with_width);
    ~gui_action_button() override;
    int is_enabled() override;
    int is_on() override { return 0; }
    void got_action_click() override;

    gui_command_provider* provider;
    bool owns_provider;
};

// An action button whose label is the text provider's text for its id, read at every draw.
class gui_action_button_dynamic_text : public gui_action_button {
public:
    gui_action_button_dynamic_text(gui_widget* parent, const std::string& art_res, const std::string& focus_res,
                                   int id, bool has_disabled_art, bool stretch_art, gui_command_provider* provider,
                                   gui_text_provider* text_provider, bool owns_provider,
                                   const gui_font_style_info& style, bool art_scales_with_width);
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;

    gui_text_provider* text_provider;   // never owned
    int text_id;
};

// A check box: on while the value's whole part is not 0; a click writes 1 or 0 in one edit.
class gui_toggle_button : public gui_basic_button {
public:
    gui_toggle_button(gui_widget* parent, const std::string& art_res, const std::string& focus_res, int id,
                      bool has_disabled_art, bool stretch_art, gui_controls_provider* provider,
                      const gui_font_style_info& style, bool owns_provider);
    ~gui_toggle_button() override;
    int is_enabled() override;
    int is_on() override;
    void got_action_click() override;

    gui_controls_provider* provider;
    bool owns_provider;
};

// On while its group's selection is its id; a click selects it.
class gui_radio_button : public gui_basic_button {
public:
    gui_radio_button(gui_widget* parent, const std::string& art_res, const std::string& focus_res, int radio_group,
                     int id, bool stretch_art, gui_radio_button_provider* provider, const gui_font_style_info& style,
                     bool has_disabled_art);
    int is_enabled() override;
    int is_on() override;
    void got_action_click() override;

    int radio_group;
    gui_radio_button_provider* provider;   // never owned
};

// Hold to act: the press begins an edit; the release ends it (twice after a
// release inside: once for the action, once for the release).
class gui_momentary_button : public gui_basic_button {
public:
    gui_momentary_button(gui_widget* parent, const std::string& art_res, const std::string& focus_res, int id,
                         bool has_disabled_art, bool stretch_art, gui_controls_provider* provider,
                         const gui_font_style_info& style);
    int is_enabled() override;
    int is_on() override;
    void got_down_click() override;
    void got_up_click() override;
    void got_action_click() override;

    gui_controls_provider* provider;   // never owned
};
