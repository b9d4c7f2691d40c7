// The focus ring and the key dispatcher against controls with real queues
// (a full queue is checked under AddressSanitizer in tests/asan), and the
// close boxes and the sheet element on the recording GL table.
#include "../draw/draw_fixture.h"

#include "sheet_fixture.h"
#include "test_clipboard.h"
#include "toolkit_state.h"

#include "BTN_focus.h"
#include "keys.h"
#include "mnw.h"
#include "wins.h"

#include <memory>

using namespace halden_test;

namespace {

// One focusable control: its key queue, as a field keeps it.
struct control {
    // The four arrays are parallel and separately allocated at exactly the given capacity, with
    // their contents left uninitialised, so an entry means something only below count.
    explicit control(int64_t id_, int mask_ = 0x1F4, int capacity_ = 64)
        : id(id_), mask(mask_), capacity(capacity_), chars(new int[size_t(capacity_)]),
          vkeys(new int[size_t(capacity_)]), flags(new int[size_t(capacity_)]), ids(new int64_t[size_t(capacity_)])
    {
    }
    // Registers the control for the current frame and returns 1 while it holds the focus. The ring
    // keeps the addresses of count and the arrays, and a later dispatch writes through them, so a
    // control must outlive the frame it was drawn in. A take of 1 asks for the focus.
    int draw(int take = 0)
    {
        return BTN_register_focus(id, chars.get(), vkeys.get(), flags.get(), ids.get(), &count, capacity, mask, take);
    }
    int64_t id;
    int mask, capacity;
    std::unique_ptr<int[]> chars, vkeys, flags;
    std::unique_ptr<int64_t[]> ids;
    int count = 0;
};

constexpr int down = tolk_DownFlag;
constexpr int up = tolk_UpFlag;

class Focus : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Run before and after the tests alike. The current window id is cleared too, because a
    // leftover alert id would make the dispatcher refuse keys in the next test.
    static void reset()
    {
        reset_toolkit();
        wins.cur_id = 0;
    }
    // A new frame in which the controls are drawn in this order.
    static void frame(std::initializer_list<control*> drawn)
    {
        // Starting the ring discards the last frame's records, and the order of the draws that
        // follow becomes the Tab order.
        BTN_begin_focus_ring();
        for (control* c : drawn) c->draw();
    }
};

} // namespace

// With no focus, a Tab gives it to the first record. From there a Tab steps forward and a
// Shift-Tab back, wrapping at both ends.
TEST_F(Focus, TabWalksTheRingAndWraps)
{
    EXPECT_EQ(0, BTN_dispatch_to_focus(9, TOLK_VK_TAB, down)) << "an empty ring takes nothing";

    control a(1), b(2), c(3);
    frame({&a, &b, &c});
    EXPECT_EQ(1, BTN_dispatch_to_focus(9, TOLK_VK_TAB, down));
    EXPECT_EQ(1, btn_focus.focus_id) << "the first record";
    EXPECT_EQ(0, a.count) << "the Tab that gave the focus is not queued";

    struct step {
        int flags;
        int64_t then;
    };
    // Every step starts from the focus the one before it left: back from 1 wraps to 3, forward
    // from 3 wraps to 1, then on to 2 and back to 1.
    for (step s : {step{down | tolk_ShiftFlag, 3}, step{down, 1}, step{down, 2}, step{down | tolk_ShiftFlag, 1}}) {
        EXPECT_EQ(1, BTN_dispatch_to_focus(9, TOLK_VK_TAB, s.flags));
        EXPECT_EQ(s.then, btn_focus.focus_id);
    }

    control only(7);
    frame({&only});
    only.draw(1);
    // The Tab counts as handled even though the focus comes round to the same control.
    EXPECT_EQ(1, BTN_dispatch_to_focus(9, TOLK_VK_TAB, down));
    EXPECT_EQ(7, btn_focus.focus_id) << "one record keeps the focus";
}

TEST_F(Focus, TabKeyUpNeverMovesAndATabMaskQueuesTab)
{
    // Bit 0x1 admits Tab to a control's own queue. The default mask 0x1F4 has that bit clear, so
    // for a and b a Tab moves the focus instead.
    control a(1), b(2), tabby(3, 0x1);
    frame({&a, &b, &tabby});
    EXPECT_EQ(0, BTN_dispatch_to_focus(9, TOLK_VK_TAB, up)) << "no focus, key-up";
    EXPECT_EQ(0, btn_focus.focus_id);

    // With a focused, the key-up is neither queued nor used to move, and the result 0 leaves it to
    // other handlers.
    a.draw(1);
    EXPECT_EQ(0, BTN_dispatch_to_focus(9, TOLK_VK_TAB, up));
    EXPECT_EQ(1, btn_focus.focus_id);

    tabby.draw(1);
    EXPECT_EQ(1, BTN_dispatch_to_focus(9, TOLK_VK_TAB, down));
    EXPECT_EQ(1, BTN_dispatch_to_focus(9, TOLK_VK_TAB, up));
    EXPECT_EQ(3, btn_focus.focus_id) << "queued, not moved";
    ASSERT_EQ(2, tabby.count);
    // Index i in all four arrays describes one event: entry 0 is the press, entry 1 the release,
    // and ids records the control that had the focus.
    EXPECT_EQ(TOLK_VK_TAB, tabby.vkeys[0]);
    EXPECT_EQ(down, tabby.flags[0]);
    EXPECT_EQ(up, tabby.flags[1]);
    EXPECT_EQ(3, tabby.ids[1]);
}

TEST_F(Focus, TheAlertWindowTakesNoKey)
{
    // The mask 0x7FF admits all the key classes, so a refusal here can come only from the current
    // window being the alert.
    control a(1, 0x7FF);
    frame({&a});
    a.draw(1);
    wins.cur_id = wins_alert_id;
    for (int vkey : {int(TOLK_VK_TAB), int('A'), int(TOLK_VK_RETURN)}) EXPECT_EQ(0, BTN_dispatch_to_focus(vkey, vkey, down));
    EXPECT_EQ(0, a.count);
    EXPECT_EQ(1, btn_focus.focus_id);
}

// The dispatcher looks the focus up among the records of the current ring. When it is missing, the
// focus becomes 0 and an ordinary key is refused rather than handed to another control.
TEST_F(Focus, AFocusNotDrawnLastFrameIsDropped)
{
    control a(1), gone(2);
    frame({&a, &gone});
    gone.draw(1);
    frame({&a});   // gone was not drawn
    EXPECT_EQ(0, BTN_dispatch_to_focus('x', 'X', down));
    EXPECT_EQ(0, btn_focus.focus_id);
    EXPECT_EQ(0, a.count);

    gone.draw(1);
    frame({&a});
    EXPECT_EQ(1, BTN_dispatch_to_focus(9, TOLK_VK_TAB, down)) << "a Tab then takes the first record";
    EXPECT_EQ(1, btn_focus.focus_id);
}

// A class is a single mask bit, so the value BTN_key_class returns can serve directly as a
// control's mask.
TEST_F(Focus, KeysFallIntoTheFirstClassTheyMeet)
{
    struct row {
        const char* name;
        int ch, vkey, flags, cls;
    };
    // The rows pair keys that differ in one respect. Character 0xE9 is printable on code E but
    // navigation on the left arrow's code, so the code is tried first. Character 3 on code C is a
    // clipboard key with Control and falls to other without it.
    const row rows[] = {
        {"c without Control", 'c', 'C', down, focus_key_letter},
        {"Control-C", 3, 'C', down | tolk_ControlFlag, focus_key_clipboard},
        {"code 67, character 3, no Control", 3, 'C', down, focus_key_other},
        {"Control-V", 22, 'V', down | tolk_ControlFlag, focus_key_clipboard},
        {"accented letter", 0xE9, 'E', down, focus_key_printable},
        {"accented letter on an arrow's code", 0xE9, TOLK_VK_LEFT, down, focus_key_navigation},
        {"plus", '+', 187 - 80, down, focus_key_sign},
        {"digit", '5', '5', down, focus_key_digit},
        {"space", ' ', TOLK_VK_SPACE, down, focus_key_printable},
        {"backspace", 8, TOLK_VK_BACK, down, focus_key_delete},
        {"delete", 127, TOLK_VK_DELETE, down, focus_key_delete},
        {"return", 13, TOLK_VK_RETURN, down, focus_key_enter},
        {"keypad enter", 13, TOLK_VK_NUMPAD_ENT, down, focus_key_enter},
        {"escape", 27, TOLK_VK_ESCAPE, down, focus_key_escape},
        {"page down", 0, TOLK_VK_NEXT, down, focus_key_navigation},
        {"a bare control character", 127, 0, down, focus_key_other},
        {"F1", 0, TOLK_VK_F1, down, focus_key_other},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.cls, BTN_key_class(r.ch, r.vkey, r.flags));
        // a control that accepts exactly that class takes it; one that lacks it does not
        control takes(10, r.cls), refuses(11, 0x7FF & ~r.cls);
        // The controls die at the end of each pass while the ring still points at them, so the
        // ring has to be rebuilt before the next dispatch.
        frame({&takes, &refuses});
        takes.draw(1);
        EXPECT_EQ(1, BTN_dispatch_to_focus(r.ch, r.vkey, r.flags));
        EXPECT_EQ(1, takes.count);
        // Taking the focus works even while another control holds it. Without that, the key below
        // would go to takes and return 1.
        refuses.draw(1);
        EXPECT_EQ(0, BTN_dispatch_to_focus(r.ch, r.vkey, r.flags));
        EXPECT_EQ(0, refuses.count);
    }
}

TEST_F(Focus, RegistrationRulesAndQueries)
{
    control a(1), b(2);
    EXPECT_TRUE(BTN_no_focus_yet());
    EXPECT_EQ(1, a.draw(1));
    EXPECT_EQ(0, b.draw());
    EXPECT_FALSE(BTN_no_focus_yet());
    // Giving up the focus works for its holder alone: with 1 focused, a request from 2 changes
    // nothing and returns false.
    EXPECT_FALSE(BTN_unfocus_me(2));
    EXPECT_TRUE(BTN_unfocus_me(1));
    EXPECT_EQ(0, btn_focus.focus_id);

    // This marks the keyboard as taken while focus_id stays 0, so a test of focus_id alone would
    // miss it.
    BTN_window_has_focus();
    EXPECT_FALSE(BTN_no_focus_yet()) << "a window holds the keyboard";
    BTN_begin_focus_ring();
    EXPECT_TRUE(BTN_no_focus_yet()) << "for this frame only";

    b.draw(1);
    // Under a secondary window the holder is still told it has the focus, but registration adds no
    // record and ignores take.
    BTN_set_secondary_window(1);
    const size_t before = btn_focus.focus_ring.size();
    EXPECT_EQ(1, b.draw());
    EXPECT_EQ(0, a.draw(1)) << "no record and no taking under a secondary window";
    EXPECT_EQ(before, btn_focus.focus_ring.size());
    EXPECT_EQ(2, btn_focus.focus_id);
    BTN_set_secondary_window(0);

    BTN_begin_focus_ring();
    a.draw();
    b.draw();
    // The first record gets the focus, here 1, although 2 held it a moment ago. Over an empty ring
    // the same call leaves the focus at 0.
    BTN_focus_any();
    EXPECT_EQ(1, btn_focus.focus_id);
    BTN_begin_focus_ring();
    BTN_focus_any();
    EXPECT_EQ(0, btn_focus.focus_id);
}

TEST_F(Focus, TheClipboardIsEmptyOnThisPlatform)
{
    // With no clipboard behind the pair, the copy is dropped and the paste returns false without
    // touching the caller's string.
    BTN_text_to_clipboard("copied");
    std::string text = "kept";
    EXPECT_FALSE(BTN_text_from_clipboard(text));
    EXPECT_EQ("kept", text);

    {
        halden_test::test_clipboard clip;   // a test's clipboard stands behind the pair
        BTN_text_to_clipboard("copied");
        EXPECT_EQ("copied", clip.text);
        clip.text = "pasted";
        EXPECT_TRUE(BTN_text_from_clipboard(text));
        EXPECT_EQ("pasted", text);
    }
    // The string holds "pasted" by now, so it is set again to show that the failed read leaves it
    // alone.
    text = "kept";
    EXPECT_FALSE(BTN_text_from_clipboard(text)) << "gone with the test's clipboard";
}

TEST_F(Focus, KeysReachTheFocusBeforeTheBindings)
{
    control field(5);
    frame({&field});
    field.draw(1);
    // The keyword struct is required because the variable mnw hides the type of the same name. The
    // checks below do not stop the test on failure, so the restore at the end is reached either
    // way.
    const struct mnw saved = mnw;
    mnw.delete_pressed = 0;
    EXPECT_EQ(1, keys.handle_key(8, TOLK_VK_BACK, down));
    EXPECT_EQ(1, field.count);
    EXPECT_EQ(0, mnw.delete_pressed) << "the field took it";
    mnw = saved;
}

// ---------------------------------------------------------------------------
// close boxes and the sheet element

namespace {

// Saves the globals these tests change and puts them back. The sheets are set up after the base
// fixture and released before it, so they stay within the lifetime of the recording table.
class CloseBoxes : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        sheets = std::make_unique<sheets_guard>();
        reset_toolkit();
        saved = mnw;
        saved_panel = {wins.panel_w, wins.panel_h};
        // The panel size places the boxes. They are 18 units square, 7 in from the sides and 1
        // below the top: left 7 to 25, right 420 - 25 = 395 to 413, both from 241 to 259.
        wins.panel_w = 420;
        wins.panel_h = 260;
        // Discards whatever the set-up drew, so that quads() sees the test's own drawing.
        rc.gl.clear();
    }
    void TearDown() override
    {
        reset_toolkit();
        mnw = saved;
        wins.panel_w = saved_panel[0];
        wins.panel_h = saved_panel[1];
        sheets.reset();
        DrawTest::TearDown();
    }
    std::vector<sheet_quad> quads() const { return sheet_quads(rc.gl, sheets->interface_name, 512, 512); }

    std::unique_ptr<sheets_guard> sheets;
    struct mnw saved;
    std::array<float, 2> saved_panel{};
};

} // namespace

TEST_F(CloseBoxes, ALeftHitReturnsBeforeTheRightBoxIsDrawn)
{
    struct row {
        const char* name;
        int down_now;
        float x, y;
        int result;
        size_t boxes;
    };
    // Edges belong to a box: 7,241 and 25,259 both hit, while 25.5 across or 240.5 up misses by
    // half a unit. A hit on the right box still shows two quads, since both are drawn by then.
    const row rows[] = {
        {"no press", 0, 16, 250, 0, 2},
        {"left box", 1, 16, 250, 1, 1},
        {"left box's lower-left edge", 1, 7, 241, 1, 1},
        {"left box's upper-right edge", 1, 25, 259, 1, 1},
        {"just right of the left box", 1, 25.5f, 250, 0, 2},
        {"right box", 1, 404, 250, 1, 2},
        {"right box's far edge", 1, 413, 241, 1, 2},
        {"below the boxes", 1, 404, 240.5f, 0, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.gl.clear();
        mnw.mouse_down_now[0] = r.down_now;
        mnw.mouse_x = r.x;
        mnw.mouse_y = r.y;
        EXPECT_EQ(r.result, BTN_zap_boxes(0));
        const std::vector<sheet_quad> q = quads();
        // Stops this test on a wrong count, since q[0] is read next.
        ASSERT_EQ(r.boxes, q.size());
        EXPECT_FLOAT_EQ(7, q[0].left);
        EXPECT_FLOAT_EQ(241, q[0].bottom);
        EXPECT_FLOAT_EQ(25, q[0].right);
        EXPECT_FLOAT_EQ(259, q[0].top);
        if (q.size() == 2) {
            EXPECT_FLOAT_EQ(395, q[1].left);
        }
    }
}

TEST_F(CloseBoxes, PressedArtAndTheSheetElement)
{
    // The pressed picture has the same columns as the plain one and lies 19 texels further up the
    // sheet, at 197 to 215 instead of 178 to 196.
    BTN_zap_boxes(1);
    const std::vector<sheet_quad> q = quads();
    ASSERT_EQ(2u, q.size());
    EXPECT_FLOAT_EQ(120, q[0].s1);
    EXPECT_FLOAT_EQ(197, q[0].t1);
    EXPECT_FLOAT_EQ(138, q[0].s2);
    EXPECT_FLOAT_EQ(215, q[0].t2);

    rc.gl.clear();
    BTN_util_element(50, 60, 167, 187, 9, 9, 69);
    const std::vector<sheet_quad> e = quads();
    ASSERT_EQ(1u, e.size());
    // The element is given by its centre on the screen, its centre on the sheet and its half
    // sizes: 50 and 60 with 9 give 41 to 59 and 51 to 69, and 167 and 187 give texels 158 to 176
    // and 178 to 196.
    const sheet_quad want{41, 51, 59, 69, 158, 178, 176, 196};
    EXPECT_FLOAT_EQ(want.left, e[0].left);
    EXPECT_FLOAT_EQ(want.bottom, e[0].bottom);
    EXPECT_FLOAT_EQ(want.right, e[0].right);
    EXPECT_FLOAT_EQ(want.top, e[0].top);
    EXPECT_FLOAT_EQ(want.s1, e[0].s1);
    EXPECT_FLOAT_EQ(want.t1, e[0].t1);
    EXPECT_FLOAT_EQ(want.s2, e[0].s2);
    EXPECT_FLOAT_EQ(want.t2, e[0].t2);
}
