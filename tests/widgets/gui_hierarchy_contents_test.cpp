// The hierarchy contents over small client trees: which rows it shows, how
// the selection moves and is announced, which edits are available, and what
// each edit asks of the client between the postcards, checked together per
// case; then the cells it serves.
#include <gtest/gtest.h>

#include "hierarchy_fixture.h"
#include "pnl_table_header.h"

#include "WIN_x11_events.h"

#include <functional>
#include <memory>

using namespace widgets_test;

namespace {

// Drives one gui_hierarchy_contents through a fake client that records what it hears. Tests call
// open() first, since h and header are null until then. The client outlives both because the
// contents work on nodes that it owns.
class Hierarchy : public testing::Test {
protected:
    // Contents over root, types registered, rows built, the client listening
    // to the selection; a header subscribed to see the rebuilds.
    void open(hier_node* root, typeinfo_t const* root_type = &k_folder_type)
    {
        // All three cards go to the same client and differ only in message, so the log can show
        // which one was sent and when.
        const UTL_postcard before(&client, k_before_msg, 0), after(&client, k_after_msg, 0),
            third(&client, k_third_msg, 0);
        h = std::make_unique<gui_hierarchy_contents>(root, root_type, k_sel_msg, before, after, third);
        // Types must be registered before the rows are built, because an object of an unregistered
        // type gets no row and its subtree goes with it.
        hier_client::register_all(h.get(), &client);
        h->rebuild_cache();
        h->AddListener(&client);
        header = std::make_unique<pnl_table_header>(h.get(), nullptr, nullptr, 0);
        // Marks everything as already handled, so a later rebuilt() reports what happened after
        // opening and not the setup itself.
        header->reval_repack(gui_repack_all);
    }
    void TearDown() override
    {
        // The header goes first because it was built over the contents. Resetting an empty pointer
        // does nothing, so a test may call TearDown() itself and the framework can call it again
        // afterwards.
        header.reset();
        h.reset();
        // The modifier state is global to the process, so an alt key set by one test would
        // otherwise leak into the next.
        WIN_set_modifier_state(0, 0, 0);
    }

    // This is a toggle: a second call on the same row closes it. The row is looked up by name each
    // time, because opening or closing shifts the rows below.
    void disclose(const std::string& name) { h->disclose_cell(1, hier_row_of(*h, name)); }
    void select(const std::string& name) { h->select_cell(1, hier_row_of(*h, name)); }
    // Reading also clears: each call answers for the time since the previous call or since open(),
    // so two checks in a row don't see the same rebuild.
    bool rebuilt()
    {
        const bool r = header->get_repack_bits() & gui_repack_min_height;
        header->reval_repack(gui_repack_all);
        return r;
    }
    // The edits available now, by the editor's labels.
    std::string available()
    {
        // The order of the labels is fixed and they are joined by single spaces, so an expectation
        // is one string: a middle leaf gives "del dup up down", and no available edit gives "".
        std::string out;
        auto add = [&out](bool on, const char* s) {
            if (on) out += std::string(out.empty() ? "" : " ") + s;
        };
        add(h->can_add_now(), "add");
        add(h->can_delete_now(), "del");
        add(h->can_dupe_now(), "dup");
        add(h->can_up_now(), "up");
        add(h->can_down_now(), "down");
        return out;
    }

    hier_client client;
    std::unique_ptr<gui_hierarchy_contents> h;
    std::unique_ptr<pnl_table_header> header;
};

// One case: a tree, what the test does to it, then the rows, everything the
// client heard (edits, postcards and selection messages) and the edits
// available afterwards.
struct hier_case {
    const char* name;
    std::function<void(hier_client&, hier_node*& root)> tree;   // sets root; the three-level tree when null
    std::function<void(hier_client&, gui_hierarchy_contents&)> act;
    // Rows are joined by "|", with two spaces per level and a "*" before the name of a selected
    // row: "Alpha|  *a1" is a selected child under an open Alpha.
    const char* rows;
    std::vector<std::string> log;
    const char* available;
};

} // namespace

TEST_F(Hierarchy, RowsSelectionAndEditsOverTheThreeLevelTree)
{
    // Selects through column 0, while the fixture's select() uses column 1; the selection belongs
    // to the row's object, not to the cell.
    auto sel = [](hier_client&, gui_hierarchy_contents& h, const char* name) {
        h.select_cell(0, hier_row_of(h, name));
    };
    auto open_node = [](gui_hierarchy_contents& h, const char* name) { h.disclose_cell(1, hier_row_of(h, name)); };
    const hier_case cases[] = {
        {"closed but the root; the unregistered child absent with its subtree", nullptr,
         [](hier_client&, gui_hierarchy_contents&) {}, "Alpha|Beta|Gamma", {}, "add"},
        {"opening shows the children a level deeper", nullptr,
         [&](hier_client&, gui_hierarchy_contents& h) {
             // Alpha has to be opened first, since Sub has no row to find while its parent is
             // closed.
             open_node(h, "Alpha");
             open_node(h, "Sub");
         },
         "Alpha|  a1|  a2|  Sub|    s1|Beta|Gamma", {}, "add"},
        {"reselecting is silent", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             sel(c, h, "Beta");
             sel(c, h, "Beta");
             // Setting the same object directly is as silent as clicking it again, so the three
             // calls leave one message in the log.
             h.set_sel(c.find("Beta"), &k_leaf_type);
         },
         "Alpha|*Beta|Gamma", {"sel Beta/leaf"}, "del dup up down"},
        {"closing an ancestor of the selection clears it", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             open_node(h, "Sub");
             sel(c, h, "s1");
             // The second call closes Alpha. The row of s1, two levels down, disappears and the
             // selection is dropped with it, hence "sel none".
             open_node(h, "Alpha");
         },
         "Alpha|Beta|Gamma", {"sel s1/leaf", "sel none"}, "add"},
        {"up on the first child is unavailable", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             sel(c, h, "a1");
         },
         "Alpha|  *a1|  a2|  Sub|Beta|Gamma", {"sel a1/leaf"}, "del dup down"},
        {"down on the last child is unavailable", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             sel(c, h, "Sub");
         },
         "Alpha|  a1|  a2|  *Sub|Beta|Gamma", {"sel Sub/folder"}, "add del dup up"},
        {"a single child moves neither way", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             open_node(h, "Sub");
             sel(c, h, "s1");
         },
         "Alpha|  a1|  a2|  Sub|    *s1|Beta|Gamma", {"sel s1/leaf"}, "del dup"},
        {"a selection its parent no longer holds: no delete, duplicate or move", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             sel(c, h, "a2");
             // Must be a reference, as a copy would leave the client's tree intact. The cached
             // rows still show a2, but the edits look it up among Alpha's current children and
             // find nothing, so none is available.
             auto& kids = c.find("Alpha")->kids;
             kids.erase(kids.begin() + 1);   // the client changed its tree and did not say so
         },
         "Alpha|  a1|  *a2|  Sub|Beta|Gamma", {"sel a2/leaf"}, ""},
        {"add under a closed selection: selected, then cleared by the rebuild", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             sel(c, h, "Alpha");
             // Alpha has three children, so the new one goes in at 3. It is selected first, but
             // Alpha is closed and the rebuild finds no row for it, so the selection is cleared.
             h.do_add_now();
         },
         "Alpha|Beta|Gamma", {"sel Alpha/folder", "before", "add Alpha 3", "after", "sel New1/folder", "sel none"},
         "add"},
        {"add under an open selection", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             sel(c, h, "Alpha");
             // The same add as above, but New1 now has a row under Alpha and stays selected. As
             // the last child it cannot move down.
             h.do_add_now();
         },
         "Alpha|  a1|  a2|  Sub|  *New1|Beta|Gamma",
         {"sel Alpha/folder", "before", "add Alpha 3", "after", "sel New1/folder"}, "add del dup up"},
        {"nothing selected: add at the end of the top level", nullptr,
         [&](hier_client&, gui_hierarchy_contents& h) { h.do_add_now(); },
         "Alpha|Beta|Gamma|*New1", {"before", "add root 4", "after", "sel New1/folder"}, "add del dup up"},
        {"duplicate adds at the selection's place and reads the copy at the old count", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             sel(c, h, "Beta");
             // Beta is at 1, so the client is asked to add there. The top level held four
             // children, one of them without a row, so the copy is then read at index 4, where
             // this client has put it.
             h.do_dupe_now();
         },
         "Alpha|Beta|Gamma|*Beta copy", {"sel Beta/leaf", "before", "add root 1", "after", "sel Beta copy/leaf"},
         "del dup up"},
        {"delete clears the selection", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             sel(c, h, "Beta");
             h.do_delete_now();
         },
         "Alpha|Gamma", {"sel Beta/leaf", "before", "delete root 1", "after", "sel none"}, "add"},
        {"down keeps the moved object selected", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             sel(c, h, "Alpha");
             // Alpha moves from 0 to 1. The selection follows the object and not the row, so no
             // new selection message is sent.
             h.do_down_now();
         },
         "Beta|*Alpha|Gamma", {"sel Alpha/folder", "before", "swap root 0 1", "after"}, "add del dup up down"},
        {"up keeps the moved object selected", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             sel(c, h, "Sub");
             // Sub moves from 2 to 1, and the swap names the lower index first: "swap Alpha 1 2".
             h.do_up_now();
         },
         "Alpha|  a1|  *Sub|  a2|Beta|Gamma", {"sel Sub/folder", "before", "swap Alpha 1 2", "after"},
         "add del dup up down"},
        {"edits the client refuses", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             sel(c, h, "Beta");
             // Refusing additions takes away duplicate as well, because a duplicate is an addition
             // in the parent. Moves don't depend on either permission and stay available.
             c.can_add = 0;
             c.can_delete = 0;
         },
         "Alpha|*Beta|Gamma", {"sel Beta/leaf"}, "up down"},
        {"unavailable edits do nothing when asked anyway", nullptr,
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "Alpha");
             sel(c, h, "a1");
             // Each edit checks its own availability before it starts, so not even the "before"
             // postcard goes out: a1 is already first.
             h.do_up_now();
             h.do_add_now();   // a leaf takes no children
         },
         "Alpha|  *a1|  a2|  Sub|Beta|Gamma", {"sel a1/leaf"}, "del dup down"},
        {"a root of an unregistered type: no rows, no edit",
         [](hier_client& c, hier_node*& root) { root = c.make("void", &k_stranger_type, {c.make("x", &k_leaf_type)}); },
         [](hier_client&, gui_hierarchy_contents& h) { h.do_add_now(); }, "", {}, ""},
        {"an empty root still adds; the new child is the only row and the selection",
         [](hier_client& c, hier_node*& root) { root = c.make("root", &k_folder_type); },
         [](hier_client&, gui_hierarchy_contents& h) { h.do_add_now(); }, "*New1",
         {"before", "add root 0", "after", "sel New1/folder"}, "add del dup"},
        {"an object in several places takes its parent from its lowest row",
         [](hier_client& c, hier_node*& root) {
             hier_node* x = c.make("X", &k_leaf_type);
             root = c.make("root", &k_folder_type,
                           {c.make("P", &k_folder_type, {x}), c.make("Q", &k_folder_type, {c.make("Y", &k_leaf_type), x})});
         },
         [&](hier_client& c, gui_hierarchy_contents& h) {
             open_node(h, "P");
             open_node(h, "Q");
             // The selection is by object, so both rows of X are marked. The parent is taken from
             // the lower one, Q, where X is at 1 and can move up; under P it is at 0 and could
             // not.
             sel(c, h, "X");
             EXPECT_EQ("Q", static_cast<hier_node*>(h.get_parent_for_item(c.find("X"))->item)->name);
             h.do_up_now();
         },
         "P|  *X|Q|  *X|  Y", {"sel X/leaf", "before", "swap Q 0 1", "after"}, "del dup down"},
        {"an object that is its own descendant is not entered again",
         [](hier_client& c, hier_node*& root) {
             hier_node* loop = c.make("Loop", &k_folder_type, {c.make("leaf", &k_leaf_type)});
             // A cycle can only be closed once the node exists. Loop will be open when the rows
             // are built, so without a check on its ancestors the walk would never end; the root
             // contains itself for the same reason.
             loop->kids.push_back(loop);
             root = c.make("root", &k_folder_type, {loop});
             root->kids.push_back(root);
         },
         [&](hier_client&, gui_hierarchy_contents& h) { open_node(h, "Loop"); }, "Loop|  leaf", {}, "add"},
    };
    for (const hier_case& k : cases) {
        SCOPED_TRACE(k.name);
        // One client serves all cases, so its state is put back before each tree is built. The
        // counter restarts so that the first added node is New1 every time, and the permissions
        // return because one case withdraws them.
        client.store.clear();
        client.free_nodes.clear();
        client.added = 0;
        client.can_add = client.can_delete = 1;
        hier_node* root = nullptr;
        if (k.tree) k.tree(client, root);
        else root = client.three_level();
        open(root, root->type);
        // Drops whatever opening caused, so the expected log holds only what the case's own action
        // led to.
        client.log.clear();
        k.act(client, *h);
        EXPECT_EQ(k.rows, hier_rows(*h));
        EXPECT_EQ(k.log, client.log);
        EXPECT_EQ(k.available, available());
        // The framework tears down once per test, not per case. The contents must be gone before
        // the next round clears the nodes they point to.
        TearDown();
    }
}

TEST_F(Hierarchy, AvailabilityAsksTheClientAtTheRightPlace)
{
    open(client.three_level());
    available();
    // With nothing selected only add has a question to ask. The index is 4 although three rows
    // show, because the child of an unregistered type still counts as a child.
    EXPECT_EQ((std::vector<std::string>{"add root 4"}), client.queries) << "the end of the top level";
    disclose("Alpha");
    select("a2");
    // Forgets the question from the first round. For a2, at 1 in Alpha, delete and duplicate each
    // ask once about that place, while the moves ask nothing.
    client.queries.clear();
    available();
    EXPECT_EQ((std::vector<std::string>{"delete Alpha 1", "add Alpha 1"}), client.queries)
        << "a leaf is asked nothing; its parent is asked at its position";
}

TEST_F(Hierarchy, ShowHideTogglesWithoutARebuildAndPassesTheAltKey)
{
    open(client.three_level());
    client.log.clear();
    client.find("Alpha")->name = "Renamed behind our back";   // a rebuild would show it
    // The row number can be kept for the whole test because toggling does not rebuild the rows.
    const int beta = hier_row_of(*h, "Beta");
    pnl_cell_content cell;
    h->get_nth_cell(0, beta, cell);
    ASSERT_EQ(cell_eyeball, cell.kind);
    EXPECT_EQ(1, cell.int_value);
    // The written value is not what gets stored: 0 is written twice, yet the client flips from 1
    // to 0 and back to 1.
    cell.int_value = 0;
    h->set_nth_cell(0, beta, cell);
    // The third argument is the alt key, which shows up as the last number in the log: "toggle
    // Beta 0" without it, "toggle Beta 1" with it.
    WIN_set_modifier_state(0, 0, 1);
    h->set_nth_cell(0, beta, cell);
    EXPECT_EQ((std::vector<std::string>{"before", "toggle Beta 0", "after", "before", "toggle Beta 1", "after"}),
              client.log);
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ("Alpha|Beta|Gamma", hier_rows(*h));
    pnl_cell_content again;
    h->get_nth_cell(0, beta, again);
    EXPECT_EQ(1, again.int_value) << "the client's state, flipped twice";

    client.log.clear();
    h->set_nth_cell(0, hier_row_of(*h, "Gamma"), cell);   // a box has no toggle
    EXPECT_TRUE(client.log.empty());
}

TEST_F(Hierarchy, RenameSendsBeforeRenamesSendsAfterAndRebuilds)
{
    open(client.three_level());
    client.log.clear();
    pnl_cell_content cell;
    h->get_nth_cell(1, hier_row_of(*h, "Beta"), cell);
    // Includes a two-byte UTF-8 letter, to show that the text reaches the client and comes back in
    // the rows byte for byte.
    cell.text = "Bergen \xC3\xA6";
    h->set_nth_cell(1, hier_row_of(*h, "Beta"), cell);
    EXPECT_EQ((std::vector<std::string>{"before", "rename Beta Bergen \xC3\xA6", "after"}), client.log);
    // This call also clears the bits, so the check at the end of the test sees only the refused
    // rename.
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ("Alpha|Bergen \xC3\xA6|Gamma", hier_rows(*h));

    client.log.clear();
    h->set_nth_cell(1, hier_row_of(*h, "Gamma"), cell);   // a box cannot be renamed
    EXPECT_TRUE(client.log.empty());
    EXPECT_FALSE(rebuilt());
}

TEST_F(Hierarchy, CellsOfEachKindOfRow)
{
    open(client.three_level());
    disclose("Alpha");
    select("Gamma");
    struct cell_case {
        const char* name;
        const char* node;
        int column;
        int kind, int_value, indent, has_disclosure, disclosed, can_edit, can_select, selected;
        const char* text;
    };
    const cell_case cases[] = {
        {"an open folder's name", "Alpha", 1, cell_text, 0, 0, 1, 1, 1, 1, 0, "Alpha"},
        {"a folder's toggle", "Alpha", 0, cell_eyeball, 1, 0, 0, 0, 1, 0, 0, "kept"},
        {"a leaf's name one level down", "a1", 1, cell_text, 0, 1, 0, 0, 1, 1, 0, "a1"},
        {"a box's name: a triangle without children, selected", "Gamma", 1, cell_text, 0, 0, 1, 0, 0, 1, 1, "Gamma"},
        {"a box's column 0: empty and not highlighted", "Gamma", 0, cell_empty, 0, 0, 0, 0, 0, 0, 0, "kept"},
    };
    for (const cell_case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every field starts with a value that no case expects or that differs from the reset
        // state, so a field left unwritten by get_nth_cell shows up as a mismatch.
        pnl_cell_content cell;   // a record left over from another cell
        cell.kind = cell_list;
        cell.text = "kept";
        cell.int_value = 7;
        cell.indent = 5;
        cell.can_drag = 1;
        cell.selected = 1;
        cell.help_tip = "tip";
        h->get_nth_cell(k.column, hier_row_of(*h, k.node), cell);
        EXPECT_EQ(k.kind, cell.kind);
        EXPECT_EQ(k.int_value, cell.int_value);
        EXPECT_EQ(k.indent, cell.indent);
        EXPECT_EQ(k.has_disclosure, cell.has_disclosure);
        // One expected value covers both fields: a row that shows a triangle can also be opened,
        // even when it has no children, like Gamma.
        EXPECT_EQ(k.has_disclosure, cell.can_disclose);
        EXPECT_EQ(k.disclosed, cell.disclosed);
        EXPECT_EQ(k.can_edit, cell.can_edit);
        EXPECT_EQ(k.can_select, cell.can_select);
        EXPECT_EQ(k.selected, cell.selected);
        EXPECT_EQ(k.text, cell.text) << "the reset leaves the text alone";
        EXPECT_EQ(0, cell.can_drag);
        EXPECT_EQ("", cell.help_tip);
    }
    EXPECT_EQ(2, h->get_num_columns());
    EXPECT_EQ("Name", h->get_nth_header(0));
    EXPECT_EQ("Name", h->get_nth_header(1));
    // Rows take no part in dragging: no column accepts a drop, and a drag out of the table is
    // declined.
    EXPECT_EQ(0, h->can_drag_to(0));
    float b[4] = {};
    EXPECT_EQ(0, h->external_drag(1, 0, 0, 0, b, 0));
}

TEST_F(Hierarchy, OpenStatesAreKeptByAddressAndInheritedByANewObjectThere)
{
    open(client.three_level());
    disclose("Alpha");
    disclose("Sub");
    disclose("Alpha");   // closed again: Sub keeps its state while hidden
    disclose("Alpha");
    EXPECT_EQ("Alpha|  a1|  a2|  Sub|    s1|Beta|Gamma", hier_rows(*h));

    // Kept to compare addresses after the delete, not to read the old node through it.
    hier_node* sub = client.find("Sub");
    select("Sub");
    h->do_delete_now();
    // The delete cleared the selection, so without this the new object would go to the top level
    // instead of under Alpha.
    select("Alpha");
    h->do_add_now();   // the client hands out Sub's old address
    // Stops here if the address was not reused, since the open state is stored by address and the
    // checks below would prove nothing.
    ASSERT_EQ(sub, client.find("New1"));
    pnl_cell_content cell;
    h->get_nth_cell(1, hier_row_of(*h, "New1"), cell);
    EXPECT_EQ(1, cell.disclosed) << "inherited from the deleted Sub";
    EXPECT_EQ("Alpha|  a1|  a2|  *New1|Beta|Gamma", hier_rows(*h));
}

TEST_F(Hierarchy, TheThirdPostcardIsHeldButNeverSent)
{
    open(client.three_level());
    client.log.clear();
    select("Alpha");
    h->do_add_now();
    h->do_delete_now();
    EXPECT_FALSE(h->third_card.dead());
    for (const std::string& line : client.log) EXPECT_NE("third", line);
    // Sending it by hand proves that the card has a working route to the client, so its absence
    // from the log above means it was not sent.
    h->third_card.send();   // it does reach the listener of the original
    EXPECT_EQ("third", client.log.back());
}
