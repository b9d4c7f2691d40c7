// The widget gallery: one screen made with every START_, BEGIN_ and ADD_ call
// of the screen builder, on the art set the build paints and a recording
// controller, for smoke tests that draw, click and type into it. Rows from
// the top: buttons; more buttons; texts and fields; value controls;
// segments and image radio buttons; two rows of containers, each holding a
// little text. The program variables some widgets are bound to live here.
// Build it on the main thread; the controller takes the tree.
#pragma once

#include "recording_controller.h"

#include "gui_builder.h"
#include "gui_button.h"
#include "gui_containers.h"
#include "gui_disclosure.h"
#include "gui_dropdown.h"
#include "gui_edit_text.h"
#include "gui_focus_map.h"
#include "gui_grid.h"
#include "gui_image.h"
#include "gui_image_radio_button.h"
#include "gui_mouse_catcher.h"
#include "gui_overlay.h"
#include "gui_packer.h"
#include "gui_page_control.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_slider.h"
#include "gui_splitter.h"
#include "gui_swipe_rocker.h"
#include "gui_switcher.h"
#include "gui_tabview.h"
#include "gui_text_label.h"
#include "gui_unary_container.h"
#include "gui_widget.h"
#include "gui_wind_dial.h"

#include <string>
#include <utility>
#include <vector>

namespace widgets_test {

// Widgets are bound to the addresses of members in here, so the object must stay where it is and
// outlive the tree built from it. The widget pointers it keeps are not owned and are good only as
// long as that tree lives.
struct builder_gallery {
    // ids the controller answers for
    static constexpr int k_squisher = 50, k_disclosure = 51, k_drawer = 52, k_split = 53, k_image = 54, k_dropdown = 55;
    // The build adds the segments as third, first, second, so the order of the ids differs from
    // the order of the calls.
    static constexpr int k_segment_first = 61, k_segment_second = 62, k_segment_third = 63;
    static constexpr int k_pic_a = 71, k_pic_b = 72;

    // bound program variables
    bool checked = false;
    int number = 0;
    std::string name = "bound";
    float level = 0.5f;
    float share = 0.25f;
    // The start value 0 matches neither k_pic_a nor k_pic_b, so neither picture's id is the picked
    // one until something writes here.
    int picked = 0;
    // Matches the id given to the first BEGIN_tab, so the tab whose text goes into `drawn` is the
    // chosen one.
    int chosen_tab = 1;

    // what the tests aim at
    gui_toggle_button* check = nullptr;      // on `checked`
    gui_edit_text* number_field = nullptr;   // on `number`
    // Set from END_segmented_control; its children can be reached by index through get_nth_child.
    gui_row_col* segments = nullptr;
    gui_image_radio_button* pics[2] = {};
    // Widgets that draw something of their own, by call.
    std::vector<std::pair<std::string, gui_widget*>> drawn;

    // A member and not a local of build(), because the mouse catcher is given its address and is
    // used after build() returns.
    gui_mouse_catcher_provider_perpetual_denier denier;

    // Fills the controller's answers first, then opens and closes containers strictly nested, and
    // hands the tree over in finish(). Call it once per gallery: a second call would append to
    // `drawn` again and overwrite the pointers kept for the tests.
    void build(halden_test::recording_controller& c, float scale = 1.0f)
    {
        using rc = gui_row_col;
        // The squisher, the disclosure and the drawer answer 1, and both splitters read 40, which
        // lies inside the 10 to 400 limits set on the vertical one.
        c.values[k_squisher] = 1;
        c.values[k_disclosure] = 1;
        c.values[k_drawer] = 1;
        c.values[k_split] = 40;
        c.images[k_image] = "palette.png";
        // The plain numbers are widget ids and must match the calls below: 20 feeds two ADD_text
        // calls, 31 two dynamic-text buttons, 32 the button with an icon and 33 the placard.
        c.texts[20] = "dynamic";
        c.texts[31] = "dyn text";
        c.texts[32] = "dyn icon";
        c.texts[33] = "placard";
        c.limits[35] = {0, 100};
        // Both dropdown calls use this id, so they share one list of items.
        c.items[k_dropdown] = {{0, "zero"}, {1, "one"}};

        gui_builder b(&c, &g_pln_theme, scale);
        b.START_v_div(rc::align_fill, "gallery");

        b.START_h_div(rc::align_v_fill, "buttons");
        // The label is the name of the call, with a word such as "font" or "bound" added where an
        // overload is meant, so that a failing check can name the exact call.
        show("ADD_action_button_std_text", b.ADD_action_button_std_text("OK", 1));
        show("ADD_action_button_std_icon", b.ADD_action_button_std_icon("page_dots.png", 2));
        // Bound to `checked` and not to a controller id, so a test can compare a click on it with
        // the variable directly.
        check = b.ADD_toggle_button_std_text("bound", bind_bool(&checked), 0);
        show("ADD_toggle_button_std_text bound", check);
        show("ADD_toggle_button_std_text", b.ADD_toggle_button_std_text("check", 4, 0));
        show("ADD_toggle_button_std_icon", b.ADD_toggle_button_std_icon("page_dots.png", 5));
        show("ADD_radio_button_std_text", b.ADD_radio_button_std_text("radio", 1, 6));
        show("ADD_radio_button_std_icon", b.ADD_radio_button_std_icon("page_dots.png", 1, 7));
        show("ADD_radio_button", b.ADD_radio_button("dg_radiobutton.png", 1, 8, &c, true));
        b.END_h_div();

        b.START_h_div(rc::align_v_fill, "more buttons");
        show("ADD_action_button", b.ADD_action_button("dg_pushbutton.png", 9, "act", 0, true, true, false));
        // The extra 93 before the flags picks the overload with a font; without it the call above
        // is chosen. The pairs that follow differ in the same way.
        show("ADD_action_button font", b.ADD_action_button("dg_pushbutton.png", 10, "act2", 0, 93, true, true, false));
        show("ADD_toggle_button", b.ADD_toggle_button("dg_checkbox.png", 11, "tog", 0, true, true));
        show("ADD_toggle_button font", b.ADD_toggle_button("dg_checkbox.png", 12, "tog2", 0, 93, true, true));
        show("ADD_momentary_button", b.ADD_momentary_button("dg_pushbutton.png", 13, "hold", 0, true, true));
        show("ADD_momentary_button font",
             b.ADD_momentary_button("dg_pushbutton.png", 14, "hold2", 0, 93, true, true));
        show("ADD_action_button_dynamic_text",
             b.ADD_action_button_dynamic_text("dg_pushbutton.png", 31, 0, true, true, false));
        show("ADD_action_button_dynamic_text font",
             b.ADD_action_button_dynamic_text("dg_pushbutton.png", 31, 0, 93, true, true, false));
        show("ADD_action_button_dynamic_text_with_icon",
             b.ADD_action_button_dynamic_text_with_icon("dg_pushbutton.png", "page_dots.png", just_left, 32, 0,
                                                        false));
        show("ADD_action_button_with_icon",
             b.ADD_action_button_with_icon("dg_pushbutton.png", "page_dots.png", just_right, 15, "icon", 0, false));
        b.END_h_div();

        b.START_h_div(rc::align_v_fill, "texts");
        show("ADD_text", b.ADD_text(20, 0));
        show("ADD_text font", b.ADD_text(20, 0, 69));
        // This text comes from the member `name` through its binding, unlike the two above, which
        // ask the controller for id 20.
        show("ADD_text bound", b.ADD_text(bind_string(&name), 0));
        show("ADD_text_static", b.ADD_text_static("static", 0));
        // These calls name no widget, so their place decides what they change: they must follow
        // the text they are meant for and come before the next ADD_ call.
        b.PROP_text_set_wrapping(false);
        b.PROP_text_set_just(just_center);
        show("ADD_text_static font", b.ADD_text_static("static2", 0, 69));
        show("ADD_edit_text", b.ADD_edit_text(21, 0, gui_edit_single_line, 80, false));
        // The binding carries the range 0 to 1000, and `number` starts at its lower end. The
        // pointer is kept so that tests can type into this field.
        number_field = b.ADD_edit_text(bind_int(&number, 0, 1000), 0, gui_edit_single_line, 80, false, true);
        show("ADD_edit_text bound", number_field);
        show("ADD_placard_image_h", b.ADD_placard_image_h("scrollbar_h.png"));
        show("ADD_placard_image_v", b.ADD_placard_image_v("scrollbar_v.png"));
        show("ADD_placard_dynamic", b.ADD_placard_dynamic(33));
        show("ADD_placard_label", b.ADD_placard_label("label"));
        b.END_h_div();

        b.START_h_div(rc::align_v_fill, "values");
        show("ADD_slider", b.ADD_slider(34, "page_dots.png", "scrollbar_h.png", "scrollbar_thumb_h.png", false, 60));
        show("ADD_slider bound", b.ADD_slider(bind_ratio(&share), "page_dots.png", "scrollbar_h.png",
                                              "scrollbar_thumb_h.png", false, 60, true));
        show("ADD_detent_slider",
             b.ADD_detent_slider(35, 10, "page_dots.png", "scrollbar_h.png", "scrollbar_thumb_h.png", false, 60));
        // Built but not passed to show(), so a test that walks `drawn` expects nothing from it.
        b.ADD_stationary_slider(36, "page_dots.png", true);
        show("ADD_dropdown", b.ADD_dropdown(k_dropdown, true));
        show("ADD_dropdown_v11", b.ADD_dropdown_v11(k_dropdown));
        show("ADD_wind_dial", b.ADD_wind_dial(37, "scrollbar_corner.png", "page_dots.png"));
        show("ADD_swipe_rocker", b.ADD_swipe_rocker("dg_pushbutton.png", 38, 1, 2, false));
        show("ADD_page_control", b.ADD_page_control(39, "page_dots.png", "scrollbar_h.png", "scrollbar_thumb_h.png"));
        // The picture is looked up through the controller, which answers "palette.png" for
        // k_image; the two static images name the file themselves.
        show("ADD_image", b.ADD_image(k_image, &c, pos_center, pos_center, 1.0f, true));
        show("ADD_image_static", b.ADD_image_static("palette.png", 41, pos_center, pos_center, true));
        // Applies to the image with id 41 just added. After the next line it would change the
        // other image instead.
        b.PROP_image_set_scale(2.0f);
        show("ADD_image_static without id", b.ADD_image_static("palette.png", pos_stretch, pos_stretch, 0.8f, false));
        b.END_h_div();

        b.START_h_div(rc::align_v_fill, "groups");
        b.BEGIN_segmented_control("dg_pushbutton.png", "dg_checkbox.png", "dg_radiobutton.png", 0, 69, 6);
        b.ADD_segment(k_segment_third, "third");
        b.ADD_segment(k_segment_first, "first");
        b.ADD_segment(k_segment_second, "second");
        // Names its segment by id, so unlike the other PROP_ calls it need not follow directly on
        // the segment it changes.
        b.PROP_segment_state_color(k_segment_first, 2, 93);
        segments = b.END_segmented_control();
        // Goes by the row's own child count, so whatever the builder put into the row is recorded.
        // The number in the label is the place in the row and not the segment's id.
        for (int i = 0; i < segments->count_children(); ++i)
            show("segment " + std::to_string(i), segments->get_nth_child(i));
        b.START_row(rc::align_center, rc::align_v_center, "pictures");
        // The group is given the address of `picked`, so the choice between the two pictures is
        // kept there and not under a controller id.
        b.BEGIN_image_radio_group("scrollbar_corner.png", 69, &picked);
        pics[0] = b.ADD_image_radio_button("palette.png", 0, 0, 16, 8, k_pic_a);
        pics[1] = b.ADD_image_radio_button("palette.png", 0, 8, 16, 16, k_pic_b);
        b.END_image_radio_group();
        b.END_row();
        show("ADD_image_radio_button a", pics[0]);
        show("ADD_image_radio_button b", pics[1]);
        b.END_h_div();

        b.START_h_div(rc::align_v_fill, "containers");
        b.START_clipper();
        // From here on the label names the container but the widget recorded is the text inside
        // it. If that text is not drawn, the container has hidden or misplaced its content.
        show("START_clipper", b.ADD_text_static("clipped", 0));
        b.END_clipper();
        b.START_ladder(false);
        show("START_ladder", b.ADD_text_static("ladder", 0));
        // Spacers are not recorded, since they have nothing to draw.
        b.ADD_spacer();
        b.END_ladder();
        b.START_grid(2);
        show("START_grid", b.ADD_text_static("grid", 0));
        b.ADD_spacer_h(4);
        b.ADD_spacer_v(4);
        b.END_grid();
        b.START_switcher(42);
        show("START_switcher", b.ADD_text_static("page", 0));
        // Gives the text just added the id 0, so it must come before END_switcher. No value is set
        // above for the switcher ids 42 to 44, so the page shown rests on the controller's answer
        // for an id without a value.
        b.PROP_set_id(0);
        b.END_switcher();
        b.START_switcher_swipable(43);
        show("START_switcher_swipable", b.ADD_text_static("swipe", 0));
        b.PROP_set_id(0);
        b.END_switcher();
        b.START_switcher_navigate(44);
        show("START_switcher_navigate", b.ADD_text_static("nav", 0));
        b.PROP_set_id(0);
        b.END_switcher();
        b.START_squisher(k_squisher);
        show("START_squisher", b.ADD_text_static("squish", 0));
        b.END_squisher();
        // A splitter takes two children, here top and bottom, and only the first is recorded. Both
        // splitters use k_split, so a changed value reaches the two of them.
        b.START_v_splitter(0, 0, k_split);
        show("START_v_splitter", b.ADD_text_static("top", 0));
        b.ADD_text_static("bottom", 0);
        // Must be called while the splitter is still open; the horizontal one below gets no
        // limits.
        b.split_limits(10, 400, 10, 400);
        b.END_v_splitter();
        b.START_h_splitter(0, 0, k_split);
        show("START_h_splitter", b.ADD_text_static("left", 0));
        b.ADD_text_static("right", 0);
        b.END_h_splitter();
        b.END_h_div();

        b.START_h_div(rc::align_v_fill, "more containers");
        b.START_row(rc::align_left, rc::align_v_center, "row");
        // Called right after START_row, before any child is added, so that it reaches the row
        // itself and not a widget in it.
        b.PROP_row_col_set_padding(2, 2, 2, 2);
        show("START_row", b.ADD_text_static("row", 0));
        b.END_row();
        b.START_col(rc::align_center, rc::align_top, "col");
        b.PROP_row_col_set_padding(1, 1, 1, 1, 2);
        b.PROP_row_col_set_fill_ratio(1.0f);
        show("START_col", b.ADD_text_static("col", 0));
        b.END_col();
        b.START_frame(rc::align_fill, rc::align_v_fill, "frame");
        show("START_frame", b.ADD_text_static("frame", 0));
        b.END_frame();
        b.START_frame(rc::align_center, rc::align_v_center, 2, 2, 2, 2, 1, "frame2");
        show("START_frame padded", b.ADD_text_static("frame2", 0));
        b.END_frame();
        b.START_mouse_catcher(&denier);
        show("START_mouse_catcher", b.ADD_text_static("caught", 0));
        b.END_mouse_catcher();
        b.START_focus_barrier();
        show("START_focus_barrier", b.ADD_text_static("barrier", 0));
        b.END_focus_barrier();
        b.START_focus_subgroup(45);
        b.PROP_subgroup_set_focus_res("page_dots.png");
        show("START_focus_subgroup", b.ADD_text_static("subgroup", 0));
        b.END_focus_subgroup();
        b.START_tabview("page_dots.png", 2, &chosen_tab);
        b.BEGIN_tab(1, "one");
        show("START_tabview", b.ADD_text_static("tab one", 0));
        b.END_tab();
        b.BEGIN_tab(2, "two");
        // Built so that the view has a second tab, but left out of `drawn`, because chosen_tab is
        // 1 and this tab is not the one in view.
        b.ADD_text_static("tab two", 0);
        b.END_tab();
        b.END_tabview();
        b.START_disclosure(k_disclosure, "more", "scrollbar_h.png", bkgnd_h_caps);
        show("START_disclosure", b.ADD_text_static("inside", 0));
        b.END_disclosure();
        b.START_packer("scrollbar_corner.png", bkgnd_stretch, "art");
        b.PROP_packer_set_padding(2, 2);
        // Each pack_ call sets where the widget added after it goes, so the pairs must stay
        // together: text at the top, spacers left, bottom, right and centre, and the placeholder
        // filling what remains.
        b.pack_top();
        show("START_packer", b.ADD_text_static("top", 0));
        b.pack_left();
        b.ADD_spacer_h(2);
        b.pack_bottom();
        b.ADD_spacer_v(2);
        b.pack_right();
        b.ADD_spacer_h(2);
        b.pack_center();
        b.ADD_spacer();
        b.pack_fill();
        b.ADD_wc_placeholder(46);
        b.END_packer();
        b.START_scroll_controller(1, 1, 0, "");
        show("START_scroll_controller", b.ADD_text_static("scrolled", 0));
        b.END_scroll_controller();
        b.START_drawer(k_drawer, gui_drawer::drawer_bottom, "page_dots.png");
        show("START_drawer", b.ADD_text_static("drawer", 0));
        b.END_drawer();
        b.START_growl_overlay();
        // The overlay's text is only built; it is not recorded, so no drawing is expected from it.
        b.ADD_text_static("growl", 0);
        b.END_growl_overlay();
        // Made without a parent and then handed to the builder. Nothing here deletes it, as it
        // goes with the tree from then on.
        auto* own = new gui_clipping_container(nullptr);
        b.BEGIN_custom_container(own);
        // The decorators and the help tip go to the custom container, because it is open and has
        // no child yet. Adding the spacer first would change what they apply to.
        b.PROP_add_decorator_solid_bkgnd(2, 1.0f);
        b.PROP_add_decorator_rounded_solid_bkgnd(3, 4, 4.0f);
        b.PROP_add_decorator_tex_bkgnd("palette.png", 0.5f, pos_stretch, pos_stretch);
        b.PROP_add_decorator_focus_ring("page_dots.png");
        b.PROP_set_help_tip("custom");
        // Here the container itself is recorded and not a child, since its decorators make it draw
        // and its one child is a spacer.
        show("BEGIN_custom_container", own);
        b.ADD_custom_widget(new gui_spacer(10, 10, nullptr));
        b.END_custom_container();
        b.END_h_div();

        b.END_v_div();
        // Comes last, after the outermost container is closed; the builder is a local and ends
        // with this function, while the tree lives on with the controller.
        b.finish();
    }

private:
    // Keeps the calls in build order and stores the pointer as it comes, without a null check, so
    // a test sees a call that returned nothing.
    void show(const std::string& call, gui_widget* w) { drawn.emplace_back(call, w); }
};

} // namespace widgets_test
