/*
 * Draws the buttons, tracks a press on them and turns a completed press into a call on a provider.
 * A mouse event goes to the swipe detector first, then changes click_hilite, then reaches the got_
 * hooks that the subclasses override; the controller path sets controller_hilite and calls
 * got_action_click alone. get_state_now folds the two marks, is_enabled and is_on into one phase,
 * and drawing and hit testing look up their art rows by it. A hook may end in the button's
 * deletion, so the handlers write their members before the hook runs, not after.
 */
#include "gui_button.h"

#include "gui_gesture_recognizer.h"
#include "gui_providers.h"
#include "gui_theme.h"
#include "gui_widget_tree.h"

#include "OGL_draw_context.h"
#include "OGL_font.h"
#include "UTL_log.h"
#include "UTL_string.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int k_untinted = 69;
constexpr int k_click_margin = 10;   // around the art and icon

bool empty_rect(const int* r)
{
    // Rectangles are {left, bottom, right, top}; no width or no height is enough to count as
    // empty, which covers the {0, 0, 0, 0} reported for missing art.
    return r[0] == r[2] || r[1] == r[3];
}

int art_x(const std::string& res)
{
    // An empty name skips the lookup and measures 0, so a text-only button is sized by its label
    // and minima.
    return res.empty() ? 0 : gui_resource_x(res);
}

int art_y(const std::string& res)
{
    return res.empty() ? 0 : gui_resource_y(res);
}

// The per-phase arrays have six entries.
bool phase_ok(int phase, const char* call)
{
    // A setter returns at once on false, so a phase of -1 or 6 leaves the arrays and the cached
    // sizes alone.
    if (phase >= 0 && phase < 6) return true;
    halden_log_write(halden_log_debug, "GUI", "button: %s with phase %d outside 0..5, ignored", call, phase);
    return false;
}

const unsigned char* bytes(const std::string& s)
{
    // The pointer is good only while the string lives unchanged; draw keeps its split lines in a
    // local vector for that reason.
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The rows of the art per kind: with and without disabled rows.
struct art_stack {
    // How many equal rows the art is cut into; the constructors pass it on as art_rows.
    int rows;
    // Indexed by phase, giving the art row to show. In the six-row value stack the disabled rows
    // come first: phase 4 reads row 0, phase 5 row 1 and phase 0 row 2.
    int pic[6];
};
constexpr art_stack k_action[2] = {{2, {0, 1, 0, 0, 0, 0}}, {3, {1, 2, 0, 0, 0, 0}}};
constexpr art_stack k_value[2] = {{4, {0, 1, 2, 3, 0, 0}}, {6, {2, 3, 4, 5, 0, 1}}};
constexpr art_stack k_momentary[2] = {{2, {0, 0, 0, 1, 0, 0}}, {3, {1, 2, 0, 0, 0, 0}}};

void use_stack(gui_basic_button& b, const art_stack& s)
{
    // Writes the array directly, without sizes_changed: this runs in the subclass constructors,
    // just after the base constructor has marked the sizes stale.
    std::copy(s.pic, s.pic + 6, b.phase_pic);
}

// The toggle and the hold-to-act button read one control.
int control_enabled(gui_controls_provider* p, int id)
{
    // Without a provider the control counts as disabled, which also keeps the button from taking
    // focus.
    return p && p->is_control_enabled(id);
}

int control_on(gui_controls_provider* p, int id)
{
    // the whole part: 0.5 is off, -1 is on, NaN is off
    return p ? UTL_whole_int(p->get_control_value(id)) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the base

gui_basic_button::gui_basic_button(int id, gui_widget* parent, const std::string& art_res_,
                                   const std::string& focus_res_, int art_rows_, bool stretch_art_,
                                   const gui_font_style_info& style, bool art_scales_with_width_,
                                   bool clickable_whole_bounds_)
    : gui_widget(id, parent, 0), art_res(art_res_), focus_res(focus_res_), art_rows(art_rows_),
      stretch_art(stretch_art_), art_scales_with_width(art_scales_with_width_),
      clickable_whole_bounds(clickable_whole_bounds_)
{
    // All phases start from one style, fonts included; label_line_height depends on the fonts
    // staying alike.
    std::fill(phase_style, phase_style + 6, style);
    sizes_changed();
}

// Asks the provider again at each call through the virtual is_on and is_enabled, so two calls in a
// row can differ. Code that needs one consistent phase must keep the result in a local, as draw
// does.
int gui_basic_button::get_state_now()
{
    // is_on may return any nonzero number, such as -1 for a control; folding it to 1 keeps the
    // phase inside the six-entry arrays.
    const int on = is_on() ? 1 : 0;
    // Tested before the press marks, so a button disabled while held shows phase 4 or 5 and not a
    // pressed one.
    if (!is_enabled()) return 4 + on;
    // Pressed while on gives 1 + 2 = 3, pressed while off gives 1.
    if (click_hilite || controller_hilite) return 1 + 2 * on;
    return 2 * on;
}

std::string gui_basic_button::debug_name()
{
    return phase_label[get_state_now()];
}

float gui_basic_button::label_line_height()
{
    // the six styles share their fonts: setters change only colours
    return phase_style[0].get_main_font()->get_minimum_height_for_aligned_text();
}

// Paints the art, the label, the icon and the focus ring in that order, so the later ones lie on
// top. The bounds have their origin at the bottom left, with b[3] as the top edge.
void gui_basic_button::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const float alpha = get_opacity();
    // Read once, so that art, label and icon agree on the phase.
    const int p = get_state_now();
    // art_scales_with_width matters here only for stretched art; other art is centred at its place
    // in the bounds. A nonzero art_label_gap then overrides the horizontal choice with pos_start,
    // to leave room for the label on the right.
    const pos_t a = stretch_art ? (art_scales_with_width ? pos_stretch : pos_caps) : pos_center;
    if (!art_res.empty())
        gui_plot_resource(ctx, art_res, b[0], b[1], b[2], b[3], 0, phase_pic[p], 1, art_rows,
                          art_label_gap ? pos_start : a, a, false, k_untinted, alpha);

    if (!phase_label[p].empty()) {
        just_t just = label_align;
        float x = float((b[0] + b[2]) / 2);
        // The gap takes precedence over label_align. With the left edge at 100, a gap of 8 and art
        // 24 wide, the text starts at 132.
        if (art_label_gap) {
            x = float(b[0] + art_label_gap + art_x(art_res));
            just = just_left;
        } else if (label_align == just_left) {
            x = float(b[0] + label_margin);
        } else if (label_align == just_right) {
            x = float(b[2] - label_margin);
        }
        const std::vector<std::string> lines = str_split_lines(phase_label[p]);
        const float n = float(lines.size());
        const float total = n * label_line_height();
        // Negative when the label block is lower than the button. Two lines of height 10 in a
        // button from 0 to 40 give total 20 and d = -10; the first line's box is then 0 to 50,
        // centred on 25, and the second's is -10 to 40, centred on 15, which puts the block's
        // middle on 20.
        const float d = (total - float(b[3] - b[1])) / 2;
        OGL_font* font = phase_style[p].get_main_font();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // one line height apart, centred as a block on the button's middle
            const float box_b = float(b[1]) + d + (n - 1 - float(i)) * (total / n);
            const float box_t = float(b[3]) - d - float(i) * (total / n);
            const float y = font->aligned_y_for_box(box_b, box_t);
            gui_draw_styled_text(ctx, &phase_style[p], x, y, bytes(lines[i]), bytes(lines[i]) + lines[i].size(), 0,
                                 9999, just, alpha);
        }
    }

    if (!icon_res.empty()) {
        // Any alignment other than left or centre puts the icon at the right end.
        const pos_t h = icon_align == just_left ? pos_start : icon_align == just_center ? pos_center : pos_end;
        gui_plot_resource(ctx, icon_res, b[0], b[1], b[2], b[3], 0, phase_icon[p], 1, icon_rows, h, pos_center,
                          icon_keep_aspect_ratio, phase_icon_color[p], alpha);
    }
    gui_draw_focus_if_necessary(ctx, this, focus_res);
}

// Measures the labels of all six phases, not just the current one, so the layout does not shift
// when the button is pressed, switched or disabled.
void gui_basic_button::minimum_width(int& out)
{
    const int art = art_x(art_res);
    int text = 0;
    for (gui_font_style_info& style : phase_style) {
        // The loop runs over the styles, so the matching label is found by the style's position in
        // its array.
        const std::string& label = phase_label[&style - phase_style];
        if (label.empty()) continue;
        // A label is as wide as its widest line; the measured width is cut to a whole number.
        for (const std::string& line : str_split_lines(label))
            text = std::max(text, int(style.get_main_font()->measure_string(line)));
    }
    // Beside the art the widths add up: gap 8, art 24 and text 50 need 82, and the margin plays no
    // part. Otherwise label and art overlap, so the largest wins: with a margin of 10 the same
    // text needs 70.
    if (art_label_gap)
        out = std::max(art_label_gap + art + text, min_width);
    else
        out = std::max({art, min_width, text + 2 * label_margin});
}

void gui_basic_button::minimum_height(int width, int& out)
{
    // The constructor stores art_rows as given, so a count of 0 must be caught here before the
    // divisions.
    const int rows = std::max(art_rows, 1);
    // In this mode the height follows from the art alone and the labels do not count.
    if (art_scales_with_width) {
        // a missing art has no width to scale by
        const int ax = art_x(art_res);
        // Multiplies before dividing to keep precision in whole numbers. Art of 200 by 120 with 3
        // rows, at width 100, gives 120 * 100 / 200 / 3 = 20.
        out = ax ? art_y(art_res) * width / ax / rows : 0;
        return;
    }
    // The resource holds the rows stacked on one another, so one row is its height divided by
    // their number.
    int h = art_y(art_res) / rows;
    for (const std::string& label : phase_label) {
        if (label.empty()) continue;
        const float n = float(str_split_lines(label).size());
        // Rounded to the nearest unit: two lines of 12.3 need 24.6, which becomes 25. The tallest
        // phase decides, as for the width.
        h = std::max(h, int(std::lround(n * label_line_height())));
    }
    out = h;
}

void gui_basic_button::get_background_bounds(int* out)
{
    // Cleared first, so that a button without art reports an empty rectangle; get_textured_bounds
    // relies on this to leave it out of the union.
    std::fill(out, out + 4, 0);
    if (art_res.empty()) return;
    int b[4];
    get_bounds(b);
    const pos_t s = stretch_art ? pos_stretch : pos_center;
    gui_calc_textured_bounds(art_res, b[0], b[1], b[2], b[3], 0, phase_pic[get_state_now()], 1, art_rows,
                             art_label_gap ? pos_start : s, s, false, out);
}

void gui_basic_button::get_icon_bounds(int* out)
{
    std::fill(out, out + 4, 0);
    if (icon_res.empty()) return;
    int b[4];
    get_bounds(b);
    gui_calc_textured_bounds(icon_res, b[0], b[1], b[2], b[3], 0, phase_icon[get_state_now()], 1, icon_rows,
                             pos_center, pos_center, false, out);
}

// An empty rectangle must stay out of the min and max below, or its zeros would pull the union to
// the origin: an icon at {100, 50, 120, 70} without art would come out as {0, 0, 120, 70}. When
// both are empty, the copied icon rectangle is the empty result.
void gui_basic_button::get_textured_bounds(int* out)
{
    int bg[4], icon[4];
    get_background_bounds(bg);
    get_icon_bounds(icon);
    if (empty_rect(bg)) {
        std::copy(icon, icon + 4, out);
    } else if (empty_rect(icon)) {
        std::copy(bg, bg + 4, out);
    } else {
        out[0] = std::min(bg[0], icon[0]);
        out[1] = std::min(bg[1], icon[1]);
        out[2] = std::max(bg[2], icon[2]);
        out[3] = std::max(bg[3], icon[3]);
    }
}

// Subclasses choose the mode in their constructors: toggle and radio buttons take the whole
// widget, action and momentary buttons the art with its margin.
void gui_basic_button::get_clickable_bounds(int* out)
{
    int b[4];
    get_bounds(b);
    if (clickable_whole_bounds) {
        std::copy(b, b + 4, out);
        return;
    }
    int t[4];
    get_textured_bounds(t);
    // The margin is cut off at the widget's own edges. Art from 40 to 60 in a widget from 35 to
    // 100 is clickable from 35, not 30, up to 70.
    out[0] = std::max(t[0] - k_click_margin, b[0]);
    out[1] = std::max(t[1] - k_click_margin, b[1]);
    out[2] = std::min(t[2] + k_click_margin, b[2]);
    out[3] = std::min(t[3] + k_click_margin, b[3]);
}

bool gui_basic_button::inside_clickable(float x, float y)
{
    int c[4];
    get_clickable_bounds(c);
    // The position is truncated to whole units and both edges count as inside: with a right edge
    // at 50, x = 50.9 still hits.
    const int ix = int(x), iy = int(y);
    return ix >= c[0] && ix <= c[2] && iy >= c[1] && iy <= c[3];
}

gui_event_result gui_basic_button::click_down(float x, float y, int button, int clicks)
{
    // The detector is a member, so it must be told before a hook can delete the button.
    swipe_detector.inform_click_down(x, y, button, clicks);
    if (inside_clickable(x, y)) {
        // Set before the hook, so that a provider asking for the state during got_down_click finds
        // the button pressed.
        click_hilite = 1;
        got_down_click();   // may delete the button: nothing of it is touched after
    } else {
        click_hilite = 0;
    }
    return gui_ate_it;
}

gui_event_result gui_basic_button::click_drag(float x, float y, int button)
{
    swipe_detector.inform_click_drag(x, y, button);
    // Until the motion counts as a swipe, the button keeps the press, so a slightly unsteady click
    // still fires.
    if (!swipe_detector.is_a_h_swipe(false) && !swipe_detector.is_a_v_swipe(false)) return gui_ate_it;
    // past the slop: the motion belongs to an enclosing scroller or switcher
    swipe_detector.cancel_gesture();
    // Remembers whether the press had begun on the clickable bounds. One that began elsewhere had
    // no got_down_click, so it gets no got_up_click here.
    const bool was_lit = click_hilite;
    click_hilite = 0;
    if (was_lit) got_up_click();   // last: it may delete the button
    return gui_pass_it_up;
}

void gui_basic_button::click_up(float x, float y, int button)
{
    swipe_detector.inform_click_up(x, y, button);
    // Each hook may delete the button (a command that rebuilds the screen or
    // pops its controller): the watch says whether the next may run.
    gui_watched<gui_widget> self(this);
    // Cleared ahead of both hooks: they see the button released, and no member needs writing after
    // them.
    click_hilite = 0;
    // The enabled state is asked at the release, so a button disabled during the press does not
    // fire.
    if (inside_clickable(x, y) && is_enabled()) got_action_click();
    // Runs whether or not the action fired, so an edit begun by got_down_click is also ended when
    // the mouse is let go outside.
    if (self) got_up_click();
}

// Ends the press without an action; the release hook still runs so that a momentary button closes
// its edit.
void gui_basic_button::click_cancel(int button)
{
    swipe_detector.inform_click_cancel(button);
    click_hilite = 0;
    got_up_click();   // last: it may delete the button
}

bool gui_basic_button::handle_controller_input(controller_button button, int flags)
{
    if (button != cb_activate) return false;
    if (flags & cb_flag_pressed) {
        // will_lose_focus clears this mark, so a release that arrives after the focus has moved on
        // is consumed without firing.
        controller_hilite = 1;
    } else if ((flags & cb_flag_released) && controller_hilite) {
        // Cleared first because the action may delete the button; the constant returned afterwards
        // touches no member.
        controller_hilite = 0;
        // a button disabled while the select button was held does not fire, as with the mouse
        if (is_enabled()) got_action_click();
    }
    return true;
}

bool gui_basic_button::is_hovered()
{
    int c[4];
    get_clickable_bounds(c);
    return gui_is_mouse_in_box(c);
}

gui_event_result gui_basic_button::cursor_adjust(float, float, mouse_cursor_type* cursor)
{
    // A disabled button passes the request up, so an enclosing widget can still choose the cursor.
    if (!is_enabled() || !is_hovered()) return gui_pass_it_up;
    *cursor = mc_button;
    return gui_ate_it;
}

bool gui_basic_button::gesture_can_begin(gui_gesture_recognizer const* r) const
{
    return gui_gesture_utils::is_gesture_safe_for_clickable_widget(this, r);
}

void gui_basic_button::set_phase_label(int phase, const std::string& label)
{
    if (!phase_ok(phase, "set_phase_label")) return;
    phase_label[phase] = label;
    sizes_changed();
}

void gui_basic_button::set_phase_label(int phase, const std::string& label, int color)
{
    if (!phase_ok(phase, "set_phase_label")) return;
    phase_label[phase] = label;
    // Changes the colour alone and leaves the font, because label_line_height takes phase 0's font
    // to stand for all six.
    phase_style[phase].main_col = color;
    sizes_changed();
}

void gui_basic_button::set_all_label(const std::string& label)
{
    std::fill(phase_label, phase_label + 6, label);
    sizes_changed();
}

void gui_basic_button::set_all_label(const std::string& label, int color)
{
    for (int p = 0; p < 6; ++p) {
        phase_label[p] = label;
        phase_style[p].main_col = color;
    }
    sizes_changed();
}

void gui_basic_button::set_phase_pic(int phase, int row)
{
    if (!phase_ok(phase, "set_phase_pic")) return;
    phase_pic[phase] = row;
    sizes_changed();
}

void gui_basic_button::set_all_pic(int row)
{
    std::fill(phase_pic, phase_pic + 6, row);
    sizes_changed();
}

// Swaps the row layout while keeping the art resource. rows must point at six readable entries;
// they are copied, so the caller keeps its array. A nonzero gap also moves the label from on top
// of the art to its right.
void gui_basic_button::reset_image_stack(int art_rows_, int* rows, int art_label_gap_)
{
    art_rows = std::max(art_rows_, 1);   // the minimum height divides by it
    std::copy(rows, rows + 6, phase_pic);
    art_label_gap = art_label_gap_;
    sizes_changed();
}

void gui_basic_button::set_phase_icon(int phase, int row, int color)
{
    if (!phase_ok(phase, "set_phase_icon")) return;
    phase_icon[phase] = row;
    phase_icon_color[phase] = color;
    sizes_changed();
}

// Overwrites the icon row and colour of every phase, so call it before set_phase_icon; the other
// way round the single-phase settings are lost. An empty resource name takes the icon away.
void gui_basic_button::set_all_icon(const std::string& icon_res_, int icon_rows_, int row, int color)
{
    icon_res = icon_res_;
    icon_rows = icon_rows_;
    std::fill(phase_icon, phase_icon + 6, row);
    std::fill(phase_icon_color, phase_icon_color + 6, color);
    sizes_changed();
}

void gui_basic_button::set_width_minima(int min_width_, int label_margin_)
{
    min_width = min_width_;
    // Counted on both sides of the label in minimum_width, and used by draw for left- or
    // right-aligned labels. With an art_label_gap neither reads it.
    label_margin = label_margin_;
    sizes_changed();
}

// ---------------------------------------------------------------------------
// [SECTION] the kinds

gui_action_button::gui_action_button(gui_widget* parent, const std::string& art_res_, const std::string& focus_res_,
                                     int id, bool has_disabled_art, bool stretch_art_,
                                     gui_command_provider* provider_, bool owns_provider_,
                                     const gui_font_style_info& style, bool art_scales_with_width_)
    : gui_basic_button(id, parent, art_res_, focus_res_, k_action[has_disabled_art].rows, stretch_art_, style,
                       art_scales_with_width_, false),
      provider(provider_), owns_provider(owns_provider_)
{
    // The base constructor has already taken the matching row count from the same table entry; the
    // two must come from one entry, or phases would point at the wrong rows.
    use_stack(*this, k_action[has_disabled_art]);
}

gui_action_button::~gui_action_button()
{
    // The provider dies with the button only when ownership was handed over at construction;
    // otherwise it must outlive the button, which holds a bare pointer.
    if (provider && owns_provider) delete provider;
    provider = nullptr;
}

int gui_action_button::is_enabled()
{
    return provider && provider->is_cmnd_btn_enabled(getID());
}

void gui_action_button::got_action_click()
{
    // Kept as the last statement, since the command may delete this button.
    if (provider) provider->btn_command_received(getID());
}

gui_action_button_dynamic_text::gui_action_button_dynamic_text(
    gui_widget* parent, const std::string& art_res_, const std::string& focus_res_, int id, bool has_disabled_art,
    bool stretch_art_, gui_command_provider* provider_, gui_text_provider* text_provider_, bool owns_provider_,
    const gui_font_style_info& style, bool art_scales_with_width_)
    : gui_action_button(parent, art_res_, focus_res_, id, has_disabled_art, stretch_art_, provider_, owns_provider_,
                        style, art_scales_with_width_),
      text_provider(text_provider_), text_id(id)
{
}

// Fetches the text and gives it to all six phases before the base draws, so the phase does not
// affect the wording. The setter also marks the minimum sizes stale, since new text may need other
// room.
void gui_action_button_dynamic_text::draw(OGL_draw_context* ctx, int const* bounds, int const* visible)
{
    std::string text;
    // Without a text provider the text stays empty and the base draws no label.
    if (text_provider) text_provider->get_text(text_id, text);
    set_all_label(text);
    gui_basic_button::draw(ctx, bounds, visible);
}

gui_toggle_button::gui_toggle_button(gui_widget* parent, const std::string& art_res_, const std::string& focus_res_,
                                     int id, bool has_disabled_art, bool stretch_art_,
                                     gui_controls_provider* provider_, const gui_font_style_info& style,
                                     bool owns_provider_)
    : gui_basic_button(id, parent, art_res_, focus_res_, k_value[has_disabled_art].rows, stretch_art_, style, false,
                       true),
      provider(provider_), owns_provider(owns_provider_)
{
    // Toggles use the value stack, which has separate rows for off and on, each normal and
    // pressed.
    use_stack(*this, k_value[has_disabled_art]);
}

gui_toggle_button::~gui_toggle_button()
{
    if (provider && owns_provider) delete provider;
    provider = nullptr;
}

int gui_toggle_button::is_enabled()
{
    return control_enabled(provider, getID());
}

int gui_toggle_button::is_on()
{
    return control_on(provider, getID());
}

void gui_toggle_button::got_action_click()
{
    if (!provider) return;
    // The id and the provider pointer are copied to locals, so the calls below read no member of a
    // button that may be gone.
    const int id = getID();
    // The provider is outside code: any of its calls may delete this button
    // (and an owned provider with it).
    gui_watched<gui_widget> self(this);
    gui_controls_provider* p = provider;
    p->begin_control_edit(id);
    // When the button is gone the edit is left without an end call, because an owned provider went
    // with it and p may point at freed memory.
    if (!self) return;
    const float v = p->get_control_value(id);
    if (!self) return;
    // Exactly 0 becomes 1; any other value, NaN included, becomes 0.
    p->set_control_value(id, v == 0.0f ? 1.0f : 0.0f);
    if (!self) return;
    p->end_control_edit(id);
}

gui_radio_button::gui_radio_button(gui_widget* parent, const std::string& art_res_, const std::string& focus_res_,
                                   int radio_group_, int id, bool stretch_art_, gui_radio_button_provider* provider_,
                                   const gui_font_style_info& style, bool has_disabled_art)
    : gui_basic_button(id, parent, art_res_, focus_res_, k_value[has_disabled_art].rows, stretch_art_, style, false,
                       true),
      radio_group(radio_group_), provider(provider_)
{
    use_stack(*this, k_value[has_disabled_art]);
}

int gui_radio_button::is_enabled()
{
    return provider && provider->is_rad_btn_enabled(radio_group, getID());
}

int gui_radio_button::is_on()
{
    // The selection lives in the provider, so choosing one button turns the others of its group
    // off the next time they ask; the buttons need not know each other.
    return provider && provider->get_selected_rad_btn(radio_group) == getID();
}

void gui_radio_button::got_action_click()
{
    // A click on the selected button sends the same id again; it does not clear the selection.
    if (provider) provider->set_selected_rad_btn(radio_group, getID());
}

gui_momentary_button::gui_momentary_button(gui_widget* parent, const std::string& art_res_,
                                           const std::string& focus_res_, int id, bool has_disabled_art,
                                           bool stretch_art_, gui_controls_provider* provider_,
                                           const gui_font_style_info& style)
    : gui_basic_button(id, parent, art_res_, focus_res_, k_momentary[has_disabled_art].rows, stretch_art_, style,
                       false, false),
      provider(provider_)
{
    use_stack(*this, k_momentary[has_disabled_art]);
}

int gui_momentary_button::is_enabled()
{
    return control_enabled(provider, getID());
}

int gui_momentary_button::is_on()
{
    return control_on(provider, getID());
}

void gui_momentary_button::got_down_click()
{
    // Opens the edit at the press, not at the completed click, so the provider learns at once that
    // the button is held.
    if (provider) provider->begin_control_edit(getID());
}

void gui_momentary_button::got_up_click()
{
    // Reached from release, cancel and a drag that became a swipe, so the edit does not stay open
    // when the press is broken off.
    if (provider) provider->end_control_edit(getID());
}

void gui_momentary_button::got_action_click()
{
    if (provider) provider->end_control_edit(getID());
}
