// The dropdown on a recording provider, with art sizes of the test's own
// (box 100 x 30, item art four rows of 20) and the made-up font: item
// buttons kept per index and hidden as the list shrinks, the popup's tree,
// presses through the dispatcher that choose, cancel and reopen, the box's
// placement and label, its minimum size, the wheel and the cursor.
#include "gui_dropdown.h"

#include "event_fixture.h"

#include "gui_button.h"
#include "gui_decorators.h"
#include "gui_mouse_catcher.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_widget_tree.h"

#include "OGL_draw_context.h"
#include "mnw.h"

#include "fake_font.h"
#include "recording_controller.h"
#include "widget_art.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// The tests build a dropdown on a provider that logs its calls, drive it with draws and with
// presses sent through the dispatcher, and compare the log, the widget tree and the geometry with
// expected values. make() places a dropdown under the root, and set_labels() must run before it
// for the first buttons to match. A click on the box opens the popup but does not place it, so
// lay_out_popup() has to follow before a press can land on an item. Draws pick up a changed list,
// and writes() empties the log so that later checks start afresh.
constexpr int k_id = 7;

// Says when the list must be read again, and when it was deleted.
class list_provider : public halden_test::recording_controller {
public:
    // The flag is written at the very end of the provider's life, so it must outlive the provider.
    // A test that points it at a local has to set the pointer back to null before that local goes
    // out of scope.
    ~list_provider() override
    {
        if (deleted) *deleted = true;
    }
    bool dd_contents_changed(int dd) override
    {
        log.push_back("dd_contents_changed " + std::to_string(dd));
        // Asking clears the flag, so one set_labels() is answered with true once and a second draw
        // finds nothing new.
        return std::exchange(changed, false);
    }
    // Swaps the whole list and announces it. The dropdown's buttons stay as they are until it next
    // asks dd_contents_changed() or is told to rebuild.
    void set_labels(const std::vector<std::string>& labels)
    {
        auto& list = items[k_id];
        list.clear();
        // Ids equal positions: {"One", "Two"} gives ids 0 and 1, so a test can use an item's index
        // where the provider expects its id.
        for (size_t i = 0; i < labels.size(); ++i) list.emplace_back(int(i), labels[i]);
        changed = true;
    }
    bool changed = false;
    // Not owned; null means that no test is watching for the deletion.
    bool* deleted = nullptr;
};

// Notes a cancel, which the dropdown itself ignores.
class noting_dropdown : public gui_dropdown {
public:
    using gui_dropdown::gui_dropdown;
    void popup_was_cancelled() override { ++cancels; }
    int cancels = 0;
};

class Dropdown : public event_test {
protected:
    void SetUp() override
    {
        event_test::SetUp();
        // The cursor test overwrites the global mouse position, so it is kept here and put back in
        // TearDown().
        saved_mouse_[0] = mnw.mouse_x;
        saved_mouse_[1] = mnw.mouse_y;
        art.add("box.png", 100, 30);
        // Four rows share the height of 80, which makes each item 20 high.
        art.add("items.png", 60, 80);
        label_style.main_font = &font;
        item_style.main_font = &font;
        // Set before any make(), so a new dropdown starts with three buttons without needing a
        // draw.
        provider.set_labels({"Alpha", "Bravo", "Charlie"});
    }
    void TearDown() override
    {
        mnw.mouse_x = saved_mouse_[0];
        mnw.mouse_y = saved_mouse_[1];
        event_test::TearDown();
    }

    // 200 x 50 at (20, 100) under the root; the root owns it.
    noting_dropdown& make(gui_dropdown_provider* p = nullptr, bool owns = false, const std::string& box = "box.png")
    {
        // A null p picks the fixture's own provider. That one is a member, so owns may be true
        // only when p is a provider made with new.
        auto* dd = new noting_dropdown(k_id, box, p ? p : &provider, root, label_style, owns, "items.png", item_style);
        // The widget is 50 high and the art 30, which leaves 10 above and below: the box covers y
        // 110 to 140.
        dd->set_bounds(20, 100, 220, 150);
        // Only the fixture's provider is quieted, so its next draw rebuilds nothing until a test
        // announces a change. A provider passed in keeps its flag.
        provider.changed = false;
        return *dd;
    }
    // Where the popup host puts the popup, as its draw would.
    static void lay_out_popup(gui_dropdown& dd)
    {
        gui_widget* popup = dd.get_popup_widget();
        int w = 0, h = 0, left = 0, top = 0, min_width = 0;
        // The width comes first because the height is asked for that width.
        popup->get_minimum_width(w);
        popup->get_minimum_height(w, h);
        dd.get_preferred_popup_coords(left, top, min_width);
        // The popup grows down from top, and its width is the larger of its own and the
        // dropdown's. With left 20, a natural width of 60 and a min_width of 200, the right side
        // is at 220.
        const int r[4] = {left, top - h, left + std::max(w, min_width), top};
        gui_repack_recursive(popup, r);
    }
    static std::array<float, 2> centre_of(gui_widget* w)
    {
        int b[4];
        w->get_bounds(b);
        // Halved as floats, so an odd sum keeps its half: bounds 20 and 221 give 120.5.
        return {float(b[0] + b[2]) / 2, float(b[1] + b[3]) / 2};
    }
    // The provider's writes: its answers to questions left out.
    std::vector<std::string> writes()
    {
        // Keeps the lines that start with "dd_set" but clears the whole log, so each call reports
        // just what was written since the last clearing.
        std::vector<std::string> out;
        for (const std::string& l : provider.log)
            if (l.rfind("dd_set", 0) == 0) out.push_back(l);
        provider.log.clear();
        return out;
    }
    void click(float x, float y)
    {
        press(x, y);
        release(x, y);
    }

    halden_test::art_stand_in art;
    halden_test::fake_font font;
    // The two styles use different colour slots, 52 for the box label and 54 for the items, so a
    // check on the slot also shows which style was used.
    gui_font_style_info label_style{font_std, 52};
    gui_font_style_info item_style{font_std, 54};
    list_provider provider;

private:
    float saved_mouse_[2] = {};
};

} // namespace

TEST_F(Dropdown, ItemButtonsAreMadeOncePerIndexAndHiddenWhenTheListShrinks)
{
    noting_dropdown& dd = make();
    ASSERT_EQ(dd.button_count, 3);
    // A copy of the pointers, compared after every rebuild to show that the same three objects are
    // still in use.
    const std::vector<gui_radio_button*> first = dd.item_buttons;

    OGL_draw_context ctx;
    int b[4];
    dd.get_bounds(b);
    // Added straight to the list without setting changed, so the draw below must go on with three
    // buttons although four items exist.
    provider.items[k_id].emplace_back(3, "Delta");   // not announced: no rebuild
    dd.draw(&ctx, b, b);
    EXPECT_EQ(dd.button_count, 3);

    struct step {
        std::vector<std::string> labels;
        int buttons;
    };
    // The steps build on each other. The count is the largest list seen so far: three grows to
    // five, then stays at five for lists of two, four and none.
    const step steps[] = {
        {{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}, 5},
        {{"One", "Two"}, 5},
        {{"A", "B", "C", "D"}, 5},
        {{}, 5},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(std::to_string(s.labels.size()) + " items");
        provider.set_labels(s.labels);
        // The draw is what asks the provider and brings the buttons up to date; set_labels() alone
        // would leave them as they were.
        dd.draw(&ctx, b, b);
        ASSERT_EQ(dd.button_count, s.buttons);
        ASSERT_EQ(dd.item_buttons.size(), size_t(s.buttons));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), dd.item_buttons.begin())) << "never replaced";
        EXPECT_EQ(dd.popup_list->count_children(), s.buttons) << "never deleted";
        for (int j = 0; j < s.buttons; ++j) {
            SCOPED_TRACE("button " + std::to_string(j));
            gui_radio_button* btn = dd.item_buttons[size_t(j)];
            // With two labels and five buttons, 0 and 1 carry text in slot 54 at full opacity,
            // while 2 to 4 are blank, in slot 93 and at opacity 0.
            const bool shown = j < int(s.labels.size());
            for (int p = 0; p < 6; ++p) {
                EXPECT_EQ(btn->phase_label[p], shown ? s.labels[size_t(j)] : "");
                EXPECT_EQ(btn->phase_style[p].main_col, shown ? 54 : 93);
            }
            EXPECT_EQ(btn->get_own_opacity(), shown ? 1.0f : 0.0f);
        }
    }
    // Drops the strings the draws queued, since this test looks at the buttons and not at the
    // output.
    ctx.layers.clear();
}

TEST_F(Dropdown, ThePopupIsACatcherAroundAZoomingColumnOfRadioItems)
{
    noting_dropdown& dd = make();
    auto* catcher = dynamic_cast<gui_mouse_catcher*>(dd.get_popup_widget());
    ASSERT_NE(catcher, nullptr);
    // The popup hangs outside the root's tree, so laying out the root does not place it. The chain
    // below it runs catcher, scroller, content area, column, buttons.
    EXPECT_EQ(catcher->get_parent(), nullptr);
    EXPECT_EQ(catcher->provider, dd.popup_denier);
    EXPECT_EQ(catcher->get_nth_child(0), dd.popup_scroller);

    gui_scroll_controller* sc = dd.popup_scroller;
    EXPECT_EQ(sc->scroll_h, 0);
    EXPECT_EQ(sc->scroll_v, 1);
    EXPECT_EQ(sc->theme, &g_pln_theme);
    // The wheel test relies on this, as it reads the content area's zoom level.
    EXPECT_EQ(sc->get_content_area()->zoomable, 1);
    EXPECT_EQ(sc->get_content_area()->bkgnd_res, "");
    EXPECT_EQ(sc->get_content_area()->get_nth_child(0), dd.popup_list);

    gui_row_col* list = dd.popup_list;
    EXPECT_EQ(list->label, "Child Popup");
    EXPECT_EQ(list->orientation, gui_vertical);
    EXPECT_EQ(list->fill, gui_row_col::fill_natural);
    EXPECT_EQ(list->align_h, gui_row_col::align_fill);
    EXPECT_EQ(list->align_v, gui_row_col::align_v_fill);
    EXPECT_EQ(list->next_ratio, 1.0f);
    ASSERT_EQ(list->count_decorators(), 1);
    EXPECT_NE(dynamic_cast<gui_decorator_solid_bkgnd*>(list->get_nth_decorator(0)), nullptr);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        gui_radio_button* b = dd.item_buttons[size_t(i)];
        EXPECT_EQ(b->get_parent(), list);
        EXPECT_EQ(list->ratios[b], 1.0f);
        EXPECT_EQ(b->getID(), i);
        EXPECT_EQ(b->radio_group, 0);
        // The buttons report to the dropdown and not to the list provider, which lets the dropdown
        // turn a press on an item into one write and close the popup.
        EXPECT_EQ(b->provider, &dd);
        EXPECT_EQ(b->art_res, "items.png");
        EXPECT_EQ(b->focus_res, "");
        EXPECT_EQ(b->art_rows, 4);
        // The first four phases use the four art rows in order and the last two fall back to row
        // 0.
        EXPECT_EQ(std::vector<int>(b->phase_pic, b->phase_pic + 6), (std::vector<int>{0, 1, 2, 3, 0, 0}));
        EXPECT_TRUE(b->stretch_art);
        EXPECT_EQ(b->label_align, just_left);
        EXPECT_EQ(b->min_width, 10);
        EXPECT_EQ(b->label_margin, 10);
        EXPECT_TRUE(b->is_enabled());
    }
}

TEST_F(Dropdown, ChoosingAnItemWritesItOnceAndClosesWithoutACancel)
{
    noting_dropdown& dd = make();
    provider.selected[k_id] = 0;
    click(60, 125);   // on the box
    ASSERT_TRUE(dd.is_popup_open());
    EXPECT_EQ(gui_get_popup_focus(), &dd);
    // Without this the item buttons would have no place on screen and centre_of() would not give a
    // point to press.
    lay_out_popup(dd);

    const auto [x, y] = centre_of(dd.item_buttons[1]);
    EXPECT_LT(y, 110) << "below the box";
    // Drops what opening the popup logged, so the next check sees only what the choice wrote.
    provider.log.clear();
    click(x, y);
    // The 7 is the dropdown's id and the 1 the id of the chosen item.
    EXPECT_EQ(writes(), (std::vector<std::string>{"dd_set_id_selected 7 1"}));
    EXPECT_FALSE(dd.is_popup_open());
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    EXPECT_EQ(dd.cancels, 0);
    EXPECT_TRUE(dd.item_buttons[1]->is_on());
    EXPECT_FALSE(dd.item_buttons[0]->is_on());

    // a press on an item that drifts off it before the release chooses nothing
    click(60, 125);
    // The popup was closed in between, so it is placed again before its items are aimed at.
    lay_out_popup(dd);
    const auto [x0, y0] = centre_of(dd.item_buttons[0]);
    press(x0, y0);
    // The release is 300 across and 200 up from the press, well outside the item, and neither
    // writes nor closes.
    release(x0 + 300, y0 + 200);
    EXPECT_EQ(writes(), std::vector<std::string>{});
    EXPECT_TRUE(dd.is_popup_open());
}

TEST_F(Dropdown, PressesOpenCloseAndCancel)
{
    struct script {
        const char* name;
        bool open_first;
        float x, y;   // the press and its release
        bool open_after;
        int cancels;
    };
    // the box art lies over y 110 to 140 of the widget's 100 to 150
    const script scripts[] = {
        {"a closed box opens", false, 60, 125, true, 0},
        {"on the box's top edge", false, 20, 140, true, 0},
        {"on the widget beside the art", false, 60, 145, false, 0},
        {"an open box closes as a cancel", true, 60, 125, false, 1},
        {"outside the popup cancels", true, 350, 350, false, 1},
        {"on the popup's scroll pane nothing happens", true, -1, -1, true, 0},
    };
    for (const script& s : scripts) {
        SCOPED_TRACE(s.name);
        noting_dropdown& dd = make();
        float x = s.x, y = s.y;
        if (s.open_first) {
            click(60, 125);
            lay_out_popup(dd);
        }
        if (x < 0) {
            // the item column fills the pane; hide an item to uncover it
            provider.set_labels({"Alpha", "Bravo"});
            // Called directly because no draw runs here to ask the provider. Button 2 turns
            // invisible but keeps its bounds, so its centre now lies over bare pane. The provider
            // is left with two labels, so a later row that needs button 2 must set three again.
            dd.rebuild_after_contents_changed();
            const auto c = centre_of(dd.item_buttons[2]);
            x = c[0];
            y = c[1];
        }
        // 0 means the press was used up, and that holds for every row, also where the popup's
        // state does not change.
        EXPECT_EQ(press(x, y), 0) << "taken";
        release(x, y);
        EXPECT_EQ(dd.is_popup_open(), s.open_after);
        EXPECT_EQ(dd.cancels, s.cancels);
        EXPECT_EQ(writes(), std::vector<std::string>{});
        // Each row gets a fresh dropdown at the same place. The focus reset clears what a row that
        // ends with an open popup leaves behind.
        delete &dd;
        gui_popup_focus_reset();
    }

    noting_dropdown& dd = make();
    click(60, 125);
    dd.click_cancel(0);
    EXPECT_FALSE(dd.is_popup_open());
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
}

TEST_F(Dropdown, TheBoxArtIsCentredAndThePopupHangsFromItsBottom)
{
    noting_dropdown& dd = make();
    provider.selected[k_id] = 2;
    OGL_draw_context ctx;
    int b[4];
    dd.get_bounds(b);
    dd.draw(&ctx, b, b);
    // The art is stretched over the full width of 200 but keeps its height of 30 about the middle
    // at y 125, hence 110 to 140.
    EXPECT_EQ(art.take_lines(),
              (std::vector<std::string>{"plot box.png 20,110,220,140 cell 0,0 of 1x1 place 3,1 slot 69 alpha 1"}));
    const std::vector<halden_test::queued_string> s = halden_test::queued_strings(ctx);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text, "Charlie");
    EXPECT_EQ(s[0].x, 20 + 15);
    // The text is lined up in the widget's full height of 100 to 150, not in the art's.
    EXPECT_EQ(s[0].y, font.aligned_y_for_box(100, 150));
    // The label starts 15 in from the left and gives up 55 of the width in all, so it wraps at
    // 145.
    EXPECT_EQ(s[0].wrap, 200 - 55);
    EXPECT_EQ(s[0].just, just_left);
    EXPECT_EQ(s[0].slot, 52);
    ctx.layers.clear();

    int left = 0, top = 0, width = 0;
    dd.get_preferred_popup_coords(left, top, width);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(top, 110);
    EXPECT_EQ(width, 200);
    lay_out_popup(dd);
    int p[4];
    dd.get_popup_widget()->get_bounds(p);
    // The popup's top meets the bottom of the box art at 110, not the widget's own bottom at 100.
    EXPECT_EQ(p[3], 110);
    EXPECT_GE(p[2] - p[0], 200);
}

TEST_F(Dropdown, MeasuresTheWidestOfTheArtAndTheLabelsPlusMargins)
{
    struct size_case {
        const char* name;
        std::vector<std::string> labels;
        int box_w;
        int min_w;
    };
    // the made-up font: W is 40 wide, H 120
    const size_case cases[] = {
        {"labels of 80 and 120 over art of 100", {"WW", "H"}, 100, 175},
        {"art wider than every label", {"WW", "H"}, 200, 255},
        {"no items", {}, 100, 155},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The art's name carries its width, so each size is registered under a name of its own.
        const std::string box = "box" + std::to_string(c.box_w) + ".png";
        art.add(box, c.box_w, 30);
        provider.set_labels(c.labels);
        noting_dropdown& dd = make(nullptr, false, box);
        int w = 0, h = 0;
        dd.get_minimum_width(w);
        EXPECT_EQ(w, c.min_w);
        // The height is the art's 30 whatever width is offered, even 0.
        for (int width : {0, 50, 1000}) {
            dd.minimum_height(width, h);
            EXPECT_EQ(h, 30);
        }
        delete &dd;
    }
}

TEST_F(Dropdown, TheWheelReachesTheListReversedOpenOrNot)
{
    noting_dropdown& dd = make();
    gui_scroller* pane = dd.popup_scroller->get_content_area();
    ASSERT_EQ(pane->zoom_level, 4);
    // Reversed means that a step of 1 takes the level from 4 down to 3; the -2 further down then
    // raises it by two to 5.
    EXPECT_EQ(dd.scroll_wheel(60, 125, 1), gui_ate_it);
    EXPECT_EQ(pane->zoom_level, 3);
    click(60, 125);
    ASSERT_TRUE(dd.is_popup_open());
    EXPECT_EQ(gui_event_dispatcher::event_mouse_wheel(60, 125, -2), gui_dispatch_result::taken) << "through the dispatcher";
    EXPECT_EQ(pane->zoom_level, 5);
}

TEST_F(Dropdown, TheCursorIsAButtonOverTheClosedBox)
{
    noting_dropdown& dd = make();
    // The global mouse position is set to the same point that the calls pass, so both describe one
    // pointer.
    mnw.mouse_x = 60;
    mnw.mouse_y = 125;
    mouse_cursor_type c = mc_default;
    EXPECT_EQ(dd.cursor_adjust(60, 125, &c), gui_ate_it);
    EXPECT_EQ(c, mc_button);
    click(60, 125);
    // Starts from a cursor that is neither answer, so finding mc_default shows that it was
    // written.
    c = mc_rot1;
    EXPECT_EQ(dd.cursor_adjust(60, 125, &c), gui_ate_it);
    EXPECT_EQ(c, mc_default) << "open: the popup host's";
}

TEST_F(Dropdown, AnOwnedProviderGoesWithTheDropdown)
{
    bool deleted = false;
    auto* owned = new list_provider;
    owned->deleted = &deleted;
    owned->set_labels({"Only"});
    noting_dropdown& dd = make(owned, true);
    // The popup is left open on purpose: deleting the dropdown must also give up the popup focus,
    // which is checked below.
    click(60, 125);   // dies open
    delete &dd;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);

    bool kept_deleted = false;
    provider.deleted = &kept_deleted;
    delete &make();
    EXPECT_FALSE(kept_deleted);
    // The fixture's provider outlives this local flag, and its destructor would otherwise write to
    // a variable that is gone.
    provider.deleted = nullptr;
}
