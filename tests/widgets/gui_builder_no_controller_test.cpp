// A builder without a controller gives its widgets no data source. Every
// START_ and ADD_ call is made that way, and every widget of what it made is
// measured, laid out, drawn, pressed all over, released past each end, given
// controller buttons and typed at: nothing may reach for the missing
// provider (test_widgets_asan runs this too).
#include "theme_fixture.h"

#include "gui_builder.h"
#include "gui_commander.h"
#include "gui_keyboard.h"
#include "gui_packer.h"
#include "gui_widget.h"
#include "gui_widget_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// One row of the table: a label that names the call in a failure, and a function that makes the
// call. The loop has already opened the root packer, so the function must close whatever it opens;
// otherwise the loop's END_packer would meet the wrong container.
struct no_controller_row {
    const char* call;
    std::function<void(gui_builder&)> make;   // inside an open packer
};

// Lists the tree depth first, parent before children, by calling itself for each child. It follows
// w without a check, so the caller must pass a real widget. The pointers belong to the tree and
// end with it.
void collect(gui_widget* w, std::vector<gui_widget*>& out)
{
    out.push_back(w);
    for (int i = 0, n = w->count_children(); i < n; ++i) collect(w->get_nth_child(i), out);
}

// Presses on a grid over the bounds (the corners, the edges, the middle),
// each released where it was and, once more from the middle, past each end.
void press_all_over(gui_widget* w)
{
    // Bounds come as left, bottom, right, top: b[0] and b[2] are the x ends, b[1] and b[3] the y
    // ends.
    int b[4];
    w->get_bounds(b);
    const float cx = float(b[0] + b[2]) / 2, cy = float(b[1] + b[3]) / 2;
    // Five steps each way take in both ends. With x bounds of 0 and 40 the presses fall at 0, 10,
    // 20, 30 and 40. A widget of no size gets the same point 25 times, which still runs its
    // handlers.
    for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
            const float x = float(b[0]) + float(b[2] - b[0]) * float(i) / 4;
            const float y = float(b[1]) + float(b[3] - b[1]) * float(j) / 4;
            // Each of the 25 points is pressed once as a single and once as a double click, 50
            // presses in all.
            for (int clicks : {1, 2}) {
                w->click_down(x, y, 0, clicks);
                // The drag moves 3 units up and right before the release, so from the last column
                // or the top row it already leaves the bounds while the button is held.
                w->click_drag(x + 3, y + 3, 0);
                w->click_up(x, y, 0);
            }
        }
    }
    // Points 100 units beyond the right, left, top and bottom ends, in that order. The other
    // coordinate stays at the middle, so the pointer leaves through one side at a time.
    const float past[4][2] = {{float(b[2]) + 100, cy}, {float(b[0]) - 100, cy}, {cx, float(b[3]) + 100},
                              {cx, float(b[1]) - 100}};
    for (const auto& p : past) {
        w->click_down(cx, cy, 0, 1);
        w->click_drag(p[0], p[1], 0);
        w->click_up(p[0], p[1], 0);
    }
    // The last press ends in a cancel instead of a release, the one way of ending a press that the
    // loops above do not use.
    w->click_down(cx, cy, 0, 1);
    w->click_cancel(0);
    // Given a value first, because cursor_adjust gets its address and may leave it as it is.
    mouse_cursor_type cursor = mc_default;
    w->cursor_adjust(cx, cy, &cursor);
}

// Sends six controller buttons with three flag values each, 18 calls, to the widget itself,
// whether or not it has the focus. The flag 0 stands between pressed and released and is neither
// of them.
void key_at(gui_widget* w)
{
    for (controller_button button : {cb_left, cb_right, cb_up, cb_down, cb_activate, cb_back})
        for (int flags : {cb_flag_pressed, 0, cb_flag_released}) w->handle_controller_input(button, flags);
    // Few widgets take keys, so the cast picks them out and gives null for the rest. Typing is
    // wrapped in focus_start and focus_end, so a widget that sets something up on gaining focus
    // has done so before the first key.
    if (auto* k = dynamic_cast<gui_keyboard*>(w)) {
        k->focus_start();
        k->handle_key('x', 0, 0);
        k->handle_key('\r', 0, 0);
        k->focus_end();
    }
}

class BuilderWithoutController : public theme_test {
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything here is copied or painted.
        theme_test::SetUp();
        // the fixed and theme art the builder names, as the build paints it
        halden_test::run_command(std::string("cp -n '") + HALDEN_BINARY_DIR + "/Resources/bitmaps/interface/'*.png '" +
                                 interface_dir() + "'");
        // The picture that the rows name wherever a call wants art. It is 40 by 40, which lets the
        // image radio row cut two 20 by 20 regions out of it side by side.
        picture("art.png", 40, 40, "#808080");
    }
    // The rows hand out the addresses of these five fields as bindings. They live in the fixture,
    // so they outlast the widgets of each row. They are not put back between rows: what one row
    // writes is what the next one reads.
    int chosen = 0;
    int picked = 0;
    bool flag = false;
    float level = 0;
    std::string words;
};

} // namespace

TEST_F(BuilderWithoutController, EveryCallMeasuresDrawsClicksAndKeys)
{
    using rcol = gui_row_col;
    // The usual filling of a container: one horizontal and one vertical spacer. The squisher,
    // growl overlay, mouse catcher and drawer rows add a single spacer instead.
    const auto two_spacers = [](gui_builder& b) {
        b.ADD_spacer_h(30);
        b.ADD_spacer_v(30);
    };
    // The container rows capture by reference, both two_spacers and the fixture, so they may run
    // only while this test body does. A new builder call gets a row here, with a label of its own
    // where overloads share a name.
    const std::vector<no_controller_row> rows = {
        // -- containers, each holding two children
        {"START_clipper", [&](gui_builder& b) { b.START_clipper(); two_spacers(b); b.END_clipper(); }},
        {"START_ladder", [&](gui_builder& b) { b.START_ladder(true); two_spacers(b); b.END_ladder(); }},
        {"START_grid", [&](gui_builder& b) { b.START_grid(2); two_spacers(b); b.END_grid(); }},
        {"START_switcher", [&](gui_builder& b) { b.START_switcher(1); two_spacers(b); b.END_switcher(); }},
        {"START_switcher_swipable",
         [&](gui_builder& b) { b.START_switcher_swipable(1); two_spacers(b); b.END_switcher(); }},
        {"START_switcher_navigate",
         [&](gui_builder& b) { b.START_switcher_navigate(1); two_spacers(b); b.END_switcher(); }},
        {"START_squisher", [&](gui_builder& b) { b.START_squisher(2); b.ADD_spacer_h(30); b.END_squisher(); }},
        {"START_growl_overlay",
         [&](gui_builder& b) { b.START_growl_overlay(); b.ADD_spacer_h(30); b.END_growl_overlay(); }},
        {"START_v_splitter (panes by id)",
         [&](gui_builder& b) { b.START_v_splitter(3, 4, 5); two_spacers(b); b.END_v_splitter(); }},
        {"START_v_splitter", [&](gui_builder& b) { b.START_v_splitter(0, 0, 5); two_spacers(b); b.END_v_splitter(); }},
        {"START_h_splitter", [&](gui_builder& b) { b.START_h_splitter(0, 0, 5); two_spacers(b); b.END_h_splitter(); }},
        {"START_row", [&](gui_builder& b) { b.START_row(rcol::align_left, rcol::align_top, "r"); two_spacers(b); b.END_row(); }},
        {"START_col", [&](gui_builder& b) { b.START_col(rcol::align_left, rcol::align_top, "c"); two_spacers(b); b.END_col(); }},
        {"START_h_div", [&](gui_builder& b) { b.START_h_div(rcol::align_top, "h"); two_spacers(b); b.END_h_div(); }},
        {"START_v_div", [&](gui_builder& b) { b.START_v_div(rcol::align_left, "v"); two_spacers(b); b.END_v_div(); }},
        {"START_frame", [&](gui_builder& b) { b.START_frame(rcol::align_fill, rcol::align_v_fill, "f"); two_spacers(b); b.END_frame(); }},
        {"START_frame padded",
         [&](gui_builder& b) {
             // The overload that takes five numbers between the alignments and the name.
             b.START_frame(rcol::align_fill, rcol::align_v_fill, 1, 2, 3, 4, 5, "f");
             two_spacers(b);
             b.END_frame();
         }},
        {"START_mouse_catcher",
         [&](gui_builder& b) { b.START_mouse_catcher(nullptr); b.ADD_spacer_h(30); b.END_mouse_catcher(); }},
        {"START_focus_barrier", [&](gui_builder& b) { b.START_focus_barrier(); two_spacers(b); b.END_focus_barrier(); }},
        {"START_focus_subgroup",
         [&](gui_builder& b) { b.START_focus_subgroup(6); two_spacers(b); b.END_focus_subgroup(); }},
        {"START_drawer",
         [&](gui_builder& b) { b.START_drawer(7, gui_drawer::drawer_left, "art.png"); b.ADD_spacer_h(30); b.END_drawer(); }},
        {"START_tabview",
         [&](gui_builder& b) {
             // chosen is still 0 here, while the tabs are numbered 1 and 2, so the view starts
             // with a value that matches neither of them.
             b.START_tabview("art.png", 2, &chosen);
             b.BEGIN_tab(1, "one");
             b.ADD_spacer_h(30);
             b.END_tab();
             b.BEGIN_tab(2, "two");
             b.ADD_spacer_v(30);
             b.END_tab();
             b.END_tabview();
         }},
        {"START_disclosure",
         [&](gui_builder& b) {
             // The header has its own text and art, and the two spacers are the content it
             // discloses.
             b.START_disclosure(8, "section", "art.png", bkgnd_stretch);
             two_spacers(b);
             b.END_disclosure();
         }},
        {"START_packer", [&](gui_builder& b) { b.START_packer("p"); two_spacers(b); b.END_packer(); }},
        {"START_packer with art",
         [&](gui_builder& b) { b.START_packer("art.png", bkgnd_stretch, "p"); two_spacers(b); b.END_packer(); }},
        {"START_scroll_controller",
         [&](gui_builder& b) { b.START_scroll_controller(1, 1, 1, "art.png"); two_spacers(b); b.END_scroll_controller(); }},
        {"BEGIN_segmented_control",
         [&](gui_builder& b) {
             // The segments and colours are only collected until END_segmented_control makes the
             // buttons from them, so the colour for segment 1, phase 2 has to be given before that
             // call.
             b.BEGIN_segmented_control("art.png", "art.png", "art.png", 0, 93, 4);
             b.ADD_segment(1, "a");
             b.ADD_segment(2, "b");
             b.PROP_segment_state_color(1, 2, 69);
             b.END_segmented_control();
         }},
        {"BEGIN_image_radio_group",
         [&](gui_builder& b) {
             // The group must be open while its buttons are added, since a button outside one is
             // ignored. The regions run from x 0 to 20 and from 20 to 40, two pieces of the 40
             // wide picture.
             b.BEGIN_image_radio_group("art.png", 75, &picked);
             b.ADD_image_radio_button("art.png", 0, 0, 20, 20, 1);
             b.ADD_image_radio_button("art.png", 20, 0, 40, 20, 2);
             b.END_image_radio_group();
         }},
        // -- leaves
        {"ADD_wc_placeholder", [](gui_builder& b) { b.ADD_wc_placeholder(9); }},
        {"ADD_spacer", [](gui_builder& b) { b.ADD_spacer(); }},
        {"ADD_image without a provider", [](gui_builder& b) { b.ADD_image(10, nullptr, pos_center, pos_center, 1, true); }},
        {"ADD_image_static with an id", [](gui_builder& b) { b.ADD_image_static("art.png", 10, pos_start, pos_end, true); }},
        {"ADD_image_static", [](gui_builder& b) { b.ADD_image_static("art.png", pos_start, pos_end, 0.5f, false); }},
        {"ADD_placard_image_h", [](gui_builder& b) { b.ADD_placard_image_h("art.png"); }},
        {"ADD_placard_image_v", [](gui_builder& b) { b.ADD_placard_image_v("art.png"); }},
        {"ADD_placard_dynamic", [](gui_builder& b) { b.ADD_placard_dynamic(11); }},
        {"ADD_placard_label", [](gui_builder& b) { b.ADD_placard_label("label"); }},
        {"ADD_page_control", [](gui_builder& b) { b.ADD_page_control(12, "art.png", "art.png", "art.png"); }},
        {"ADD_text with a style", [](gui_builder& b) { b.ADD_text(13, 0); }},
        {"ADD_text with a font", [](gui_builder& b) { b.ADD_text(13, 0, 93); }},
        {"ADD_text with a binding", [&](gui_builder& b) { b.ADD_text(bind_string(&words), 0); }},
        {"ADD_text_static", [](gui_builder& b) { b.ADD_text_static("fixed", 0); }},
        {"ADD_text_static with a font", [](gui_builder& b) { b.ADD_text_static("fixed", 0, 93); }},
        {"ADD_edit_text", [](gui_builder& b) { b.ADD_edit_text(14, 0, gui_edit_single_line, 80, false); }},
        {"ADD_edit_text live", [](gui_builder& b) { b.ADD_edit_text(14, 0, gui_edit_growing, 80, true); }},
        {"ADD_edit_text with a binding",
         [&](gui_builder& b) { b.ADD_edit_text(bind_string(&words), 0, gui_edit_single_line, 80, false, true); }},
        {"ADD_action_button_std_text", [](gui_builder& b) { b.ADD_action_button_std_text("go", 15); }},
        {"ADD_action_button_std_icon", [](gui_builder& b) { b.ADD_action_button_std_icon("art.png", 15); }},
        {"ADD_toggle_button_std_text", [](gui_builder& b) { b.ADD_toggle_button_std_text("t", 16, 0); }},
        {"ADD_toggle_button_std_text with a binding",
         [&](gui_builder& b) { b.ADD_toggle_button_std_text("t", bind_bool(&flag), 0); }},
        {"ADD_toggle_button_std_icon", [](gui_builder& b) { b.ADD_toggle_button_std_icon("art.png", 16); }},
        {"ADD_radio_button_std_text", [](gui_builder& b) { b.ADD_radio_button_std_text("r", 1, 17); }},
        {"ADD_radio_button_std_icon", [](gui_builder& b) { b.ADD_radio_button_std_icon("art.png", 1, 17); }},
        {"ADD_radio_button", [](gui_builder& b) { b.ADD_radio_button("art.png", 1, 17, nullptr, false); }},
        {"ADD_action_button", [](gui_builder& b) { b.ADD_action_button("art.png", 18, "a", 0, false, true, false); }},
        {"ADD_action_button with a font",
         [](gui_builder& b) { b.ADD_action_button("art.png", 18, "a", 0, 93, false, true, true); }},
        {"ADD_toggle_button", [](gui_builder& b) { b.ADD_toggle_button("art.png", 19, "t", 0, false, true); }},
        {"ADD_toggle_button with a font", [](gui_builder& b) { b.ADD_toggle_button("art.png", 19, "t", 0, 93, false, true); }},
        {"ADD_momentary_button", [](gui_builder& b) { b.ADD_momentary_button("art.png", 20, "m", 0, false, true); }},
        {"ADD_momentary_button with a font",
         [](gui_builder& b) { b.ADD_momentary_button("art.png", 20, "m", 0, 93, false, true); }},
        {"ADD_action_button_dynamic_text",
         [](gui_builder& b) { b.ADD_action_button_dynamic_text("art.png", 21, 0, false, true, false); }},
        {"ADD_action_button_dynamic_text with a font",
         [](gui_builder& b) { b.ADD_action_button_dynamic_text("art.png", 21, 0, 93, false, true, false); }},
        {"ADD_action_button_dynamic_text_with_icon",
         [](gui_builder& b) { b.ADD_action_button_dynamic_text_with_icon("art.png", "art.png", just_left, 22, 0, true); }},
        {"ADD_action_button_with_icon",
         [](gui_builder& b) { b.ADD_action_button_with_icon("art.png", "art.png", just_left, 23, "i", 0, false); }},
        {"ADD_slider", [](gui_builder& b) { b.ADD_slider(24, "art.png", "art.png", "art.png", false, 60); }},
        {"ADD_slider vertical", [](gui_builder& b) { b.ADD_slider(24, "art.png", "art.png", "art.png", true, 60); }},
        {"ADD_slider with a binding",
         [&](gui_builder& b) { b.ADD_slider(bind_ratio(&level), "art.png", "art.png", "art.png", false, 60, true); }},
        {"ADD_detent_slider", [](gui_builder& b) { b.ADD_detent_slider(25, 5, "art.png", "art.png", "art.png", false, 60); }},
        {"ADD_stationary_slider", [](gui_builder& b) { b.ADD_stationary_slider(26, "art.png", true); }},
        {"ADD_wind_dial", [](gui_builder& b) { b.ADD_wind_dial(27, "art.png", "art.png"); }},
        {"ADD_dropdown", [](gui_builder& b) { b.ADD_dropdown(28, true); }},
        {"ADD_dropdown_v11", [](gui_builder& b) { b.ADD_dropdown_v11(28); }},
        {"ADD_swipe_rocker", [](gui_builder& b) { b.ADD_swipe_rocker("art.png", 29, 1, 2, false); }},
        {"ADD_swipe_rocker vertical", [](gui_builder& b) { b.ADD_swipe_rocker("art.png", 29, 1, 2, true); }},
    };
    // Left, bottom, right, top of the area that every row is laid out and drawn in.
    const int screen[4] = {0, 0, 640, 480};
    for (const no_controller_row& r : rows) {
        // Names the row in any failure below, as the checks and crashes inside the loop look the
        // same for all rows.
        SCOPED_TRACE(r.call);
        // A new builder for each row, so no open container, current widget or pack side is carried
        // over. The null first argument is the missing controller that the whole test is about.
        gui_builder b(nullptr, &g_pln_theme, 1.0f);
        // The packer gives the leaf rows a container to land in: an ADD_ call on an empty stack
        // would be ignored and the row would prove nothing.
        gui_packer* root = b.START_packer("root");
        // A pack side applies to children added after it, so this has to come before the row's own
        // call.
        b.pack_fill();
        r.make(b);
        b.END_packer();
        // collect follows its argument at once, so a null root has to stop the test here.
        ASSERT_NE(nullptr, root);
        // Collected once, after the row is complete. Both loops below walk this same list, so it
        // must not be used after the delete.
        std::vector<gui_widget*> all;
        collect(root, all);
        for (gui_widget* w : all) {
            // Height is asked for at a width of 200, since it may depend on the width. The numbers
            // and the debug name are not compared; the calls only have to get through without a
            // provider.
            int mw = 0, mh = 0;
            w->get_minimum_width(mw);
            w->get_minimum_height(200, mh);
            w->debug_name();
        }
        // Layout comes before the presses because press_all_over aims by the bounds that it sets.
        gui_repack_recursive(root, screen);
        gui_draw_loop_recursive(&ctx, root, 1.0f, screen, screen);
        // Every widget is pressed and typed at directly, not through the root, so one that is
        // covered by another or has no area still gets its calls.
        for (gui_widget* w : all) {
            press_all_over(w);
            key_at(w);
        }
        // Laid out and drawn a second time, now with whatever state the presses and keys have left
        // behind, such as another tab or an opened disclosure.
        gui_repack_recursive(root, screen);
        gui_draw_loop_recursive(&ctx, root, 1.0f, screen, screen);
        delete root;   // nobody took it
        // Emptied after each row, so what its two draws left here does not pile up over the table.
        rc.gl.clear();
    }
}
