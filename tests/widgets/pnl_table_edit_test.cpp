// The table's presses (the path each takes), its in-place editor (keys, Tab,
// the clipboard, commits, the engine's callbacks), its popup lists and row
// drag and drop, as call logs of a recording content.
#include "event_fixture.h"
#include "table_fixture.h"

#include "test_clipboard.h"

#include "BTN_focus.h"
#include "colr.h"
#include "gui_event_dispatcher.h"
#include "gui_popup.h"
#include "wins.h"

#include <string>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

using log_t = std::vector<std::string>;

// Builds an editable cell unless told otherwise and leaves the other fields at their defaults; the
// tests add flags such as can_select or can_drag to the result.
pnl_cell_content make_cell(int kind, const std::string& text = "", int can_edit = 1)
{
    pnl_cell_content c;
    c.kind = kind;
    c.text = text;
    c.can_edit = can_edit;
    return c;
}

// Button focus, the dispatcher and the popup focus are state outside the table, so they are reset
// before and after each test; otherwise a drag or an open list from one test would reach the next.
// The tests call the table's methods directly and read the calls it makes from the content's log.
class TableInput : public table_base<theme_test> {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        paint_table_art();
        btn_focus.reset();
        gui_event_dispatcher::reset();
        gui_popup_focus_reset();
    }
    void TearDown() override
    {
        gui_event_dispatcher::reset();
        gui_popup_focus_reset();
        btn_focus.reset();
        theme_test::TearDown();
    }
    // A table of columns x rows cells of 100 x 18 from (0, 0), rows filling it.
    std::unique_ptr<pnl_table> make_table(rec_content& c, int left = 0, int bottom = 0)
    {
        // The table is given the content's address, so the content has to outlive it: tests
        // declare the content first and the table after it. The widths are set before
        // rebuild_columns is told the total.
        auto t = std::make_unique<pnl_table>(&c, 18, nullptr, false, 0);
        for (int i = 0; i < c.columns; ++i) t->set_column_width(i, 100, 0);
        t->set_bounds(left, bottom, left + 100 * c.columns, bottom + 18 * c.rows);
        t->rebuild_columns(float(100 * c.columns));
        return t;
    }
    // Each char is handed over as a character code with no virtual key and no flags. This works
    // for ASCII alone, as handle_key takes whole code points and not UTF-8 bytes.
    static void type(pnl_table& t, const std::string& ascii)
    {
        for (char ch : ascii) t.handle_key(ch, 0, 0);
    }
    // The pair is start and end as positions in edit_text; equal numbers mean a caret.
    static std::pair<int, int> selection(pnl_table& t)
    {
        int s = 0, e = 0;
        t.GetSelection(&s, &e);
        return {s, e};
    }
};

} // namespace

// ---------------------------------------------------------------------------
TEST_F(TableInput, APressTakesThePathOfItsFlags)
{
    struct row {
        int can_select, selected, can_edit, can_drag, clicks;
        const char* want;   // "select", "double", "drag", "edit", "nothing"
    };
    const row rows[] = {
        {0, 0, 1, 1, 1, "drag"},   {0, 1, 0, 1, 1, "drag"},   {0, 0, 1, 0, 1, "edit"},    {0, 1, 0, 0, 1, "nothing"},
        {1, 0, 1, 1, 1, "select"}, {1, 0, 0, 0, 2, "double"}, {1, 1, 1, 1, 1, "drag"},    {1, 1, 1, 0, 1, "edit"},
        {1, 1, 0, 1, 1, "drag"},   {1, 1, 0, 0, 1, "select"}, {1, 1, 0, 0, 3, "double"},  {0, 0, 1, 1, 2, "edit"},
        {1, 1, 0, 1, 2, "nothing"},
    };
    for (const row& r : rows) {
        const std::string name = std::to_string(r.can_select) + std::to_string(r.selected) + std::to_string(r.can_edit) +
                                 std::to_string(r.can_drag) + " x" + std::to_string(r.clicks);
        SCOPED_TRACE(name);
        // A drag row leaves the table as the drag focus, so the dispatcher starts afresh for each
        // row.
        gui_event_dispatcher::reset();
        rec_content c(1, 1);
        pnl_cell_content cell = make_cell(cell_text, "abc", r.can_edit);
        cell.can_select = r.can_select;
        cell.selected = r.selected;
        cell.can_drag = r.can_drag;
        c.at(0, 0) = cell;
        auto t = make_table(c);
        const gui_event_result got = t->click_down(50, 9, 0, r.clicks);
        const std::string want = r.want;
        // take hands over the calls logged so far and empties the log, so each expectation covers
        // just the calls since the last take.
        const log_t calls = c.take();
        const bool dragging = gui_event_dispatcher::button_state(0).drag_focus == t.get();
        EXPECT_EQ(want == "drag", dragging);
        // A drag is the one press passed up; a press that does nothing is still eaten.
        EXPECT_EQ(want == "drag" ? gui_pass_it_up : gui_ate_it, got);
        EXPECT_EQ(want == "edit", t->editing != 0);
        EXPECT_EQ(want == "drag" ? 0 : 1, t->pressed) << "a drag leaves pressed alone";
        if (want == "select") EXPECT_EQ((log_t{"select 0 0"}), calls);
        else if (want == "double") EXPECT_EQ((log_t{"double 0 0"}), calls);
        else if (want == "drag") EXPECT_EQ((log_t{"external_drag 0 0 at 50 9 cell 0 0 100 18 p0"}), calls);
        else EXPECT_TRUE(calls.empty());
        t->click_up(50, 9, 0);
        EXPECT_EQ(0, t->pressed);
    }
}

TEST_F(TableInput, SelectingFirstThenEditingAndTheDoubleClick)
{
    rec_content c(1, 1);
    // With select_marks the content sets the cell's selected flag when it is asked to select,
    // which is what lets the same press take another path the second time.
    c.select_marks = true;
    pnl_cell_content cell = make_cell(cell_text, "Oslo");
    cell.can_select = 1;
    c.at(0, 0) = cell;
    auto t = make_table(c);
    t->click_down(50, 9, 0, 1);
    EXPECT_EQ((log_t{"select 0 0"}), c.take());
    EXPECT_EQ(0, t->editing);
    t->click_down(50, 9, 0, 1);
    EXPECT_EQ(1, t->editing) << "now selected: the second press edits";
    EXPECT_EQ(std::make_pair(0, 4), selection(*t)) << "the whole text selected";
    EXPECT_TRUE(c.take().empty());

    // a double click: the first press selects, the second edits an editable
    // cell and double-clicks one that is not
    for (int editable : {1, 0}) {
        SCOPED_TRACE(editable);
        rec_content d(1, 1);
        d.select_marks = true;
        pnl_cell_content e = make_cell(cell_text, "Oslo", editable);
        e.can_select = 1;
        d.at(0, 0) = e;
        auto u = make_table(d);
        u->click_down(50, 9, 0, 1);
        u->click_down(50, 9, 0, 2);
        // Opening an editor calls nothing in the content, so the editable cell logs just its
        // selection.
        EXPECT_EQ(editable ? (log_t{"select 0 0"}) : (log_t{"select 0 0", "double 0 0"}), d.take());
        EXPECT_EQ(editable, u->editing);
    }
}

TEST_F(TableInput, TrianglesTogglesButtonsAndDragStarts)
{
    rec_content c(1, 1);
    pnl_cell_content tri = make_cell(cell_text, "Oslo");
    // has_disclosure gives the cell a triangle and can_disclose lets it work. The press at x 5
    // lands on the triangle, so can_select does not come into play.
    tri.has_disclosure = 1;
    tri.can_select = 1;
    c.at(0, 0) = tri;
    auto t = make_table(c);
    EXPECT_EQ(gui_ate_it, t->click_down(5, 9, 0, 1));
    EXPECT_TRUE(c.take().empty()) << "no can_disclose: swallowed, not even a selection";
    EXPECT_EQ(0, t->pressed);

    // with can_disclose an open edit is committed first
    c.at(0, 0).can_disclose = 1;
    // The untouched text is written too, and before the disclosure. Disclosing may renumber the
    // rows, and an edit still open then would have lost its place.
    t->start_edit(0, 0, c.at(0, 0), 0, 0);
    t->click_down(5, 9, 0, 1);
    EXPECT_EQ((log_t{"set 0 0 Oslo", "disclose 0 0"}), c.take());
    EXPECT_EQ(0, t->editing);

    // a check box flips only inside its square, x0 to x0 + row height
    c.at(0, 0) = make_cell(cell_check_box);
    // One indent is 10 points, so the square runs from 10 to 28 with rows of 18: 15 is inside,
    // 28.5 and 40 are not.
    c.at(0, 0).indent = 1;
    t->click_down(15, 9, 0, 1);
    EXPECT_EQ((log_t{"set 0 0 1"}), c.take());
    t->click_down(28.5f, 9, 0, 1);
    t->click_down(40, 9, 0, 1);
    EXPECT_TRUE(c.take().empty()) << "at or beyond x0 + row height";
    // This cell has no indent, so its square is 0 to 18 and the press at 15 is inside; can_edit
    // alone stops it.
    c.at(0, 0) = make_cell(cell_lock, "", 0);
    t->click_down(15, 9, 0, 1);
    EXPECT_TRUE(c.take().empty()) << "not editable";

    // a button hands its record back unchanged
    c.at(0, 0) = make_cell(cell_button, "cell_btn.png");
    t->click_down(60, 9, 0, 1);
    EXPECT_EQ((log_t{"set 0 0 cell_btn.png"}), c.take());

    // a drag start keeps the cell minus the press, past the indent, and asks the content first
    pnl_cell_content d = make_cell(cell_text, "row", 0);
    d.can_drag = 1;
    d.indent = 2;
    c.at(0, 0) = d;
    // An answer of 1 means the content runs the drag itself. The press is still passed up, but the
    // table must not become the drag focus.
    c.external_answer = 1;
    EXPECT_EQ(gui_pass_it_up, t->click_down(50, 9, 1, 1));
    EXPECT_EQ((log_t{"external_drag 0 0 at 50 9 cell 20 0 100 18 p1"}), c.take());
    // Two indents move the cell's left edge to 20. Less the press at (50, 9), the cell 20 0 100 18
    // becomes -30 -9 50 9, which can be drawn around the pointer wherever it goes.
    EXPECT_EQ((std::vector<float>{-30, -9, 50, 9}), std::vector<float>(t->drag_rect, t->drag_rect + 4));
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(1).drag_focus) << "the content took the drag";

    // a table deleted while its row travels leaves the dispatcher nothing to call
    c.external_answer = 0;
    t->click_down(50, 9, 0, 1);
    ASSERT_EQ(t.get(), gui_event_dispatcher::button_state(0).drag_focus);
    t.reset();
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drag_focus);
}

// ---------------------------------------------------------------------------
TEST_F(TableInput, KeysCommitDiscardAndType)
{
    test_clipboard clip;
    rec_content c(1, 1);
    c.at(0, 0) = make_cell(cell_text, "abc");
    auto t = make_table(c);
    // start_edit selects the whole text, so the first key typed would replace it. Putting the
    // caret at 3 makes the keys append to "abc".
    auto edit = [&] {
        t->start_edit(0, 0, c.at(0, 0), 0, 0);
        t->SetSelection(3, 3);
    };

    edit();
    type(*t, "de");
    // The arguments are the character, the virtual key and the flags. In this test 4 in the flags
    // goes with Ctrl and 16 marks a release.
    t->handle_key(27, 27, 0);
    EXPECT_TRUE(c.take().empty()) << "Escape writes nothing";
    EXPECT_EQ(0, t->editing);

    for (int vkey : {13, 187, 188}) {
        SCOPED_TRACE(vkey);
        edit();
        type(*t, "d");
        t->handle_key(13, 0, 16);   // a release
        t->handle_key(0, 0, 0);
        EXPECT_EQ(1, t->editing) << "releases and empty keys are ignored";
        // For the two other keys the character is 0, so the commit has to come from the virtual
        // key.
        t->handle_key(vkey == 13 ? 13 : 0, vkey, 0);
        EXPECT_EQ((log_t{"set 0 0 abcd"}), c.take());
        // Puts the text back to three letters, which the caret position 3 in edit relies on.
        c.at(0, 0).text = "abc";
    }

    // the clipboard keys act only as their selection allows
    edit();
    clip.text = "old";
    t->handle_key('x', 88, 4);
    EXPECT_EQ("abcx", t->edit_text) << "Ctrl+X with nothing selected types its character";
    t->handle_key('c', 67, 4);
    EXPECT_EQ("", clip.text) << "Ctrl+C with nothing selected puts an empty text";
    // Positions 1 to 3 of "abcx" are "bc", so the cut leaves "ax". Pasting "XY" over the "a" then
    // gives "XYx".
    t->SetSelection(1, 3);
    t->handle_key('x', 88, 4);
    EXPECT_EQ("bc", clip.text);
    EXPECT_EQ("ax", t->edit_text);
    clip.text = "XY";
    t->SetSelection(0, 1);
    t->handle_key('v', 86, 4);
    EXPECT_EQ("XYx", t->edit_text);
    EXPECT_EQ(std::make_pair(2, 2), selection(*t)) << "the caret after the paste";
    // Backspace takes the Y before the caret and leaves "Xx"; Home moves the caret to 0, so the
    // next character goes in front.
    t->handle_key(0, 8, 0);   // Backspace
    t->handle_key(0, 36, 0);  // Home
    t->handle_key('>', 0, 0);
    EXPECT_EQ(">Xx", t->edit_text);

    // characters reach the engine as UTF-8
    for (auto [cp, bytes] : {std::pair{0xE9, 2}, std::pair{0x20AC, 3}, std::pair{0x1F600, 4}, std::pair{0x110000, 0}}) {
        SCOPED_TRACE(cp);
        const size_t before = t->edit_text.size();
        t->handle_key(cp, 0, 0);
        EXPECT_EQ(before + size_t(bytes), t->edit_text.size());
    }
    t->handle_key(27, 27, 0);
    c.take();

    // the typed text of a number cell: its leading number
    struct number {
        int kind;
        const char* typed;
        const char* stored;
    };
    // Reading stops at the first character that does not fit: "0x1A" stops at the x and gives 0,
    // while "2.5e1x" keeps its exponent and gives 25. Text without a leading number, and "nan",
    // store 0.
    for (const number& n : {number{cell_int, "12abc", "12"}, number{cell_int, "abc", "0"},
                            number{cell_int, "0x1A", "0"}, number{cell_float, "2.5e1x", "25.000000"},
                            number{cell_float, "nan", "0.000000"}}) {
        SCOPED_TRACE(n.typed);
        c.at(0, 0) = make_cell(n.kind);
        t->start_edit(0, 0, c.at(0, 0), 0, 0);
        type(*t, n.typed);
        // Return arrives here as a character with no virtual key and must commit as well.
        t->handle_key(13, 0, 0);
        EXPECT_EQ((log_t{std::string("set 0 0 ") + n.stored}), c.take());
    }
}

TEST_F(TableInput, CommitsOnAVanishedOrLockedCellAndOnLostFocus)
{
    rec_content c(1, 2);
    c.fill(make_cell(cell_text, "abc"));
    auto t = make_table(c);
    t->start_edit(0, 1, c.at(0, 1), 0, 0);
    type(*t, "zz");
    // The cell is locked after the typing. The commit reads the cell again and sees this, so "zz"
    // is dropped and the stored text goes back.
    c.at(0, 1).can_edit = 0;
    t->commit_changes(1);
    EXPECT_EQ((log_t{"set 0 1 abc"}), c.take()) << "handed back unchanged";

    t->start_edit(0, 1, c.at(0, 1), 0, 0);
    // Row 1 no longer exists, so there is no cell to hand back; the edit still has to end.
    c.rows = 1;   // the content shrank under the edit
    t->commit_changes(1);
    EXPECT_TRUE(c.take().empty());
    EXPECT_EQ(0, t->editing);

    t->start_edit(0, 0, c.at(0, 0), 0, 0);
    // Losing the focus commits like Return does, and does not discard like Escape.
    t->focus_end();
    EXPECT_EQ((log_t{"set 0 0 abc"}), c.take());
}

// Rows are numbered from the bottom: a row added or taken away while a cell
// is edited moves that cell, and the edit must not land on another row.
TEST_F(TableInput, AnEditWhoseRowsChangeUnderItEndsWithoutWriting)
{
    // The cells are stored from the top row down while rows count from the bottom. Adding one at
    // the end thus moves "Bergen" from row 1 to row 2 and puts "Oslo" at row 1, where the edit
    // began. The swap keeps the count but also leaves "Oslo" there, so comparing the number of
    // rows would not be enough.
    const struct {
        const char* name;
        void (*change)(rec_content&);
    } cases[] = {
        {"a row added at the bottom", [](rec_content& c) {
             c.cells.push_back(make_cell(cell_text, "Tromso"));
             c.rows = 3;
         }},
        {"the top row taken away", [](rec_content& c) {
             c.cells.erase(c.cells.begin());
             c.rows = 1;
         }},
        {"the rows reordered", [](rec_content& c) { std::swap(c.cells[0], c.cells[1]); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        rec_content c(1, 2);
        c.at(0, 1) = make_cell(cell_text, "Bergen");   // the top row
        c.at(0, 0) = make_cell(cell_text, "Oslo");
        auto t = make_table(c);
        t->start_edit(0, 1, c.at(0, 1), 0, 0);
        // The whole text is selected when the edit starts, so the X replaces "Bergen".
        type(*t, "X");
        k.change(c);
        t->commit_changes(1);
        EXPECT_TRUE(c.take().empty()) << "nothing written";
        EXPECT_EQ(0, t->editing);
        // Looks through all the cells left, so a write that landed on a wrong row is found too.
        for (const auto& cell : c.cells) EXPECT_NE("X", cell.text);
    }
    // rows as they were: the edit is written where it began
    rec_content c(1, 2);
    c.at(0, 1) = make_cell(cell_text, "Bergen");
    c.at(0, 0) = make_cell(cell_text, "Oslo");
    auto t = make_table(c);
    t->start_edit(0, 1, c.at(0, 1), 0, 0);
    type(*t, "X");
    t->commit_changes(1);
    EXPECT_EQ((log_t{"set 0 1 X"}), c.take());
}

// Content that deletes its table from its own answer (the table's screen
// rebuilt, or the table closed by the very edit).
class table_deleting_content : public rec_content {
public:
    using rec_content::rec_content;
    void set_nth_cell(int column, int row, const pnl_cell_content& cell) override
    {
        rec_content::set_nth_cell(column, row, cell);
        table.reset();
    }
    void disclose_cell(int column, int row) override
    {
        rec_content::disclose_cell(column, row);
        table.reset();
    }
    // As a member of the derived class it is destroyed before the base's cells, so the table goes
    // before the content it points to.
    std::unique_ptr<pnl_table> table;
};

TEST_F(TableInput, ContentThatDeletesItsTableFromItsAnswerEndsTheCallThere)
{
    // Each action commits first, and the commit deletes the table. Tab would go on to the next
    // cell, the press at y 27 to the triangle in row 1, and the press at y 9 to an edit in row 0;
    // all of that has to be dropped.
    const struct {
        const char* name;
        void (*act)(pnl_table&);
    } cases[] = {
        {"Return commits", [](pnl_table& t) { t.handle_key(13, 0, 0); }},
        {"Tab commits and would move on", [](pnl_table& t) { t.handle_key(9, 0, 0); }},
        {"a press on a triangle commits first", [](pnl_table& t) { t.click_down(3, 27, 0, 1); }},
        {"a press on another text cell commits first", [](pnl_table& t) { t.click_down(50, 9, 0, 1); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        table_deleting_content c(1, 2);
        c.fill(make_cell(cell_text, "abc"));
        c.at(0, 1).has_disclosure = 1;
        c.at(0, 1).can_disclose = 1;
        // Row 0 is already selected, so a press on it takes the edit path and not the select path.
        c.at(0, 0).selected = 1;
        c.at(0, 0).can_select = 1;
        c.table = make_table(c);
        c.table->start_edit(0, 1, c.at(0, 1), 0, 0);
        type(*c.table, "zz");
        k.act(*c.table);
        EXPECT_EQ(nullptr, c.table) << "gone, and nothing of it touched after (AddressSanitizer)";
    }
}

// Tab goes left to right and then down a row. From column 0 of the top row it skips the check box
// to column 2, goes on to columns 0 and 1 of the lower row, and skips the locked cell there as it
// wraps.
TEST_F(TableInput, TabVisitsEditableTextCellsTopDown)
{
    rec_content c(3, 2);
    c.fill(make_cell(cell_text, "t"));
    c.at(1, 1) = make_cell(cell_check_box);
    c.at(2, 0).can_edit = 0;
    auto t = make_table(c);
    t->start_edit(0, 1, c.at(0, 1), 0, 0);
    std::vector<std::pair<int, int>> visited;
    for (int i = 0; i < 3; ++i) {
        t->handle_key(9, 9, 0);
        visited.emplace_back(t->edit_col, t->edit_row);
    }
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {0, 0}, {1, 0}}), visited);
    t->handle_key(9, 9, 0);
    EXPECT_EQ(std::make_pair(0, 1), std::make_pair(t->edit_col, t->edit_row)) << "the lowest row wraps to the top";
    t->handle_key(9, 9, 1);
    EXPECT_EQ(std::make_pair(1, 0), std::make_pair(t->edit_col, t->edit_row)) << "Shift+Tab goes back";
    EXPECT_EQ(5u, c.take().size()) << "each Tab commits";

    // The second column keeps a cell that Tab does not stop at, so the search comes round to where
    // it began. It must commit, open the same cell again and not loop for ever.
    rec_content one(2, 1);
    one.at(0, 0) = make_cell(cell_text, "only");
    auto u = make_table(one);
    u->start_edit(0, 0, one.at(0, 0), 0, 0);
    u->handle_key(9, 9, 0);
    EXPECT_EQ((log_t{"set 0 0 only"}), one.take());
    EXPECT_EQ(1, u->editing) << "the lone editable cell opens again";
    EXPECT_EQ(std::make_pair(0, 4), selection(*u));
}

TEST_F(TableInput, TheEnginesCallbacks)
{
    rec_content c(1, 1);
    // The bytes are h at 0, the two of e acute at 1 and 2, l, l, o at 3 to 5, a space at 6 and w
    // at 7, eight in all. The positions below count these bytes.
    pnl_cell_content cell = make_cell(cell_text, "h\xC3\xA9llo w");
    cell.indent = 1;
    cell.has_disclosure = 1;
    c.at(0, 0) = cell;
    auto t = make_table(c, 10, 20);
    t->start_edit(0, 0, cell, 0, 0);
    float b[4];
    t->GetVisibleBounds(b);
    // The left edge is the table's 10, one indent of 10, the triangle's 10 and a margin of 3, so
    // 33. The cell spans 10 to 110 and 20 to 38, which leaves 106 on the right and 35 at the top.
    EXPECT_EQ((std::vector<float>{10 + 10 + 10 + 3, 20, 110 - 4, 38 - 3}), std::vector<float>(b, b + 4));
    // Scrolling by 7 moves the text's left edge from 33 to 26, and the text's area stays 10000
    // wide.
    float p[2] = {7, 0};
    t->ScrollTo(p);
    t->GetLogicalBounds(b);
    EXPECT_FLOAT_EQ(26, b[0]);
    EXPECT_FLOAT_EQ(10026, b[2]);
    EXPECT_FLOAT_EQ(12, t->GetLineHeight());

    const char* s = t->edit_text.data();
    EXPECT_EQ(s + 3, t->MBCS_Next(s + 1)) << "over the two bytes of e acute";
    EXPECT_EQ(s + 3, t->MBCS_Next(s + 2)) << "from inside it";
    EXPECT_EQ(1, t->MBCS_PrevPos(3));
    // Before the start the answer is -1, and from the end at 8 it is 9, one past the text, so a
    // caller can tell that there is nothing further.
    EXPECT_EQ(-1, t->MBCS_PrevPos(0));
    EXPECT_EQ(9, t->MBCS_NextPos(8));
    // The first word ends at the space, byte 6. Starting from the space, the break takes in the w
    // and comes at the end.
    EXPECT_EQ(s + 6, t->WordBreak(s, s + 8));
    EXPECT_EQ(s + 8, t->WordBreak(s + 6, s + 8));

    // a range fills in slot 8; the caret is a line in slot 54 at the blink's alpha
    rc.gl.clear();
    // The second rectangle has the same left and right edge, and that is what makes it a caret and
    // not a range.
    float range[4] = {0, 0, 10, 12}, caret[4] = {5, 0, 5, 12};
    t->DrawSelection(range);
    t->DrawSelection(caret);
    const auto& d = rc.gl.draws();
    ASSERT_EQ(2u, d.size());
    // Three components are compared and the alpha is left out, as the caret's changes with the
    // blink.
    EXPECT_EQ(std::vector<float>(colr.rgb[8], colr.rgb[8] + 3),
              std::vector<float>(d[0].vertices[0].color.begin(), d[0].vertices[0].color.begin() + 3));
    EXPECT_EQ(std::vector<float>(colr.rgb[54], colr.rgb[54] + 3),
              std::vector<float>(d[1].vertices[0].color.begin(), d[1].vertices[0].color.begin() + 3));
    EXPECT_EQ(unsigned(GL_LINES), d[1].mode);
}

// ---------------------------------------------------------------------------
namespace {
// The number of entries the next filter call makes. It keeps its value from one test to the next,
// so a test sets it before it opens or filters a list.
int g_filter_count = 40;
void filter_n(const std::string&, std::vector<std::string>& out, void*)
{
    out.clear();
    for (int i = 0; i < g_filter_count; ++i) out.push_back("e" + std::to_string(i));
}
} // namespace

TEST_F(TableInput, AChoiceListOpensLevelWithItsCellAndPicks)
{
    rec_content c(1, 1);
    // Dashes part the five entries, and int_value 2 picks the third.
    pnl_cell_content cell = make_cell(cell_list, "a-b-c-d-e");
    cell.int_value = 2;
    c.at(0, 0) = cell;
    auto t = make_table(c, 100, 200);
    t->click_down(150, 209, 0, 1);
    ASSERT_EQ(1, t->popup_open);
    EXPECT_EQ(t.get(), gui_get_popup_focus());
    // This points into the table and is no copy, so after the list is opened again it shows the
    // new place.
    const float* p = t->popup_rect;
    EXPECT_FLOAT_EQ(200 + 4, p[1] + 12 + 2 * 18) << "entry 2's line 4 above the cell's bottom";
    EXPECT_FLOAT_EQ(91, p[0]);
    EXPECT_FLOAT_EQ(p[1] + 5 * 18 + 24, p[3]);

    EXPECT_EQ(gui_ate_it, t->click_down(p[0] + 20, p[1] + 13, 0, 1));
    EXPECT_EQ((log_t{"set 0 0 0"}), c.take()) << "the lowest line is entry 0";
    EXPECT_EQ(0, t->popup_open);
    EXPECT_EQ(nullptr, gui_get_popup_focus());

    // The pick stored entry 0, and the list's height depends on the entry chosen, so the value is
    // put back before the list is opened again.
    c.at(0, 0).int_value = 2;
    t->click_down(150, 209, 0, 1);
    // 12 below the top is 258, which is 90 above the first line. 90 / 18 is 5, one past the last
    // entry, and is held to 4.
    t->click_down(p[0] + 20, p[3] - 12, 0, 1);
    EXPECT_EQ((log_t{"set 0 0 4"}), c.take()) << "the top margin line is the last entry";

    // a press elsewhere closes a choice list and goes on
    t->click_down(150, 209, 0, 1);
    t->click_down(500, 400, 0, 1);
    EXPECT_EQ(0, t->popup_open);

    // near the right edge it moves left, wider than the window it sits at 0
    auto r = make_table(c, 620, 200);
    r->click_down(650, 209, 0, 1);
    EXPECT_FLOAT_EQ(640, r->popup_rect[2]);
    const float width = r->popup_rect[2] - r->popup_rect[0];
    EXPECT_FLOAT_EQ(10 + 24, width) << "the narrowest list: 10 and the margins";
    c.at(0, 0).text = "x-" + std::string(300, 'W');
    // 650 lies right of the open list, which ends at 640, so this press closes it and opens a new
    // one from the changed text.
    r->click_down(650, 209, 0, 1);
    EXPECT_FLOAT_EQ(0, r->popup_rect[0]);
    EXPECT_GT(r->popup_rect[2], 640);
}

TEST_F(TableInput, ACompletionListScrollsFollowsTheTextAndClosesOutsideTheTable)
{
    rec_content c(1, 1);
    pnl_cell_content cell = make_cell(cell_completion, "e");
    cell.filter_cb = filter_n;
    c.at(0, 0) = cell;
    auto t = make_table(c, 0, 300);
    g_filter_count = 40;
    // The last two arguments place the list's top left corner. From 204 down to 0 there is room
    // for ten lines and both margins, so of 40 entries the scroll can run from 0 to 30.
    t->start_edit(0, 0, cell, 20, 24 + 10 * 18);   // room for 10 lines below
    ASSERT_EQ(1, t->popup_open);
    const float* p = t->popup_rect;
    EXPECT_FLOAT_EQ(24 + 10 * 18 - 10 * 18 - 24, p[1]);
    EXPECT_EQ(30, t->popup_scroll) << "the new entries below keep the top ones in place";
    // The wheel is held at both ends: up 100 stays at 30 and down 100 stops at 0.
    EXPECT_EQ(gui_ate_it, t->scroll_wheel(p[0] + 5, p[1] + 50, 100));
    EXPECT_EQ(30, t->popup_scroll);
    t->scroll_wheel(p[0] + 5, p[1] + 50, -100);
    EXPECT_EQ(0, t->popup_scroll);
    t->scroll_wheel(p[0] + 5, p[1] + 50, 3);
    EXPECT_EQ(3, t->popup_scroll);
    EXPECT_EQ(gui_pass_it_up, t->scroll_wheel(p[2] + 5, p[1] + 50, 3)) << "outside the list";

    // Typing runs the filter again. With 15 entries and ten lines the scroll may be 5 at most, so
    // an old value above that has to come down.
    g_filter_count = 15;
    t->handle_key('x', 0, 0);
    EXPECT_GE(t->popup_scroll, 0);
    EXPECT_LE(t->popup_scroll, 5);
    g_filter_count = 4;
    t->handle_key('y', 0, 0);
    EXPECT_EQ(0, t->popup_scroll) << "they all fit";

    // The editor belongs to this table, so a press inside it leaves the completion list open,
    // unlike a choice list.
    t->click_down(50, 309, 0, 1);
    EXPECT_EQ(1, t->popup_open) << "a press in the table keeps it";
    t->click_down(500, 600, 0, 1);
    EXPECT_EQ(0, t->popup_open);

    // an empty list picks nothing and closes
    g_filter_count = 0;
    t->start_edit(0, 0, cell, 20, 200);
    ASSERT_EQ(1, t->popup_open);
    // With no entries the list is nothing but its margins, 24 high, and the press falls in its
    // middle. There is no entry to pick, so none may be read.
    EXPECT_EQ(gui_ate_it, t->click_down(30, t->popup_rect[1] + 12, 0, 1));
    EXPECT_EQ(0, t->popup_open);
    // Nothing was taken from the log before this, so it also shows that the typing, scrolling and
    // closing above wrote nothing.
    EXPECT_TRUE(c.take().empty());

    // a pick commits the entry as the text
    g_filter_count = 3;
    t->start_edit(0, 0, cell, 20, 200);
    t->click_down(30, t->popup_rect[1] + 13 + 18, 0, 1);
    EXPECT_EQ((log_t{"set 0 0 e1"}), c.take());
    EXPECT_EQ(0, t->editing);
}

// ---------------------------------------------------------------------------
TEST_F(TableInput, RowsDropOnlyAtPlacesTheContentAllows)
{
    rec_content c(1, 4);
    auto t = make_table(c, 0, 100);   // rows from 100 up to 172
    // The press that began the drag, set by hand; a place is marked only if the pointer has moved
    // away from it both across and up or down.
    t->drag_x = 50;
    t->drag_y = 110;
    pnl_table other(&c, 18, nullptr, false, 0);
    EXPECT_EQ(0, t->drag_within(52, 160, t.get())) << "straight up the column";
    EXPECT_EQ(0, t->drag_within(90, 112, t.get())) << "along the row";
    EXPECT_EQ(0, t->drag_within(90, 160, &other)) << "another table's payload";
    EXPECT_EQ(-1, t->drop_row);
    EXPECT_TRUE(c.take().empty());

    // Places are the five boundaries 100, 118, 136, 154 and 172, numbered 0 to 4. 145 is 2.5 rows
    // up and rounds to 3.
    EXPECT_EQ(1, t->drag_enter(90, 145, t.get()));
    EXPECT_EQ(3, t->drop_row) << "the boundary nearest the pointer";
    EXPECT_EQ((log_t{"can_drag_to 3"}), c.take());
    t->drag_leave(t.get());
    EXPECT_EQ(-1, t->drop_row);
    c.drop_answer = 0;
    EXPECT_EQ(0, t->drag_within(90, 120, t.get()));
    EXPECT_EQ(-1, t->drop_row);
    // The drop asks the content again and does not rely on an earlier answer, so a refusal means
    // no do_drag_to.
    EXPECT_EQ(0, t->drag_drop(90, 120, t.get()));
    EXPECT_EQ((log_t{"can_drag_to 1", "can_drag_to 1"}), c.take());
    c.drop_answer = 1;
    // 2 points across is too straight for a hover, yet the drop accepts it, and a pointer far
    // above the rows is held to the top boundary, 4.
    EXPECT_EQ(1, t->drag_drop(52, 500, t.get())) << "the drop needs no distance";
    EXPECT_EQ((log_t{"can_drag_to 4", "do_drag_to 4"}), c.take());
    EXPECT_EQ(-1, t->drop_row);

    // the payload: a white outline at half alpha around the pointer
    t->drag_rect[0] = -5;
    t->drag_rect[1] = -4;
    t->drag_rect[2] = 20;
    t->drag_rect[3] = 14;
    rc.gl.clear();
    t->draw(&ctx, 100.0f, 200.0f, 0);
    const gl_draw& d = rc.gl.draws().back();
    ASSERT_EQ(8u, d.vertices.size()) << "four sides";
    EXPECT_EQ(unsigned(GL_LINES), d.mode);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 0.5f}), d.vertices[0].color);
    EXPECT_EQ((std::vector<float>{95, 196}), std::vector<float>(d.vertices[0].position.begin(), d.vertices[0].position.begin() + 2));
    EXPECT_EQ((std::vector<float>{95, 214}), std::vector<float>(d.vertices[1].position.begin(), d.vertices[1].position.begin() + 2));
}

// ---------------------------------------------------------------------------
// A row drag through the dispatcher: the table takes the press as its own
// payload, marks places while it hovers itself and drops once at the release.
namespace {
class TableDispatch : public event_test {};
} // namespace

// From the press at y 109, the moves to 129 and 150 are 1.6 and 2.8 rows above the bottom and mark
// places 2 and 3. The release asks about 3 once more and then drops a single time.
TEST_F(TableDispatch, ARowDraggedDiagonallyDropsOnceAndOneDraggedStraightDropsNothing)
{
    rec_content c(1, 4);
    pnl_cell_content handle = make_cell(cell_text, "row", 0);
    handle.can_drag = 1;
    c.fill(handle);
    auto* t = new pnl_table(&c, 18, root, false, 0);   // the root owns it
    t->set_column_width(0, 100, 0);
    t->set_bounds(0, 100, 100, 172);
    t->rebuild_columns(100);

    at(1);
    press(50, 109);
    drag(70, 129);
    drag(90, 150);
    EXPECT_EQ(3, t->drop_row) << "the boundary nearest the pointer";
    release(90, 150);
    EXPECT_EQ((log_t{"external_drag 0 0 at 50 109 cell 0 100 100 118 p0", "can_drag_to 2", "can_drag_to 3",
                     "can_drag_to 3", "do_drag_to 3"}),
              c.take());
    EXPECT_EQ(-1, t->drop_row);
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drag_focus) << "the drag is over";

    at(5);   // a second press of its own, not a double click
    press(50, 109);
    // The pointer moves just 2 points sideways, so the hover refuses it and the content is not
    // asked. The release must then not reach a drop, although drag_drop called directly would take
    // such a point.
    drag(52, 150);
    release(52, 150);
    EXPECT_EQ((log_t{"external_drag 0 0 at 50 109 cell 0 100 100 118 p0"}), c.take()) << "nothing marked or dropped";
}
