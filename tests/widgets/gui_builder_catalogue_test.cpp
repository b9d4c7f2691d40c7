// Every START_ and ADD_ call of the screen builder: the class it makes, the
// values its constructor was handed (read back), which art and sizes the
// scale touched, and who owns the providers it made. One table; each row
// builds inside a packer on a fresh recording controller, which takes the
// tree at the end, so the leak check of test_widgets_asan sees every row.
#include "recording_controller.h"
#include "widget_art.h"

#include "gui_builder.h"
#include "gui_button.h"
#include "gui_containers.h"
#include "gui_disclosure.h"
#include "gui_drawer.h"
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
#include "gui_scroller.h"
#include "gui_slider.h"
#include "gui_splitter.h"
#include "gui_swipe_rocker.h"
#include "gui_switcher.h"
#include "gui_tabview.h"
#include "gui_text_label.h"
#include "gui_unary_container.h"
#include "gui_wind_dial.h"

#include "OGL_font_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using halden_test::recording_controller;

namespace {

// The make function adds one widget to the builder it is given and returns it. The check then
// reads the widget back while the controller that serves as its provider is still alive. The call
// text only labels failures.
struct catalogue_row {
    const char* call;
    float scale;
    std::function<gui_widget*(gui_builder&)> make;
    std::function<void(gui_widget*, recording_controller&)> check;
};

// A wrong class is reported as a non-fatal failure and gives null, so callers test the result
// before reading members. A null widget takes the same path and is named "null" in the message.
template <typename T>
T* as(gui_widget* w)
{
    T* t = dynamic_cast<T*>(w);
    EXPECT_NE(nullptr, t) << "made a " << (w ? w->debug_name() : "null");
    return t;
}

// The controller plays several provider roles, and each base class may sit at its own address
// inside it. Converting to the role first gives the pointer a widget of that kind should hold.
gui_text_provider* text_role(recording_controller& c) { return &c; }
gui_controls_provider* controls_role(recording_controller& c) { return &c; }
gui_command_provider* command_role(recording_controller& c) { return &c; }
gui_radio_button_provider* radio_role(recording_controller& c) { return &c; }

// The expected style comes from the same enum conversion that the library offers, so rows need not
// repeat font and colour numbers that belong to the style table.
gui_font_style_info style_of(gui_font_style s)
{
    gui_font_style_info info;
    font_style_from_enum(s, &info);
    return info;
}

// Only these three fields are compared. A difference in another part of the style would pass
// unnoticed.
void expect_style(const gui_font_style_info& want, const gui_font_style_info& got)
{
    EXPECT_EQ(want.main_type, got.main_type);
    EXPECT_EQ(want.main_col, got.main_col);
    EXPECT_EQ(want.under_type, got.under_type);
}

// Rows, columns, dividers and frames are all gui_row_col objects that differ only in these
// settings, so one helper can check them all. It expects the label "lbl", which each call using it
// must pass.
void expect_row(gui_widget* w, gui_orientation_t o, gui_row_col::fill_t f, gui_row_col::align_h_t h,
                gui_row_col::align_v_t v, float next_ratio)
{
    auto* rc = as<gui_row_col>(w);
    // The wrong class has already been reported by as, so leaving here only avoids reading through
    // null.
    if (!rc) return;
    EXPECT_EQ(o, rc->orientation);
    EXPECT_EQ(f, rc->fill);
    EXPECT_EQ(h, rc->align_h);
    EXPECT_EQ(v, rc->align_v);
    EXPECT_EQ(next_ratio, rc->next_ratio);
    EXPECT_EQ("lbl", rc->label);
}

// Copying the six phase pictures into a vector lets a row compare them at once and prints the
// whole set when one of them differs.
std::vector<int> pics(gui_basic_button* b)
{
    return {b->phase_pic, b->phase_pic + 6};
}

std::string simple_text(gui_text_provider* p)
{
    auto* s = dynamic_cast<gui_simple_text_provider*>(p);
    EXPECT_NE(nullptr, s);
    // After a failed cast the empty text lets the caller's comparison fail normally instead of
    // reading through null.
    return s ? s->text : "";
}

class BuilderCatalogue : public ::testing::Test {
protected:
    void SetUp() override { art.add("h.png", 20, 20); }   // the drawer measures its handle as it is made
    halden_test::art_stand_in art;   // the splitter measures its bar as it is made
    // These variables are targets for bindings and the tab choice. As fixture members they outlive
    // the widgets of each row, which hold their addresses until the row's tree is destroyed.
    int chosen = 0;
    bool flag = false;
    int number = 0;
};

TEST_F(BuilderCatalogue, EveryCallMakesItsClassWithItsValues)
{
    using rc = gui_row_col;
    const std::vector<catalogue_row> rows = {
        // -- containers
        {"START_clipper", 1, [](gui_builder& b) { return b.START_clipper(); },
         [](gui_widget* w, recording_controller&) { as<gui_clipping_container>(w); }},
        {"START_ladder", 1, [](gui_builder& b) { return b.START_ladder(true); },
         [](gui_widget* w, recording_controller&) {
             // The if form is used throughout the table: a wrong class records a failure, the
             // member checks are skipped and the remaining rows still run.
             if (auto* l = as<gui_ladder>(w)) {
                 EXPECT_TRUE(l->vertical);
             }
         }},
        {"START_grid", 1, [](gui_builder& b) { return b.START_grid(3); },
         [](gui_widget* w, recording_controller&) {
             if (auto* g = as<gui_grid>(w)) {
                 EXPECT_EQ(3, g->columns);
             }
         }},
        {"START_switcher", 1, [](gui_builder& b) { return b.START_switcher(4); },
         [](gui_widget* w, recording_controller&) {
             as<gui_switcher>(w);
             EXPECT_EQ(4, w->getID());
         }},
        {"START_switcher_swipable", 1, [](gui_builder& b) { return b.START_switcher_swipable(4); },
         [](gui_widget* w, recording_controller&) { as<gui_switcher>(w); }},
        {"START_switcher_navigate", 1, [](gui_builder& b) { return b.START_switcher_navigate(4); },
         [](gui_widget* w, recording_controller&) { as<gui_switcher>(w); }},
        {"START_squisher", 1, [](gui_builder& b) { return b.START_squisher(5); },
         [](gui_widget* w, recording_controller&) {
             as<gui_squisher>(w);
             EXPECT_EQ(5, w->getID());
         }},
        {"START_growl_overlay", 1, [](gui_builder& b) { return b.START_growl_overlay(); },
         [](gui_widget* w, recording_controller&) { as<gui_growl_message>(w); }},
        {"START_v_splitter", 1, [](gui_builder& b) { return b.START_v_splitter(1, 2, 3); },
         [](gui_widget* w, recording_controller&) { as<gui_splitter_widget>(w); }},
        {"START_h_splitter", 1, [](gui_builder& b) { return b.START_h_splitter(1, 2, 3); },
         [](gui_widget* w, recording_controller&) { as<gui_splitter_widget>(w); }},
        {"START_row", 1, [](gui_builder& b) { return b.START_row(rc::align_center, rc::align_bottom, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             // A plain row takes both alignments from the caller, keeps its children at their
             // natural size and starts with a ratio of 0, so no child is given a share of spare
             // room by default.
             expect_row(w, gui_horizontal, rc::fill_natural, rc::align_center, rc::align_bottom, 0);
         }},
        {"START_col", 1, [](gui_builder& b) { return b.START_col(rc::align_right, rc::align_top, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             expect_row(w, gui_vertical, rc::fill_natural, rc::align_right, rc::align_top, 0);
         }},
        {"START_h_div", 1, [](gui_builder& b) { return b.START_h_div(rc::align_bottom, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             // A divider shares its length in proportion, so the ratio starts at 1 and the
             // alignment along its length is fixed to fill. The caller chooses only the alignment
             // across it.
             expect_row(w, gui_horizontal, rc::fill_proportional, rc::align_fill, rc::align_bottom, 1);
         }},
        {"START_v_div", 1, [](gui_builder& b) { return b.START_v_div(rc::align_center, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             // This is the same rule turned upright: the vertical alignment is fixed to fill and
             // the caller chooses the horizontal one.
             expect_row(w, gui_vertical, rc::fill_proportional, rc::align_center, rc::align_v_fill, 1);
         }},
        {"START_frame filled", 1, [](gui_builder& b) { return b.START_frame(rc::align_fill, rc::align_v_center, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             // A frame is a horizontal row whose starting ratio depends on the alignment. With
             // align_fill it is 1, so the content can take up the width.
             expect_row(w, gui_horizontal, rc::fill_natural, rc::align_fill, rc::align_v_center, 1);
         }},
        {"START_frame centred", 1,
         [](gui_builder& b) { return b.START_frame(rc::align_center, rc::align_v_center, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             // With any alignment shown here other than fill, the ratio is 0 and the content keeps
             // its natural width. This row and the one before it differ only in that choice.
             expect_row(w, gui_horizontal, rc::fill_natural, rc::align_center, rc::align_v_center, 0);
         }},
        {"START_frame padded at 1.5", 1.5f,
         [](gui_builder& b) { return b.START_frame(rc::align_fill, rc::align_top, 2, 3, 4, 5, 6, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             expect_row(w, gui_horizontal, rc::fill_natural, rc::align_fill, rc::align_top, 1);
             auto* r = static_cast<gui_row_col*>(w);
             // The arguments are left, bottom, right, top and gap, each multiplied by 1.5 and cut
             // to a whole number: 2 gives 3, 3 gives 4.5 and so 4, 4 gives 6, 5 gives 7.5 and so
             // 7, and 6 gives 9.
             EXPECT_EQ((std::vector<int>{3, 4, 6, 7, 9}),
                       (std::vector<int>{r->pad_left, r->pad_bottom, r->pad_right, r->pad_top, r->gap}));
         }},
        {"START_mouse_catcher", 1, [](gui_builder& b) { return b.START_mouse_catcher(nullptr); },
         [](gui_widget* w, recording_controller&) {
             if (auto* m = as<gui_mouse_catcher>(w)) {
                 // A null provider is handed on as it is and is not replaced by the controller.
                 EXPECT_EQ(nullptr, m->provider);
             }
         }},
        {"START_focus_barrier", 1, [](gui_builder& b) { return b.START_focus_barrier(); },
         [](gui_widget* w, recording_controller&) {
             as<gui_focus_subgroup>(w);
             // The barrier makes the same class as the subgroup in the next row. The only
             // difference checked is the id: -1 here, the caller's number there.
             EXPECT_EQ(-1, w->getID());
         }},
        {"START_focus_subgroup", 1, [](gui_builder& b) { return b.START_focus_subgroup(8); },
         [](gui_widget* w, recording_controller&) {
             as<gui_focus_subgroup>(w);
             EXPECT_EQ(8, w->getID());
         }},
        {"START_drawer", 2, [](gui_builder& b) { return b.START_drawer(9, gui_drawer::drawer_left, "h.png"); },
         [](gui_widget* w, recording_controller&) {
             as<gui_drawer>(w);
             EXPECT_EQ(9, w->getID());
         }},
        {"START_tabview", 2, [this](gui_builder& b) { return b.START_tabview("tab.png", 2, &chosen); },
         [](gui_widget* w, recording_controller&) { as<gui_tabview>(w); }},
        {"START_disclosure", 1,
         [](gui_builder& b) { return b.START_disclosure(10, "lbl", "d.png", bkgnd_h_caps); },
         [](gui_widget* w, recording_controller&) {
             as<gui_disclosure>(w);
             EXPECT_EQ(10, w->getID());
         }},
        {"START_packer with a label", 2, [](gui_builder& b) { return b.START_packer("lbl"); },
         [](gui_widget* w, recording_controller&) {
             if (auto* p = as<gui_packer>(w)) {
                 // The form that takes only a label sets no picture, so the scale of 2 has no name
                 // to change and the mode falls back to stretch.
                 EXPECT_EQ("", p->bkgnd_res);
                 EXPECT_EQ(bkgnd_stretch, p->bkgnd_mode);
                 EXPECT_EQ("lbl", p->label);
             }
         }},
        {"START_packer with art", 2, [](gui_builder& b) { return b.START_packer("bg.png", bkgnd_v_caps, "lbl"); },
         [](gui_widget* w, recording_controller&) {
             if (auto* p = as<gui_packer>(w)) {
                 // At a scale of 2 the builder puts "2x" before the extension, so "bg.png" is
                 // asked for as "bg2x.png". Many later rows check the same change on other
                 // pictures.
                 EXPECT_EQ("bg2x.png", p->bkgnd_res);
                 EXPECT_EQ(bkgnd_v_caps, p->bkgnd_mode);
             }
         }},
        {"START_scroll_controller", 2, [](gui_builder& b) { return b.START_scroll_controller(1, 0, 0, "bg.png"); },
         [](gui_widget* w, recording_controller&) {
             as<gui_scroller>(w);
             // The call builds three nested widgets and returns the innermost. The returned
             // scroller is the content area, its parent is the scroll controller, and that sits in
             // a packer of its own.
             auto* sc = dynamic_cast<gui_scroll_controller*>(w->get_parent());
             // Inside a lambda a fatal assertion only returns from the lambda. It protects the two
             // reads below but does not stop the loop over the rows.
             ASSERT_NE(nullptr, sc);
             EXPECT_EQ(w, sc->get_content_area());
             EXPECT_NE(nullptr, dynamic_cast<gui_packer*>(sc->get_parent()));
         }},
        // -- layout, images and placards
        {"ADD_wc_placeholder", 1, [](gui_builder& b) { return b.ADD_wc_placeholder(12); },
         [](gui_widget* w, recording_controller&) {
             as<gui_wc_placeholder>(w);
             EXPECT_EQ(12, w->getID());
         }},
        {"ADD_spacer", 1.5f, [](gui_builder& b) { return b.ADD_spacer(); },
         [](gui_widget* w, recording_controller&) {
             if (auto* s = as<gui_spacer>(w)) {
                 EXPECT_EQ(0, s->spacer_width + s->spacer_height);
             }
         }},
        {"ADD_spacer_h", 1.5f, [](gui_builder& b) { return b.ADD_spacer_h(5); },
         [](gui_widget* w, recording_controller&) {
             if (auto* s = as<gui_spacer>(w)) {
                 // 5 times 1.5 is 7.5 and is cut to 7, as with the frame padding. The other
                 // dimension stays at 0.
                 EXPECT_EQ(7, s->spacer_width);
                 EXPECT_EQ(0, s->spacer_height);
             }
         }},
        {"ADD_spacer_v", 1.5f, [](gui_builder& b) { return b.ADD_spacer_v(5); },
         [](gui_widget* w, recording_controller&) {
             if (auto* s = as<gui_spacer>(w)) {
                 EXPECT_EQ(0, s->spacer_width);
                 EXPECT_EQ(7, s->spacer_height);
             }
         }},
        {"ADD_image", 2,
         [](gui_builder& b) { return b.ADD_image(13, nullptr, pos_center, pos_end, 0.5f, true); },
         [](gui_widget* w, recording_controller&) {
             if (auto* i = as<gui_image>(w)) {
                 EXPECT_EQ(13, i->getID());
                 EXPECT_EQ(pos_center, i->h_pos);
                 EXPECT_EQ(pos_end, i->v_pos);
                 EXPECT_TRUE(i->keep_aspect);
                 // The caller's provider, null in this row, is stored without ownership. This is
                 // what separates the call from the static ones below.
                 EXPECT_FALSE(i->owns_provider);
                 EXPECT_EQ(0.5f, i->get_own_opacity());
             }
         }},
        {"ADD_image_static with an id", 2,
         [](gui_builder& b) { return b.ADD_image_static("pic.png", 14, pos_start, pos_caps, false); },
         [](gui_widget* w, recording_controller&) {
             if (auto* i = as<gui_image>(w)) {
                 EXPECT_EQ(14, i->getID());
                 // The static form wraps the name in a provider that it creates itself, so the
                 // image has to own and free it.
                 EXPECT_TRUE(i->owns_provider);
                 std::string name;
                 i->provider->get_image(14, name);
                 // The name was scaled before it went into the provider, so whoever asks the
                 // provider gets the 2x name and must not scale it again.
                 EXPECT_EQ("pic2x.png", name);
             }
         }},
        {"ADD_image_static without an id", 1,
         [](gui_builder& b) { return b.ADD_image_static("pic.png", pos_start, pos_start, 0.25f, false); },
         [](gui_widget* w, recording_controller&) {
             if (auto* i = as<gui_image>(w)) {
                 // Without an id the widget gets -1. Its provider gives the same picture for every
                 // id, so the image still finds it.
                 EXPECT_EQ(-1, i->getID());
                 EXPECT_TRUE(i->owns_provider);
                 EXPECT_EQ(0.25f, i->get_own_opacity());
             }
         }},
        {"ADD_placard_image_h", 2, [](gui_builder& b) { return b.ADD_placard_image_h("pl.png"); },
         [](gui_widget* w, recording_controller&) {
             if (auto* p = as<gui_placard>(w)) {
                 // A picture placard is the ordinary placard with its text turned off: the text id
                 // is 0 and the provider is null, while the art name is still scaled.
                 EXPECT_EQ(0, p->text_id);
                 EXPECT_EQ(nullptr, p->provider);
                 EXPECT_EQ("pl2x.png", p->bkgnd_res);
                 EXPECT_EQ(bkgnd_h_caps, p->bkgnd_mode);
                 EXPECT_EQ(font_from_enum(0), p->font);
             }
         }},
        {"ADD_placard_image_v", 1, [](gui_builder& b) { return b.ADD_placard_image_v("pl.png"); },
         [](gui_widget* w, recording_controller&) {
             if (auto* p = as<gui_placard>(w)) {
                 EXPECT_EQ(bkgnd_v_caps, p->bkgnd_mode);
             }
         }},
        {"ADD_placard_dynamic", 1, [](gui_builder& b) { return b.ADD_placard_dynamic(15); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* p = as<gui_placard>(w)) {
                 EXPECT_EQ(15, p->text_id);
                 // The text comes from the controller and is looked up by id, so it can change
                 // later. The label placard in the next row has a fixed text provider instead.
                 EXPECT_EQ(text_role(c), p->provider);
                 // No picture is given, so the placard holds an empty name and stretch mode, like
                 // the packer that takes only a label.
                 EXPECT_EQ("", p->bkgnd_res);
                 EXPECT_EQ(bkgnd_stretch, p->bkgnd_mode);
             }
         }},
        {"ADD_placard_label", 1, [](gui_builder& b) { return b.ADD_placard_label("hi"); },
         [](gui_widget* w, recording_controller&) {
             if (auto* p = as<gui_placard>(w)) {
                 EXPECT_EQ("hi", simple_text(p->provider));
                 EXPECT_EQ(bkgnd_stretch, p->bkgnd_mode);
             }
         }},
        {"ADD_page_control", 2, [](gui_builder& b) { return b.ADD_page_control(16, "d.png", "t.png", "th.png"); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* p = as<gui_page_control>(w)) {
                 EXPECT_EQ(16, p->getID());
                 // The page comes from the controller through its controls role, under the
                 // widget's id.
                 EXPECT_EQ(controls_role(c), p->provider);
                 EXPECT_EQ("d.png", p->dot_res);   // passed as given
                 EXPECT_EQ("t.png", p->track_res);
                 EXPECT_EQ("th.png", p->thumb_res);
             }
         }},
        // -- text
        {"ADD_text with an id and a style", 1, [](gui_builder& b) { return b.ADD_text(17, 3); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* t = as<gui_text>(w)) {
                 EXPECT_EQ(17, t->getID());
                 EXPECT_EQ(text_role(c), t->provider);
                 // The controller supplies the text here and must not be freed by a label, so
                 // ownership is false. With a binding or a fixed text it is true.
                 EXPECT_FALSE(t->owns_provider);
                 expect_style(style_of(3), t->style);
             }
         }},
        {"ADD_text with an id, a font and a colour", 1, [](gui_builder& b) { return b.ADD_text(18, 1, 93); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_text>(w)) {
                 // This form skips the style table and stores the font and colour numbers directly
                 // in the main font of the style.
                 EXPECT_EQ(1, t->style.main_type);
                 EXPECT_EQ(93, t->style.main_col);
                 EXPECT_FALSE(t->owns_provider);
             }
         }},
        {"ADD_text with a binding", 1, [this](gui_builder& b) { return b.ADD_text(bind_int(&number, 0, 9), 0); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_text>(w)) {
                 // A binding serves a single variable and needs no id, so the widget gets -1. The
                 // binding was created in the call itself, and the label must own it or it would
                 // leak.
                 EXPECT_EQ(-1, t->getID());
                 EXPECT_TRUE(t->owns_provider);
                 EXPECT_NE(nullptr, dynamic_cast<int_2_way_binding_provider*>(t->provider));
             }
         }},
        {"ADD_text_static with a style", 1, [](gui_builder& b) { return b.ADD_text_static("fixed", 2); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_text>(w)) {
                 EXPECT_EQ(-1, t->getID());
                 EXPECT_TRUE(t->owns_provider);
                 // A fixed text lives in a simple text provider made for this label, which is why
                 // the label owns it.
                 EXPECT_EQ("fixed", simple_text(t->provider));
                 expect_style(style_of(2), t->style);
             }
         }},
        {"ADD_text_static with a font and a colour", 1,
         [](gui_builder& b) { return b.ADD_text_static("fixed", 1, 5); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_text>(w)) {
                 EXPECT_TRUE(t->owns_provider);
                 EXPECT_EQ(5, t->style.main_col);
             }
         }},
        {"ADD_edit_text with an id", 1.5f,
         [](gui_builder& b) { return b.ADD_edit_text(19, 0, gui_edit_growing, 100, true); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* e = as<gui_edit_text>(w)) {
                 EXPECT_EQ(19, e->getID());
                 EXPECT_EQ(text_role(c), e->provider);
                 // The width is given in unscaled units and grows with the builder: 100 times 1.5
                 // is 150. The binding row below runs at a scale of 1 and keeps its 40.
                 EXPECT_EQ(150, e->box_width);
                 EXPECT_EQ(1, e->live_update);
                 EXPECT_EQ(gui_edit_growing, e->scroll_mode);
                 EXPECT_FALSE(e->owns_provider);
                 EXPECT_EQ(font_from_enum(0), e->get_font());
             }
         }},
        {"ADD_edit_text with a binding", 1,
         [this](gui_builder& b) {
             return b.ADD_edit_text(bind_int(&number, 0, 9), 0, gui_edit_single_line, 40, false, true);
         },
         [](gui_widget* w, recording_controller&) {
             if (auto* e = as<gui_edit_text>(w)) {
                 EXPECT_EQ(-1, e->getID());
                 // The field owns the binding made in the call above, so destroying the row's tree
                 // also takes it out of the registry.
                 EXPECT_TRUE(e->owns_provider);
                 EXPECT_EQ(0, e->live_update);
                 EXPECT_EQ(40, e->box_width);
             }
         }},
        // -- buttons
        {"ADD_action_button_std_text at 2", 2, [](gui_builder& b) { return b.ADD_action_button_std_text("OK", 20); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* a = as<gui_action_button>(w)) {
                 EXPECT_EQ(20, a->getID());
                 // The standard button names its own art and keeps that name even at a scale of 2.
                 // Compare the next row, where the same picture passed in by the caller becomes
                 // the 2x one.
                 EXPECT_EQ("dg_pushbutton.png", a->art_res);
                 EXPECT_EQ(50, a->min_width);
                 EXPECT_EQ(10, a->label_margin);
                 // The same label is put into the phases. Checking the first and the fifth covers
                 // one phase from each of the two colour groups read below.
                 EXPECT_EQ("OK", a->phase_label[0]);
                 EXPECT_EQ("OK", a->phase_label[4]);
                 // Phases 0 and 4 differ in colour slot, 93 and 69, though the caller gave
                 // neither. The standard button brings both itself.
                 EXPECT_EQ(93, a->phase_style[0].main_col);
                 EXPECT_EQ(69, a->phase_style[4].main_col);
                 EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 0, 1}), pics(a));
                 EXPECT_EQ(command_role(c), a->provider);
                 // The command provider is the controller, which many widgets share and which owns
                 // the tree. A button that freed it would destroy its own owner.
                 EXPECT_FALSE(a->owns_provider);
                 EXPECT_EQ(g_pln_theme.get_focus_res(), a->focus_res);
             }
         }},
        {"ADD_action_button at 2 takes the 2x art", 2,
         [](gui_builder& b) { return b.ADD_action_button("dg_pushbutton.png", 21, "go", 0, true, true, false); },
         [](gui_widget* w, recording_controller&) {
             if (auto* a = as<gui_action_button>(w)) {
                 // Art named by the caller follows the scale, even when the name is one that the
                 // standard button uses.
                 EXPECT_EQ("dg_pushbutton2x.png", a->art_res);
                 EXPECT_EQ("go", a->phase_label[0]);
                 EXPECT_TRUE(a->stretch_art);
                 EXPECT_FALSE(a->art_scales_with_width);
             }
         }},
        {"ADD_action_button with a font and a colour", 1,
         [](gui_builder& b) { return b.ADD_action_button("b.png", 21, "go", 1, 7, false, false, true); },
         [](gui_widget* w, recording_controller&) {
             if (auto* a = as<gui_action_button>(w)) {
                 // The colour given by the caller replaces the standard one. The three flags at
                 // the end of the call are read back through the two stretch members below.
                 EXPECT_EQ(7, a->phase_style[0].main_col);
                 EXPECT_FALSE(a->stretch_art);
                 EXPECT_TRUE(a->art_scales_with_width);
             }
         }},
        {"ADD_action_button_std_icon at 2", 2, [](gui_builder& b) { return b.ADD_action_button_std_icon("ic.png", 22); },
         [](gui_widget* w, recording_controller&) {
             if (auto* a = as<gui_action_button>(w)) {
                 // The background is the standard picture and stays unscaled, while the icon is
                 // the caller's and becomes "ic2x.png". Only names that come from the caller
                 // follow the scale.
                 EXPECT_EQ("dg_pushbutton.png", a->art_res);
                 EXPECT_EQ("ic2x.png", a->icon_res);
                 EXPECT_EQ(1, a->icon_rows);
                 // The icon is tinted with the same two slots that the standard text button uses
                 // for its label, 93 for phase 0 and 69 for phase 4.
                 EXPECT_EQ(93, a->phase_icon_color[0]);
                 EXPECT_EQ(69, a->phase_icon_color[4]);
             }
         }},
        {"ADD_toggle_button_std_text with an id", 1,
         [](gui_builder& b) { return b.ADD_toggle_button_std_text("chk", 23, 0); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* t = as<gui_toggle_button>(w)) {
                 EXPECT_EQ(23, t->getID());
                 EXPECT_EQ("dg_checkbox.png", t->art_res);
                 EXPECT_EQ(4, t->art_label_gap);
                 EXPECT_EQ("chk", t->phase_label[0]);
                 // A toggle reads and writes a value, so the controller is used in its controls
                 // role and not in the command role that action buttons use.
                 EXPECT_EQ(controls_role(c), t->provider);
                 EXPECT_FALSE(t->owns_provider);
             }
         }},
        {"ADD_toggle_button_std_text with a binding", 2,
         [this](gui_builder& b) { return b.ADD_toggle_button_std_text("chk", bind_bool(&flag), 0); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_toggle_button>(w)) {
                 EXPECT_EQ(-1, t->getID());
                 // The scale is 2 and the checkbox art still keeps its plain name, as with the
                 // standard push button.
                 EXPECT_EQ("dg_checkbox.png", t->art_res);
                 EXPECT_TRUE(t->owns_provider);
                 // The provider really is the binding from the call, and the toggle owns it. Its
                 // id of -1 also shows that the controller is not asked.
                 EXPECT_NE(nullptr, dynamic_cast<bool_2_way_binding_provider*>(t->provider));
             }
         }},
        {"ADD_toggle_button_std_icon", 2, [](gui_builder& b) { return b.ADD_toggle_button_std_icon("ic.png", 24); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_toggle_button>(w)) {
                 EXPECT_EQ("dg_pushbutton.png", t->art_res);
                 EXPECT_EQ("ic2x.png", t->icon_res);
                 // Compared with the standard action button, whose order is 2, 3, 4, 5, 0, 1,
                 // phases 1 and 2 swap their pictures. Changing one table must not be copied
                 // blindly to the other.
                 EXPECT_EQ((std::vector<int>{2, 4, 3, 5, 0, 1}), pics(t));
                 // The first four phases use slot 93 and the last two use 69, so the tint changes
                 // at the same place where the pictures drop back to 0 and 1.
                 EXPECT_EQ((std::vector<int>{93, 93, 93, 93, 69, 69}),
                           std::vector<int>(t->phase_icon_color, t->phase_icon_color + 6));
             }
         }},
        {"ADD_radio_button_std_text", 1, [](gui_builder& b) { return b.ADD_radio_button_std_text("r", 2, 25); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* r = as<gui_radio_button>(w)) {
                 EXPECT_EQ("dg_radiobutton.png", r->art_res);
                 EXPECT_EQ(2, r->radio_group);
                 EXPECT_EQ(25, r->getID());
                 // Radio buttons use a third role of the controller, the one that answers for a
                 // whole group. The group number and the button's own id are therefore stored
                 // separately.
                 EXPECT_EQ(radio_role(c), r->provider);
                 // The text of a radio button takes slot 69 in phase 0, while the icon form in the
                 // next row has 93 there. The two forms do not share one style.
                 EXPECT_EQ(69, r->phase_style[0].main_col);
                 EXPECT_EQ(4, r->art_label_gap);
             }
         }},
        {"ADD_radio_button_std_icon", 2, [](gui_builder& b) { return b.ADD_radio_button_std_icon("ic.png", 2, 26); },
         [](gui_widget* w, recording_controller&) {
             if (auto* r = as<gui_radio_button>(w)) {
                 EXPECT_EQ("dg_pushbutton.png", r->art_res);
                 EXPECT_EQ("ic2x.png", r->icon_res);
                 EXPECT_EQ(93, r->phase_style[0].main_col);
             }
         }},
        {"ADD_radio_button", 2,
         [](gui_builder& b) { return b.ADD_radio_button("rb.png", 3, 27, nullptr, false); },
         [](gui_widget* w, recording_controller&) {
             if (auto* r = as<gui_radio_button>(w)) {
                 // This is the general form, so the caller's art is scaled, unlike the fixed
                 // pictures of the two standard radio buttons.
                 EXPECT_EQ("rb2x.png", r->art_res);
                 EXPECT_EQ(3, r->radio_group);
                 // A null label is accepted and stored as an empty string, so later code can read
                 // the labels without testing for null.
                 EXPECT_EQ("", r->phase_label[0]);
             }
         }},
        {"ADD_image_radio_button", 2,
         [](gui_builder& b) {
             // The button is used after this lambda has returned, and the group holds the
             // variable's address. A plain local would be gone by then, so it is static.
             static int picked = 0;
             // The frame picture, its colour and the chosen variable are given once for the group.
             // The button call names none of them, so it must stand between BEGIN and END.
             b.BEGIN_image_radio_group("frame.png", 75, &picked);
             gui_widget* w = b.ADD_image_radio_button("pic.png", 1, 2, 17, 18, 37);
             b.END_image_radio_group();
             return w;
         },
         [](gui_widget* w, recording_controller&) {
             if (auto* r = as<gui_image_radio_button>(w)) {
                 EXPECT_EQ(37, w->getID());
                 // The frame name came from the group and the image name from the button, and both
                 // are scaled.
                 EXPECT_EQ("frame2x.png", r->get_frame_res());
                 EXPECT_EQ(75, r->get_frame_color());
                 EXPECT_EQ("pic2x.png", r->get_image_res());
                 const int* region = r->get_image_region();   // art pixels: never scaled
                 EXPECT_EQ((std::vector<int>{1, 2, 17, 18}), std::vector<int>(region, region + 4));
             }
         }},
        {"ADD_toggle_button with a style", 2,
         [](gui_builder& b) { return b.ADD_toggle_button("tg.png", 28, "on", 0, false, true); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_toggle_button>(w)) {
                 EXPECT_EQ("tg2x.png", t->art_res);
                 EXPECT_EQ("on", t->phase_label[0]);
                 // The toggle was given an id and no binding, so its provider is the shared
                 // controller and stays unowned.
                 EXPECT_FALSE(t->owns_provider);
             }
         }},
        {"ADD_toggle_button with a font and a colour", 1,
         [](gui_builder& b) { return b.ADD_toggle_button("tg.png", 28, "on", 1, 8, false, true); },
         [](gui_widget* w, recording_controller&) {
             if (auto* t = as<gui_toggle_button>(w)) {
                 // The form with a font and a colour stores 8 as the main colour of phase 0, in
                 // place of a colour from a style number.
                 EXPECT_EQ(8, t->phase_style[0].main_col);
             }
         }},
        {"ADD_momentary_button with a style", 2,
         [](gui_builder& b) { return b.ADD_momentary_button("m.png", 29, "hold", 0, true, false); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* m = as<gui_momentary_button>(w)) {
                 EXPECT_EQ("m2x.png", m->art_res);
                 EXPECT_EQ("hold", m->phase_label[0]);
                 // A momentary button reports a value and not a command, so it takes the controls
                 // role like a toggle.
                 EXPECT_EQ(controls_role(c), m->provider);
             }
         }},
        {"ADD_momentary_button with a font and a colour", 1,
         [](gui_builder& b) { return b.ADD_momentary_button("m.png", 29, "hold", 1, 9, true, false); },
         [](gui_widget* w, recording_controller&) {
             if (auto* m = as<gui_momentary_button>(w)) {
                 EXPECT_EQ(9, m->phase_style[0].main_col);
             }
         }},
        {"ADD_action_button_dynamic_text passes its art unscaled", 2,
         [](gui_builder& b) { return b.ADD_action_button_dynamic_text("dyn.png", 30, 0, false, true, false); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* d = as<gui_action_button_dynamic_text>(w)) {
                 EXPECT_EQ("dyn.png", d->art_res);
                 // Two roles of one controller are used here: the text role supplies the label and
                 // the command role receives the click. The label is looked up with the same
                 // number as the button's id, 30.
                 EXPECT_EQ(text_role(c), d->text_provider);
                 EXPECT_EQ(command_role(c), d->provider);
                 EXPECT_EQ(30, d->text_id);
             }
         }},
        {"ADD_action_button_dynamic_text with a font and a colour", 2,
         [](gui_builder& b) { return b.ADD_action_button_dynamic_text("dyn.png", 30, 1, 4, false, true, true); },
         [](gui_widget* w, recording_controller&) {
             if (auto* d = as<gui_action_button_dynamic_text>(w)) {
                 // The scale is 2 again and the name is still unchanged, so the form with a font
                 // and a colour follows the same rule as the one with a style.
                 EXPECT_EQ("dyn.png", d->art_res);
                 EXPECT_EQ(4, d->phase_style[0].main_col);
                 EXPECT_TRUE(d->art_scales_with_width);
             }
         }},
        {"ADD_action_button_dynamic_text_with_icon scales its art", 2,
         [](gui_builder& b) {
             return b.ADD_action_button_dynamic_text_with_icon("dyn.png", "ic.png", just_right, 31, 0, true);
         },
         [](gui_widget* w, recording_controller&) {
             if (auto* d = as<gui_action_button_dynamic_text>(w)) {
                 // Here the background does follow the scale, unlike the two dynamic forms above.
                 // A caller that switches between them must know which name reaches the art
                 // lookup.
                 EXPECT_EQ("dyn2x.png", d->art_res);
                 EXPECT_EQ("ic2x.png", d->icon_res);
                 EXPECT_EQ(3, d->icon_rows);
                 // The icon picture has three rows, but only phase 1 picks row 1. The other phases
                 // all show row 0, and row 2 is not picked by any of the six.
                 EXPECT_EQ((std::vector<int>{0, 1, 0, 0, 0, 0}), std::vector<int>(d->phase_icon, d->phase_icon + 6));
                 EXPECT_EQ(just_right, d->icon_align);
                 EXPECT_TRUE(d->icon_keep_aspect_ratio);
                 EXPECT_TRUE(d->stretch_art);
             }
         }},
        {"ADD_action_button_with_icon", 1,
         [](gui_builder& b) { return b.ADD_action_button_with_icon("b.png", "ic.png", just_left, 32, "lbl", 0, false); },
         [](gui_widget* w, recording_controller&) {
             if (auto* a = as<gui_action_button>(w)) {
                 EXPECT_EQ("lbl", a->phase_label[0]);
                 // This icon picture has two rows, against three in the dynamic form and one in
                 // the standard icon button. Phase 1 again uses row 1.
                 EXPECT_EQ(2, a->icon_rows);
                 EXPECT_EQ(1, a->phase_icon[1]);
                 // The icon tint in phase 0 is slot 69, while the standard icon button starts with
                 // 93.
                 EXPECT_EQ(69, a->phase_icon_color[0]);
                 EXPECT_EQ(just_left, a->icon_align);
             }
         }},
        // -- value controls
        {"ADD_slider at 1.5", 1.5f,
         [](gui_builder& b) { return b.ADD_slider(33, "th.png", "tr.png", "fi.png", true, 12.0f); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* s = as<gui_slider>(w)) {
                 EXPECT_EQ(33, s->getID());
                 // The minimum length follows the scale exactly, 12 times 1.5 being 18. It is a
                 // float, so nothing is cut off as it is with spacers.
                 EXPECT_EQ(18.0f, s->get_min_length());
                 EXPECT_FLOAT_EQ(0.4f, s->get_thumb_overhang());
                 EXPECT_TRUE(s->is_swipe_aware());
                 EXPECT_TRUE(s->is_vertical());
                 EXPECT_EQ(controls_role(c), s->get_provider());
                 EXPECT_FALSE(s->get_owns_provider());
                 // At 1.5 the art keeps its plain name, and at 2 in the next row it gets the 2x
                 // one. Lengths follow every scale, while names change only at some point above
                 // 1.5 and up to 2.
                 EXPECT_EQ("th.png", s->get_thumb_res());
             }
         }},
        {"ADD_slider at 2 scales its art", 2,
         [](gui_builder& b) { return b.ADD_slider(33, "th.png", "tr.png", "fi.png", false, 12.0f); },
         [](gui_widget* w, recording_controller&) {
             if (auto* s = as<gui_slider>(w)) {
                 // All three pictures of a slider come from the caller, so all three change their
                 // names together. The length doubles as well, from 12 to 24.
                 EXPECT_EQ("th2x.png", s->get_thumb_res());
                 EXPECT_EQ("tr2x.png", s->get_track_res());
                 EXPECT_EQ("fi2x.png", s->get_fill_res());
                 EXPECT_EQ(24.0f, s->get_min_length());
             }
         }},
        {"ADD_slider with a binding", 1,
         [this](gui_builder& b) {
             return b.ADD_slider(bind_int(&number, 0, 9), "th.png", "tr.png", "fi.png", false, 10.0f, true);
         },
         [](gui_widget* w, recording_controller&) {
             if (auto* s = as<gui_slider>(w)) {
                 EXPECT_EQ(-1, s->getID());
                 // The true at the end of the call hands the binding to the slider. With false,
                 // the caller would keep it and have to delete it after the tree.
                 EXPECT_TRUE(s->get_owns_provider());
             }
         }},
        {"ADD_detent_slider", 1,
         [](gui_builder& b) { return b.ADD_detent_slider(34, 5.0f, "th.png", "tr.png", "fi.png", false, 10.0f); },
         [](gui_widget* w, recording_controller& c) {
             auto* s = as<gui_slider>(w);
             if (!s) return;
             // A wrapper stands between the slider and the controller to add the detents. The
             // slider owns the wrapper only, and the controller behind it is not freed with the
             // slider.
             auto* wrap = dynamic_cast<gui_detent_slider_provider_wrapper*>(s->get_provider());
             ASSERT_NE(nullptr, wrap);
             EXPECT_TRUE(s->get_owns_provider());
             EXPECT_EQ(5.0f, wrap->get_control_detent_spacing(34));
             // the tolerance is 0.5: a drag 0.45 from a detent snaps, 0.55 does not
             c.limits[34] = {0.0f, 100.0f};
             // The tolerance matters only during a drag, since a value set outside one snaps
             // whatever the distance. Without this call the 10.55 below would not be shown as it
             // is.
             wrap->begin_control_edit(34);
             wrap->set_control_value(34, 10.45f);
             EXPECT_EQ(10.0f, wrap->get_control_value(34));
             wrap->set_control_value(34, 10.55f);
             EXPECT_EQ(10.55f, wrap->get_control_value(34));
             wrap->end_control_edit(34);
         }},
        {"ADD_wind_dial", 2, [](gui_builder& b) { return b.ADD_wind_dial(35, "f.png", "n.png"); },
         [](gui_widget* w, recording_controller&) {
             as<gui_wind_dial>(w);
             // At a scale of 2 only the class and the id are read back. The two picture names are
             // not checked in this row.
             EXPECT_EQ(35, w->getID());
         }},
        {"ADD_dropdown never owns the controller", 2, [](gui_builder& b) { return b.ADD_dropdown(40, true); },
         [](gui_widget* w, recording_controller& c) {
             if (auto* d = as<gui_dropdown>(w)) {
                 EXPECT_EQ(40, d->getID());
                 EXPECT_FALSE(d->owns_provider);   // the controller is deleted once, as the tree's owner
                 // The converted pointer is compared because the dropdown holds the controller in
                 // its dropdown role, whose address can differ from that of the whole object.
                 EXPECT_EQ(static_cast<gui_dropdown_provider*>(&c), d->provider);
                 EXPECT_EQ("dropdown.png", d->box_res);   // fixed art, never scaled
                 EXPECT_EQ("button_rad_nodis.png", d->item_res);
                 // The label and the items both use slot 93. The next row makes the same class
                 // with other styles, so the two calls cannot replace each other unseen.
                 EXPECT_EQ(93, d->label_style.main_col);
                 EXPECT_EQ(93, d->item_style.main_col);
             }
         }},
        {"ADD_dropdown_v11", 2, [](gui_builder& b) { return b.ADD_dropdown_v11(41); },
         [](gui_widget* w, recording_controller&) {
             if (auto* d = as<gui_dropdown>(w)) {
                 EXPECT_FALSE(d->owns_provider);
                 EXPECT_EQ("dropdown.png", d->box_res);
                 EXPECT_EQ("button_rad_v11_dropdown.png", d->item_res);
                 // In this variant both styles have -1 as their main font type. The box picture is
                 // the same as above, but the items use another one.
                 EXPECT_EQ(-1, d->label_style.main_type);
                 EXPECT_EQ(-1, d->item_style.main_type);
             }
         }},
        {"ADD_swipe_rocker", 1, [](gui_builder& b) { return b.ADD_swipe_rocker("r.png", 36, 1, 2, true); },
         [](gui_widget* w, recording_controller&) {
             as<gui_swipe_rocker>(w);
             EXPECT_EQ(36, w->getID());
         }},
    };
    for (const catalogue_row& r : rows) {
        SCOPED_TRACE(std::string(r.call) + " at " + std::to_string(r.scale));
        // The controller is declared before the builder and made anew for each row, so no tree,
        // limit or stack carries over. It is destroyed at the end of the row and takes the widgets
        // with it.
        recording_controller c;
        gui_builder b(&c, &g_pln_theme, r.scale);
        // An outer packer gives each call a container to build into, and one known parent to check
        // against.
        gui_packer* outer = b.START_packer("outer");
        gui_widget* w = r.make(b);
        // This assertion is in the test body, so a null result ends the whole table and not just
        // this row. The lines below would read through the pointer.
        ASSERT_NE(nullptr, w);
        // The widget just made must be the current one, because PROP_ calls act on it. This also
        // holds for the image radio button, whose group was ended before it was returned.
        EXPECT_EQ(w, b.get_cur_widget());
        // A scroller is the exception because its direct parent is the scroll controller and not
        // the outer packer. That row checks its own nesting.
        if (!dynamic_cast<gui_scroller*>(w)) {
            EXPECT_EQ(outer, w->get_parent());
        }
        // The check runs before the containers are closed, so it sees the values as the call left
        // them, before finish has run.
        r.check(w, c);
        while (!b.get_container_stack().empty()) b.END_custom_container();
        // Each container has been ended by the loop above, including the ones a START_ row left
        // open. Finishing then hands the outer packer to the controller as its root.
        b.finish();
        EXPECT_EQ(outer, c.get_root_widget());
    }
}

TEST_F(BuilderCatalogue, StationarySliderMakesNothing)
{
    recording_controller c;
    gui_builder b(&c, &g_pln_theme, 1.0f);
    gui_packer* p = b.START_packer("p");
    gui_widget* text = b.ADD_text(1, 0);
    b.ADD_stationary_slider(2, "x.png", true);
    // One child means only the text is there. A slider made by the call would have raised the
    // count to 2.
    EXPECT_EQ(1, p->count_children());
    b.PROP_text_set_just(just_right);   // still addresses the text
    // The property reached the text, so the call before it neither added a widget nor moved the
    // builder's current one.
    EXPECT_EQ(just_right, static_cast<gui_text*>(text)->just);
    b.END_packer();
    b.finish();
}

TEST_F(BuilderCatalogue, ScrollControllerContentTakesTheNextWidget)
{
    recording_controller c;
    gui_builder b(&c, &g_pln_theme, 1.0f);
    b.START_packer("p");
    // The returned scroller is also the builder's open container, so the next widget goes into the
    // scrolled area and not beside it.
    gui_scroller* content = b.START_scroll_controller(1, 1, 0, "");
    gui_widget* w = b.ADD_spacer_v(300);
    EXPECT_EQ(content, w->get_parent());
    // This single call closes all that START_scroll_controller opened, so the END_packer after it
    // ends the test's own packer. The two must stay in this order.
    b.END_scroll_controller();
    b.END_packer();
    b.finish();
}

} // namespace
