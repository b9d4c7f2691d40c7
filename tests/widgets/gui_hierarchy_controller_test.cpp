// The hierarchy editor over the small client tree: the screen it builds,
// which buttons it enables, what their commands do, and the rebuilds that a
// message from the client's tree_changed broadcaster brings.
#include <gtest/gtest.h>

#include "hierarchy_fixture.h"

#include "gui_button.h"
#include "gui_hierarchy_controller.h"
#include "gui_packer.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "pnl_table.h"

#include "widget_art.h"

#include <memory>
#include <stdexcept>

using namespace widgets_test;

namespace {

// What the registration function was handed.
struct registration {
    hier_client* client;
    int calls = 0;
    gui_hierarchy_table_interface* table = nullptr;
};

// Matches the callback shape the editor factory expects: the factory passes its own table plus the
// opaque pointer it was given. The call is recorded before being forwarded, so a test can check
// both how often registration ran and which table it ran on, while the client's real types still
// get registered.
void register_logged(gui_hierarchy_table_interface* t, void* ref)
{
    // Valid only when the factory was handed the address of a registration. The fixture passes its
    // reg member, which outlives the editors the tests build.
    auto* r = static_cast<registration*>(ref);
    ++r->calls;
    r->table = t;
    hier_client::register_all(t, r->client);
}

class HierarchyEditor : public testing::Test {
protected:
    // Either pointer may be null, which means no selection listener or no change broadcaster. The
    // factory returns a raw pointer that the caller must delete; wrapping it here makes the editor
    // die at the end of the test body, before the fixture's client and broadcaster.
    std::unique_ptr<gui_hierarchy_controller> make(UTL_listener* sel, UTL_broadcaster* changed)
    {
        // All three cards are addressed to the client and differ only in their message. The first
        // two bracket each edit in the client's log; the third shows up in none of the logs
        // expected here.
        const UTL_postcard before(&client, k_before_msg, 0), after(&client, k_after_msg, 0),
            third(&client, k_third_msg, 0);
        return std::unique_ptr<gui_hierarchy_controller>(gui_make_hierarchy_editor(
            register_logged, &reg, root, &k_folder_type, sel, k_sel_msg, changed, before, after, third));
    }
    // Packs the state of ids 1 to 5 into one string, with the digit for an enabled id and a dot
    // for a disabled one. With only id 2 enabled the result is ".2...".
    std::string enabled(gui_hierarchy_controller& c)
    {
        std::string out;
        for (int id = 1; id <= 5; ++id) out += c.is_cmnd_btn_enabled(id) ? char('0' + id) : '.';
        return out;
    }

    halden_test::art_stand_in art;   // the buttons measure their art
    // Must stay above root and reg: members are initialised in declaration order, root's
    // initialiser calls into the client and reg stores its address.
    hier_client client;
    hier_node* root = client.three_level();
    registration reg{&client};
    UTL_broadcaster tree_changed;
};

} // namespace

TEST_F(HierarchyEditor, BuildsItsScreenInOrder)
{
    auto c = make(&client, &tree_changed);
    EXPECT_EQ("hierarchy", c->get_name());
    EXPECT_EQ(1, reg.calls);
    // The contents object also serves as a pnl_table_content, as checked further down, so its base
    // parts may have different addresses. The cast picks the one that registration received.
    EXPECT_EQ(static_cast<gui_hierarchy_table_interface*>(&c->contents), reg.table);
    EXPECT_EQ("Alpha|Beta|Gamma", hier_rows(c->contents)) << "rows built after the registration";

    auto* packer = dynamic_cast<gui_packer*>(c->get_root_widget());
    ASSERT_NE(nullptr, packer);
    EXPECT_EQ("packer", packer->label);
    EXPECT_EQ("", packer->bkgnd_res);
    ASSERT_EQ(2, packer->count_children());
    // The sides run parallel to the children: the button row, child 0, is packed at the bottom and
    // the scroll pane, child 1, fills the rest.
    EXPECT_EQ((std::vector<gui_packer::side_t>{gui_packer::pack_bottom, gui_packer::pack_fill}), packer->sides);

    auto* row = dynamic_cast<gui_row_col*>(packer->get_nth_child(0));
    ASSERT_NE(nullptr, row);
    EXPECT_EQ("btns", row->label);
    EXPECT_EQ(gui_horizontal, row->orientation);
    EXPECT_EQ(gui_row_col::align_left, row->align_h);
    EXPECT_EQ(gui_row_col::align_v_center, row->align_v);
    // Two buttons share the label "+", so only the id tells them apart: 2 adds a new node and 3
    // duplicates the selected one. The row's order also differs from id order, so the two arrays
    // have to be kept in step.
    const char* labels[5] = {"+", "-", "+", "^", "V"};
    const int ids[5] = {2, 1, 3, 4, 5};
    ASSERT_EQ(5, row->count_children());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* b = dynamic_cast<gui_action_button*>(row->get_nth_child(i));
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(ids[i], b->getID());
        EXPECT_EQ(labels[i], b->phase_label[0]);
        EXPECT_EQ("dg_pushbutton.png", b->art_res);
        EXPECT_EQ(static_cast<gui_command_provider*>(c.get()), b->provider);
        EXPECT_EQ(50, b->min_width);
    }

    auto* pane = dynamic_cast<gui_scroll_controller*>(packer->get_nth_child(1));
    ASSERT_NE(nullptr, pane);
    EXPECT_EQ(0, pane->scroll_h);
    EXPECT_EQ(1, pane->scroll_v);
    EXPECT_EQ(0, pane->get_content_area()->zoomable);
    ASSERT_EQ(1, pane->get_content_area()->count_children());
    auto* table = dynamic_cast<pnl_table*>(pane->get_content_area()->get_nth_child(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(static_cast<pnl_table_content*>(&c->contents), table->content);
    EXPECT_FLOAT_EQ(18, table->row_height);
    EXPECT_TRUE(table->indent_all_columns);
    // Column 0 is 15 wide and column 1 is 100, both with no flex. The tests make their selections
    // in column 1.
    EXPECT_EQ((std::vector<float>{15, 100}), table->column_width);
    EXPECT_EQ((std::vector<float>{0, 0}), table->column_flex);
}

TEST_F(HierarchyEditor, ButtonsFollowTheSelectionAndRunTheEdits)
{
    auto c = make(&client, &tree_changed);
    // Building the editor may already have logged something; clearing here leaves only what the
    // commands cause.
    client.log.clear();
    EXPECT_EQ(".2...", enabled(*c)) << "nothing selected: only the first +";
    c->btn_command_received(2);
    EXPECT_EQ((std::vector<std::string>{"before", "add root 4", "after", "sel New1/folder"}), client.log);
    EXPECT_EQ("Alpha|Beta|Gamma|*New1", hier_rows(c->contents)) << "at the end of the top level";
    // New1 is now selected and stands last, so everything is enabled except id 5, the "V" button.
    EXPECT_EQ("1234.", enabled(*c));

    client.log.clear();
    // Duplicating moves the selection to the copy, so the next two commands act on "Beta copy" and
    // leave Beta alone. The copy is swapped from place 5 to place 4 and then deleted at 4. The
    // swap announces no selection because the same node stays selected; the deletion ends with
    // "sel none".
    c->contents.select_cell(1, hier_row_of(c->contents, "Beta"));
    c->btn_command_received(3);   // the second + duplicates
    c->btn_command_received(4);
    c->btn_command_received(1);
    EXPECT_EQ((std::vector<std::string>{"sel Beta/leaf", "before", "add root 1", "after", "sel Beta copy/leaf",
                                        "before", "swap root 4 5", "after", "before", "delete root 4", "after",
                                        "sel none"}),
              client.log);

    client.log.clear();
    // The ids sit just outside the range 1 to 5 and far from it. They report as enabled, so the
    // command handler itself has to ignore them.
    for (int id : {0, 6, -1, 99}) {
        EXPECT_TRUE(c->is_button_enabled(id)) << id;
        c->btn_command_received(id);
    }
    EXPECT_TRUE(client.log.empty()) << "unknown ids do nothing";

    // Alpha is first among its siblings and can't move up. Selecting it writes to the log, hence
    // the clear afterwards.
    c->contents.select_cell(1, hier_row_of(c->contents, "Alpha"));
    client.log.clear();
    c->btn_command_received(4);   // disabled, yet arriving: checked again, nothing done
    EXPECT_TRUE(client.log.empty());
}

TEST_F(HierarchyEditor, AnyMessageOfTreeChangedRebuildsTheRows)
{
    auto c = make(&client, &tree_changed);
    root->kids.erase(root->kids.begin());   // the client drops Alpha on its own
    // The contents keep their own rows, so a direct change to the tree stays invisible until a
    // broadcast arrives. The message numbers used below are arbitrary, since any message must
    // trigger the rebuild.
    EXPECT_EQ("Alpha|Beta|Gamma", hier_rows(c->contents));
    tree_changed.BroadcastMessage(12345, -7);
    EXPECT_EQ("Beta|Gamma", hier_rows(c->contents));
    root->kids.push_back(client.make("Delta", &k_leaf_type));
    tree_changed.BroadcastMessage(0, 0);
    EXPECT_EQ("Beta|Gamma|Delta", hier_rows(c->contents));

    client.log.clear();
    // Row 0 is Delta, the last name hier_rows lists, so row numbers run opposite to that listing.
    // Tests that want a particular node look its row up by name.
    c->contents.select_cell(1, 0);
    EXPECT_EQ((std::vector<std::string>{"sel Delta/leaf"}), client.log) << "the selection listener";
    EXPECT_EQ("Beta|Gamma|*Delta", hier_rows(c->contents)) << "its message rebuilds nothing";

    c.reset();
    tree_changed.BroadcastMessage(1, 1);   // the editor left the broadcaster as it died
    EXPECT_FALSE(tree_changed.has_listeners());
}

TEST_F(HierarchyEditor, WorksWithoutEitherListener)
{
    auto c = make(nullptr, nullptr);
    client.log.clear();
    // The edit cards still reach the client, because they carry their own address and don't depend
    // on the selection listener. Only the "sel" entry is gone from the log.
    c->btn_command_received(2);
    EXPECT_EQ((std::vector<std::string>{"before", "add root 4", "after"}), client.log)
        << "the selection is announced to no one";
    EXPECT_EQ("Alpha|Beta|Gamma|*New1", hier_rows(c->contents));
    EXPECT_FALSE(c->contents.has_listeners());
}

TEST_F(HierarchyEditor, DiesBeforeItsClientWithTheTableLeftWithoutContent)
{
    // Held as a raw pointer so that the deletion is an explicit step with checks after it. The
    // third card has no receiver here.
    gui_hierarchy_controller* c = gui_make_hierarchy_editor(register_logged, &reg, root, &k_folder_type, &client,
                                                            k_sel_msg, &tree_changed,
                                                            UTL_postcard(&client, k_before_msg, 0),
                                                            UTL_postcard(&client, k_after_msg, 0),
                                                            UTL_postcard(nullptr, 0, 0));
    c->contents.select_cell(1, 0);
    delete c;   // the contents first, then the tree whose table pointed at it
    EXPECT_FALSE(tree_changed.has_listeners());
    // The client outlives the editor, so it must not stay linked to the contents that have just
    // been destroyed.
    EXPECT_FALSE(client.is_listening());
}

TEST_F(HierarchyEditor, ARegistrationThatThrowsLeavesNothingBehind)
{
    // A lambda without captures converts to the plain function pointer the factory takes. It
    // ignores its second argument, so null can be passed for it.
    auto throwing = [](gui_hierarchy_table_interface*, void*) { throw std::runtime_error("no types"); };
    // When the factory throws, the caller never gets a pointer to delete, so the factory has to
    // release whatever it had built and undo its links to the broadcaster and the client.
    EXPECT_THROW(gui_make_hierarchy_editor(throwing, nullptr, root, &k_folder_type, &client, k_sel_msg, &tree_changed,
                                           UTL_postcard(&client, k_before_msg, 0),
                                           UTL_postcard(&client, k_after_msg, 0), UTL_postcard(nullptr, 0, 0)),
                 std::runtime_error);
    EXPECT_FALSE(tree_changed.has_listeners());
    EXPECT_FALSE(client.is_listening()) << "under the leak checks: the half-made editor is gone";
}
