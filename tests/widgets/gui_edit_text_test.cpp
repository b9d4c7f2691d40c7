// The edit text field over a recording controller, with a font of made-up
// fixed advances and the test clipboard: its size by scroll mode, the key
// table, sideways scrolling and growing, live and committed writes, UTF-8
// steps, an owned provider, what it draws, and a provider text cut short
// under an unfocused field with a selection past the new end.
#include "theme_fixture.h"

#include "BTN_focus.h"
#include "colr.h"
#include "fake_font.h"
#include "gui_edit_text.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_widget_tree.h"
#include "keys.h"
#include "recording_controller.h"
#include "test_clipboard.h"

#include <algorithm>
#include <array>
#include <optional>

using namespace halden_test;
using namespace widgets_test;

namespace {

// The tests put known text and a selection into an edit field, give it the focus, send key events
// and compare the field's buffer, the provider's text and the clipboard. Text lives in two places:
// edit_buffer holds what is being edited and the provider what has been written. Live fields write
// at each change, others when the focus ends. make() sets both to the same text and clears the
// log, and focus() must follow before keys are sent. The rest calls measuring, byte stepping and
// drawing directly.
constexpr int k_id = 5;
// Both hold the down flag, because an event that carries only the up flag is ignored.
constexpr int down = tolk_DownFlag, ctrl = tolk_ControlFlag | tolk_DownFlag;

class EditText : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("fill_box.png", 40, 40, "#ffffff");   // cells 20 high
        // The focus is global, so one left over from an earlier test would make focused() true
        // from the start.
        btn_focus.reset();
        wins.cur_id = 0;
    }
    void TearDown() override
    {
        // The field goes first, while the focus ring and the base fixture it works with are still
        // set up.
        field.reset();
        btn_focus.reset();
        theme_test::TearDown();
    }
    // A field over {0, 0, width, 26} holding text, the selection [s, e).
    gui_edit_text& make(const std::string& text, int s = 0, int e = 0, gui_edit_scroll_mode mode = gui_edit_single_line,
                        int live = 0, int width = 206)
    {
        // The buffer is filled by hand because no draw has fetched the provider's text yet.
        // Repaginate() then lays out that text before the selection is set in it.
        prov.texts[k_id] = text;
        // The text width is 6 less than the field, 3 on each side, so a field of 206 has 200 for
        // text. emplace() destroys the field of an earlier make(), and references to it end there.
        field.emplace(k_id, &prov, &font, nullptr, live, mode, width - 6, false);
        field->set_bounds(0, 0, width, 26);
        field->edit_buffer = text;
        field->Repaginate();
        field->SetSelection(s, e);
        prov.log.clear();
        return *field;
    }
    // A frame of the focus ring in which the field asks for and gets the focus.
    void focus()
    {
        BTN_begin_focus_ring();
        field->take_focus();
        field->key_per_draw();
    }
    // True for a focus held by anything, not only by this field.
    bool focused() const { return btn_focus.focus_id != 0; }
    int writes() const
    {
        // Counts without clearing, so the number goes on growing until make() empties the log.
        return int(std::count_if(prov.log.begin(), prov.log.end(),
                                 [](const std::string& l) { return l.rfind("set_text", 0) == 0; }));
    }
    std::pair<int, int> selection()
    {
        int s, e;
        field->GetSelection(&s, &e);
        return {s, e};
    }

    fake_font font;
    recording_controller prov;
    test_clipboard clip;
    // Declared last and so destroyed first, before the font and provider it points to. Being
    // optional, it can be rebuilt many times within one test.
    std::optional<gui_edit_text> field;
};

} // namespace

TEST_F(EditText, MeasuresByScrollMode)
{
    int w, h;
    // 100 points of text and 3 on each side make 106.
    make("", 0, 0, gui_edit_single_line, 0, 106).minimum_width(w);
    field->minimum_height(0, h);
    EXPECT_EQ(106, w);
    EXPECT_EQ(20, h) << "half the box art";

    make("", 0, 0, gui_edit_growing);
    // A growing field is as tall as its text plus 6, but at least the art's 20: 10 + 6 = 16 is
    // raised to 20, while 50 gives 56.
    field->logical_height = 10;
    field->minimum_height(0, h);
    EXPECT_EQ(20, h) << "never below the art";
    field->logical_height = 50;
    field->inval_repack(gui_repack_min_height);
    field->minimum_height(0, h);
    EXPECT_EQ(56, h);

    make("", 0, 0, gui_edit_scroll_mode(7));   // an unknown mode is a single line
    field->minimum_height(0, h);
    EXPECT_EQ(20, h);
    float logical[4] = {-1, -1, -1, -1};
    field->GetLogicalBounds(logical);
    // The box is inset by 3, so its top is 26 - 3 = 23. Its right side at 9999 lies far past the
    // visible 203, which leaves a single line room to run on.
    EXPECT_EQ((std::array<float, 4>{3, 3, 9999, 23}),
              (std::array<float, 4>{logical[0], logical[1], logical[2], logical[3]}));

    gui_widget parent(nullptr, 0);
    parent.set_bounds(0, 0, 100, 300);
    // Made with new because the parent takes it over and deletes it at the end of the test.
    auto* in_scroller = new gui_edit_text(k_id, &prov, &font, &parent, 0, gui_edit_in_scroller, 94, false);
    in_scroller->logical_height = 50;
    in_scroller->minimum_height(0, h);
    // The larger of the parent's 300 and the text plus 6 counts: 56 gives 300, 506 stays 506.
    EXPECT_EQ(300, h) << "at least the parent's height";
    in_scroller->logical_height = 500;
    in_scroller->minimum_height(0, h);
    EXPECT_EQ(506, h);
}

TEST_F(EditText, KeyTable)
{
    struct row {
        const char* name;
        const char* text;
        int s, e;
        gui_edit_scroll_mode mode;
        int code_point, vkey, flags;
        const char* clipboard_before;
        const char* want_text;
        const char* want_clipboard;
        bool want_focus;
    };
    // The virtual key decides before the code point does: 'P' with 46 deletes and types no P.
    // Where want_focus is false, want_text is what the provider must hold after the key, otherwise
    // what the field's buffer must hold.
    const row rows[] = {
        {"a key going up is ignored", "hello", 5, 5, gui_edit_single_line, 'a', 'A', tolk_UpFlag, "", "hello", "",
         true},
        {"Ctrl+X cuts the selection", "hello", 1, 3, gui_edit_single_line, 24, 88, ctrl, "", "hlo", "el", true},
        {"Ctrl+X without one goes on as a key", "ab", 2, 2, gui_edit_single_line, 'x', 88, ctrl, "keep", "abx",
         "keep", true},
        {"Ctrl+C of nothing puts nothing", "hello", 2, 2, gui_edit_single_line, 3, 67, ctrl, "old", "hello", "",
         true},
        {"Ctrl+C copies", "hello", 0, 4, gui_edit_single_line, 3, 67, ctrl, "", "hello", "hell", true},
        {"Ctrl+V replaces the selection", "hello", 1, 4, gui_edit_single_line, 22, 86, ctrl, "EY", "hEYo", "EY",
         true},
        {"Ctrl+V of an empty clipboard changes nothing", "hello", 1, 4, gui_edit_single_line, 22, 86, ctrl, "",
         "hello", "", true},
        {"Escape drops the edits and the focus", "edited", 6, 6, gui_edit_single_line, 27, 27, down, "", "orig", "",
         false},
        {"Return ends a single line", "hello", 5, 5, gui_edit_single_line, 13, 13, down, "", "hello", "", false},
        {"Enter ends a single line", "hello", 5, 5, gui_edit_single_line, 13, 187, down, "", "hello", "", false},
        {"Return breaks a growing field's line", "ab", 1, 1, gui_edit_growing, 13, 13, down, "", "a\rb", "", true},
        {"Enter breaks a scrolled field's line", "ab", 1, 1, gui_edit_in_scroller, 13, 187, down, "", "a\rb", "",
         true},
        {"Delete is engine key 127", "hello", 0, 0, gui_edit_single_line, 'P', 46, down, "", "ello", "", true},
        {"Backspace is engine key 8", "hello", 5, 5, gui_edit_single_line, 8, 8, down, "", "hell", "", true},
        {"Home is engine key 1", "hello", 3, 3, gui_edit_single_line, 'P', 36, down, "", "hello", "", true},
        {"End is engine key 4", "hello", 1, 1, gui_edit_single_line, 'W', 35, down, "", "hello", "", true},
        {"U+00E9 is 2 bytes", "", 0, 0, gui_edit_single_line, 0xE9, 0, down, "", "\xc3\xa9", "", true},
        {"U+20AC is 3 bytes", "", 0, 0, gui_edit_single_line, 0x20AC, 0, down, "", "\xe2\x82\xac", "", true},
        {"U+1F600 is 4 bytes", "", 0, 0, gui_edit_single_line, 0x1F600, 0, down, "", "\xf0\x9f\x98\x80", "",
         true},
        {"past U+10FFFF: nothing", "", 0, 0, gui_edit_single_line, 0x110000, 0, down, "", "", "", true},
        {"a surrogate: nothing", "", 0, 0, gui_edit_single_line, 0xD800, 0, down, "", "", "", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        btn_focus.reset();
        make(r.text, r.s, r.e, r.mode);
        // Changed after make(), which wrote the row's own text there. With the two apart, a commit
        // shows as "hello" and dropped edits show as "orig".
        prov.texts[k_id] = "orig";
        clip.text = r.clipboard_before;
        focus();
        // If the focus was never gained, the rows that expect it to end would prove nothing.
        ASSERT_TRUE(focused());
        field->handle_key(r.code_point, r.vkey, r.flags);
        // Once the focus has ended the result is in the provider; while it lasts, the edits are
        // still only in the buffer.
        if (!r.want_focus) {
            EXPECT_EQ(r.want_text, prov.texts[k_id]) << "committed as the focus ended";
            EXPECT_FALSE(focused());
        } else {
            EXPECT_EQ(r.want_text, field->edit_buffer);
            EXPECT_TRUE(focused());
        }
        EXPECT_EQ(r.want_clipboard, clip.text);
    }
    // Home and End moved the caret to the ends
    make("hello", 3, 3);
    focus();
    field->handle_key('P', 36, down);
    EXPECT_EQ((std::pair<int, int>{0, 0}), selection());
    field->handle_key('W', 35, down | tolk_ShiftFlag);
    // The caret stood at 0, which stays as the fixed end while the other moves to 5.
    EXPECT_EQ((std::pair<int, int>{0, 5}), selection()) << "Shift extends";
}

TEST_F(EditText, TypingPastTheRightEdgeScrollsTheSingleLine)
{
    make("", 0, 0, gui_edit_single_line, 0, 56);   // 50 points of text room
    focus();
    // Three letters need 120 points and only 50 fit, so the caret would leave the view without
    // scrolling.
    for (int i = 0; i < 3; ++i) field->handle_key('W', 'W', down);   // 40 points each
    EXPECT_GT(field->get_scroll_x(), 0);
    float logical[4];
    field->GetLogicalBounds(logical);
    // Scrolling moves the text box to the left by the same amount, starting from its inset of 3.
    EXPECT_EQ(3 - field->get_scroll_x(), logical[0]) << "the logical box moves with it";
    EXPECT_EQ("WWW", field->edit_buffer);
}

TEST_F(EditText, AGrowingFieldIsRepackedTallerForANewLine)
{
    prov.texts[k_id] = "ab";
    gui_row_col column(nullptr, gui_vertical, gui_row_col::fill_natural, gui_row_col::align_fill,
                       gui_row_col::align_top, "column");
    auto* f = new gui_edit_text(k_id, &prov, &font, &column, 0, gui_edit_growing, 94, false);
    const int b[4] = {0, 0, 100, 400};
    gui_repack_recursive(&column, b);
    // The first layout gives the field its width, the text is then broken into lines for that
    // width, and the second layout takes up the resulting height.
    f->edit_buffer = "ab";
    f->Repaginate();
    gui_repack_recursive(&column, b);
    int before[4];
    f->get_bounds(before);
    BTN_begin_focus_ring();
    f->take_focus();
    f->key_per_draw();
    f->SetSelection(2, 2);
    // Two returns and a letter after "ab" make "ab", an empty line and "A", so the empty line in
    // the middle has to count too.
    f->handle_key(13, 13, down);
    f->handle_key(13, 13, down);
    f->handle_key('A', 'A', down);
    // The keys change the height the field asks for; its bounds follow when the column is laid out
    // again.
    gui_repack_recursive(&column, b);
    int after[4];
    f->get_bounds(after);
    EXPECT_EQ(3 * fake_font_line + 6, after[3] - after[1]) << "three lines";
    EXPECT_GT(after[3] - after[1], before[3] - before[1]);
}

TEST_F(EditText, LiveFieldsWriteEveryChangeAndNothingAtFocusEnd)
{
    make("", 0, 0, gui_edit_single_line, 1);
    focus();
    field->handle_key('A', 'A', down);
    field->handle_key('B', 'B', down);
    EXPECT_EQ(2, writes());
    EXPECT_EQ("AB", prov.texts[k_id]);
    // Both letters have already been written, so ending the focus has nothing to add.
    field->drop_focus();
    EXPECT_EQ(2, writes());

    make("", 0, 0, gui_edit_single_line, 0);
    focus();
    field->handle_key('A', 'A', down);
    EXPECT_EQ(0, writes()) << "a committed field writes only at focus end";
    BTN_begin_focus_ring();   // the ring moves the focus elsewhere
    // An id that belongs to some other widget. The field finds out in key_per_draw() that it is no
    // longer the focused one, and writes then.
    btn_focus.focus_id = 12345;
    field->key_per_draw();
    EXPECT_EQ(1, writes());
    EXPECT_EQ("A", prov.texts[k_id]);
}

TEST_F(EditText, UtfStepsCoverWholeCharacters)
{
    make("a\xe2\x82\xac" "b");   // a, the euro sign (3 bytes), b
    struct step {
        int pos, next, prev;
    };
    // The euro sign fills bytes 1 to 3 and b is byte 4. From 2, inside the sign, next goes to 4
    // and prev to 0, the character before it. Prev gives -1 where nothing comes before. Past the
    // end next simply adds one, while prev from 9 falls back to 4, the last character.
    const step steps[] = {{0, 1, -1}, {1, 4, 0}, {2, 4, 0}, {4, 5, 1}, {5, 6, 4}, {9, 10, 4}};
    for (const step& s : steps) {
        EXPECT_EQ(s.next, field->MBCS_NextPos(s.pos)) << s.pos;
        EXPECT_EQ(s.prev, field->MBCS_PrevPos(s.pos)) << s.pos;
    }
    make("\xe2\x82\xac");
    EXPECT_EQ(-1, field->MBCS_PrevPos(2)) << "inside the first character";
    // Points into the buffer itself, so it holds only as long as the text is not changed.
    const char* t = field->edit_buffer.data();
    EXPECT_EQ(t + 3, field->MBCS_Next(t + 1));
    EXPECT_EQ(t + 3, field->MBCS_Next(t));
}

TEST_F(EditText, ReplaceTextHoldsOffsetsToTheText)
{
    make("hello");
    const char x[] = "XY";
    // The end of 99 is held to the length 5, so "lo" is replaced. In the next call -4 becomes 0,
    // and null pointers insert nothing, which removes just the "h".
    field->ReplaceText(3, 99, x, x + 2);
    EXPECT_EQ("helXY", field->edit_buffer);
    field->ReplaceText(-4, 1, nullptr, nullptr);
    EXPECT_EQ("elXY", field->edit_buffer);
}

TEST_F(EditText, AnOwnedProviderIsDeletedWithTheField)
{
    struct counted : gui_simple_text_provider {
        explicit counted(int* deaths) : deaths(deaths) {}
        ~counted() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    {
        counted borrowed(&deaths);
        // The field is declared after the provider and so dies first. A count of 1 after the block
        // is therefore the provider's own end alone.
        gui_edit_text f(k_id, &borrowed, &font, nullptr, 0, gui_edit_single_line, 50, false);
    }
    EXPECT_EQ(1, deaths) << "only its own end";
    { gui_edit_text f(k_id, new counted(&deaths), &font, nullptr, 0, gui_edit_single_line, 50, true); }
    EXPECT_EQ(2, deaths);
}

TEST_F(EditText, DrawsSelectionCaretAndTextInTheirColours)
{
    // Colours are read from the table by slot, so the checks hold whatever values the table
    // contains.
    const auto rgb = [](int slot) {
        return std::vector<float>{colr.rgb[slot][0], colr.rgb[slot][1], colr.rgb[slot][2]};
    };
    // One matching vertex in any draw is enough. The three colour parts must be equal exactly;
    // only alpha has a tolerance.
    const auto has_colour = [&](const std::vector<gl_draw>& d, int slot, float alpha) {
        for (const gl_draw& g : d)
            for (const gl_vertex& v : g.vertices)
                if (v.color.size() >= 4 && std::vector<float>(v.color.begin(), v.color.begin() + 3) == rgb(slot) &&
                    std::abs(v.color[3] - alpha) < 1e-4f)
                    return true;
        return false;
    };
    // An alpha other than 1 sets the caret apart from whatever is drawn at full strength in the
    // same slot.
    colr.pulse = 0.375f;
    make("hello", 1, 3);
    focus();
    const int b[4] = {0, 0, 206, 26};
    field->draw(&ctx, b, b);
    EXPECT_TRUE(has_colour(drawn(), 8, 1.0f)) << "the selection";
    EXPECT_TRUE(has_colour(drawn(), 93, 1.0f)) << "the text";
    // The first frame's draws contain the selection colour, and if they were kept the last check
    // would find it again.
    rc.gl.clear();
    ctx.start_using_ctx();
    // With both ends equal there is nothing to highlight, and the caret is drawn instead.
    field->SetSelection(2, 2);
    field->draw(&ctx, b, b);
    EXPECT_TRUE(has_colour(drawn(), 54, 0.375f)) << "the caret at the pulse";
    EXPECT_FALSE(has_colour(drawn(), 8, 1.0f));
}

TEST_F(EditText, AProviderTextCutShortUnderAnUnfocusedSelectionDrawsCleanly)
{
    make(std::string(200, 'h'), 150, 160);
    // Changed behind the field's back. Without the focus it takes the new text over in draw(), and
    // both ends of the selection, 150 and 160, are then past its 3 bytes and are pulled back to 3.
    prov.texts[k_id] = "hel";
    const int b[4] = {0, 0, 206, 26};
    field->draw(&ctx, b, b);
    EXPECT_EQ("hel", field->edit_buffer);
    EXPECT_EQ((std::pair<int, int>{3, 3}), selection());
    drawn();
}

TEST_F(EditText, AFieldInAScrollerScrollsItToTheCaret)
{
    std::string text;
    // Ten lines of "A" and a last "B" make eleven lines.
    for (int i = 0; i < 10; ++i) text += "A\r";
    text += "B";   // far taller than the 50-point view
    prov.texts[k_id] = text;
    gui_scroller scroller("", bkgnd_h_caps, 0, 1, 0, nullptr);
    auto* f = new gui_edit_text(k_id, &prov, &font, &scroller, 0, gui_edit_in_scroller, 94, false);
    const int b[4] = {0, 0, 100, 50};
    f->edit_buffer = text;
    // The lines must exist before the scroller is laid out, because the scroll range comes from
    // the text's height.
    f->Repaginate();
    gui_repack_recursive(&scroller, b);
    const float range = scroller.get_range(1);
    // Guards the checks below: with no range, top and bottom would be the same position and both
    // would pass without any scrolling.
    ASSERT_GT(range, 100);
    BTN_begin_focus_ring();
    f->take_focus();
    f->key_per_draw();
    f->handle_key('W', TOLK_VK_END, down);
    // scroll_y counts from the top, so 0 shows the first line and the full range the last.
    EXPECT_EQ(range, scroller.scroll_y) << "the last line at the bottom of the view";
    gui_repack_recursive(&scroller, b);
    // Sent from the last line, Home has to go to the start of the whole text and not of the line
    // for the view to return to 0.
    f->handle_key('P', TOLK_VK_HOME, down);
    EXPECT_EQ(0, scroller.scroll_y) << "back to the top";
}
