// The property table content: the row cache and its groups, cells, the
// selection, writes and their messages, the element count check, and rows
// that name no field.
#include "prop_fixture.h"

#include "gui_property_table_content.h"
#include "pnl_table_content.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// A content over one prop_item (or the three-item array) whose rows the
// test describes, with a listener logging its messages.
class PropContent : public ::testing::Test {
protected:
    void build(const std::function<void(gui_property_table_interface*)>& rows, bool array = false)
    {
        content.AddListener(&heard);
        content.begin_spec(&k_item_info);
        if (array) content.set_array_handlers(prop_array_count, prop_array_index, nullptr);
        rows(&content);
        content.end_spec();
        content.set_data(array ? static_cast<void*>(&items) : static_cast<void*>(&item));
        heard.take();
    }
    std::vector<std::string> labels()
    {
        std::vector<std::string> out;
        for (int r = 0; r < content.get_num_rows(); ++r) {
            pnl_cell_content c;
            content.get_nth_cell(0, r, c);
            out.push_back(c.text);
        }
        return out;
    }
    pnl_cell_content cell(int column, int row)
    {
        pnl_cell_content c;
        content.get_nth_cell(column, row, c);
        return c;
    }

    gui_property_table_content content;
    prop_listener heard;
    prop_item item;
    prop_array items;
};

using strings = std::vector<std::string>;

std::string say(const void* field, void*)
{
    return "n=" + std::to_string(*static_cast<const int*>(field));
}
bool refuse(void*, void*, const std::string&)
{
    return false;
}
bool take_int(void* field, void*, const std::string& text)
{
    *static_cast<int*>(field) = std::stoi(text);
    return true;
}

} // namespace

TEST_F(PropContent, RowsReadBottomUpAndGroupsFold)
{
    build([](gui_property_table_interface* s) {
        s->add_int_prop("A", "count", 0, 100);
        s->begin_group("G", 0);
        s->add_bool_prop("X", "enabled");
        s->begin_group("Inner", 1);   // open, but inside a closed group
        s->add_bool_prop("I", "shown");
        s->end_group();
        s->end_group();
        s->add_string_prop("Y", "title");
    });
    EXPECT_EQ(labels(), (strings{"Y", "G", "A"}));   // row 0 is the lowest: the rows are described top-down
    EXPECT_EQ(cell(0, 1).has_disclosure, 1);
    EXPECT_EQ(cell(0, 1).disclosed, 0);
    EXPECT_EQ(cell(0, 0).has_disclosure, 0);

    content.disclose_cell(0, 1);
    EXPECT_EQ(labels(), (strings{"Y", "I", "Inner", "X", "G", "A"}));
    EXPECT_EQ(cell(0, 1).indent, 2);
    EXPECT_EQ(cell(0, 4).disclosed, 1);
    content.disclose_cell(3, 4);   // the column does not matter
    EXPECT_EQ(labels(), (strings{"Y", "G", "A"}));
}

TEST_F(PropContent, SelectionByCellAndItsHighlight)
{
    build([](gui_property_table_interface* s) {
        s->add_bool_prop("A", "enabled");
        s->add_int_prop("B", "count", 0, 100);
    }, true);
    content.select_cell(0, 1);
    EXPECT_EQ(content.sel_column, 1);
    EXPECT_EQ(content.sel_helper, content.visible_rows[1]);
    content.select_cell(1, 1);
    EXPECT_EQ(heard.take(), (strings{"msg 1"}));   // the same row and column again: silent

    content.select_cell(2, 1);
    EXPECT_EQ(heard.take(), (strings{"msg 1"}));
    EXPECT_EQ(cell(0, 1).selected, 1);   // the Name cell, whatever the column
    EXPECT_EQ(cell(2, 1).selected, 1);
    EXPECT_EQ(cell(1, 1).selected, 0);
    EXPECT_EQ(cell(0, 0).selected, 0);

    content.set_sel(content.visible_rows[0], 3);
    EXPECT_EQ(heard.take(), (strings{"msg 1"}));
    EXPECT_EQ(content.sel_column, 3);
}

TEST_F(PropContent, ColumnsFollowTheElements)
{
    build([](gui_property_table_interface* s) { s->add_int_prop("B", "count", 0, 100); });
    EXPECT_EQ(content.get_num_columns(), 2);
    EXPECT_EQ(content.get_nth_header(0), "Name");
    EXPECT_EQ(content.get_nth_header(5), "Value");
    content.set_data(nullptr);
    EXPECT_EQ(content.get_num_columns(), 0);

    gui_property_table_content arr;
    arr.begin_spec(&k_item_info);
    arr.set_array_handlers(prop_array_count, prop_array_index, nullptr);
    arr.add_int_prop("B", "count", 0, 100);
    arr.end_spec();
    arr.set_data(&items);
    items.items[2].count = 42;
    EXPECT_EQ(arr.get_num_columns(), 4);
    pnl_cell_content c;
    arr.get_nth_cell(3, 0, c);
    EXPECT_EQ(c.kind, cell_int);
    EXPECT_EQ(c.int_value, 42);
}

TEST_F(PropContent, WritesAreAnnouncedBeforeAndAfter)
{
    build([](gui_property_table_interface* s) {
        s->add_bool_prop("Flag", "enabled");
        s->add_int_prop("Refused", "count", 0, 100);
        s->set_summary(say, refuse, nullptr);
        s->add_int_prop("Summed", "plain", 0, 100);
        s->set_summary(say, take_int, nullptr);
        s->add_int_prop("Shown", "level", 0, 100);
        s->set_summary(say, nullptr, nullptr);
    });
    // rows bottom-up: 0 Shown, 1 Summed, 2 Refused, 3 Flag
    pnl_cell_content c = cell(1, 3);
    c.int_value = 1;
    content.set_nth_cell(1, 3, c);
    EXPECT_EQ(item.enabled, 1);
    EXPECT_EQ(heard.take(), (strings{"msg 2", "msg 3"}));

    item.count = 7;
    c = cell(1, 2);
    EXPECT_EQ(c.kind, cell_text);   // the summary wins over the int cell
    EXPECT_EQ(c.text, "n=7");
    EXPECT_EQ(c.can_edit, 1);
    c.text = "9";
    content.set_nth_cell(1, 2, c);
    EXPECT_EQ(item.count, 7);
    EXPECT_EQ(heard.take(), (strings{"msg 2", "msg 4"}));

    c = cell(1, 1);
    c.text = "12";
    content.set_nth_cell(1, 1, c);
    EXPECT_EQ(item.plain, 12);
    EXPECT_EQ(heard.take(), (strings{"msg 2", "msg 3"}));

    EXPECT_EQ(cell(1, 0).can_edit, 0);   // a getter without setter shows, never edits
    content.set_nth_cell(0, 3, cell(0, 3));   // the Name column takes no writes
    EXPECT_TRUE(heard.take().empty());
}

TEST_F(PropContent, SelectionDropsWithItsRowOrColumn)
{
    build([](gui_property_table_interface* s) {
        s->begin_group("G", 1);
        s->add_bool_prop("X", "enabled");
        s->end_group();
        s->add_int_prop("Y", "count", 0, 100);
    }, true);
    content.select_cell(1, 1);   // X
    heard.take();
    content.disclose_cell(0, 2);   // close G
    EXPECT_EQ(heard.take(), (strings{"msg 1"}));
    EXPECT_EQ(content.sel_helper, nullptr);
    EXPECT_EQ(content.sel_column, 0);

    EXPECT_TRUE(content.recheck_size_per_frame());   // first check: 3 elements
    content.select_cell(2, 0);
    heard.take();
    items.count = 2;
    EXPECT_TRUE(content.recheck_size_per_frame());
    EXPECT_EQ(heard.take(), (strings{"msg 1"}));   // column 2 is the last of two: dropped
    EXPECT_EQ(content.sel_column, -1);

    content.select_cell(1, 0);
    heard.take();
    items.count = 3;
    EXPECT_TRUE(content.recheck_size_per_frame());
    items.count = 2;
    EXPECT_TRUE(content.recheck_size_per_frame());
    EXPECT_FALSE(content.recheck_size_per_frame());
    EXPECT_TRUE(heard.take().empty());   // column 1 stays
    EXPECT_EQ(content.sel_column, 1);
}

TEST_F(PropContent, FirstEndSpecSaysNothingIsSelected)
{
    gui_property_table_content fresh;
    prop_listener l;
    fresh.AddListener(&l);
    fresh.begin_spec(&k_item_info);
    fresh.add_bool_prop("X", "enabled");
    fresh.end_spec();
    EXPECT_EQ(l.take(), (strings{"msg 1"}));
    EXPECT_EQ(fresh.sel_column, 0);
    fresh.end_spec();   // nothing left to drop
    EXPECT_TRUE(l.take().empty());
}

// A row whose path names no field, a missing element, and the describing calls
// that address a row before any exists: nothing reads or writes memory.
TEST_F(PropContent, RowsWithoutFieldOrElementTouchNothing)
{
    content.set_factory(reinterpret_cast<prop_factory_fn>(1), nullptr);
    content.set_summary(say, take_int, nullptr);
    content.set_perma_field();
    EXPECT_EQ(content.perma_index, -1);
    build([](gui_property_table_interface* s) {
        s->add_int_prop("Missing", "nosuch", 0, 100);
        s->set_summary(say, take_int, nullptr);
        s->set_perma_field();
        s->add_enum_prop("No entries", "plain");
        s->add_bool_prop("Flag", "enabled");
    }, true);
    EXPECT_EQ(content.helpers[0]->offset, -1);
    pnl_cell_content c = cell(1, 2);
    EXPECT_EQ(c.kind, cell_empty);
    EXPECT_EQ(c.can_select, 0);
    c.text = "5";
    content.set_nth_cell(1, 2, c);
    EXPECT_TRUE(heard.take().empty());
    content.set_sel(content.visible_rows[2], 1);
    prop_factory_fn f;
    void *ref, *field;
    EXPECT_FALSE(content.get_sel_info(&f, &ref, &field));
    EXPECT_FALSE(content.get_perma_info(&f, &ref, &field));

    // an enum field without description: an empty list that writes nothing
    items.items[0].plain = 3;
    c = cell(1, 1);
    EXPECT_EQ(c.kind, cell_list);
    EXPECT_EQ(c.text, "");
    content.set_nth_cell(1, 1, c);
    EXPECT_EQ(items.items[0].plain, 3);

    items.count = 1;   // columns 2 and 3 now name no element
    c = cell(2, 0);
    EXPECT_EQ(c.kind, cell_empty);
    EXPECT_EQ(c.can_select, 1);
    c.int_value = 1;
    heard.take();
    content.set_nth_cell(2, 0, c);
    EXPECT_TRUE(heard.take().empty());
    content.set_sel(content.visible_rows[0], 3);
    EXPECT_FALSE(content.get_sel_info(&f, &ref, &field));
}
