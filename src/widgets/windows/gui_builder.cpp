/*
 * Turns a flat sequence of calls into a widget tree. START_ and BEGIN_custom_container calls open
 * a container under the innermost open one, ADD_ calls hang widgets there, and END_ calls close it
 * again. Two pieces of state steer this: the container stack, whose top receives children and
 * layout settings, and the current widget, which most PROP_ calls change. The first container
 * opened becomes the root, and finish passes it to the controller, which owns the tree from then
 * on. Calls that lack a container or a fitting widget are logged and ignored, so their result can
 * be null.
 */
#include "gui_builder.h"

#include "gui_button.h"
#include "gui_containers.h"
#include "gui_decorators.h"
#include "gui_disclosure.h"
#include "gui_dropdown.h"
#include "gui_focus_map.h"
#include "gui_grid.h"
#include "gui_image.h"
#include "gui_image_radio_button.h"
#include "gui_mouse_catcher.h"
#include "gui_overlay.h"
#include "gui_packer.h"
#include "gui_page_control.h"
#include "gui_scroller.h"
#include "gui_slider.h"
#include "gui_splitter.h"
#include "gui_swipe_rocker.h"
#include "gui_switcher.h"
#include "gui_tabview.h"
#include "gui_text_label.h"
#include "gui_unary_container.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "gui_wind_dial.h"

#include "UTL_log.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <typeinfo>

namespace {

const char* const k_tag = "GUI";

// What a caller hands over: held from the call's start until a widget takes
// it, so a call that finds no parent drops it. A part only lent (owns false)
// is not held.
template <class T>
std::unique_ptr<T> hold(T* handed, bool owns = true)
{
    return std::unique_ptr<T>(owns ? handed : nullptr);
}

// A placard that owns the fixed text it shows: the placard itself only
// borrows its provider, and nothing else would release this one.
class label_placard : public gui_placard {
public:
    // The base class gets the raw pointer first, then m_text takes ownership. On destruction the
    // order is reversed: m_text deletes the provider before the gui_placard destructor runs, so
    // that destructor must not use the provider.
    label_placard(gui_simple_text_provider* text, gui_widget* parent)
        : gui_placard(0, text, "", bkgnd_stretch, parent, font_from_enum(0)), m_text(text)
    {
    }

private:
    std::unique_ptr<gui_simple_text_provider> m_text;
};

// reset_image_stack takes its rows writable
void reset_stack(gui_basic_button* b, const int (&stack)[6], int gap)
{
    // The callee works on this local copy, so the shared constant tables keep their values
    // whatever it writes into the rows.
    int rows[6];
    for (int i = 0; i < 6; ++i) rows[i] = stack[i];
    b->reset_image_stack(6, rows, gap);
}

} // namespace

// ---------------------------------------------------------------------------
// the builder

gui_builder::gui_builder(gui_widget_controller* controller, gui_theme* theme, float scale)
    : controller(controller), theme(theme), scale(scale)
{
}

gui_builder::~gui_builder() = default;

void gui_builder::finish()
{
    // A second hand-over must not get through: set_this_as_my_root_widget deletes the old root
    // before it takes the new one, and here both would be the same tree.
    if (finished) {
        halden_log_write(halden_log_debug, k_tag, "builder: finish() called again, ignored");
        return;
    }
    // finished stays false on this path, so a later call can still succeed once a root container
    // has been opened.
    if (!controller || !root_widget) {
        halden_log_write(halden_log_debug, k_tag, "builder: finish() without %s, ignored",
                         controller ? "a root widget" : "a controller");
        return;
    }
    finished = true;
    controller->set_this_as_my_root_widget(root_widget);
}

// Picks the art for the builder's scale. Art named by the caller mostly passes through here, while
// the standard art named in this file, such as dg_pushbutton.png, is used as it is.
std::string gui_builder::res(const std::string& name) const
{
    return gui_scale_res_path(name, scale);
}

// Leaves the container stack alone, so the next ADD_ call makes a sibling of w and not a child,
// while PROP_ calls for the current widget now reach w.
void gui_builder::control_add_helper(gui_widget* w)
{
    cur_widget = w;
}

// A newly opened container is both the top and the current widget. PROP_ calls of either kind can
// therefore follow directly, but once a child is added the current widget is that child and only
// the container calls still reach w.
void gui_builder::container_push_helper(gui_widget* w)
{
    container_stack.push_back(w);
    cur_widget = w;
    // Only the first container opened becomes the root. Later ones opened after the stack has
    // emptied do not replace it, so the whole interface has to be nested in one outer container.
    if (!root_widget) root_widget = w;
}

std::string gui_builder::focus_art() const
{
    return theme ? theme->get_focus_res() : std::string();
}

gui_theme* gui_builder::art_theme() const
{
    // the scroll bars, splitters and sections draw from their theme as they are made
    return theme ? theme : &g_pln_theme;
}

// The ADD_ calls that create their own widget ask this first and construct nothing on null, so a
// refused call leaves no widget without a parent behind. call is the name that appears in the log.
gui_widget* gui_builder::need_top(const char* call)
{
    if (!container_stack.empty()) return container_stack.back();
    halden_log_write(halden_log_debug, k_tag, "builder: %s with no open container, ignored", call);
    return nullptr;
}

// The cast accepts derived types: asking for gui_basic_button also finds a gui_toggle_button. The
// two failures are logged differently, once for no current widget and once with the type that was
// found instead, and both return null, so callers need only one test.
template <typename T>
T* gui_builder::need_cur(const char* call)
{
    if (!cur_widget) {
        halden_log_write(halden_log_debug, k_tag, "builder: %s with no current widget, ignored", call);
        return nullptr;
    }
    T* t = dynamic_cast<T*>(cur_widget);
    if (!t)
        halden_log_write(halden_log_debug, k_tag, "builder: %s on a %s, ignored", call,
                         typeid(*cur_widget).name());
    return t;
}

// A button has six phases, 0 to 5, matching the six rows of its image stack. 6 and -1 are both
// refused and logged.
bool gui_builder::need_phase(int phase, const char* call)
{
    if (phase >= 0 && phase < 6) return true;
    halden_log_write(halden_log_debug, k_tag, "builder: %s with phase %d outside 0..5, ignored", call, phase);
    return false;
}

// Closes the innermost container whatever its type; the name serves the log only. The current
// widget is cleared as well, so a PROP_ call straight after an END_ is refused and does not change
// a widget in the closed container.
void gui_builder::pop(const char* call)
{
    if (!need_top(call)) return;
    container_stack.pop_back();
    cur_widget = nullptr;
}

// Places a widget made by the caller. It asks get_top_container and not need_top, so having no
// open container is not logged as an error; such a widget does not become the root either, since
// only the push helper sets that.
gui_widget* gui_builder::ADD_custom_widget(gui_widget* w)
{
    if (!w) {
        halden_log_write(halden_log_debug, k_tag, "builder: ADD_custom_widget without a widget, ignored");
        return nullptr;
    }
    w->set_parent(get_top_container());
    control_add_helper(w);
    return w;
}

// Unlike ADD_custom_widget this also pushes w, so w can become the root and the following ADD_
// calls go inside it until END_custom_container.
gui_widget* gui_builder::BEGIN_custom_container(gui_widget* w)
{
    if (!w) {
        halden_log_write(halden_log_debug, k_tag, "builder: BEGIN_custom_container without a widget, ignored");
        return nullptr;
    }
    w->set_parent(get_top_container());
    container_push_helper(w);
    return w;
}

// These calls all pop one level and do not check that the name fits the container on top.
// START_row closed by END_col works the same, so it is the number of END_ calls that must match.
void gui_builder::END_custom_container() { pop("END_custom_container"); }
void gui_builder::END_focus_barrier() { pop("END_focus_barrier"); }
void gui_builder::END_focus_subgroup() { pop("END_focus_subgroup"); }
void gui_builder::END_clipper() { pop("END_clipper"); }
void gui_builder::END_drawer() { pop("END_drawer"); }
void gui_builder::END_ladder() { pop("END_ladder"); }
void gui_builder::END_grid() { pop("END_grid"); }
void gui_builder::END_switcher() { pop("END_switcher"); }
void gui_builder::END_squisher() { pop("END_squisher"); }
void gui_builder::END_growl_overlay() { pop("END_growl_overlay"); }
void gui_builder::END_tabview() { pop("END_tabview"); }
void gui_builder::END_scroll_controller() { pop("END_scroll_controller"); }
void gui_builder::END_disclosure() { pop("END_disclosure"); }
void gui_builder::END_v_splitter() { pop("END_v_splitter"); }
void gui_builder::END_h_splitter() { pop("END_h_splitter"); }
void gui_builder::END_frame() { pop("END_frame"); }
void gui_builder::END_h_div() { pop("END_h_div"); }
void gui_builder::END_v_div() { pop("END_v_div"); }
void gui_builder::END_col() { pop("END_col"); }
void gui_builder::END_row() { pop("END_row"); }
void gui_builder::END_packer() { pop("END_packer"); }
void gui_builder::END_mouse_catcher() { pop("END_mouse_catcher"); }

// -- PROP_ calls on the current widget

void gui_builder::PROP_set_id(int id)
{
    if (auto* w = need_cur<gui_widget>("PROP_set_id")) w->setID(id);
}

void gui_builder::PROP_set_help_tip(const std::string& text)
{
    if (auto* w = need_cur<gui_widget>("PROP_set_help_tip")) w->help_tip = text;
}

void gui_builder::PROP_add_decorator(gui_decorator* d)
{
    // Held before the check so that a decorator handed over with no current widget is deleted.
    // release runs only once a widget is there to take it.
    std::unique_ptr<gui_decorator> held = hold(d);
    if (auto* w = need_cur<gui_widget>("PROP_add_decorator")) w->add_decorator(held.release());
}

void gui_builder::PROP_add_decorator_clipped_rrect(float radius)
{
    // This radius is scaled: 8 at scale 2 becomes 16. The rounded solid background below takes its
    // radius unscaled.
    if (auto* w = need_cur<gui_widget>("PROP_add_decorator_clipped_rrect"))
        w->add_decorator(new gui_decorator_clipped_roundrect(w, radius * scale));
}

// The rounded background paints one colour slot, opaque, with a corner
// radius in whole points: colour_a and the radius truncated (never below 0),
// unscaled. A second colour has nowhere to go and is said so in the log.
void gui_builder::PROP_add_decorator_rounded_solid_bkgnd(int colour_a, int colour_b, float radius)
{
    const char* call = "PROP_add_decorator_rounded_solid_bkgnd";
    auto* w = need_cur<gui_widget>(call);
    if (!w) return;
    if (colour_b != colour_a)
        halden_log_write(halden_log_debug, k_tag, "builder: %s paints colour %d only, colour %d unused", call,
                         colour_a, colour_b);
    // A radius of 5.9 becomes 5 and one of -2 becomes 0.
    w->add_decorator(new gui_decorator_rounded_solid_bkgnd(w, std::max(0, UTL_whole_int(radius)), colour_a, 1.0f));
}

void gui_builder::PROP_add_decorator_solid_bkgnd(int colour, float alpha)
{
    if (auto* w = need_cur<gui_widget>("PROP_add_decorator_solid_bkgnd"))
        w->add_decorator(new gui_decorator_solid_bkgnd(w, colour, alpha));
}

// The art name is scaled through res, but alpha and the two positions are passed on unchanged.
void gui_builder::PROP_add_decorator_tex_bkgnd(const std::string& art, float alpha, pos_t h, pos_t v)
{
    if (auto* w = need_cur<gui_widget>("PROP_add_decorator_tex_bkgnd"))
        w->add_decorator(new gui_decorator_tex_bkgnd(w, res(art), alpha, h, v));
}

void gui_builder::PROP_add_decorator_focus_ring(const std::string& art)
{
    if (auto* w = need_cur<gui_widget>("PROP_add_decorator_focus_ring"))
        w->add_decorator(new gui_decorator_focus_ring(w, res(art)));
}

void gui_builder::PROP_add_decorator_frame(const std::string& art_a, const std::string& art_b)
{
    if (auto* w = need_cur<gui_widget>("PROP_add_decorator_frame"))
        w->add_decorator(new gui_decorator_depth_frame(w, res(art_a), res(art_b)));
}

void gui_builder::PROP_image_set_scale(float s)
{
    if (auto* w = need_cur<gui_image>("PROP_image_set_scale")) w->scale = s;
}

void gui_builder::PROP_text_set_wrapping(bool on)
{
    if (auto* w = need_cur<gui_text>("PROP_text_set_wrapping")) w->wrapping = on;
}

void gui_builder::PROP_text_set_just(just_t j)
{
    if (auto* w = need_cur<gui_text>("PROP_text_set_just")) w->just = j;
}

void gui_builder::PROP_button_make_toggle_into_checkbox()
{
    // Works on an existing toggle button by giving it the value rows that the standard toggle
    // buttons use, with no gap. Phases 4 and 5 then get icon colour 69, as in
    // ADD_toggle_button_std_icon. Any other current widget is logged and left alone.
    if (auto* b = need_cur<gui_toggle_button>("PROP_button_make_toggle_into_checkbox")) {
        reset_stack(b, dg_button_value_stack, 0);
        b->set_phase_icon(4, 0, 69);
        b->set_phase_icon(5, 0, 69);
    }
}

void gui_builder::PROP_button_set_phase_label(int phase, const std::string& text, int colour)
{
    const char* call = "PROP_button_set_phase_label";
    // Checked before the widget is looked up, so a bad phase gives one log line about the phase
    // and none about the widget.
    if (!need_phase(phase, call)) return;
    if (auto* b = need_cur<gui_basic_button>(call)) b->set_phase_label(phase, text, colour);
}

void gui_builder::PROP_button_set_width_minima(int min_width, int label_margin)
{
    // Both sizes go through px and follow the builder's scale. ADD_action_button_std_text sets its
    // own minima unscaled, so calling this afterwards replaces fixed sizes with scaled ones.
    if (auto* b = need_cur<gui_basic_button>("PROP_button_set_width_minima"))
        b->set_width_minima(px(min_width), px(label_margin));
}

void gui_builder::PROP_button_set_all_label(const std::string& text, int colour)
{
    if (auto* b = need_cur<gui_basic_button>("PROP_button_set_all_label")) b->set_all_label(text, colour);
}

void gui_builder::PROP_button_set_label_align(just_t j)
{
    if (auto* b = need_cur<gui_basic_button>("PROP_button_set_label_align")) b->set_label_align(j);
}

void gui_builder::PROP_button_set_focus_res(const std::string& art)
{
    if (auto* b = need_cur<gui_basic_button>("PROP_button_set_focus_res")) b->set_focus_res(res(art));
}

void gui_builder::PROP_subgroup_set_focus_res(const std::string& art)
{
    // Needs the subgroup itself to be the current widget, so it belongs right after
    // START_focus_subgroup or START_focus_barrier, before the first child is added.
    if (auto* g = need_cur<gui_focus_subgroup>("PROP_subgroup_set_focus_res")) g->set_focus_res(res(art));
}

// -- PROP_ and pack_ calls on the top container

namespace {

// The counterpart of need_cur for the container on top of the stack. It takes the result of
// need_top, which has already logged an empty stack, so only a wrong type is logged here.
template <typename T>
T* top_as(gui_widget* top, const char* call)
{
    if (!top) return nullptr;   // already logged
    T* t = dynamic_cast<T*>(top);
    if (!t) halden_log_write(halden_log_debug, k_tag, "builder: %s on a %s, ignored", call, typeid(*top).name());
    return t;
}

} // namespace

// Sets the bounds of the open container, not of the widget added last; the current widget plays no
// part in this call.
void gui_builder::PROP_widget_set_bounds(int l, int b, int r, int t)
{
    if (gui_widget* w = need_top("PROP_widget_set_bounds")) w->set_bounds(px(l), px(b), px(r), px(t));
}

// Sets the ratio on the open row or column, not on a child. It belongs before the children it is
// meant for, in the way END_segmented_control sets it before making its buttons.
void gui_builder::PROP_row_col_set_fill_ratio(float ratio)
{
    const char* call = "PROP_row_col_set_fill_ratio";
    if (auto* rc = top_as<gui_row_col>(need_top(call), call)) rc->next_ratio = ratio;
}

void gui_builder::PROP_row_col_set_padding(int l, int b, int r, int t, int gap)
{
    const char* call = "PROP_row_col_set_padding";
    if (auto* rc = top_as<gui_row_col>(need_top(call), call)) rc->set_padding(px(l), px(b), px(r), px(t), px(gap));
}

// Differs from the overload above only in passing no gap to set_padding.
void gui_builder::PROP_row_col_set_padding(int l, int b, int r, int t)
{
    const char* call = "PROP_row_col_set_padding";
    if (auto* rc = top_as<gui_row_col>(need_top(call), call)) rc->set_padding(px(l), px(b), px(r), px(t));
}

void gui_builder::PROP_packer_set_padding(int x, int y)
{
    const char* call = "PROP_packer_set_padding";
    if (auto* p = top_as<gui_packer>(need_top(call), call)) {
        p->pad_x = px(x);
        p->pad_y = px(y);
    }
}

// Writes the six pack_ calls. #name turns the call's own name into the text for the log, and side
// picks the gui_packer position. The position is stored in the open packer, so a pack_ call comes
// before the widgets it should place, and a nested packer has its own.
#define HALDEN_PACK_CALL(name, side)                                                 \
    void gui_builder::name()                                                         \
    {                                                                                \
        if (auto* p = top_as<gui_packer>(need_top(#name), #name))                    \
            p->set_cur_pack_position(gui_packer::side);                              \
    }
HALDEN_PACK_CALL(pack_left, pack_left)
HALDEN_PACK_CALL(pack_bottom, pack_bottom)
HALDEN_PACK_CALL(pack_right, pack_right)
HALDEN_PACK_CALL(pack_top, pack_top)
HALDEN_PACK_CALL(pack_center, pack_center)
HALDEN_PACK_CALL(pack_fill, pack_fill)
#undef HALDEN_PACK_CALL

void gui_builder::split_limits(int a, int b, int c, int d)
{
    // The open container must be a splitter, so the limits are set after START_v_splitter or
    // START_h_splitter and before any container is opened inside it.
    if (auto* s = top_as<gui_splitter_widget>(need_top("split_limits"), "split_limits"))
        s->set_limits(px(a), px(b), px(c), px(d));
}

void gui_builder::BEGIN_tab(int id, const std::string& label)
{
    // Opens no level on the builder's stack: the tabview stays on top and the tab's widgets are
    // added to it. Containers opened within a tab must be closed before END_tab, or the top is no
    // longer the tabview and the call is ignored.
    if (auto* t = top_as<gui_tabview>(need_top("BEGIN_tab"), "BEGIN_tab")) t->begin_tab(id, label);
}

void gui_builder::END_tab()
{
    if (auto* t = top_as<gui_tabview>(need_top("END_tab"), "END_tab")) t->end_tab();
}

// -- segmented control

void gui_builder::BEGIN_segmented_control(const std::string& first, const std::string& middle,
                                          const std::string& last, gui_font_type font, int colour, int margin)
{
    // The other overload does the set-up with style 0, which also writes segment_style. The font
    // and colour must therefore be stored after that call, or they would be overwritten.
    BEGIN_segmented_control(first, middle, last, 0, margin);
    segment_style = gui_font_style_info(font, colour);
}

void gui_builder::BEGIN_segmented_control(const std::string& first, const std::string& middle,
                                          const std::string& last, gui_font_style style, int margin)
{
    // Only notes down the settings: no widget exists until END_segmented_control. Labels and
    // colours from an earlier control are dropped here, and the art names are kept unscaled until
    // the buttons are made.
    in_segmented_control = true;
    segment_res_first = first;
    segment_res_middle = middle;
    segment_res_last = last;
    font_style_from_enum(style, &segment_style);
    segment_margin = margin;
    segment_labels.clear();
    segment_phase_colors.clear();
}

void gui_builder::ADD_segment(int id, const std::string& label)
{
    // The id is the key, so adding the same id twice keeps one segment with the later label.
    segment_labels[id] = label;
}

void gui_builder::PROP_segment_state_color(int id, int phase, int colour)
{
    // Only the phase is checked. The id may be given before or after its ADD_segment call, and a
    // colour for an id that never gets a label is simply not used, because END_segmented_control
    // goes through the labels.
    if (!need_phase(phase, "PROP_segment_state_color")) return;
    segment_phase_colors.emplace(id, std::make_pair(phase, colour));
}

// Makes the whole control at once from what was collected: a row, then a toggle button for each
// label. The row is closed again before returning, so nothing can be added to it through the
// builder afterwards; later changes go through the returned pointer. With no segments collected
// the row stays empty.
gui_row_col* gui_builder::END_segmented_control()
{
    auto* row = new gui_row_col(get_top_container(), gui_horizontal, gui_row_col::fill_proportional,
                                gui_row_col::align_fill, gui_row_col::align_v_fill, "");
    // Pushed like any container, so a segmented control that comes first in a build becomes the
    // root.
    container_push_helper(row);
    row->next_ratio = 1.0f;   // the segments share the width equally
    for (auto it = segment_labels.begin(); it != segment_labels.end(); ++it) {
        // Three segments get the first, middle and last art, two get first and last. A single one
        // is both first and last, and the order of the tests gives it the first art. The order is
        // that of the label map, not that of the ADD_segment calls.
        const std::string* art = &segment_res_middle;
        if (it == segment_labels.begin()) art = &segment_res_first;
        else if (std::next(it) == segment_labels.end()) art = &segment_res_last;
        // The button has the row as its parent and the segment id as its own, so the controller is
        // asked about each segment by that id.
        auto* b = new gui_toggle_button(row, res(*art), focus_art(), it->first, false, true, controller,
                                        segment_style, false);
        b->set_all_label(it->second);
        // No minimum width beyond the label and its margin; the ratio of 1 set on the row shares
        // out the width.
        b->set_width_minima(0, px(segment_margin));
        auto [from, to] = segment_phase_colors.equal_range(it->first);
        // Runs after set_all_label so that the colours chosen for single phases stand. The text is
        // repeated because set_phase_label sets text and colour together.
        for (auto c = from; c != to; ++c) b->set_phase_label(c->second.first, it->second, c->second.second);
    }
    // Pops directly and not through pop, as the row was pushed a few lines above and there is
    // nothing to log. The current widget is cleared as after any END_ call.
    container_stack.pop_back();
    cur_widget = nullptr;
    in_segmented_control = false;
    segment_labels.clear();
    segment_phase_colors.clear();
    return row;
}

// -- image radio group

void gui_builder::BEGIN_image_radio_group(const std::string& art, int colour, int* value)
{
    in_image_radio_group = true;
    // The pointer is stored here and given to each button of the group, so the int must outlive
    // those buttons and not just the build.
    radio_group_value = value;
    radio_group_res = res(art);
    radio_group_color = colour;
}

void gui_builder::END_image_radio_group()
{
    // Clearing the pointer as well as the flag makes later ADD_image_radio_button calls refuse.
    // Buttons already made keep the pointer they were given.
    in_image_radio_group = false;
    radio_group_value = nullptr;
    radio_group_res.clear();
}

// -- START_ calls

gui_clipping_container* gui_builder::START_clipper()
{
    // START_ calls ask get_top_container and log nothing when no container is open, since the
    // first of them has to be able to make the root.
    return push(new gui_clipping_container(get_top_container()));
}

gui_ladder* gui_builder::START_ladder(bool vertical)
{
    return push(new gui_ladder(get_top_container(), vertical));
}

gui_grid* gui_builder::START_grid(int columns)
{
    return push(new gui_grid(get_top_container(), columns));
}

gui_switcher* gui_builder::START_switcher(int id)
{
    // The three switcher calls differ only in the last two flags: neither set here, the first set
    // for swipable, both set for navigate.
    return push(new gui_switcher(id, controller, get_top_container(), false, false));
}

gui_switcher* gui_builder::START_switcher_swipable(int id)
{
    return push(new gui_switcher(id, controller, get_top_container(), true, false));
}

gui_switcher* gui_builder::START_switcher_navigate(int id)
{
    return push(new gui_switcher(id, controller, get_top_container(), true, true));
}

gui_squisher* gui_builder::START_squisher(int id)
{
    return push(new gui_squisher(id, get_top_container(), controller));
}

gui_growl_message* gui_builder::START_growl_overlay()
{
    return push(new gui_growl_message(get_top_container()));
}

gui_splitter_widget* gui_builder::START_v_splitter(int a, int b, int c)
{
    // The first argument is the only difference between the two splitters, 1 here and 0 for
    // START_h_splitter. art_theme is used because the splitter draws from its theme as it is made
    // and so needs one even when the builder has none.
    return push(new gui_splitter_widget(1, a, b, c, get_top_container(), art_theme(), controller));
}

gui_splitter_widget* gui_builder::START_h_splitter(int a, int b, int c)
{
    return push(new gui_splitter_widget(0, a, b, c, get_top_container(), art_theme(), controller));
}

gui_row_col* gui_builder::START_row(gui_row_col::align_h_t h, gui_row_col::align_v_t v, const std::string& label)
{
    // Rows and columns use fill_natural, while the div calls below use fill_proportional and share
    // out their length by ratio.
    return push(new gui_row_col(get_top_container(), gui_horizontal, gui_row_col::fill_natural, h, v, label));
}

gui_row_col* gui_builder::START_col(gui_row_col::align_h_t h, gui_row_col::align_v_t v, const std::string& label)
{
    return push(new gui_row_col(get_top_container(), gui_vertical, gui_row_col::fill_natural, h, v, label));
}

gui_row_col* gui_builder::START_h_div(gui_row_col::align_v_t v, const std::string& label)
{
    // The caller chooses only the vertical alignment; along the row the children always fill.
    auto* rc = push(new gui_row_col(get_top_container(), gui_horizontal, gui_row_col::fill_proportional,
                                    gui_row_col::align_fill, v, label));
    // With every child at ratio 1 the width is shared equally. PROP_row_col_set_fill_ratio changes
    // it for a child added afterwards.
    rc->next_ratio = 1.0f;
    return rc;
}

gui_row_col* gui_builder::START_v_div(gui_row_col::align_h_t h, const std::string& label)
{
    auto* rc = push(new gui_row_col(get_top_container(), gui_vertical, gui_row_col::fill_proportional, h,
                                    gui_row_col::align_v_fill, label));
    rc->next_ratio = 1.0f;
    return rc;
}

gui_row_col* gui_builder::START_frame(gui_row_col::align_h_t h, gui_row_col::align_v_t v, const std::string& label)
{
    auto* rc = push(new gui_row_col(get_top_container(), gui_horizontal, gui_row_col::fill_natural, h, v, label));
    // The ratio is set only for a frame that fills sideways; with other alignments it keeps the
    // value gui_row_col starts with.
    if (h == gui_row_col::align_fill) rc->next_ratio = 1.0f;
    rc->set_padding(0, 0, 0, 0, 0);
    return rc;
}

gui_row_col* gui_builder::START_frame(gui_row_col::align_h_t h, gui_row_col::align_v_t v, int l, int b, int r,
                                      int t, int gap, const std::string& label)
{
    auto* rc = push(new gui_row_col(get_top_container(), gui_horizontal, gui_row_col::fill_natural, h, v, label));
    if (h == gui_row_col::align_fill) rc->next_ratio = 1.0f;
    // The same frame as above, but with the caller's padding and gap in place of zeros, each
    // passed through px.
    rc->set_padding(px(l), px(b), px(r), px(t), px(gap));
    return rc;
}

gui_mouse_catcher* gui_builder::START_mouse_catcher(gui_mouse_catcher_provider* p)
{
    return push(new gui_mouse_catcher(p, get_top_container()));
}

gui_focus_subgroup* gui_builder::START_focus_barrier()
{
    // A barrier is a focus subgroup with the id -1 and its last flag false; START_focus_subgroup
    // passes the caller's id and true. Both are closed by an END_ call of their own name.
    return push(new gui_focus_subgroup(-1, get_top_container(), focus_art(), false));
}

gui_focus_subgroup* gui_builder::START_focus_subgroup(int id)
{
    return push(new gui_focus_subgroup(id, get_top_container(), focus_art(), true));
}

gui_drawer* gui_builder::START_drawer(int id, gui_drawer::gui_drawer_pos_t pos, const std::string& art)
{
    return push(new gui_drawer(id, controller, get_top_container(), pos, res(art)));
}

gui_tabview* gui_builder::START_tabview(const std::string& art, int rows, int* chosen)
{
    return push(new gui_tabview(get_top_container(), res(art), rows, chosen, font_from_enum(0)));
}

gui_disclosure* gui_builder::START_disclosure(int id, const std::string& label, const std::string& art,
                                              bkgnd_mode_t mode)
{
    return push(new gui_disclosure(label, res(art), mode, id, get_top_container(), art_theme(), font_from_enum(0),
                                   controller));
}

gui_packer* gui_builder::START_packer(const std::string& label)
{
    return push(new gui_packer("", bkgnd_stretch, get_top_container(), label));
}

gui_packer* gui_builder::START_packer(const std::string& art, bkgnd_mode_t mode, const std::string& label)
{
    return push(new gui_packer(res(art), mode, get_top_container(), label));
}

gui_scroller* gui_builder::START_scroll_controller(int scroll_h, int scroll_v, int zoomable, const std::string& art)
{
    auto* sc = new gui_scroll_controller(scroll_h, scroll_v, zoomable, res(art), get_top_container(), art_theme());
    // opened first, the scroll controller itself is the root, so the tree
    // handed over holds it and its content area whole
    if (!root_widget) root_widget = sc;
    gui_scroller* content = sc->get_content_area();
    // The content area is pushed, not the scroll controller around it, so children land in the
    // part that scrolls. END_scroll_controller pops that one entry, which closes both.
    container_push_helper(content);
    return content;
}

// -- ADD_ calls for layout, images and placards

gui_wc_placeholder* gui_builder::ADD_wc_placeholder(int id)
{
    // Tested before new, as in the ADD_ calls that follow: with no open container nothing is
    // constructed and the current widget stays as it was.
    gui_widget* p = need_top("ADD_wc_placeholder");
    return p ? add(new gui_wc_placeholder(id, p)) : nullptr;
}

gui_spacer* gui_builder::ADD_spacer()
{
    gui_widget* p = need_top("ADD_spacer");
    return p ? add(new gui_spacer(0, 0, p)) : nullptr;
}

gui_spacer* gui_builder::ADD_spacer_h(int w)
{
    gui_widget* p = need_top("ADD_spacer_h");
    // Takes up width only; ADD_spacer_v does the same for height, and ADD_spacer asks for neither.
    return p ? add(new gui_spacer(px(w), 0, p)) : nullptr;
}

gui_spacer* gui_builder::ADD_spacer_v(int h)
{
    gui_widget* p = need_top("ADD_spacer_v");
    return p ? add(new gui_spacer(0, px(h), p)) : nullptr;
}

gui_image* gui_builder::ADD_image(int id, gui_image_provider* prov, pos_t h, pos_t v, float opacity,
                                  bool keep_aspect)
{
    gui_widget* p = need_top("ADD_image");
    if (!p) return nullptr;
    // The provider belongs to the caller and the last argument is false, while the static images
    // below pass true for a provider made on the spot that nobody else holds.
    auto* img = add(new gui_image(id, prov, p, h, v, keep_aspect, false));
    img->set_opacity(opacity);
    return img;
}

gui_image* gui_builder::ADD_image_static(const std::string& art, int id, pos_t h, pos_t v, bool keep_aspect)
{
    gui_widget* p = need_top("ADD_image_static");
    if (!p) return nullptr;
    // The provider is created only after the parent check, so a refused call allocates nothing.
    return add(new gui_image(id, new gui_simple_image_provider(res(art)), p, h, v, keep_aspect, true));
}

gui_image* gui_builder::ADD_image_static(const std::string& art, pos_t h, pos_t v, float opacity, bool keep_aspect)
{
    gui_widget* p = need_top("ADD_image_static");
    if (!p) return nullptr;
    auto* img = add(new gui_image(new gui_simple_image_provider(res(art)), p, h, v, keep_aspect, true));
    img->set_opacity(opacity);
    return img;
}

gui_placard* gui_builder::ADD_placard_image_h(const std::string& art)
{
    gui_widget* p = need_top("ADD_placard_image_h");
    return p ? add(new gui_placard(0, nullptr, res(art), bkgnd_h_caps, p, font_from_enum(0))) : nullptr;
}

gui_placard* gui_builder::ADD_placard_image_v(const std::string& art)
{
    gui_widget* p = need_top("ADD_placard_image_v");
    return p ? add(new gui_placard(0, nullptr, res(art), bkgnd_v_caps, p, font_from_enum(0))) : nullptr;
}

gui_placard* gui_builder::ADD_placard_dynamic(int id)
{
    gui_widget* p = need_top("ADD_placard_dynamic");
    // The text comes from the controller, asked by id, so it can change after the build;
    // ADD_placard_label fixes its text here.
    return p ? add(new gui_placard(id, controller, "", bkgnd_stretch, p, font_from_enum(0))) : nullptr;
}

gui_placard* gui_builder::ADD_placard_label(const std::string& text)
{
    gui_widget* p = need_top("ADD_placard_label");
    return p ? add(new label_placard(new gui_simple_text_provider(text), p)) : nullptr;
}

gui_page_control* gui_builder::ADD_page_control(int id, const std::string& dots, const std::string& track,
                                                const std::string& thumb)
{
    gui_widget* p = need_top("ADD_page_control");
    return p ? add(new gui_page_control(id, controller, p, dots, track, thumb)) : nullptr;
}

// -- ADD_ calls for text

gui_text* gui_builder::ADD_text(int id, gui_font_style style)
{
    gui_widget* p = need_top("ADD_text");
    // The controller supplies the text by id and is only lent, hence the final false; a text that
    // owned it would delete the controller that owns the tree.
    return p ? add(new gui_text(id, controller, style, p, false)) : nullptr;
}

gui_text* gui_builder::ADD_text(int id, gui_font_type font, int colour)
{
    gui_widget* p = need_top("ADD_text");
    return p ? add(new gui_text(id, controller, font, colour, p, false)) : nullptr;
}

gui_text* gui_builder::ADD_text(abstract_2_way_binding_provider* b, gui_font_style style)
{
    // Takes the binding over at once, so it is deleted when no container is open. Callers can pass
    // a fresh bind_ result without checking for failure.
    std::unique_ptr<abstract_2_way_binding_provider> held = hold(b);
    gui_widget* p = need_top("ADD_text");
    // The binding itself names the value, so no widget id is needed and -1 is passed.
    return p ? add(new gui_text(-1, held.release(), style, p, true)) : nullptr;
}

gui_text* gui_builder::ADD_text_static(const std::string& text, gui_font_style style)
{
    gui_widget* p = need_top("ADD_text_static");
    return p ? add(new gui_text(-1, new gui_simple_text_provider(text), style, p, true)) : nullptr;
}

gui_text* gui_builder::ADD_text_static(const std::string& text, gui_font_type font, int colour)
{
    gui_widget* p = need_top("ADD_text_static");
    return p ? add(new gui_text(-1, new gui_simple_text_provider(text), font, colour, p, true)) : nullptr;
}

gui_edit_text* gui_builder::ADD_edit_text(int id, gui_font_type font, gui_edit_scroll_mode mode, int width,
                                          bool live_update)
{
    gui_widget* p = need_top("ADD_edit_text");
    return p ? add(new gui_edit_text(id, controller, font_from_enum(font), p, live_update ? 1 : 0, mode, px(width),
                                     false))
             : nullptr;
}

gui_edit_text* gui_builder::ADD_edit_text(abstract_2_way_binding_provider* b, gui_font_type font,
                                          gui_edit_scroll_mode mode, int width, bool live_update, bool owns)
{
    // With owns false nothing is held, and a refused call leaves the lent binding to its owner.
    std::unique_ptr<abstract_2_way_binding_provider> held = hold(b, owns);
    gui_widget* p = need_top("ADD_edit_text");
    if (!p) return nullptr;
    (void)held.release();   // the field owns it from here when owns says so
    // b is still a valid pointer after release, which gives up ownership without deleting. Using b
    // and not held also covers a lent binding, for which held is empty.
    return add(new gui_edit_text(-1, b, font_from_enum(font), p, live_update ? 1 : 0, mode, px(width), owns));
}

// -- ADD_ calls for buttons

gui_action_button* gui_builder::ADD_action_button_std_text(const std::string& label, int id)
{
    gui_widget* p = need_top("ADD_action_button_std_text");
    if (!p) return nullptr;
    // The provider is the controller, which is asked about this button by id. The pushbutton art
    // has its rows rearranged right below by the action table; toggles and radio buttons made from
    // the same art use the value table.
    auto* b = add(new gui_action_button(p, "dg_pushbutton.png", focus_art(), id, true, true, controller, false,
                                        gui_font_style_info(0, 93), false));
    reset_stack(b, dg_button_action_stack, 0);
    b->set_width_minima(50, 10);   // the standard art is never scaled, so neither are these
    b->set_all_label(label);
    // Follows set_all_label, so phase 4 shows the same label in colour 69 while the others keep
    // the style's colour.
    b->set_phase_label(4, label, 69);
    return b;
}

gui_action_button* gui_builder::ADD_action_button_std_icon(const std::string& icon, int id)
{
    gui_widget* p = need_top("ADD_action_button_std_icon");
    if (!p) return nullptr;
    auto* b = add(new gui_action_button(p, "dg_pushbutton.png", focus_art(), id, true, true, controller, false,
                                        gui_font_style_info(0, 93), false));
    reset_stack(b, dg_button_action_stack, 0);
    // The icon is the caller's art and goes through res, although the button art under it is
    // unscaled.
    b->set_all_icon(res(icon), 1, 0, 93);
    b->set_phase_icon(4, 0, 69);
    return b;
}

gui_toggle_button* gui_builder::ADD_toggle_button_std_text(const std::string& label, int id, gui_font_style style)
{
    gui_widget* p = need_top("ADD_toggle_button_std_text");
    if (!p) return nullptr;
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    auto* b = add(new gui_toggle_button(p, "dg_checkbox.png", focus_art(), id, true, true, controller, info, false));
    // The checkbox art is used with a gap of 4 where the pushbutton art takes 0. The radio button
    // with a text label does the same.
    reset_stack(b, dg_button_value_stack, 4);
    b->set_all_label(label);
    return b;
}

gui_toggle_button* gui_builder::ADD_toggle_button_std_text(const std::string& label,
                                                           abstract_2_way_binding_provider* bind,
                                                           gui_font_style style)
{
    std::unique_ptr<abstract_2_way_binding_provider> held = hold(bind);
    gui_widget* p = need_top("ADD_toggle_button_std_text");
    if (!p) return nullptr;
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    // The binding passes to the button, with the last argument true to own it; the overload above
    // passes the controller with false. The id is -1 because the binding stands for the value.
    auto* b = add(new gui_toggle_button(p, "dg_checkbox.png", focus_art(), -1, true, true, held.release(), info, true));
    reset_stack(b, dg_button_value_stack, 4);
    b->set_all_label(label);
    return b;
}

gui_toggle_button* gui_builder::ADD_toggle_button_std_icon(const std::string& icon, int id)
{
    gui_widget* p = need_top("ADD_toggle_button_std_icon");
    if (!p) return nullptr;
    auto* b = add(new gui_toggle_button(p, "dg_pushbutton.png", focus_art(), id, true, true, controller,
                                        gui_font_style_info(0, 93), false));
    reset_stack(b, dg_button_value_stack, 0);
    b->set_all_icon(res(icon), 1, 0, 93);
    // Phases 4 and 5 both get colour 69, where the action button changes phase 4 only. The change
    // follows set_all_icon, which gives the phases colour 93.
    b->set_phase_icon(4, 0, 69);
    b->set_phase_icon(5, 0, 69);
    return b;
}

gui_radio_button* gui_builder::ADD_radio_button_std_text(const std::string& label, int group, int id)
{
    gui_widget* p = need_top("ADD_radio_button_std_text");
    if (!p) return nullptr;
    // A radio button takes two numbers, its group and its own id, and its label style here uses
    // colour 69 where the icon version uses 93.
    auto* b = add(new gui_radio_button(p, "dg_radiobutton.png", focus_art(), group, id, true, controller,
                                       gui_font_style_info(0, 69), true));
    reset_stack(b, dg_button_value_stack, 4);
    b->set_all_label(label);
    return b;
}

gui_radio_button* gui_builder::ADD_radio_button_std_icon(const std::string& icon, int group, int id)
{
    gui_widget* p = need_top("ADD_radio_button_std_icon");
    if (!p) return nullptr;
    auto* b = add(new gui_radio_button(p, "dg_pushbutton.png", focus_art(), group, id, true, controller,
                                       gui_font_style_info(0, 93), true));
    reset_stack(b, dg_button_value_stack, 0);
    b->set_all_icon(res(icon), 1, 0, 93);
    b->set_phase_icon(4, 0, 69);
    b->set_phase_icon(5, 0, 69);
    return b;
}

gui_radio_button* gui_builder::ADD_radio_button(const std::string& art, int group, int id,
                                                gui_radio_button_provider* prov, bool disabled_art)
{
    gui_widget* p = need_top("ADD_radio_button");
    // The provider is the caller's and not the controller, so these buttons can work on a value
    // the controller knows nothing about. No label is set.
    return p ? add(new gui_radio_button(p, res(art), focus_art(), group, id, true, prov, gui_font_style_info(0, 93),
                                        disabled_art))
             : nullptr;
}

gui_action_button* gui_builder::ADD_action_button(const std::string& art, int id, const std::string& label,
                                                  gui_font_style style, bool has_disabled_art, bool stretch_art,
                                                  bool art_scales_with_width)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    gui_widget* p = need_top("ADD_action_button");
    if (!p) return nullptr;
    // Only the style overload needs font_style_from_enum; the one with a font and a colour builds
    // its style in place. Apart from that the two make the same button, and the toggle and
    // momentary pairs below follow the same pattern.
    auto* b = add(new gui_action_button(p, res(art), focus_art(), id, has_disabled_art, stretch_art, controller,
                                        false, info, art_scales_with_width));
    b->set_all_label(label);
    return b;
}

gui_action_button* gui_builder::ADD_action_button(const std::string& art, int id, const std::string& label,
                                                  gui_font_type font, int colour, bool has_disabled_art,
                                                  bool stretch_art, bool art_scales_with_width)
{
    gui_widget* p = need_top("ADD_action_button");
    if (!p) return nullptr;
    auto* b = add(new gui_action_button(p, res(art), focus_art(), id, has_disabled_art, stretch_art, controller,
                                        false, gui_font_style_info(font, colour), art_scales_with_width));
    b->set_all_label(label);
    return b;
}

gui_toggle_button* gui_builder::ADD_toggle_button(const std::string& art, int id, const std::string& label,
                                                  gui_font_style style, bool has_disabled_art, bool stretch_art)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    gui_widget* p = need_top("ADD_toggle_button");
    if (!p) return nullptr;
    auto* b = add(new gui_toggle_button(p, res(art), focus_art(), id, has_disabled_art, stretch_art, controller,
                                        info, false));
    // The label is set for all phases in one colour, without the separate phase 4 colour of the
    // standard buttons; PROP_button_set_phase_label can add one.
    b->set_all_label(label);
    return b;
}

gui_toggle_button* gui_builder::ADD_toggle_button(const std::string& art, int id, const std::string& label,
                                                  gui_font_type font, int colour, bool has_disabled_art,
                                                  bool stretch_art)
{
    gui_widget* p = need_top("ADD_toggle_button");
    if (!p) return nullptr;
    auto* b = add(new gui_toggle_button(p, res(art), focus_art(), id, has_disabled_art, stretch_art, controller,
                                        gui_font_style_info(font, colour), false));
    b->set_all_label(label);
    return b;
}

gui_momentary_button* gui_builder::ADD_momentary_button(const std::string& art, int id, const std::string& label,
                                                        gui_font_style style, bool has_disabled_art,
                                                        bool stretch_art)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    gui_widget* p = need_top("ADD_momentary_button");
    if (!p) return nullptr;
    auto* b = add(
        new gui_momentary_button(p, res(art), focus_art(), id, has_disabled_art, stretch_art, controller, info));
    b->set_all_label(label);
    return b;
}

gui_momentary_button* gui_builder::ADD_momentary_button(const std::string& art, int id, const std::string& label,
                                                        gui_font_type font, int colour, bool has_disabled_art,
                                                        bool stretch_art)
{
    gui_widget* p = need_top("ADD_momentary_button");
    if (!p) return nullptr;
    auto* b = add(new gui_momentary_button(p, res(art), focus_art(), id, has_disabled_art, stretch_art, controller,
                                           gui_font_style_info(font, colour)));
    b->set_all_label(label);
    return b;
}

gui_action_button_dynamic_text* gui_builder::ADD_action_button_dynamic_text(const std::string& art, int id,
                                                                            gui_font_style style,
                                                                            bool has_disabled_art, bool stretch_art,
                                                                            bool art_scales_with_width)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    gui_widget* p = need_top("ADD_action_button_dynamic_text");
    if (!p) return nullptr;
    // The controller fills two provider places, and no label is set afterwards: the text is not
    // fixed at build time.
    return add(new gui_action_button_dynamic_text(p, art, focus_art(), id, has_disabled_art, stretch_art, controller,
                                                  controller, false, info, art_scales_with_width));
}

gui_action_button_dynamic_text* gui_builder::ADD_action_button_dynamic_text(const std::string& art, int id,
                                                                            gui_font_type font, int colour,
                                                                            bool has_disabled_art, bool stretch_art,
                                                                            bool art_scales_with_width)
{
    gui_widget* p = need_top("ADD_action_button_dynamic_text");
    if (!p) return nullptr;
    return add(new gui_action_button_dynamic_text(p, art, focus_art(), id, has_disabled_art, stretch_art, controller,
                                                  controller, false, gui_font_style_info(font, colour),
                                                  art_scales_with_width));
}

namespace {

// The icon set-up shared by the two with_icon buttons.
void with_icon(gui_basic_button* b, const std::string& icon, just_t align, bool disabled_art)
{
    // The count is 3 when there is disabled art and 2 when there is not, so the icon art has to
    // match the flag. The callers have already scaled the icon's name.
    b->set_all_icon(icon, disabled_art ? 3 : 2, 0, 69);
    // Comes after set_all_icon, which would otherwise set phase 1 back to the value shared by all
    // phases.
    b->set_phase_icon(1, 1, 69);
    b->set_icon_align(align);
    b->set_icon_keep_aspect_ratio(true);
}

} // namespace

gui_action_button_dynamic_text* gui_builder::ADD_action_button_dynamic_text_with_icon(const std::string& art,
                                                                                      const std::string& icon,
                                                                                      just_t align, int id,
                                                                                      gui_font_style style,
                                                                                      bool disabled_art)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    gui_widget* p = need_top("ADD_action_button_dynamic_text_with_icon");
    if (!p) return nullptr;
    auto* b = add(new gui_action_button_dynamic_text(p, res(art), focus_art(), id, disabled_art, true, controller,
                                                     controller, false, info, false));
    with_icon(b, res(icon), align, disabled_art);
    return b;
}

gui_action_button* gui_builder::ADD_action_button_with_icon(const std::string& art, const std::string& icon,
                                                            just_t align, int id, const std::string& label,
                                                            gui_font_style style, bool disabled_art)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    gui_widget* p = need_top("ADD_action_button_with_icon");
    if (!p) return nullptr;
    auto* b = add(new gui_action_button(p, res(art), focus_art(), id, disabled_art, true, controller, false, info,
                                        false));
    b->set_all_label(label);
    // Both buttons with an icon share this set-up; this one has its fixed label set first, the
    // other leaves its text to the controller.
    with_icon(b, res(icon), align, disabled_art);
    return b;
}

// -- ADD_ calls for value controls

gui_slider* gui_builder::ADD_slider(int id, const std::string& thumb, const std::string& track,
                                    const std::string& fill, bool vertical, float min_length)
{
    gui_widget* p = need_top("ADD_slider");
    // The minimum length is multiplied by the scale as a float and not rounded: 75 at scale 1.5
    // gives 112.5.
    return p ? add(new gui_slider(id, controller, res(thumb), res(track), res(fill), focus_art(), vertical,
                                  min_length * scale, 0.4f, true, p, false))
             : nullptr;
}

gui_slider* gui_builder::ADD_slider(abstract_2_way_binding_provider* b, const std::string& thumb,
                                    const std::string& track, const std::string& fill, bool vertical,
                                    float min_length, bool owns)
{
    // Follows ADD_edit_text: an owned binding is deleted if the call is refused, a lent one is
    // left alone.
    std::unique_ptr<abstract_2_way_binding_provider> held = hold(b, owns);
    gui_widget* p = need_top("ADD_slider");
    if (!p) return nullptr;
    (void)held.release();   // the slider owns it from here when owns says so
    return add(new gui_slider(-1, b, res(thumb), res(track), res(fill), focus_art(), vertical, min_length * scale,
                              0.4f, true, p, owns));
}

gui_slider* gui_builder::ADD_detent_slider(int id, float spacing, const std::string& thumb,
                                           const std::string& track, const std::string& fill, bool vertical,
                                           float min_length)
{
    gui_widget* p = need_top("ADD_detent_slider");
    if (!p) return nullptr;
    // the wrapper forwards to the controller; with none there is nothing to snap
    gui_controls_provider* wrapper = nullptr;
    // The second number is a tenth of the spacing: detents 10 apart give 1.
    if (controller)
        wrapper = new gui_detent_slider_provider_wrapper(controller, spacing, float(double(spacing) * 0.1));
    // The wrapper was made here, so the slider must own it. Without a controller there is no
    // wrapper, and the slider gets null and a false flag.
    return add(new gui_slider(id, wrapper, res(thumb), res(track), res(fill), focus_art(), vertical,
                              min_length * scale, 0.4f, true, p, wrapper != nullptr));
}

void gui_builder::ADD_stationary_slider(int, const std::string&, bool) {}

gui_wind_dial* gui_builder::ADD_wind_dial(int id, const std::string& a1, const std::string& a2)
{
    gui_widget* p = need_top("ADD_wind_dial");
    return p ? add(new gui_wind_dial(id, res(a1), res(a2), focus_art(), controller, p)) : nullptr;
}

gui_dropdown* gui_builder::ADD_dropdown(int id, bool)
{
    gui_widget* p = need_top("ADD_dropdown");
    if (!p) return nullptr;
    // owning the controller would make the dropdown delete its own owner
    return add(new gui_dropdown(id, "dropdown.png", controller, p, gui_font_style_info(0, 93), false,
                                "button_rad_nodis.png", gui_font_style_info(0, 93)));
}

gui_dropdown* gui_builder::ADD_dropdown_v11(int id)
{
    gui_widget* p = need_top("ADD_dropdown_v11");
    if (!p) return nullptr;
    // Differs from ADD_dropdown in the button art and in using the default font style for both
    // texts. The controller is again lent and not owned.
    return add(new gui_dropdown(id, "dropdown.png", controller, p, gui_font_style_info(), false,
                                "button_rad_v11_dropdown.png", gui_font_style_info()));
}

gui_swipe_rocker* gui_builder::ADD_swipe_rocker(const std::string& art, int id, int command_a, int command_b,
                                                bool vertical)
{
    gui_widget* p = need_top("ADD_swipe_rocker");
    return p ? add(new gui_swipe_rocker(p, res(art), id, command_a, command_b, controller, false, vertical))
             : nullptr;
}

gui_image_radio_button* gui_builder::ADD_image_radio_button(const std::string& art, int left, int bottom, int right,
                                                            int top, int id)
{
    gui_widget* p = need_top("ADD_image_radio_button");
    if (!p) return nullptr;
    // Needs an open group with a value to write to; BEGIN_image_radio_group with a null pointer is
    // refused here in the same way as no group at all.
    if (!in_image_radio_group || !radio_group_value) {
        halden_log_write(halden_log_debug, k_tag, "builder: ADD_image_radio_button outside an image radio group, ignored");
        return nullptr;
    }
    // Colour, group art and value come from the group and are the same for all its buttons; the
    // button's own art is scaled here, the group's was scaled in BEGIN_image_radio_group.
    return add(new gui_image_radio_button(p, radio_group_res, radio_group_color, id, radio_group_value, res(art), left,
                                          bottom, right, top));
}

// ---------------------------------------------------------------------------
// bindings for built widgets

string_2_way_binding_provider* bind_string(std::string* s)
{
    // The provider gets the address and not a copy, so the variable must outlive the widget that
    // uses the binding. The ADD_ calls that own their binding delete it for the caller, which
    // holds for the other bind_ functions too.
    return new string_2_way_binding_provider(s);
}

bool_2_way_binding_provider* bind_bool(bool* b)
{
    return new bool_2_way_binding_provider(b);
}

int_2_way_binding_provider* bind_int(int* i, int min, int max)
{
    return new int_2_way_binding_provider(i, min, max);
}

// A negative precision would print the value unrounded and a multiplier of 0
// would divide typed text by zero.
float_2_way_binding_provider<float>* bind_float(float* f, float min, float max, int decimals, float multiplier)
{
    // Decimals of -2 become 0 and a multiplier of 0 becomes 1; other values pass unchanged.
    return new float_2_way_binding_provider<float>(f, min, max, decimals < 0 ? 0 : decimals,
                                                   multiplier == 0.0f ? 1.0f : multiplier);
}

float_2_way_binding_provider<double>* bind_float(double* d, float min, float max, int decimals, float multiplier)
{
    // The value is a double but its limits are still floats, so a limit is only as exact as a
    // float can hold.
    return new float_2_way_binding_provider<double>(d, min, max, decimals < 0 ? 0 : decimals,
                                                    multiplier == 0.0f ? 1.0f : multiplier);
}

ratio_2_way_binding_provider<float>* bind_ratio(float* f)
{
    return new ratio_2_way_binding_provider<float>(f);
}
