/*
 * Draws the box, fills the popup with item buttons and routes the pointer between the two. The
 * constructor builds the popup tree once, from catcher to scroller to list to buttons, and hands
 * it to gui_popup_host; opening and closing reuse it. draw polls the provider for changed contents
 * and lets rebuild_after_contents_changed refresh the buttons. A chosen button calls back through
 * set_selected_rad_btn, which passes the item to the provider and closes the popup. No copy of the
 * selection is kept here: draw and get_selected_rad_btn ask the provider each time.
 */
#include "gui_dropdown.h"

#include "gui_button.h"
#include "gui_decorators.h"
#include "gui_mouse_catcher.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_theme.h"

#include "OGL_font.h"

#include <algorithm>

namespace {

// The label starts this far right of the left edge and the box keeps
// room for its arrow: 15 + 40 of the width are never label.
constexpr int k_label_left = 15;
constexpr int k_label_margins = 55;
constexpr int k_item_art_rows = 4;   // normal and pressed, off and on
constexpr int k_hidden_label_colour = 93;
constexpr int k_popup_colour = 69;

int art_x(const std::string& res)
{
    return res.empty() ? 0 : gui_resource_x(res);
}

int art_y(const std::string& res)
{
    return res.empty() ? 0 : gui_resource_y(res);
}

} // namespace

gui_dropdown::gui_dropdown(int id, const std::string& box_res_, gui_dropdown_provider* provider_,
                           gui_widget* parent, const gui_font_style_info& label_style_, bool owns_provider_,
                           const std::string& item_res_, const gui_font_style_info& item_style_)
    : gui_popup_host(id, parent, 0), provider(provider_), popup_list(nullptr), item_style(item_style_),
      item_res(item_res_), box_res(box_res_), label_style(label_style_),
      popup_denier(new gui_mouse_catcher_provider_perpetual_denier), popup_scroller(nullptr),
      owns_provider(owns_provider_)
{
    // the catcher swallows presses on the popup's empty parts, which would
    // otherwise cancel it
    auto* catcher = new gui_mouse_catcher(popup_denier, nullptr);
    popup_scroller = new gui_scroll_controller(0, 1, 1, "", catcher, &g_pln_theme);
    popup_list = new gui_row_col(popup_scroller->get_content_area(), gui_vertical, gui_row_col::fill_natural,
                                 gui_row_col::align_fill, gui_row_col::align_v_fill, "Child Popup");
    popup_list->next_ratio = 1.0f;   // every item button shares the spare room
    popup_list->add_decorator(new gui_decorator_solid_bkgnd(popup_list, k_popup_colour, 1.0f));
    // Needs popup_list, and runs before the tree is handed over so that the host receives it with
    // its buttons in place.
    rebuild_after_contents_changed();
    set_popup_widget(catcher);
}

gui_dropdown::~gui_dropdown()
{
    if (owns_provider && provider) {
        delete provider;
        // The popup tree still stands at this point and its buttons can call back; with the
        // pointer cleared, get_selected_rad_btn answers -1 instead of reaching a deleted provider.
        provider = nullptr;
    }
    // the popup's tree first: its catcher and buttons point at the denier and at us
    set_popup_widget(nullptr);
    delete popup_denier;
}

void gui_dropdown::get_box_bounds(int* out) const
{
    int b[4];
    get_bounds(b);
    const int h = art_y(box_res);
    // The spare height is split evenly: bounds 0 to 50 with art 20 high give a box from 15 to 35.
    const int y0 = b[1] + (b[3] - b[1] - h) / 2;
    out[0] = b[0];
    out[1] = y0;
    out[2] = b[2];
    out[3] = y0 + h;
}

// ---------------------------------------------------------------------------
// drawing and measuring

void gui_dropdown::draw(OGL_draw_context* ctx, int const* bounds, int const*)
{
    // A change is noticed when the dropdown is drawn, not when it happens; refreshing first keeps
    // the popup's buttons in step with the label drawn below.
    if (provider && provider->dd_contents_changed(getID())) rebuild_after_contents_changed();
    int box[4];
    get_box_bounds(box);
    if (!box_res.empty())
        gui_plot_resource(ctx, box_res, box[0], box[1], box[2], box[3], 0, 0, 1, 1, pos_caps, pos_center, false);
    if (!provider) return;
    const std::string label = provider->dd_get_label_for_id(getID(), provider->dd_get_id_selected(getID()));
    OGL_font* font = label_style.get_main_font();
    if (!font || label.empty()) return;
    const float y = font->aligned_y_for_box(float(bounds[1]), float(bounds[3]));
    const auto* text = reinterpret_cast<const unsigned char*>(label.data());
    // Bounds 200 wide give the label 200 - 55 = 145 points, from 15 to 160 across, which leaves
    // the last 40 for the arrow.
    gui_draw_styled_text(ctx, &label_style, float(bounds[0] + k_label_left), y, text, text + label.size(), 0,
                         float(bounds[2] - bounds[0] - k_label_margins), just_left, 1.0f);
}

void gui_dropdown::minimum_width(int& out)
{
    // The margins are added to whichever is wider: art of 100 and a widest label of 140 give 195,
    // while art of 100 and a label of 80 give 155.
    int widest = art_x(box_res);
    OGL_font* font = label_style.get_main_font();
    if (provider && font) {
        const int n = provider->dd_get_num_items(getID());
        for (int i = 0; i < n; ++i)
            widest = std::max(widest, int(font->measure_string(provider->dd_get_label_for_id(getID(), i))));
    }
    out = widest + k_label_margins;
}

void gui_dropdown::minimum_height(int, int& out)
{
    out = art_y(box_res);
}

// ---------------------------------------------------------------------------
// the item buttons

void gui_dropdown::rebuild_after_contents_changed()
{
    const int n = provider ? provider->dd_get_num_items(getID()) : 0;
    const int old_count = button_count;
    // The count can grow but does not fall. With 5 items, then 3, then 4, five buttons remain: 3
    // and 4 are hidden at the second step, and 3 is shown again at the third.
    button_count = std::max(n, old_count);
    for (int i = old_count; i < button_count; ++i) {
        // The loop index becomes the button's item number and comes back as item in
        // set_selected_rad_btn, so buttons must be appended in order and keep their index in
        // item_buttons.
        auto* b = new gui_radio_button(popup_list, item_res, "", 0, i, true, this, item_style, false);
        b->set_label_align(just_left);
        b->set_width_minima(10, 10);
        item_buttons.push_back(b);
    }
    for (int j = 0; j < button_count; ++j) {
        gui_radio_button* b = item_buttons[size_t(j)];
        // asked again for each item: a provider may answer as it goes
        const int now = provider ? provider->dd_get_num_items(getID()) : 0;
        if (j < now) {
            b->set_all_label(provider->dd_get_label_for_id(getID(), j), item_style.main_col);
            b->set_opacity(1.0f);
        } else {
            // hidden, not deleted: it keeps its place and comes back when the list grows
            b->set_all_label("", k_hidden_label_colour);
            b->set_opacity(0.0f);
        }
    }
    inval_repack(gui_repack_min_width);   // the widest label may have changed
}

// ---------------------------------------------------------------------------
// the pointer

gui_event_result gui_dropdown::click_down(float x, float y, int button, int clicks)
{
    // The host sees the press first, so one it handles does not also count as a press on the box
    // and toggle the popup.
    if (handle_click_down(x, y, button, clicks)) return gui_ate_it;
    int box[4];
    get_box_bounds(box);
    const int px = int(x), py = int(y);
    // The test uses the art's rectangle, edges included; a press elsewhere that the host did not
    // handle is still taken but does nothing.
    if (px >= box[0] && px <= box[2] && py >= box[1] && py <= box[3]) {
        if (is_popup_open()) end_popup();
        else begin_popup();
    }
    return gui_ate_it;
}

gui_event_result gui_dropdown::click_drag(float x, float y, int button)
{
    handle_click_drag(x, y, button);
    return gui_ate_it;
}

void gui_dropdown::click_up(float x, float y, int button)
{
    handle_click_up(x, y, button);
}

void gui_dropdown::click_cancel(int)
{
    // The button is not compared, so a cancel of any button closes the popup.
    end_popup();
}

gui_event_result gui_dropdown::scroll_wheel(float x, float y, int clicks)
{
    // The scroller exists from construction on, so the list can be scrolled while the popup is
    // closed.
    return popup_scroller->get_content_area()->scroll_wheel(x, y, -clicks);
}

gui_event_result gui_dropdown::cursor_adjust(float x, float y, mouse_cursor_type* cursor)
{
    // The box sets the cursor only while the popup is closed; once it is open the host decides.
    if (is_hovered() && !is_popup_open()) {
        *cursor = mc_button;
        return gui_ate_it;
    }
    return gui_popup_host::cursor_adjust(x, y, cursor);
}

// ---------------------------------------------------------------------------
// the popup and the radio group

void gui_dropdown::get_preferred_popup_coords(int& left, int& top, int& min_width)
{
    int b[4], box[4];
    get_bounds(b);
    get_box_bounds(box);
    left = b[0];
    // With y pointing up, box[1] is the art's lower edge, and the popup hangs from there: for
    // bounds 0 to 50 and art 20 high, its top is at 15.
    top = box[1];
    min_width = b[2] - b[0];
}

bool gui_dropdown::is_rad_btn_enabled(int, int)
{
    return true;
}

void gui_dropdown::set_selected_rad_btn(int, int item)
{
    gui_watched<gui_widget> self(this);   // the choice may delete the dropdown (its popup focus goes with it)
    if (provider) provider->dd_set_id_selected(getID(), item);
    // self tests false once the dropdown is gone, and then no member may be touched.
    if (self) end_popup_internal();   // a choice, not a cancel
}

int gui_dropdown::get_selected_rad_btn(int)
{
    // Items are numbered from 0, so -1 matches none and no button reads as selected without a
    // provider.
    return provider ? provider->dd_get_id_selected(getID()) : -1;
}
