// The property rows over the test struct (lists, numbers and their limits,
// groups, texture names) and the texture catalogue over small folders.
#include "prop_fixture.h"

#include "gui_property_table_content.h"
#include "pnl_table_content.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace widgets_test;

namespace {

using strings = std::vector<std::string>;

// Two entries share the value 20 on purpose: reading 20 back has to choose between index 1 and
// index 2.
void level_entries(prop_enum_entries& e, void*)
{
    e = {{10, "A"}, {20, "B"}, {20, "C"}};
}

// One row over one prop_item; writes go through the content, so each
// reports its messages.
class PropRow : public ::testing::Test {
protected:
    template <class Add>
    void make(Add add, const std::string& dir = std::string())
    {
        // The description must stand between begin_spec and end_spec, and the data is bound
        // afterwards. Listening starts first, so the setup's messages are thrown away at the end
        // and a test sees only those of its own writes.
        content.AddListener(&heard);
        content.begin_spec(&k_item_info);
        add(&content);
        content.end_spec();
        content.set_data(&item);
        if (!dir.empty()) content.load_texture_names_from_dir(dir);
        heard.take();
    }
    pnl_cell_content read()
    {
        pnl_cell_content c;
        // Column 0 is the Name column, so column 1 is the first one that holds a value.
        content.get_nth_cell(1, 0, c);
        return c;
    }
    void write(const pnl_cell_content& c) { content.set_nth_cell(1, 0, c); }

    gui_property_table_content content;
    prop_listener heard;
    prop_item item;
};

} // namespace

TEST(PropRows, ListRowsShowAndPickEntries)
{
    struct list_case {
        const char* name;
        bool dynamic;
        const char* path;
        int field;
        int shown_index;
        const char* text;
        int pick;
        int written;        // the field after the pick
        const char* after;  // the second message of the write
    };
    // The cell carries an index, the field an entry's value. In "twin" the value 5 stands at
    // indexes 1 and 3: reading shows 3, while picking 1 writes 5. A field of 7 matches no entry
    // and shows index 0, but the 7 stays until a valid pick. A refused pick, such as 3 in a list
    // of three, ends in msg 4 instead of msg 3.
    const list_case cases[] = {
        {"enum at 1, pick 2", false, "colour", 1, 1, "Red-Green-Blue", 2, 2, "msg 3"},
        {"unknown value shows the first", false, "colour", 7, 0, "Red-Green-Blue", 0, 0, "msg 3"},
        {"pick past the end", false, "colour", 7, 0, "Red-Green-Blue", 3, 7, "msg 4"},
        {"pick below 0", false, "colour", 1, 1, "Red-Green-Blue", -1, 1, "msg 4"},
        {"equal values: the later index", false, "twin", 5, 3, "Zero-FiveA-Two-FiveB", 1, 5, "msg 3"},
        {"dynamic: the last equal entry", true, "level", 20, 2, "A-B-C", 0, 10, "msg 3"},
        {"dynamic pick past the end", true, "level", 20, 2, "A-B-C", 3, 20, "msg 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_property_table_content one;
        prop_listener l;
        prop_item it;
        one.begin_spec(&k_item_info);
        if (c.dynamic) one.add_dynamic_enum_prop("L", c.path, level_entries, nullptr);
        else one.add_enum_prop("L", c.path);
        one.end_spec();
        one.set_data(&it);
        // Listening starts after the setup, so the log holds the messages of the one write below.
        one.AddListener(&l);
        // Must point at the member that the row's path names, since the value is planted and
        // checked behind the content's back.
        int* field = c.dynamic ? &it.level : std::string(c.path) == "twin" ? &it.twin : &it.colour;
        *field = c.field;
        pnl_cell_content cell;
        one.get_nth_cell(1, 0, cell);
        EXPECT_EQ(cell.kind, cell_list);
        EXPECT_EQ(cell.can_edit, 1);
        EXPECT_EQ(cell.int_value, c.shown_index);
        EXPECT_EQ(cell.text, c.text);
        cell.int_value = c.pick;
        one.set_nth_cell(1, 0, cell);
        EXPECT_EQ(*field, c.written);
        // msg 2 comes ahead of every attempt, also a refused one; only the second message tells
        // the outcome.
        EXPECT_EQ(l.take(), (strings{"msg 2", c.after}));
    }
}

TEST_F(PropRow, NumberRowsHandTheirLimitsAndClampWrites)
{
    // Rows count from the bottom, so the float row described last is row 0 and the int row is row
    // 1.
    make([](gui_property_table_interface* s) {
        s->add_int_prop("I", "count", 0, 10);
        s->add_float_prop("F", "weight", -1.0f, 2.5f, 3);
    });
    pnl_cell_content fc;
    content.get_nth_cell(1, 0, fc);
    EXPECT_EQ(fc.kind, cell_float);
    EXPECT_EQ(fc.digits, 3);
    EXPECT_FLOAT_EQ(fc.min_value, -1.0f);
    EXPECT_FLOAT_EQ(fc.max_value, 2.5f);
    pnl_cell_content ic;
    content.get_nth_cell(1, 1, ic);
    EXPECT_EQ(ic.kind, cell_int);
    // An int cell carries its limits as floats too.
    EXPECT_FLOAT_EQ(ic.min_value, 0.0f);
    EXPECT_FLOAT_EQ(ic.max_value, 10.0f);

    struct int_case {
        int typed, stored;
    };
    // A number outside the limits is not refused but stored as the nearer limit: 999 becomes 10
    // and -4 becomes 0.
    for (const int_case& c : {int_case{999, 10}, int_case{-4, 0}, int_case{7, 7}}) {
        SCOPED_TRACE(c.typed);
        ic.int_value = c.typed;
        content.set_nth_cell(1, 1, ic);
        EXPECT_EQ(item.count, c.stored);
    }
    struct float_case {
        float typed, stored;
    };
    for (const float_case& c : {float_case{1e9f, 2.5f}, float_case{-3, -1}, float_case{1.25f, 1.25f}}) {
        SCOPED_TRACE(c.typed);
        fc.float_value = c.typed;
        content.set_nth_cell(1, 0, fc);
        EXPECT_FLOAT_EQ(item.weight, c.stored);
    }
}

TEST_F(PropRow, ToggleAndTextRows)
{
    make([](gui_property_table_interface* s) {
        s->add_bool_prop("B", "enabled");
        s->add_visible_prop("V", "shown");
        s->add_string_prop("S", "title");
        s->add_custom_prop("C", "inner");
    });
    // Set after the content was bound to the item: cells are read from the live struct, so no
    // refresh is needed.
    item.shown = 1;
    item.title = "Harbour";
    pnl_cell_content c;
    const struct {
        int row, kind, int_value;
        const char* text;
    } rows[] = {{3, cell_check_box, 0, ""}, {2, cell_eyeball, 1, ""}, {1, cell_text, 0, "Harbour"}, {0, cell_empty, 0, ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // A fresh cell for each row, so that a value left by the previous row cannot pass for an
        // answer.
        c = pnl_cell_content();
        content.get_nth_cell(1, r.row, c);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.int_value, r.int_value);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.can_edit, r.kind == cell_empty ? 0 : 1);
    }
    c = pnl_cell_content();
    content.get_nth_cell(1, 1, c);
    c.text = "Fjord";
    content.set_nth_cell(1, 1, c);
    EXPECT_EQ(item.title, "Fjord");
    content.set_nth_cell(1, 0, pnl_cell_content());   // a custom row writes nothing, yet announces
    // Four messages for two writes; the reads before them announced nothing.
    EXPECT_EQ(heard.take(), (strings{"msg 2", "msg 3", "msg 2", "msg 3"}));
}

TEST(PropHelper, GroupToggles)
{
    // The argument is the starting state: 0 begins closed.
    gui_prop_helper_group g(0);
    EXPECT_FALSE(g.is_open());
    EXPECT_TRUE(g.can_open());
    g.toggle_open();
    EXPECT_TRUE(g.is_open());
    g.toggle_open();
    EXPECT_FALSE(g.is_open());
    gui_prop_helper_string s;
    // A row that cannot fold counts as open.
    EXPECT_TRUE(s.is_open());
    EXPECT_FALSE(s.can_open());
}

TEST_F(PropRow, TextureRowLoadsInsideItsFolderOnly)
{
    // Records the paths asked for in place of real loads, so it has to exist before the first
    // write.
    fake_texture_loads loads;
    halden_test::temp_dir dir;
    make([](gui_property_table_interface* s) { s->add_texture_prop("T", "skin", 0x401); }, dir.path());
    // Assigned straight to the struct, which passes by the check that typed names go through.
    item.skin.name = "../set/by/program.png";   // names from the program are shown as they are
    pnl_cell_content c = read();
    EXPECT_EQ(c.kind, cell_completion);
    EXPECT_EQ(c.text, "../set/by/program.png");
    // The callbacks are static, so the cell also carries the content they are to work on.
    EXPECT_EQ(c.filter_ref, &content);
    EXPECT_EQ(c.filter_cb, &gui_property_table_content::tex_filter_cb);
    EXPECT_EQ(c.complete_cb, &gui_property_table_content::tex_complete_cb);

    c.text = "sub/d.bmp";
    write(c);
    EXPECT_EQ(item.skin.name, "sub/d.bmp");
    // The field keeps the name relative to the folder, while the load gets the full path.
    // dir.path() ends in a separator, so plain joining works.
    EXPECT_EQ(fake_texture_loads::loads(), (strings{dir.path() + "sub/d.bmp"}));
    EXPECT_EQ(heard.take(), (strings{"msg 2", "msg 3"}));

    // A step up is refused wherever it stands, even in "a/..", which would not leave the folder.
    // The old name stays, and the load count of 1 shows that nothing was tried.
    for (const char* typed : {"../x", "/etc/x", "sub/../../x", "..", "a/.."}) {
        SCOPED_TRACE(typed);
        c.text = typed;
        write(c);
        EXPECT_EQ(item.skin.name, "sub/d.bmp");
        EXPECT_EQ(fake_texture_loads::loads().size(), 1u);
        EXPECT_EQ(heard.take(), (strings{"msg 2", "msg 4"}));
    }
    c.text = "odd..name/..x.png";   // dots inside a name are no step up
    write(c);
    EXPECT_EQ(item.skin.name, "odd..name/..x.png");
}

// ---------------------------------------------------------------------------
// the catalogue

namespace {

class TextureCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_texture_folder(dir.path());
        content.load_texture_names_from_dir(dir.path());
    }
    strings names() const { return strings(content.texture_names.begin(), content.texture_names.end()); }
    strings filter(const std::string& text)
    {
        // Starts with a leftover entry to show that the callback replaces the list instead of
        // adding to it.
        strings out{"stale"};
        gui_property_table_content::tex_filter_cb(text, out, &content);
        return out;
    }

    halden_test::temp_dir dir;
    gui_property_table_content content;
};

// In byte order, so "sub/d.bmp" comes before "sub/deeper/e.png" ('.' sorts below 'e'). A file
// named just "png" is listed too.
const strings k_all = {"a.PNG", "c.dds", "png", "sub/d.bmp", "sub/deeper/e.png"};

} // namespace

TEST_F(TextureCatalogue, ListsImagesAnyCaseDepthFirst)
{
    EXPECT_EQ(names(), k_all);
    EXPECT_EQ(content.texture_dir, dir.path());
}

TEST_F(TextureCatalogue, FilterKeepsNamesWithEveryWordAndListsAgain)
{
    // The text is split at white space and each word must occur somewhere in the name, in any
    // case. "sub" and "PNG" together leave one name: a.PNG lacks the first, sub/d.bmp the second.
    // Without words nothing is filtered out.
    const struct {
        const char* text;
        strings kept;
    } cases[] = {
        {"  sub   PNG ", {"sub/deeper/e.png"}},
        {"", k_all},
        {" \t\n", k_all},
        {"SUB", {"sub/d.bmp", "sub/deeper/e.png"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(filter(c.text), c.kept);
    }
    halden_test::write_file(dir / "sub/new.dds", "x");   // each filter call sees the folder as it is
    EXPECT_EQ(filter("new"), (strings{"sub/new.dds"}));
}

TEST_F(TextureCatalogue, CompletionToTheCommonPrefix)
{
    // The text grows to the longest beginning shared by all matching names: "s" fits two names
    // that agree up to "sub/d", and "sub/de" fits one, so it is completed in full. The answer is 1
    // if any name matches, even when nothing can be added, as for the empty text. Unlike the
    // filter, case counts here.
    const struct {
        const char* typed;
        int answer;
        const char* after;
    } cases[] = {
        {"s", 1, "sub/d"},
        {"sub/de", 1, "sub/deeper/e.png"},
        {"x", 0, "x"},
        {"", 1, ""},
        {"sub/deeper/e.png", 1, "sub/deeper/e.png"},
        {"A", 0, "A"},   // byte-wise: no name begins with a capital A
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string text = c.typed;
        EXPECT_EQ(gui_property_table_content::tex_complete_cb(text, &content), c.answer);
        EXPECT_EQ(text, c.after);
    }
}

TEST_F(TextureCatalogue, LinkToParentAndMissingSeparatorEnd)
{
    std::string no_slash = dir.path();
    // The path ends in a separator; taking it off tests that the scan puts it back.
    no_slash.pop_back();
    std::set<std::string> direct;
    // The second argument is both the subfolder to scan and the prefix of the names found, so they
    // stay relative to the top folder.
    rebuild_textures_recursive(no_slash, "sub/", direct);
    EXPECT_EQ(strings(direct.begin(), direct.end()), (strings{"sub/d.bmp", "sub/deeper/e.png"}));

    // A link's target is resolved from the folder it lies in, so this one leads back to the top
    // folder and the next one to its own folder. The asserts matter: without the links the check
    // below would prove nothing.
    ASSERT_EQ(::symlink("..", (dir / "sub/up").c_str()), 0);   // sub/up/sub/up/... forever
    ASSERT_EQ(::symlink(".", (dir / "sub/deeper/here").c_str()), 0);
    content.load_texture_names_from_dir(no_slash);
    EXPECT_EQ(content.texture_dir, dir.path());
    EXPECT_EQ(names(), k_all);   // each folder entered once, however linked
}
