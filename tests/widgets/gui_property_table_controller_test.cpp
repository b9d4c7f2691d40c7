// The property editor controller: its table's columns, the caller's
// postcards, the panel slot following the selection or holding the
// permanent field's panel, and the per-frame element count check. Panels
// are recording controllers: "<name> dying" when deleted.
#include "controller_fixture.h"
#include "prop_fixture.h"

#include "gui_property_table_controller.h"
#include "pnl_table.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

using strings = std::vector<std::string>;

// Where factories write what they make, and the row list's choices.
struct rows_setup {
    ctl_log* log = nullptr;
    bool array = false;
    bool perma = false;   // the first row is the permanent field
    // Incremented before use, so the first panel is panel1, and the numbers in the log give the
    // order of creation.
    int made = 0;
};

// Makes panel "<row label><n>" for a field, logging which element's field it got.
gui_widget_controller* make_panel(void* field, void* refcon, const UTL_postcard&, const UTL_postcard&,
                                  const UTL_postcard&)
{
    // The refcon is the rows_setup handed to the editor's constructor and passed on by
    // describe_rows, so it must outlive every call to a factory.
    auto* s = static_cast<rows_setup*>(refcon);
    const std::string name = "panel" + std::to_string(++s->made);
    s->log->push_back("make " + name + " " + std::to_string(*static_cast<int*>(field)));
    auto* p = new log_ctl(name, s->log);
    // The tests look at this root widget's parent to see whether a panel is still hung in the
    // editor.
    p->set_this_as_my_root_widget(new gui_widget(nullptr, 0));
    return p;
}

std::string say(const void*, void*)
{
    return "summary";
}
// Returning false turns the edit down, which is why the Refusing row reports "will" and then
// "refused", with no "did".
bool refuse(void*, void*, const std::string&)
{
    return false;
}

// Rows top-down: Flag (factory, its field the count), Plain (no factory),
// Other (factory, its field the plain int), Refusing (a summary that refuses).
void describe_rows(gui_property_table_interface* s, void* refcon)
{
    auto* setup = static_cast<rows_setup*>(refcon);
    s->begin_spec(&k_item_info);
    // With the handlers set, the object pointer is read as a prop_array; without them it must be a
    // single prop_item. make() has to pass the matching pointer for the same flag.
    if (setup->array) s->set_array_handlers(prop_array_count, prop_array_index, nullptr);
    s->add_int_prop("Count", "count", 0, 100);
    // A factory applies to the property added just before it, so this one belongs to Count, and
    // set_perma_field below marks that same row. Moving an add call between them would change the
    // row they act on.
    s->set_factory(make_panel, refcon);
    if (setup->perma) s->set_perma_field();
    s->add_bool_prop("Flag", "enabled");
    s->add_int_prop("Other", "plain", 0, 100);
    s->set_factory(make_panel, refcon);
    s->add_int_prop("Refusing", "level", 0, 100);
    s->set_summary(say, refuse, nullptr);
    s->end_spec();
}
// Row numbers count from the bottom while describe_rows adds from the top: of four rows, Count
// comes first and is 3, Refusing comes last and is 0. Adding a row shifts these numbers.
constexpr int k_count_row = 3, k_flag_row = 2, k_other_row = 1, k_refusing_row = 0;

class PropController : public controller_test {
protected:
    // The root is cleared before the editor is freed so that no dead controller stays installed.
    // The extra frame end then deletes the panels the editor scheduled, while the log they write
    // their last line to still exists.
    void TearDown() override
    {
        gui_widget_controller::set_root_controller(nullptr);
        editor.reset();
        gui_widget_controller::end_widgets_per_frame();   // panels given up
        controller_test::TearDown();
    }
    void make(bool array, bool perma)
    {
        setup.log = &log;
        setup.array = array;
        setup.perma = perma;
        // Each field gets its own number, so a "make" line names its source: 11 is the count of
        // element 1, 20 the plain int of element 0. The single item carries the same values as
        // element 0.
        for (int i = 0; i < 3; ++i) items.items[i].count = 10 + i;
        item.count = 10;
        item.plain = 20;
        for (int i = 0; i < 3; ++i) items.items[i].plain = 20 + i;
        // The editor is given the addresses of setup, the edited object and heard, all members of
        // the fixture. The three postcards share one listener and differ in message number, so
        // heard keeps will, did and refused in the order they came.
        editor = std::make_unique<gui_property_table_controller>(
            describe_rows, &setup, array ? static_cast<void*>(&items) : static_cast<void*>(&item), "",
            UTL_postcard(&heard, 102, 0), UTL_postcard(&heard, 103, 0), UTL_postcard(&heard, 104, 0));
        gui_widget_controller::set_root_controller(editor.get());
    }
    static void frame()
    {
        // The 400 by 300 area is what the table's bounds and column widths are checked against.
        const int b[4] = {0, 0, 400, 300};
        gui_widget_controller::begin_widgets_per_frame(b);
        gui_widget_controller::end_widgets_per_frame();
    }
    // The log without the panels' activity lines.
    ctl_log events()
    {
        // Taking the log empties it, so each call reports only what happened since the one before;
        // a bare call throws lines away.
        ctl_log out;
        for (std::string& s : take())
            if (s.find(" active ") == std::string::npos && s.find(" inactive ") == std::string::npos)
                out.push_back(std::move(s));
        return out;
    }
    // Sub-widget 1 is the panel's place. Given a controller, the query asks for that very one;
    // without one, as in slot_empty, it asks whether anything is there.
    bool slot_holds(gui_widget_controller* c) { return editor->is_sub_widget_attached(1, c); }
    bool slot_empty() { return !editor->is_sub_widget_attached(1); }

    rows_setup setup;
    prop_item item;
    prop_array items;
    prop_listener heard;
    std::unique_ptr<gui_property_table_controller> editor;
};

} // namespace

TEST_F(PropController, OneObjectTableAndItsPostcards)
{
    make(false, false);
    EXPECT_EQ(editor->get_name(), "property table controller");
    pnl_table* t = editor->get_table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->content, &editor->content);
    EXPECT_EQ(t->content->get_num_columns(), 2);
    EXPECT_EQ(t->column_width, (std::vector<float>{130, 100}));
    EXPECT_EQ(t->column_flex, (std::vector<float>{0, 1}));
    EXPECT_TRUE(t->indent_all_columns);
    // The table has its final bounds only after a frame has laid it out, so the bounds are read
    // after this call.
    frame();
    int b[4];
    t->get_bounds(b);
    EXPECT_EQ(b[3], 300) << "the table packed to the top";
    EXPECT_EQ(b[2] - b[0], 400);
    t->rebuild_columns(400);
    // These are right edges, not widths: the label column ends at 130 and the value column gets
    // 400 - 130 = 270 instead of its base 100.
    EXPECT_EQ(t->column_right, (std::vector<float>{130, 400})) << "the value column takes the spare width";
    EXPECT_TRUE(heard.take().empty()) << "the describing function's own message reached nobody";

    // a check box: the first press selects its row, the second flips it
    float cell[4];
    t->get_cell_bounds(k_flag_row, 1, cell);
    for (int press = 0; press < 2; ++press) {
        t->click_down(cell[0] + 5, (cell[1] + cell[3]) / 2, 0, 1);
        t->click_up(cell[0] + 5, (cell[1] + cell[3]) / 2, 0);
    }
    EXPECT_EQ(item.enabled, 1);
    // Exactly one will and did pair for two presses shows that the selecting press sent nothing.
    EXPECT_EQ(heard.take(), (strings{"will", "did"}));

    pnl_cell_content c;
    editor->content.get_nth_cell(1, k_refusing_row, c);
    c.text = "no";
    editor->content.set_nth_cell(1, k_refusing_row, c);
    EXPECT_EQ(heard.take(), (strings{"will", "refused"}));
}

TEST_F(PropController, ThreeElementsGetFixedValueColumns)
{
    make(true, false);
    pnl_table* t = editor->get_table();
    // One label column and one for each of the three elements. The width and flex lists still have
    // just two entries, label and value.
    EXPECT_EQ(t->content->get_num_columns(), 4);
    EXPECT_EQ(t->column_width, (std::vector<float>{130, 150}));
    EXPECT_EQ(t->column_flex, (std::vector<float>{0, 0}));
}

TEST_F(PropController, PanelFollowsTheSelection)
{
    make(true, false);
    frame();
    // Drops what construction and the first frame logged, so the next check sees only the
    // selection's effect.
    log.clear();
    gui_property_table_content& c = editor->content;
    c.select_cell(2, k_count_row);
    EXPECT_EQ(events(), (ctl_log{"make panel1 11"})) << "the field of element 1 (column 2)";
    gui_widget_controller* first = editor->panel_controller;
    EXPECT_TRUE(slot_holds(first));

    c.select_cell(1, k_other_row);
    // The old panel is scheduled before the new one is made, and 20 is the plain int of element 0,
    // shown in column 1.
    EXPECT_EQ(events(), (ctl_log{"panel1 scheduled", "make panel2 20"}));
    EXPECT_TRUE(slot_holds(editor->panel_controller));
    EXPECT_EQ(first->get_name(), "panel1") << "a replaced panel lives to the end of its frame";
    // The old panel's widgets leave the tree at once, even though the controller itself is deleted
    // later.
    EXPECT_EQ(first->get_root_widget()->get_parent(), nullptr);

    c.select_cell(1, k_flag_row);   // no factory
    EXPECT_TRUE(slot_empty());
    EXPECT_EQ(editor->panel_controller, nullptr);
    c.select_cell(1, k_flag_row);
    c.select_cell(0, k_flag_row);   // the same row and column 1 again: nothing
    frame();
    // Both panels were given up within the same frame, so they die together at its end, in the
    // order they were scheduled.
    EXPECT_EQ(events(), (ctl_log{"panel2 scheduled", "panel1 dying", "panel2 dying"}));
}

TEST_F(PropController, PermanentPanelIgnoresTheSelectionAndFollowsTheCount)
{
    make(true, true);
    EXPECT_EQ(events(), (ctl_log{"make panel1 10"})) << "made by the constructor, element 0";
    frame();
    EXPECT_EQ(events(), (ctl_log{"panel1 scheduled", "make panel2 10", "panel1 dying"}))
        << "the first frame always runs the count check";
    gui_widget_controller* perma = editor->panel_controller;
    editor->content.select_cell(1, k_other_row);
    editor->content.select_cell(3, k_count_row);
    frame();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(slot_holds(perma));

    items.count = 2;   // column 3 was selected: dropped, and the panel made afresh
    frame();
    EXPECT_EQ(events(), (ctl_log{"panel2 scheduled", "make panel3 10", "panel2 dying"}));
    // With two elements the columns are 0 to 2, so a selection in column 3 has nothing left to
    // point at.
    EXPECT_EQ(editor->content.sel_helper, nullptr);
    EXPECT_TRUE(slot_holds(editor->panel_controller));
}

TEST_F(PropController, CountChangeDropsTheLastColumnsSelectionAndItsPanel)
{
    make(true, false);
    frame();
    editor->content.select_cell(3, k_count_row);
    EXPECT_EQ(events(), (ctl_log{"make panel1 12"}));
    items.count = 2;
    frame();
    // No "make" line follows: with the selection gone there is no field to build a panel for.
    EXPECT_EQ(events(), (ctl_log{"panel1 scheduled", "panel1 dying"}));
    EXPECT_TRUE(slot_empty());

    editor->content.select_cell(1, k_count_row);
    // Discards the line for panel2, which the selection above has just made.
    events();
    items.count = 3;   // column 1 survives: its panel is made afresh for the new count
    frame();
    EXPECT_EQ(events(), (ctl_log{"panel2 scheduled", "make panel3 10", "panel2 dying"}));
    EXPECT_TRUE(slot_holds(editor->panel_controller));
}

TEST_F(PropController, AFactoryWithoutPanelLeavesTheSlotEmpty)
{
    make(false, false);
    frame();
    // The factory is swapped in the built row, after describe_rows has run, so only this row of
    // this editor is affected.
    editor->content.visible_rows[k_other_row]->factory = [](void*, void*, const UTL_postcard&, const UTL_postcard&,
                                                            const UTL_postcard&) -> gui_widget_controller* {
        return nullptr;
    };
    editor->content.select_cell(1, k_other_row);
    EXPECT_EQ(editor->panel_controller, nullptr);
    EXPECT_TRUE(slot_empty());
}
