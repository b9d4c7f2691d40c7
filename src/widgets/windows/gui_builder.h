// gui_builder: assembles one widget controller's tree from a flat outline of
// calls, so a screen reads like its own layout:
//   START_ / BEGIN_  make (or accept) a container and open it
//   ADD_             make one widget inside the innermost open container
//   PROP_            adjust the widget just made, or the innermost container
//   pack_            choose the packer side for the children added next
//   END_             close the innermost container (whatever its class)
//   finish()         hand the root to the controller
// The builder owns no widget: each belongs to its parent from the moment it
// is made, and the root to the controller after finish(). Art names pass
// through res() (the "2x" variant at scale 2) and pixel sizes are multiplied
// by the scale, truncated; colour slots, ids and image regions never are.
// A call that breaks a limit (END_ or a top-container call on an empty stack,
// an ADD_ with no open container, PROP_ with no current widget or on another
// class, an image radio button outside a group, finish() without root or
// controller, or a second time) is ignored with a debug log line; what it
// was handed to own (a binding, a decorator) is deleted. The stack never
// pops empty.
// Every START_ and ADD_ call returns the widget it made (null when ignored);
// START_scroll_controller returns the content area it opened.
// bind_ make two-way bindings on program variables, for the ADD_ calls that
// take one. Main thread only.
// [SECTION] the builder
// [SECTION] bindings for built widgets
#pragma once

#include "gui_2_way_binding.h"
#include "gui_drawer.h"
#include "gui_edit_text.h"
#include "gui_row_col.h"
#include "gui_theme.h"

#include "OGL_font.h"
#include "OGL_font_table.h"
#include "UTL_whole_int.h"

#include <map>
#include <string>
#include <vector>

class gui_action_button;
class gui_action_button_dynamic_text;
class gui_clipping_container;
class gui_decorator;
class gui_disclosure;
class gui_dropdown;
class gui_focus_subgroup;
class gui_grid;
class gui_growl_message;
class gui_image;
class gui_image_provider;
class gui_image_radio_button;
class gui_ladder;
class gui_momentary_button;
class gui_mouse_catcher;
class gui_mouse_catcher_provider;
class gui_packer;
class gui_page_control;
class gui_placard;
class gui_radio_button;
class gui_radio_button_provider;
class gui_scroll_controller;
class gui_scroller;
class gui_slider;
class gui_spacer;
class gui_splitter_widget;
class gui_squisher;
class gui_swipe_rocker;
class gui_switcher;
class gui_tabview;
class gui_text;
class gui_toggle_button;
class gui_wc_placeholder;
class gui_widget;
class gui_widget_controller;
class gui_wind_dial;

// Art rows for the six button phases (normal, pressed, on, on pressed,
// disabled, disabled on) of the standard art.
inline constexpr int dg_button_value_stack[6] = {2, 4, 3, 5, 0, 1};
inline constexpr int dg_button_action_stack[6] = {2, 3, 4, 5, 0, 1};

// ---------------------------------------------------------------------------
// [SECTION] the builder

class gui_builder {
public:
    // controller: the provider of id-bound widgets and the root's receiver
    // (may be null: such widgets get no provider); theme: the focus art and
    // the scroll, splitter and disclosure art (null: no focus art, the
    // default theme's other art).
    gui_builder(gui_widget_controller* controller, gui_theme* theme, float scale);
    gui_builder(const gui_builder&) = delete;
    gui_builder& operator=(const gui_builder&) = delete;
    ~gui_builder();   // deletes no widget, not even one still open

    // The controller takes the root, deleting any root it had; the new root
    // hangs where the old one did. Once per builder.
    void finish();

    std::string res(const std::string& name) const;   // the art name for the scale
    void control_add_helper(gui_widget* w);     // w becomes the current widget; no parent change
    void container_push_helper(gui_widget* w);  // opens w; the first one opened is the root

    gui_widget* ADD_custom_widget(gui_widget* w);      // re-parented to the top container (none on an empty stack)
    gui_widget* BEGIN_custom_container(gui_widget* w);  // the same, then opened

    // -- closing calls: each pops the top container and clears the current widget
    void END_custom_container();
    void END_focus_barrier();
    void END_focus_subgroup();
    void END_clipper();
    void END_drawer();
    void END_ladder();
    void END_grid();
    void END_switcher();
    void END_squisher();
    void END_growl_overlay();
    void END_tabview();
    void END_scroll_controller();
    void END_disclosure();
    void END_v_splitter();
    void END_h_splitter();
    void END_frame();
    void END_h_div();
    void END_v_div();
    void END_col();
    void END_row();
    void END_packer();
    void END_mouse_catcher();

    // -- PROP_ calls on the current widget
    void PROP_set_id(int id);
    void PROP_set_help_tip(const std::string& text);
    void PROP_add_decorator(gui_decorator* d);   // the widget takes it
    void PROP_add_decorator_clipped_rrect(float radius);
    void PROP_add_decorator_rounded_solid_bkgnd(int colour_a, int colour_b, float radius);
    void PROP_add_decorator_solid_bkgnd(int colour, float alpha);
    void PROP_add_decorator_tex_bkgnd(const std::string& art, float alpha, pos_t h, pos_t v);
    void PROP_add_decorator_focus_ring(const std::string& art);
    void PROP_add_decorator_frame(const std::string& art_a, const std::string& art_b);
    void PROP_image_set_scale(float s);
    void PROP_text_set_wrapping(bool on);
    void PROP_text_set_just(just_t j);
    void PROP_button_make_toggle_into_checkbox();
    void PROP_button_set_phase_label(int phase, const std::string& text, int colour);
    void PROP_button_set_width_minima(int min_width, int label_margin);
    void PROP_button_set_all_label(const std::string& text, int colour);
    void PROP_button_set_label_align(just_t j);
    void PROP_button_set_focus_res(const std::string& art);
    void PROP_subgroup_set_focus_res(const std::string& art);

    // -- PROP_ and pack_ calls on the top container
    void PROP_widget_set_bounds(int l, int b, int r, int t);
    void PROP_row_col_set_fill_ratio(float ratio);   // for the children added from now on
    void PROP_row_col_set_padding(int l, int b, int r, int t, int gap);
    void PROP_row_col_set_padding(int l, int b, int r, int t);
    void PROP_packer_set_padding(int x, int y);
    void pack_left();
    void pack_bottom();
    void pack_right();
    void pack_top();
    void pack_center();
    void pack_fill();
    void split_limits(int a, int b, int c, int d);
    void BEGIN_tab(int id, const std::string& label);   // the next child of the tab view is that tab
    void END_tab();

    // -- segmented control: the segments are made at END_, in ascending id order
    void BEGIN_segmented_control(const std::string& first, const std::string& middle, const std::string& last,
                                 gui_font_type font, int colour, int margin);
    void BEGIN_segmented_control(const std::string& first, const std::string& middle, const std::string& last,
                                 gui_font_style style, int margin);
    void ADD_segment(int id, const std::string& label);
    void PROP_segment_state_color(int id, int phase, int colour);
    gui_row_col* END_segmented_control();

    // -- image radio group: its buttons share the caller's int
    void BEGIN_image_radio_group(const std::string& art, int colour, int* value);
    void END_image_radio_group();

    // -- START_ calls: each makes a container and opens it
    gui_clipping_container* START_clipper();
    gui_ladder* START_ladder(bool vertical);
    gui_grid* START_grid(int columns);
    gui_switcher* START_switcher(int id);
    gui_switcher* START_switcher_swipable(int id);
    gui_switcher* START_switcher_navigate(int id);
    gui_squisher* START_squisher(int id);
    gui_growl_message* START_growl_overlay();
    gui_splitter_widget* START_v_splitter(int a, int b, int c);
    gui_splitter_widget* START_h_splitter(int a, int b, int c);
    gui_row_col* START_row(gui_row_col::align_h_t h, gui_row_col::align_v_t v, const std::string& label);
    gui_row_col* START_col(gui_row_col::align_h_t h, gui_row_col::align_v_t v, const std::string& label);
    gui_row_col* START_h_div(gui_row_col::align_v_t v, const std::string& label);
    gui_row_col* START_v_div(gui_row_col::align_h_t h, const std::string& label);
    gui_row_col* START_frame(gui_row_col::align_h_t h, gui_row_col::align_v_t v, const std::string& label);
    gui_row_col* START_frame(gui_row_col::align_h_t h, gui_row_col::align_v_t v, int l, int b, int r, int t,
                             int gap, const std::string& label);
    gui_mouse_catcher* START_mouse_catcher(gui_mouse_catcher_provider* p);
    gui_focus_subgroup* START_focus_barrier();
    gui_focus_subgroup* START_focus_subgroup(int id);
    gui_drawer* START_drawer(int id, gui_drawer::gui_drawer_pos_t pos, const std::string& art);
    gui_tabview* START_tabview(const std::string& art, int rows, int* chosen);
    gui_disclosure* START_disclosure(int id, const std::string& label, const std::string& art, bkgnd_mode_t mode);
    gui_packer* START_packer(const std::string& label);
    gui_packer* START_packer(const std::string& art, bkgnd_mode_t mode, const std::string& label);
    // Opens the content area, which it returns; the scroll controller is the
    // root when it is the first container opened.
    gui_scroller* START_scroll_controller(int scroll_h, int scroll_v, int zoomable, const std::string& art);

    // -- ADD_ calls for layout, images and placards
    gui_wc_placeholder* ADD_wc_placeholder(int id);
    gui_spacer* ADD_spacer();
    gui_spacer* ADD_spacer_h(int w);
    gui_spacer* ADD_spacer_v(int h);
    gui_image* ADD_image(int id, gui_image_provider* p, pos_t h, pos_t v, float opacity, bool keep_aspect);
    gui_image* ADD_image_static(const std::string& art, int id, pos_t h, pos_t v, bool keep_aspect);
    gui_image* ADD_image_static(const std::string& art, pos_t h, pos_t v, float opacity, bool keep_aspect);
    gui_placard* ADD_placard_image_h(const std::string& art);
    gui_placard* ADD_placard_image_v(const std::string& art);
    gui_placard* ADD_placard_dynamic(int id);
    gui_placard* ADD_placard_label(const std::string& text);   // the placard releases its text
    gui_page_control* ADD_page_control(int id, const std::string& dots, const std::string& track,
                                       const std::string& thumb);

    // -- ADD_ calls for text; a text on a binding or a fixed text owns it
    gui_text* ADD_text(int id, gui_font_style style);
    gui_text* ADD_text(int id, gui_font_type font, int colour);
    gui_text* ADD_text(abstract_2_way_binding_provider* b, gui_font_style style);
    gui_text* ADD_text_static(const std::string& text, gui_font_style style);
    gui_text* ADD_text_static(const std::string& text, gui_font_type font, int colour);
    gui_edit_text* ADD_edit_text(int id, gui_font_type font, gui_edit_scroll_mode mode, int width, bool live_update);
    gui_edit_text* ADD_edit_text(abstract_2_way_binding_provider* b, gui_font_type font, gui_edit_scroll_mode mode,
                                 int width, bool live_update, bool owns);

    // -- ADD_ calls for buttons
    gui_action_button* ADD_action_button_std_text(const std::string& label, int id);
    gui_action_button* ADD_action_button_std_icon(const std::string& icon, int id);
    gui_toggle_button* ADD_toggle_button_std_text(const std::string& label, int id, gui_font_style style);
    gui_toggle_button* ADD_toggle_button_std_text(const std::string& label, abstract_2_way_binding_provider* b,
                                                  gui_font_style style);   // owns the binding
    gui_toggle_button* ADD_toggle_button_std_icon(const std::string& icon, int id);
    gui_radio_button* ADD_radio_button_std_text(const std::string& label, int group, int id);
    gui_radio_button* ADD_radio_button_std_icon(const std::string& icon, int group, int id);
    gui_radio_button* ADD_radio_button(const std::string& art, int group, int id, gui_radio_button_provider* p,
                                       bool disabled_art);
    gui_action_button* ADD_action_button(const std::string& art, int id, const std::string& label,
                                         gui_font_style style, bool has_disabled_art, bool stretch_art,
                                         bool art_scales_with_width);
    gui_action_button* ADD_action_button(const std::string& art, int id, const std::string& label,
                                         gui_font_type font, int colour, bool has_disabled_art, bool stretch_art,
                                         bool art_scales_with_width);
    gui_toggle_button* ADD_toggle_button(const std::string& art, int id, const std::string& label,
                                         gui_font_style style, bool has_disabled_art, bool stretch_art);
    gui_toggle_button* ADD_toggle_button(const std::string& art, int id, const std::string& label,
                                         gui_font_type font, int colour, bool has_disabled_art, bool stretch_art);
    gui_momentary_button* ADD_momentary_button(const std::string& art, int id, const std::string& label,
                                               gui_font_style style, bool has_disabled_art, bool stretch_art);
    gui_momentary_button* ADD_momentary_button(const std::string& art, int id, const std::string& label,
                                               gui_font_type font, int colour, bool has_disabled_art,
                                               bool stretch_art);
    gui_action_button_dynamic_text* ADD_action_button_dynamic_text(const std::string& art, int id,
                                                                   gui_font_style style, bool has_disabled_art,
                                                                   bool stretch_art, bool art_scales_with_width);
    gui_action_button_dynamic_text* ADD_action_button_dynamic_text(const std::string& art, int id,
                                                                   gui_font_type font, int colour,
                                                                   bool has_disabled_art, bool stretch_art,
                                                                   bool art_scales_with_width);
    gui_action_button_dynamic_text* ADD_action_button_dynamic_text_with_icon(const std::string& art,
                                                                             const std::string& icon, just_t align,
                                                                             int id, gui_font_style style,
                                                                             bool disabled_art);
    gui_action_button* ADD_action_button_with_icon(const std::string& art, const std::string& icon, just_t align,
                                                   int id, const std::string& label, gui_font_style style,
                                                   bool disabled_art);

    // -- ADD_ calls for value controls
    gui_slider* ADD_slider(int id, const std::string& thumb, const std::string& track, const std::string& fill,
                           bool vertical, float min_length);
    gui_slider* ADD_slider(abstract_2_way_binding_provider* b, const std::string& thumb, const std::string& track,
                           const std::string& fill, bool vertical, float min_length, bool owns);
    gui_slider* ADD_detent_slider(int id, float spacing, const std::string& thumb, const std::string& track,
                                  const std::string& fill, bool vertical, float min_length);
    void ADD_stationary_slider(int id, const std::string& art, bool flag);   // makes nothing
    gui_wind_dial* ADD_wind_dial(int id, const std::string& a1, const std::string& a2);
    // The flag is taken and not used: the controller owns the tree holding
    // the dropdown, so the dropdown never owns the controller.
    gui_dropdown* ADD_dropdown(int id, bool flag);
    gui_dropdown* ADD_dropdown_v11(int id);
    gui_swipe_rocker* ADD_swipe_rocker(const std::string& art, int id, int command_a, int command_b, bool vertical);
    // In the open image radio group, showing the region (art pixels, unscaled) of its art.
    gui_image_radio_button* ADD_image_radio_button(const std::string& art, int left, int bottom, int right, int top,
                                                   int id);

    // Read-only views for callers and tests.
    gui_widget* get_cur_widget() const { return cur_widget; }
    gui_widget* get_root_widget() const { return root_widget; }
    gui_widget* get_top_container() const { return container_stack.empty() ? nullptr : container_stack.back(); }
    const std::vector<gui_widget*>& get_container_stack() const { return container_stack; }
    float get_scale() const { return scale; }

    // The open groups' state, as the BEGIN_ calls left it.
    bool in_image_radio_group = false;
    std::string radio_group_res;
    int radio_group_color = 0;
    int* radio_group_value = nullptr;
    bool in_segmented_control = false;
    std::string segment_res_first;
    std::string segment_res_middle;
    std::string segment_res_last;
    int segment_margin = 0;
    gui_font_style_info segment_style;
    std::map<int, std::string> segment_labels;
    std::multimap<int, std::pair<int, int>> segment_phase_colors;   // id -> (phase, colour), in call order

private:
    // A pixel size for the scale, truncated and held to gui_coordinate_limit
    // either way; a scale that is no number gives 0.
    int px(int n) const { return gui_held_points(double(n) * double(scale)); }
    std::string focus_art() const;   // empty without a theme
    gui_theme* art_theme() const;    // the default theme without one
    // The top container, or null after logging that call needs one.
    gui_widget* need_top(const char* call);
    // A button phase, 0 to 5; false after logging that call has another.
    bool need_phase(int phase, const char* call);
    // The current widget as T, or null after logging why call cannot use it.
    template <typename T>
    T* need_cur(const char* call);
    void pop(const char* call);
    template <typename W>
    W* add(W* w)
    {
        control_add_helper(w);
        return w;
    }
    template <typename W>
    W* push(W* w)
    {
        container_push_helper(w);
        return w;
    }

    std::vector<gui_widget*> container_stack;   // outermost first
    gui_widget* cur_widget = nullptr;
    gui_widget* root_widget = nullptr;
    gui_widget_controller* controller;
    gui_theme* theme;
    float scale;
    bool finished = false;
};

// ---------------------------------------------------------------------------
// [SECTION] bindings for built widgets
// Each returns a new binding that nothing keeps: a widget made with an owning
// ADD_ call deletes it, else the caller does. The variable must outlive it.

string_2_way_binding_provider* bind_string(std::string* s);
bool_2_way_binding_provider* bind_bool(bool* b);
int_2_way_binding_provider* bind_int(int* i, int min, int max);
// Shown as variable x multiplier with that many decimals; negative decimals
// count as 0 and a multiplier of 0 as 1.
float_2_way_binding_provider<float>* bind_float(float* f, float min, float max, int decimals, float multiplier);
float_2_way_binding_provider<double>* bind_float(double* d, float min, float max, int decimals, float multiplier);
// A 0..1 variable shown and edited as a percentage.
ratio_2_way_binding_provider<float>* bind_ratio(float* f);
