// gui_dropdown: a closed box showing the label of the selected item of a
// provider's list; a press on it opens a popup listing every item as a radio
// button, and choosing one writes the selection and closes the popup. The
// dropdown is its item buttons' radio provider. Items are numbered 0 to
// n - 1 and that number is the item id handed to the provider.
// Item buttons are made once per index and only ever hidden (opacity 0),
// never deleted, so a list that shrinks and grows again reuses them. The
// popup list scrolls vertically and zooms; the wheel over the box reaches
// it (reversed) whether or not the popup is open.
// Art: the box one cell; the item buttons four rows (normal and pressed,
// off and on; no disabled look). Main thread only.
#pragma once

#include "gui_popup.h"
#include "gui_providers.h"

#include "OGL_font_table.h"

#include <string>
#include <vector>

class gui_mouse_catcher_provider_perpetual_denier;
class gui_radio_button;
class gui_row_col;
class gui_scroll_controller;

class gui_dropdown : public gui_popup_host, public gui_radio_button_provider {
public:
    // owns_provider: the destructor deletes the provider.
    gui_dropdown(int id, const std::string& box_res, gui_dropdown_provider* provider, gui_widget* parent,
                 const gui_font_style_info& label_style, bool owns_provider, const std::string& item_res,
                 const gui_font_style_info& item_style);
    ~gui_dropdown() override;

    // Rebuilds the items first when the provider reports a change.
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    // A press on the box opens or closes the popup; every press is taken.
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    // Handed to the popup list with the clicks reversed, open or not.
    gui_event_result scroll_wheel(float x, float y, int clicks) override;
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    // The widest of the box art and every item label, plus 55 for the margins.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;   // the box art's height

    void popup_was_cancelled() override {}
    // Below the box art, as wide as the widget.
    void get_preferred_popup_coords(int& left, int& top, int& min_width) override;

    bool is_rad_btn_enabled(int group, int item) override;
    // Writes the selection and closes the popup (no cancel).
    void set_selected_rad_btn(int group, int item) override;
    int get_selected_rad_btn(int group) override;

    // Reads the item count and labels again; adds buttons for new indices and
    // hides (never deletes) those past the count.
    void rebuild_after_contents_changed();

    // The box art's rectangle: its own height, centred vertically in the bounds.
    void get_box_bounds(int* out) const;

    gui_dropdown_provider* provider;
    gui_row_col* popup_list;   // the popup's column of item buttons; owned through the popup tree
    gui_font_style_info item_style;
    int button_count = 0;   // the largest item count seen
    std::vector<gui_radio_button*> item_buttons;   // index = item; owned through the popup tree
    std::string item_res;
    std::string box_res;
    gui_font_style_info label_style;
    gui_mouse_catcher_provider_perpetual_denier* popup_denier;   // owned
    gui_scroll_controller* popup_scroller;   // owned through the popup tree
    bool owns_provider;
};
