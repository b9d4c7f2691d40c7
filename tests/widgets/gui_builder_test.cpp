// The screen builder's outline: which container is open after each call,
// what becomes the root and the current widget, scaling of art and sizes,
// the segmented control and the image radio group, finish()'s hand-over, and
// every broken limit ignored with a debug line (this file also runs in
// test_widgets_asan, where a bad pointer or a leak stops it).
#include "recording_controller.h"
#include "widget_art.h"
#include "test_support.h"

#include "gui_builder.h"
#include "gui_button.h"
#include "gui_containers.h"
#include "gui_decorators.h"
#include "gui_image.h"
#include "gui_image_radio_button.h"
#include "gui_packer.h"
#include "gui_scroller.h"
#include "gui_slider.h"
#include "gui_tabview.h"
#include "gui_text_label.h"
#include "gui_widget.h"

#include "UTL_log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using halden_test::recording_controller;

namespace {

// A short name for the class of a widget, most derived first.
std::string kind(gui_widget* w)
{
    // Without this test a null would fail every cast below and come out as "widget", and the
    // tables could not tell no widget from one of an unlisted class.
    if (!w) return "null";
    // The first cast that fits decides the name, so a class has to be tested before any class it
    // derives from. A new name belongs above its base's line.
    if (dynamic_cast<gui_scroller*>(w)) return "scroller";
    if (dynamic_cast<gui_scroll_controller*>(w)) return "scroll_controller";
    if (dynamic_cast<gui_packer*>(w)) return "packer";
    if (dynamic_cast<gui_row_col*>(w)) return "row";
    if (dynamic_cast<gui_tabview*>(w)) return "tabview";
    if (dynamic_cast<gui_spacer*>(w)) return "spacer";
    if (dynamic_cast<gui_image_radio_button*>(w)) return "image_radio";
    if (dynamic_cast<gui_toggle_button*>(w)) return "toggle";
    return "widget";
}

// Keeps the order of its input, so a container stack reads outermost first, as the tables write
// it.
std::vector<std::string> kinds(const std::vector<gui_widget*>& ws)
{
    std::vector<std::string> out;
    for (gui_widget* w : ws) out.push_back(kind(w));
    return out;
}

// The log's ring for one test: the builder's debug lines are read back from it.
struct log_ring {
    // The log runs for the lifetime of the object, and the destructor stops it even when a failed
    // ASSERT leaves the test early. Tests with several steps compare counts before and after,
    // because lines from earlier steps are still in the ring.
    log_ring() { halden_log_start(); }
    ~log_ring() { halden_log_stop(); }
};

// Deletes what a test left parentless and the controller did not take.
void drop(gui_widget* w)
{
    // A widget with a parent is left alone, since the parent deletes it and a second delete would
    // follow.
    if (w && !w->get_parent()) delete w;
}

// One case of the table: the calls to make, then the open containers, current widget and root
// expected after them, all written as the names that kind() gives.
struct stack_case {
    const char* name;
    std::function<void(gui_builder&)> script;
    std::vector<std::string> stack;   // outermost first
    std::string cur;
    std::string root;
};

class Builder : public ::testing::Test {
protected:
    halden_test::art_stand_in art;   // the splitter measures its bar as it is made
    recording_controller ctl;
    int chosen = 0;
    int picked = 0;
};

// The scripts stop with containers still open, because the state in the middle of building is what
// is compared. All cases share the fixture's controller, so each finish() after the first also
// replaces the root of the case before.
TEST_F(Builder, StackRulesTable)
{
    const std::vector<stack_case> cases = {
        {"the first container opened is the root and the current widget",
         [](gui_builder& b) { b.START_packer("p"); }, {"packer"}, "packer", "packer"},
        {"an END_ call closes the top and clears the current widget",
         [](gui_builder& b) {
             // The current widget goes from the packer to the row, and END_row leaves none. It
             // does not fall back to the packer, although that is the top container again.
             b.START_packer("p");
             b.START_row(gui_row_col::align_left, gui_row_col::align_top, "r");
             b.END_row();
         },
         {"packer"}, "null", "packer"},
        {"an ADD_ call lands in the top container and becomes current",
         [](gui_builder& b) {
             // A leaf becomes current without being pushed: the stack still ends at the row that
             // holds it.
             b.START_packer("p");
             b.START_row(gui_row_col::align_left, gui_row_col::align_top, "r");
             b.ADD_spacer();
         },
         {"packer", "row"}, "spacer", "packer"},
        {"ADD_stationary_slider leaves the current widget",
         [](gui_builder& b) {
             // The spacer is there to be seen: it was current before the slider was added and
             // still is afterwards, so a PROP_ call here would reach the spacer.
             b.START_packer("p");
             b.ADD_spacer();
             b.ADD_stationary_slider(1, "x.png", true);
         },
         {"packer"}, "spacer", "packer"},
        {"END_segmented_control leaves the stack as before it",
         [](gui_builder& b) {
             // The row that holds the segments is closed by its own END_ call, which leaves the
             // packer on top and no current widget, like the other END_ calls.
             b.START_packer("p");
             b.BEGIN_segmented_control("a.png", "b.png", "c.png", 0, 93, 4);
             b.ADD_segment(1, "one");
             b.ADD_segment(2, "two");
             b.END_segmented_control();
         },
         {"packer"}, "null", "packer"},
        {"END_image_radio_group pops nothing",
         [this](gui_builder& b) {
             // The group is a mode of the builder and not a container, so ending it must leave the
             // row open that was open before it. The last button stays current.
             b.START_packer("p");
             b.START_row(gui_row_col::align_left, gui_row_col::align_top, "r");
             b.BEGIN_image_radio_group("sel.png", 5, &picked);
             b.ADD_image_radio_button("pic.png", 0, 0, 10, 10, 1);
             b.END_image_radio_group();
         },
         {"packer", "row"}, "image_radio", "packer"},
        {"END_tab pops nothing",
         [this](gui_builder& b) {
             // A tab is not on the stack either. The tab view stays the only open container, and
             // the spacer added in the tab is still current after END_tab.
             b.START_tabview("tab.png", 2, &chosen);
             b.BEGIN_tab(1, "one");
             b.ADD_spacer();
             b.END_tab();
         },
         {"tabview"}, "spacer", "tabview"},
        {"the scroll controller opens its content area",
         [](gui_builder& b) {
             // One call makes two widgets, the scroll controller and the scroller inside it, but
             // only the scroller is pushed, so that later children land in the content.
             b.START_packer("p");
             b.START_scroll_controller(1, 1, 0, "");
         },
         {"packer", "scroller"}, "scroller", "packer"},
        {"a scroll controller opened first is the root, its content area open",
         [](gui_builder& b) { b.START_scroll_controller(1, 1, 0, ""); }, {"scroller"}, "scroller",
         "scroll_controller"},
    };
    for (const stack_case& c : cases) {
        SCOPED_TRACE(c.name);
        gui_builder b(&ctl, &g_pln_theme, 1.0f);
        c.script(b);
        // Compared before finish(), which hands the tree over with whatever is still open.
        EXPECT_EQ(c.stack, kinds(b.get_container_stack()));
        EXPECT_EQ(c.cur, kind(b.get_cur_widget()));
        EXPECT_EQ(c.root, kind(b.get_root_widget()));
        b.finish();   // the controller owns the tree, whole
        // The builder keeps its root pointer after the hand-over, so both must name the same
        // widget.
        EXPECT_EQ(b.get_root_widget(), ctl.get_root_widget());
    }
}

TEST_F(Builder, ScrollControllerAsRootHoldsTheWholeTree)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    // The returned pointer is the inner content area, not the outer widget that becomes the root.
    gui_scroller* content = b.START_scroll_controller(1, 1, 0, "");
    gui_widget* leaf = b.ADD_spacer();
    b.END_scroll_controller();
    b.finish();
    // The next line follows leaf, so a null one has to stop the test first.
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(content, leaf->get_parent());
    // The outer widget holds the content area, which in turn holds the leaf, so handing over the
    // root alone hands over all three.
    EXPECT_TRUE(ctl.get_root_widget()->contains_child(content));
    EXPECT_EQ(nullptr, ctl.get_root_widget()->get_parent());
}

TEST_F(Builder, SecondTopLevelContainerHasNoParentAndIsNotTheRoot)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    gui_packer* first = b.START_packer("first");
    b.END_packer();
    // The stack is empty again after the first END_packer, so there is no container to put this
    // one in, and the root is already set. The caller is left as its owner.
    gui_packer* second = b.START_packer("second");
    b.END_packer();
    EXPECT_EQ(first, b.get_root_widget());
    EXPECT_EQ(nullptr, second->get_parent());
    EXPECT_FALSE(first->contains_child(second));
    delete second;   // nothing else owns it
    b.finish();
}

TEST_F(Builder, CustomWidgetOnEmptyStackIsCurrentNeverRoot)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    // Made without a parent and not taken by the builder either. It would leak if the test did not
    // move it into the packer further down.
    auto* w = new gui_spacer(1, 1, nullptr);
    EXPECT_EQ(w, b.ADD_custom_widget(w));
    EXPECT_EQ(w, b.get_cur_widget());
    EXPECT_EQ(nullptr, w->get_parent());
    // Only containers can become the root, so a custom leaf on an empty stack leaves the place
    // free for the packer opened next.
    EXPECT_EQ(nullptr, b.get_root_widget());
    // later it can be moved into an open container
    gui_packer* p = b.START_packer("p");
    auto* other = new gui_packer("", bkgnd_stretch, nullptr, "mine");
    // Adding the same widget again, now with a packer open, gives it the parent it lacked the
    // first time.
    b.ADD_custom_widget(w);
    // Unlike ADD_custom_widget this also pushes the widget, so it is both a child of p and the top
    // container until its END_ call.
    b.BEGIN_custom_container(other);
    EXPECT_EQ(p, w->get_parent());
    EXPECT_EQ(p, other->get_parent());
    EXPECT_EQ(other, b.get_top_container());
    b.END_custom_container();
    b.END_packer();
    b.finish();
}

TEST_F(Builder, PropAfterStartRowDecoratesRowAndAfterEndRowIsIgnored)
{
    log_ring ring;
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    b.START_packer("p");
    gui_row_col* row = b.START_row(gui_row_col::align_left, gui_row_col::align_top, "r");
    // Right after START_row the row is the current widget, so the decorator goes to it and not to
    // the packer around it.
    b.PROP_add_decorator_solid_bkgnd(3, 0.5f);
    EXPECT_EQ(1, row->count_decorators());
    EXPECT_NE(nullptr, dynamic_cast<gui_decorator_solid_bkgnd*>(row->get_nth_decorator(0)));
    b.END_row();
    const int before = halden_test::log_lines_with("builder:");
    // END_row has cleared the current widget. The call must not reach back to the row, whose count
    // stays at 1, and must not fall through to the open packer.
    b.PROP_add_decorator_solid_bkgnd(3, 0.5f);
    EXPECT_EQ(1, row->count_decorators());
    EXPECT_EQ(before + 1, halden_test::log_lines_with("builder:"));
    b.END_packer();
    b.finish();
}

TEST_F(Builder, FillRatioReachesOnlyLaterChildren)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    gui_row_col* row = b.START_row(gui_row_col::align_fill, gui_row_col::align_top, "r");
    gui_widget* a = b.ADD_spacer();
    gui_widget* c = b.ADD_spacer();
    // The ratio is a setting of the open row that is noted for each child as it is added. The two
    // spacers already there keep 0 and only the third gets 2.
    b.PROP_row_col_set_fill_ratio(2.0f);
    gui_widget* d = b.ADD_spacer();
    EXPECT_EQ(0.0f, row->ratios[a]);
    EXPECT_EQ(0.0f, row->ratios[c]);
    EXPECT_EQ(2.0f, row->ratios[d]);
    b.END_row();
    b.finish();
}

TEST_F(Builder, ScaleTouchesArtAtTwoAndSizesAtEveryScale)
{
    // One scale with the art name and the sizes expected at it, for the same unscaled input:
    // bounds of 101 by 51 and a padding of 3.
    struct row {
        float scale;
        const char* art;
        int right, top;
        int pad_x;
    };
    // Scaled sizes drop their fraction. At 1.5 the bounds become 151.5 and 76.5, kept as 151 and
    // 76, and the padding 4.5 becomes 4. The art name changes only at 2, so 1.5 still uses the
    // plain picture.
    const row rows[] = {
        {1.0f, "separator_hor_tight.png", 101, 51, 3},
        {1.5f, "separator_hor_tight.png", 151, 76, 4},
        {2.0f, "separator_hor_tight2x.png", 202, 102, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.scale);
        recording_controller c;
        gui_builder b(&c, &g_pln_theme, r.scale);
        gui_packer* p = b.START_packer("separator_hor_tight.png", bkgnd_h_caps, "p");
        b.PROP_widget_set_bounds(0, 0, 101, 51);
        b.PROP_packer_set_padding(3, 3);
        EXPECT_EQ(r.art, p->bkgnd_res);
        int bounds[4];
        p->get_bounds(bounds);
        EXPECT_EQ(0, bounds[0]);
        EXPECT_EQ(0, bounds[1]);
        EXPECT_EQ(r.right, bounds[2]);
        EXPECT_EQ(r.top, bounds[3]);
        EXPECT_EQ(r.pad_x, p->pad_x);
        // The scale mark goes in front of the dot of the extension. A name without a dot gets the
        // mark and a dot at its end.
        EXPECT_EQ(r.scale == 2.0f ? "name2x." : "name", b.res("name"));
        EXPECT_EQ("", b.res(""));
        b.END_packer();
        b.finish();
    }
}

TEST_F(Builder, PackSideSticksUntilTheNextPackCall)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    // No pack_ call comes before the first spacer, so that one shows the default side, pack_fill.
    gui_packer* p = b.START_packer("p");
    b.ADD_spacer();
    b.pack_center();
    b.ADD_spacer();
    b.ADD_spacer();
    b.pack_top();
    b.ADD_spacer();
    b.pack_left();
    b.ADD_spacer();
    b.pack_bottom();
    b.ADD_spacer();
    b.pack_right();
    b.ADD_spacer();
    b.pack_fill();
    b.ADD_spacer();
    using s = gui_packer::side_t;
    // One entry for each of the eight spacers, in the order they were added. pack_center appears
    // twice because two spacers followed that call.
    EXPECT_EQ((std::vector<s>{gui_packer::pack_fill, gui_packer::pack_center, gui_packer::pack_center,
                              gui_packer::pack_top, gui_packer::pack_left, gui_packer::pack_bottom,
                              gui_packer::pack_right, gui_packer::pack_fill}),
              p->sides);
    b.END_packer();
    b.finish();
}

TEST_F(Builder, SegmentsInIdOrderWithFirstMiddleLastArtAndPhaseColours)
{
    gui_builder b(&ctl, &g_pln_theme, 2.0f);
    b.START_packer("p");
    b.BEGIN_segmented_control("first.png", "middle.png", "last.png", 0, 5, 6);
    // Added as 7, 3, 5 on purpose, so that the order of the calls and the order of the ids cannot
    // be confused below.
    b.ADD_segment(7, "seven");
    b.ADD_segment(3, "three");
    b.ADD_segment(5, "five");
    // Colours are kept by segment id and phase until END_segmented_control makes the buttons.
    // Phase 4 of segment 3 is given twice to show that the calls are applied in order: 69 first,
    // then 12 over it.
    b.PROP_segment_state_color(3, 4, 69);
    b.PROP_segment_state_color(3, 1, 93);
    b.PROP_segment_state_color(3, 4, 12);   // a later call for the same phase wins
    b.PROP_segment_state_color(9, 1, 5);    // no such segment: never used
    gui_row_col* row = b.END_segmented_control();
    // The loop fetches three children by number, so a wrong count stops the test here.
    ASSERT_EQ(3, row->count_children());
    EXPECT_EQ(gui_row_col::fill_proportional, row->fill);
    EXPECT_EQ(gui_row_col::align_fill, row->align_h);
    EXPECT_EQ(gui_row_col::align_v_fill, row->align_v);
    // Children stand in rising id order, and the art follows the position and not the id: lowest
    // id the first picture, highest the last, those between the middle one.
    const int ids[] = {3, 5, 7};
    const char* arts[] = {"first2x.png", "middle2x.png", "last2x.png"};
    const char* labels[] = {"three", "five", "seven"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* t = dynamic_cast<gui_toggle_button*>(row->get_nth_child(i));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(ids[i], t->getID());
        EXPECT_EQ(arts[i], t->art_res);
        EXPECT_EQ(labels[i], t->phase_label[0]);
        EXPECT_EQ(12, t->label_margin);   // 6 at scale 2
        EXPECT_EQ(0, t->min_width);
        // Every segment has the same ratio in a row that fills in proportion, and no minimum width
        // of its own, so no label claims a larger share.
        EXPECT_EQ(1.0f, row->ratios[t]);
        // The provider is held as a different type, so it is cast back to the controller before
        // the two addresses are compared.
        EXPECT_EQ(&ctl, dynamic_cast<recording_controller*>(t->provider));
    }
    // Child 0 is the segment with id 3. The loop above has already proved the class with
    // dynamic_cast, so a static_cast will do here.
    auto* three = static_cast<gui_toggle_button*>(row->get_nth_child(0));
    EXPECT_EQ(12, three->phase_style[4].main_col) << "69, then 12 in call order";
    EXPECT_EQ(93, three->phase_style[1].main_col);
    EXPECT_EQ(5, three->phase_style[0].main_col) << "set_all_label's colour elsewhere";
    EXPECT_EQ("three", three->phase_label[4]);
    // Child 1 has id 5 and no colour call of its own. It keeps the control's colour 5 in phase 4,
    // where its neighbour has 12.
    auto* five = static_cast<gui_toggle_button*>(row->get_nth_child(1));
    EXPECT_EQ(5, five->phase_style[4].main_col);
    // END_ has to clear what was collected. Otherwise segments 3, 5 and 7 and their colours would
    // turn up again in the next control built below.
    EXPECT_FALSE(b.in_segmented_control);
    EXPECT_TRUE(b.segment_labels.empty());
    EXPECT_TRUE(b.segment_phase_colors.empty());
    // one segment takes the first art, two the first and the last; a named
    // style fills the labels' style
    b.BEGIN_segmented_control("first.png", "middle.png", "last.png", gui_font_style(3), 6);
    b.ADD_segment(1, "one");
    gui_row_col* one = b.END_segmented_control();
    auto* only = static_cast<gui_basic_button*>(one->get_nth_child(0));
    EXPECT_EQ("first2x.png", only->art_res);
    // The expected values are looked up from the same named style instead of being written as
    // numbers, so the check holds if the style is changed.
    gui_font_style_info named;
    font_style_from_enum(3, &named);
    EXPECT_EQ(named.main_type, only->phase_style[0].main_type);
    EXPECT_EQ(named.main_col, only->phase_style[0].main_col);
    // With two segments there is none between the ends, so the middle picture is not used at all.
    b.BEGIN_segmented_control("first.png", "middle.png", "last.png", 0, 93, 6);
    b.ADD_segment(1, "one");
    b.ADD_segment(2, "two");
    gui_row_col* two = b.END_segmented_control();
    EXPECT_EQ("first2x.png", static_cast<gui_basic_button*>(two->get_nth_child(0))->art_res);
    EXPECT_EQ("last2x.png", static_cast<gui_basic_button*>(two->get_nth_child(1))->art_res);
    b.END_packer();
    b.finish();
}

TEST_F(Builder, SegmentClickTogglesItsOwnValueThroughTheController)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    b.START_packer("p");
    b.BEGIN_segmented_control("first.png", "middle.png", "last.png", 0, 93, 6);
    b.ADD_segment(3, "three");
    b.ADD_segment(5, "five");
    gui_row_col* row = b.END_segmented_control();
    b.END_packer();
    b.finish();
    // Child 1 is the segment with id 5. The click is given straight to the button, after finish(),
    // and must set value 5 to 1 through the controller while value 3 stays 0: the segments are
    // separate toggles, not one shared choice.
    static_cast<gui_toggle_button*>(row->get_nth_child(1))->got_action_click();
    EXPECT_EQ(1.0f, ctl.values[5]);
    EXPECT_EQ(0.0f, ctl.values[3]);
}

TEST_F(Builder, StandardStacksForValueAndActionButtons)
{
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    b.START_packer("p");
    gui_basic_button* value = b.ADD_toggle_button_std_text("check", 1, 0);
    gui_basic_button* action = b.ADD_action_button_std_text("push", 2);
    // phase_pic gives the art row for each of the six phases. Copying it into a vector lets all
    // six be compared in one check.
    const std::vector<int> value_rows(value->phase_pic, value->phase_pic + 6);
    const std::vector<int> action_rows(action->phase_pic, action->phase_pic + 6);
    // The two kinds differ only in phases 1 and 2: a value button takes rows 4 and 3 there, an
    // action button rows 3 and 4.
    EXPECT_EQ((std::vector<int>{2, 4, 3, 5, 0, 1}), value_rows);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 0, 1}), action_rows);
    EXPECT_EQ(6, value->art_rows);
    EXPECT_EQ(4, value->art_label_gap);
    EXPECT_EQ(0, action->art_label_gap);
    // An ordinary toggle with its own art, turned into a checkbox by the next call. It must be the
    // current widget at that point and ends up with the same rows as the standard value button.
    b.ADD_toggle_button("t.png", 3, "t", 0, false, true);
    b.PROP_button_make_toggle_into_checkbox();
    auto* t = static_cast<gui_basic_button*>(b.get_cur_widget());
    EXPECT_EQ(value_rows, std::vector<int>(t->phase_pic, t->phase_pic + 6));
    b.END_packer();
    b.finish();
}

TEST_F(Builder, ImageRadioButtonsShareTheGroupInt)
{
    gui_builder b(&ctl, &g_pln_theme, 2.0f);
    b.START_packer("p");
    // The frame art, its colour and the address of the int are held by the builder until the group
    // ends and given to each button added in between. The art name is scaled already here.
    b.BEGIN_image_radio_group("sel.png", 7, &picked);
    EXPECT_EQ("sel2x.png", b.radio_group_res);
    gui_image_radio_button* one = b.ADD_image_radio_button("pic.png", 0, 0, 16, 16, 11);
    gui_image_radio_button* two = b.ADD_image_radio_button("pic.png", 16, 0, 32, 16, 12);
    b.END_image_radio_group();
    // Ending the group clears the builder's fields, while the checks below show that the buttons
    // still have their own frame name and address.
    EXPECT_FALSE(b.in_image_radio_group);
    EXPECT_EQ(nullptr, b.radio_group_value);
    EXPECT_EQ("", b.radio_group_res);
    ASSERT_NE(nullptr, two);
    // Both buttons hold the same address, which is what makes them one group: a choice written by
    // one is seen by the other.
    EXPECT_EQ(&picked, one->get_selection());
    EXPECT_EQ(&picked, two->get_selection());
    EXPECT_EQ("sel2x.png", two->get_frame_res());
    EXPECT_EQ(7, two->get_frame_color());
    EXPECT_EQ("pic2x.png", two->get_image_res());
    EXPECT_EQ(16, two->get_image_region()[0]);   // art pixels, never scaled
    EXPECT_EQ(32, two->get_image_region()[2]);
    b.END_packer();
    b.finish();
}

// The PROP_ calls on the current widget at scale 2: pixel sizes and art
// scaled, colours, alignments and ids as given.
TEST_F(Builder, PropCallsOnTheCurrentWidget)
{
    gui_builder b(&ctl, &g_pln_theme, 2.0f);
    b.START_packer("p");
    auto* btn = b.ADD_action_button("dg_pushbutton.png", 1, "go", 0, true, true, false);
    // Replaces the id 1 that the button was made with.
    b.PROP_set_id(7);
    b.PROP_set_help_tip("tip");
    // Both numbers are sizes on screen and scale: 30 becomes 60 and 5 becomes 10.
    b.PROP_button_set_width_minima(30, 5);
    b.PROP_button_set_focus_res("ring.png");
    // This sets all six phases at once, so it has to come before the label for phase 2. The other
    // way round it would wipe that label out.
    b.PROP_button_set_all_label("all", 12);
    b.PROP_button_set_phase_label(2, "on", 13);
    b.PROP_button_set_label_align(just_right);
    // The log starts only here, so the count of 0 below speaks for the decorator calls and not for
    // the calls before them.
    log_ring ring;
    b.PROP_add_decorator_solid_bkgnd(1, 0.5f);
    b.PROP_add_decorator_rounded_solid_bkgnd(4, 4, 3.7f);
    b.PROP_add_decorator_clipped_rrect(4.3f);
    b.PROP_add_decorator_tex_bkgnd("bg.png", 1.0f, pos_stretch, pos_stretch);
    b.PROP_add_decorator_focus_ring("ring.png");
    b.PROP_add_decorator_frame("a.png", "b.png");
    // A decorator made by the caller joins the list after the builder's own. It is given the
    // button as its owner, the same widget that is current.
    b.PROP_add_decorator(new gui_decorator_solid_bkgnd(btn, 3, 1.0f));
    EXPECT_EQ(0, halden_test::log_lines_with("builder:"));
    EXPECT_EQ(7, btn->getID());
    EXPECT_EQ("tip", btn->help_tip);
    EXPECT_EQ(60, btn->min_width);
    EXPECT_EQ(10, btn->label_margin);
    EXPECT_EQ("ring2x.png", btn->focus_res);
    EXPECT_EQ("all", btn->phase_label[0]);
    EXPECT_EQ(12, btn->phase_style[0].main_col);
    EXPECT_EQ("on", btn->phase_label[2]);
    EXPECT_EQ(13, btn->phase_style[2].main_col);
    EXPECT_EQ(just_right, btn->label_align);
    // Decorators are numbered from 0 in call order, and the checks below fetch them by that
    // number. A call put in among those above would shift them.
    EXPECT_EQ(7, btn->count_decorators());
    // the rounded background: one colour, opaque, its radius in whole points and unscaled
    auto* rounded = dynamic_cast<gui_decorator_rounded_solid_bkgnd*>(btn->get_nth_decorator(1));
    ASSERT_NE(nullptr, rounded);
    EXPECT_EQ(3, rounded->radius());
    EXPECT_EQ(4, rounded->colour());
    EXPECT_EQ(1.0f, rounded->alpha());
    // the clipped corners: the radius times the scale, not rounded
    auto* clipped = dynamic_cast<gui_decorator_clipped_roundrect*>(btn->get_nth_decorator(2));
    ASSERT_NE(nullptr, clipped);
    EXPECT_FLOAT_EQ(8.6f, clipped->radius());
    // art names take the scale's variant
    auto* tex = dynamic_cast<gui_decorator_tex_bkgnd*>(btn->get_nth_decorator(3));
    ASSERT_NE(nullptr, tex);
    EXPECT_EQ("bg2x.png", tex->resource());
    auto* ring_art = dynamic_cast<gui_decorator_focus_ring*>(btn->get_nth_decorator(4));
    ASSERT_NE(nullptr, ring_art);
    EXPECT_EQ("ring2x.png", ring_art->resource());
    auto* frame = dynamic_cast<gui_decorator_depth_frame*>(btn->get_nth_decorator(5));
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ("a2x.png", frame->mask());
    EXPECT_EQ("b2x.png", frame->frame());

    // The text is now the current widget, so the PROP_text_ calls reach it and no longer the
    // button. The image below takes over in the same way.
    auto* text = b.ADD_text_static("t", 0);
    b.PROP_text_set_wrapping(false);
    b.PROP_text_set_just(just_center);
    EXPECT_FALSE(text->wrapping);
    EXPECT_EQ(just_center, text->just);
    auto* img = b.ADD_image_static("pic.png", pos_start, pos_start, 1.0f, false);
    b.PROP_image_set_scale(3.0f);
    EXPECT_EQ(3.0f, img->scale) << "the image's own factor, not times the builder's";
    b.END_packer();
    b.finish();
}

// The rounded background has one colour and a radius in whole points: a
// second colour is said to be unused, and a radius of any size, NaN
// included, becomes a whole number of 0 or more.
TEST_F(Builder, RoundedBackgroundTakesOneColourAndAWholeRadius)
{
    // Each row gives a second colour and a radius, then the radius expected and how many lines
    // about an unused colour. The builder's scale is 2, yet 6.9 gives 6 and not 13, so the radius
    // is cut and not scaled. Turning NaN or 1e20 straight into an int is undefined in C++, so
    // those rows need a check before the conversion.
    const struct {
        const char* name;
        int colour_b;
        float radius;
        int want_radius;
        int unused_lines;
    } rows[] = {
        {"a second colour", 5, 6.9f, 6, 1},
        {"the same colour twice", 4, 6.0f, 6, 0},
        {"a negative radius", 4, -5.0f, 0, 0},
        {"NaN", 4, std::nanf(""), 0, 0},
        {"past the int range", 4, 1e20f, INT_MAX, 0},
    };
    log_ring ring;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        gui_builder b(&ctl, &g_pln_theme, 2.0f);
        gui_packer* p = b.START_packer("p");
        // The log runs over all the rows, so each row compares with the count at its own start.
        const int before = halden_test::log_lines_with("unused");
        b.PROP_add_decorator_rounded_solid_bkgnd(4, r.colour_b, r.radius);
        EXPECT_EQ(before + r.unused_lines, halden_test::log_lines_with("unused"));
        auto* d = dynamic_cast<gui_decorator_rounded_solid_bkgnd*>(p->get_nth_decorator(0));
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(r.want_radius, d->radius());
        // The first colour is the one that counts, also where the second differs.
        EXPECT_EQ(4, d->colour());
        b.END_packer();
        b.finish();
    }
}

TEST_F(Builder, FinishReplacesTheRootInPlace)
{
    // a host tree whose slot holds the controller's first root; the
    // controller goes first, taking its root out of the host
    auto host = std::make_unique<gui_packer>("", bkgnd_stretch, nullptr, "host");
    recording_controller own;
    // Takes the first slot of the host, so the old root sits in slot 1. A replacement that was
    // merely put at the front would be noticed.
    new gui_spacer(1, 1, host.get());
    auto* old_root = new gui_packer("", bkgnd_stretch, nullptr, "old");
    own.set_this_as_my_root_widget(old_root);
    // The root is given to its controller first and then hung into the host, so it has both an
    // owner and a parent when finish() runs.
    old_root->set_parent(host.get());
    ASSERT_EQ(2, host->count_children());

    gui_builder b(&own, &g_pln_theme, 1.0f);
    gui_packer* fresh = b.START_packer("fresh");
    b.ADD_spacer();
    b.END_packer();
    b.finish();
    EXPECT_EQ(fresh, own.get_root_widget());
    EXPECT_EQ(host.get(), fresh->get_parent());
    // Still two children: the new root took the slot of the old one instead of being added beside
    // it.
    EXPECT_EQ(2, host->count_children());
    EXPECT_EQ(fresh, host->get_nth_child(1));
    EXPECT_EQ(&own, fresh->get_owning_controller());
}

// Every limit a caller may break: ignored with one debug line, nothing
// dereferenced, the stack never popped empty, nothing handed over leaked.
TEST_F(Builder, BrokenLimitsTable)
{
    // A case is one script that breaks exactly one limit. The loop expects one debug line from it,
    // so the other calls in the script must be valid.
    struct broken {
        const char* name;
        std::function<void(gui_builder&)> script;
    };
    const std::vector<broken> cases = {
        {"END_ on an empty stack", [](gui_builder& b) { b.END_row(); }},
        {"END_custom_container on an empty stack", [](gui_builder& b) { b.END_custom_container(); }},
        {"bounds on an empty stack", [](gui_builder& b) { b.PROP_widget_set_bounds(0, 0, 1, 1); }},
        {"fill ratio on an empty stack", [](gui_builder& b) { b.PROP_row_col_set_fill_ratio(1); }},
        {"pack_ on an empty stack", [](gui_builder& b) { b.pack_top(); }},
        {"split_limits on an empty stack", [](gui_builder& b) { b.split_limits(1, 2, 3, 4); }},
        {"BEGIN_tab on an empty stack", [](gui_builder& b) { b.BEGIN_tab(1, "x"); }},
        {"END_tab on an empty stack", [](gui_builder& b) { b.END_tab(); }},
        {"ADD_ on an empty stack", [](gui_builder& b) { b.ADD_spacer(); }},
        {"ADD_text with a binding on an empty stack",
         [this](gui_builder& b) { b.ADD_text(bind_int(&picked, 0, 9), 0); }},
        {"ADD_toggle with a binding on an empty stack",
         [](gui_builder& b) {
             // Static because the lambda captures nothing and the binding holds the address of the
             // flag, which would otherwise end with the lambda's call.
             static bool flag;
             b.ADD_toggle_button_std_text("x", bind_bool(&flag), 0);
         }},
        {"PROP_ with no current widget", [](gui_builder& b) { b.PROP_set_id(4); }},
        {"PROP_add_decorator with no current widget",
         [](gui_builder& b) {
             // A decorator needs an owner when it is made, so a local spacer serves as one. The
             // builder never sees that spacer and has no current widget to put the decorator on.
             gui_spacer owner(1, 1, nullptr);
             b.PROP_add_decorator(new gui_decorator_solid_bkgnd(&owner, 1, 1));
         }},
        {"PROP_ on another class",
         [](gui_builder& b) {
             b.START_packer("p");
             b.PROP_text_set_wrapping(false);
         }},
        {"pack_ on a row",
         [](gui_builder& b) {
             // A row is an open container too, but pack sides belong to packers, so the class of
             // the top container is checked and not just that there is one.
             b.START_row(gui_row_col::align_left, gui_row_col::align_top, "r");
             b.pack_left();
         }},
        {"fill ratio on a packer",
         [](gui_builder& b) {
             b.START_packer("p");
             b.PROP_row_col_set_fill_ratio(2);
         }},
        {"a button PROP_ after END_",
         [](gui_builder& b) {
             // The button still exists inside the packer, but END_packer has cleared the current
             // widget, so the label call finds nothing to change.
             b.START_packer("p");
             b.ADD_action_button_std_text("x", 1);
             b.END_packer();
             b.PROP_button_set_all_label("y", 3);
         }},
        {"BEGIN_tab on a packer",
         [](gui_builder& b) {
             b.START_packer("p");
             b.BEGIN_tab(1, "x");
         }},
        {"an image radio button outside a group",
         [](gui_builder& b) {
             b.START_packer("p");
             b.ADD_image_radio_button("x.png", 0, 0, 1, 1, 1);
         }},
        {"finish() without a root", [](gui_builder& b) { b.finish(); }},
        {"ADD_custom_widget without a widget", [](gui_builder& b) { b.ADD_custom_widget(nullptr); }},
        {"BEGIN_custom_container without a widget",
         [](gui_builder& b) {
             // The null must not be pushed or taken as the root; the packer opened next still gets
             // that place.
             b.BEGIN_custom_container(nullptr);
             b.START_packer("p");   // still the root
         }},
        {"a button phase outside 0..5",
         [](gui_builder& b) {
             b.START_packer("p");
             b.ADD_action_button_std_text("x", 1);
             // A button has phases 0 to 5, so 6 is the first number past the end.
             b.PROP_button_set_phase_label(6, "y", 3);
         }},
        {"a segment phase outside 0..5",
         [](gui_builder& b) {
             // No container is open, so the control's own row becomes the root. Phase -1 is the
             // first number below the range.
             b.BEGIN_segmented_control("a.png", "b.png", "c.png", 0, 93, 2);
             b.ADD_segment(1, "one");
             b.PROP_segment_state_color(1, -1, 3);
             b.END_segmented_control();
         }},
        {"END_ once more than opened",
         [](gui_builder& b) {
             // The first END_packer empties the stack and the second finds nothing to close. The
             // root stays set, so the tree is still handed over after the script.
             b.START_packer("p");
             b.END_packer();
             b.END_packer();
         }},
    };
    log_ring ring;
    for (const broken& c : cases) {
        SCOPED_TRACE(c.name);
        // A controller for each case, so no case finds a root left by the one before, and each
        // tree goes when its case ends.
        recording_controller own;
        gui_builder b(&own, &g_pln_theme, 1.0f);
        const int before = halden_test::log_lines_with("builder:");
        c.script(b);
        // Exactly one line: none would mean that the mistake passed unnoticed, and two that one
        // mistake was reported again further on.
        EXPECT_EQ(before + 1, halden_test::log_lines_with("builder:"));
        // Hands the tree to the controller so that it is deleted. Cases without a root skip this,
        // since finish() would only log its own line about the missing root.
        if (b.get_root_widget()) b.finish();
    }
}

TEST_F(Builder, FinishWithoutControllerOrTwiceIsIgnored)
{
    log_ring ring;
    {
        gui_builder b(nullptr, &g_pln_theme, 1.0f);
        gui_packer* p = b.START_packer("p");
        gui_widget* s = b.ADD_spacer();
        b.END_packer();
        // Without a controller there is nobody to hand the tree to, so finish() logs a line and
        // leaves it with the test.
        b.finish();
        EXPECT_EQ(1, halden_test::log_lines_with("finish() without a controller"));
        delete p;   // nobody took it
        (void)s;
    }
    gui_builder b(&ctl, &g_pln_theme, 1.0f);
    gui_packer* p = b.START_packer("p");
    b.END_packer();
    b.finish();
    b.finish();   // would delete the root it hands over again
    // The log covers both halves of the test, but the two messages differ, so each can be counted
    // from the start of the ring.
    EXPECT_EQ(1, halden_test::log_lines_with("finish() called again"));
    // The root is still the same packer after the second call, neither deleted nor replaced.
    EXPECT_EQ(p, ctl.get_root_widget());
}

TEST_F(Builder, NullThemeAndControllerGiveNoArtAndNoProvider)
{
    // Both the controller and the theme are missing here; the second builder below lacks only the
    // theme.
    gui_builder b(nullptr, nullptr, 1.0f);
    gui_packer* p = b.START_packer("p");
    gui_action_button* a = b.ADD_action_button_std_text("x", 1);
    gui_slider* s = b.ADD_detent_slider(2, 5, "t.png", "k.png", "f.png", false, 10);
    b.START_scroll_controller(1, 1, 0, "");   // the default theme's bars
    b.END_scroll_controller();
    b.END_packer();
    // The button, the slider and the scroll controller. The scroller and the bars lie deeper in
    // the tree and are not counted.
    EXPECT_EQ(3, p->count_children());
    EXPECT_EQ("", a->focus_res);
    EXPECT_EQ(nullptr, a->provider);
    EXPECT_EQ(nullptr, s->get_provider());
    // Nothing took the tree over, as there is no controller, so the test deletes it through its
    // parentless root.
    drop(p);

    gui_builder themeless(&ctl, nullptr, 1.0f);
    themeless.START_v_splitter(0, 0, 3);   // measures the default theme's bar
    // Opened inside the splitter, so it has to be closed before it.
    themeless.START_disclosure(4, "x", "", bkgnd_stretch);
    themeless.END_disclosure();
    themeless.END_v_splitter();
    themeless.finish();
    // The splitter is the root and the disclosure its one child, so both were made without a theme
    // and nested as usual.
    EXPECT_EQ(1, ctl.get_root_widget()->count_children());
}

} // namespace
