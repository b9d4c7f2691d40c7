// Key bindings: presses, holds and releases of the bound commands, the keys
// that close a pseudo-window, rebinding, and the names of keys and modifiers.
#include "keys.h"

#include "gl_recorder.h"
#include "sheet_fixture.h"
#include "mnw.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each call down as its kind and command number, so one list shows both the order and the
// count. The two floats of a hold are left out.
struct recording_handler : cmnd_handler {
    std::vector<std::string> calls;
    void handle_press(cmnd_t c) override { calls.push_back("press " + std::to_string(c)); }
    void handle_hold(cmnd_t c, float, float) override { calls.push_back("hold " + std::to_string(c)); }
    void handle_release(cmnd_t c) override { calls.push_back("release " + std::to_string(c)); }
};

// The default bindings on a fresh keys object, screen 0, clean key flags;
// the screenshot command's receiver records what reaches it.
class KeyBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_screen_ = wins.cur_id;
        wins.cur_id = 0;
        clear_flags();
        mnw.typed_char = 0;
        // Argument 0 loads the bindings, here the default one: Shift+Space for the screenshot.
        k_.keys_io(0);
        cmnd.set_cmnd_handler(cmnd_scrshot, &shot_);
    }
    void TearDown() override
    {
        // The global command table holds a pointer to shot_, which is destroyed with the fixture,
        // so it is taken out first. The press count is global as well and would carry over into
        // later tests.
        cmnd.set_cmnd_handler(cmnd_scrshot, nullptr);
        cmnd.press_counts[cmnd_scrshot] = 0;
        wins.start_win(saved_screen_);
        clear_flags();
    }
    static void clear_flags() { mnw.return_pressed = mnw.escape_pressed = mnw.delete_pressed = 0; }

    halden_test::gl_recorded_context gl_;   // screen switches set the viewport
    halden_test::sheets_guard sheets_;      // closing a window draws its close boxes
    keys_class k_;
    recording_handler shot_;
    int saved_screen_ = 0;
};

using calls_t = std::vector<std::string>;

} // namespace

TEST_F(KeyBindings, ShiftSpacePressesHoldsAndReleasesTheScreenshotEvenWhenShiftGoesUpFirst)
{
    ASSERT_EQ(1u, k_.bindings.size());
    EXPECT_EQ(cmnd_scrshot, k_.key_bound_to(32, 1 | 8));   // the down bit is ignored

    // Without Shift the key does not match the binding, so neither the press, the release nor the
    // repeat step may reach the receiver.
    k_.handle_key(' ', 32, 8);   // Space alone
    k_.handle_key(' ', 32, 16);
    k_.run_repeat_keys();
    EXPECT_EQ(calls_t{}, shot_.calls);

    k_.handle_key(' ', 32, 1 | 8);
    k_.run_repeat_keys();
    k_.run_repeat_keys();
    // The release carries no Shift flag, so it can't be matched by key and modifiers as the press
    // was. It has to find the held binding by its key, or the command would stay held. The repeat
    // step that follows adds no further "hold".
    k_.handle_key(' ', 32, 16);   // Shift already up
    k_.run_repeat_keys();
    EXPECT_EQ((calls_t{"press 2", "hold 2", "hold 2", "release 2"}), shot_.calls);
    EXPECT_EQ(0, k_.bindings[0].held);

    shot_.calls.clear();
    // With the down bit 8 and the up bit 16 in one call, the command gets its press and release
    // with no hold between them, and the binding is not left held.
    k_.execute_key_cmnd(32, 1 | 8 | 16);   // pressed and released at once
    EXPECT_EQ((calls_t{"press 2", "release 2"}), shot_.calls);
    EXPECT_EQ(0, k_.bindings[0].held);
}

TEST_F(KeyBindings, ScreenOneThousandAndCodeZeroReachNoBinding)
{
    // Binds code 0 so that a match is possible: handle_key must turn code 0 away itself, or an
    // event without a key code would quit the program.
    k_.bind_key_to_command(0, 0, cmnd_quit);
    k_.handle_key(0, 0, 8);
    wins.start_win(1000);   // the save chooser: flags still set, bindings not reached
    k_.handle_key(' ', 32, 1 | 8);
    EXPECT_EQ(calls_t{}, shot_.calls);
    EXPECT_EQ(0, cmnd.press_counts[cmnd_quit]);
    // Backspace still sets its flag on screen 1000, because the flags are set before the screen is
    // checked for bindings.
    k_.handle_key(8, 8, 8);
    EXPECT_EQ(1, mnw.delete_pressed);
}

TEST_F(KeyBindings, ReturnEnterAndEscapeCloseAClosablePseudoWindowOnly)
{
    struct row {
        int key;
        unsigned char mnw::*flag;
    };
    // Keys 13 and 187 share the return flag and 27 has its own. Each is bound to the screenshot in
    // turn, so the empty call list proves that the pseudo-window took the key before the bindings
    // were looked at.
    for (row r : {row{13, &mnw::return_pressed}, row{187, &mnw::return_pressed},
                  row{27, &mnw::escape_pressed}}) {
        SCOPED_TRACE(r.key);
        k_.bind_key_to_command(r.key, 0, cmnd_scrshot);
        wins.start_win(993);   // may be closed
        clear_flags();
        k_.handle_key(r.key, r.key, 8);
        EXPECT_EQ(0, wins.cur_id) << "closed, back to screen 0";
        EXPECT_EQ(0, mnw.*r.flag) << "closing clears the flag";

        wins.start_win(994);   // the alert may not be closed
        clear_flags();
        mnw.typed_char = 'x';
        // The window stays, so the flag stays set for the alert to read. The key's own value, such
        // as 13, must not replace the typed 'x'.
        k_.handle_key(r.key, r.key, 8);
        EXPECT_EQ(994, wins.cur_id);
        EXPECT_EQ(1, mnw.*r.flag);
        EXPECT_EQ('x', mnw.typed_char) << "typed character unchanged";
        EXPECT_EQ(calls_t{}, shot_.calls) << "no binding reached";
    }
    wins.start_win(0);
    clear_flags();
    k_.handle_key('q', 81, 8);
    EXPECT_EQ('q', mnw.typed_char);
    k_.handle_key(200, 0, 8);   // above 127 keeps the previous one
    EXPECT_EQ('q', mnw.typed_char);
}

TEST_F(KeyBindings, BindingAKeyMovesItsCommandAndTakesTheKeyOver)
{
    k_.bind_key_to_command(112, 0, cmnd_quit);   // F1
    // A command has one key at a time, so this second binding for quit replaces F1. The list still
    // holds two entries, the screenshot's and this one, whose flags 4 | 8 are stored as 4.
    k_.bind_key_to_command(65, 4 | 8, cmnd_quit);   // Ctrl+A; the down bit is dropped
    EXPECT_EQ(0, k_.key_bound_to(112, 0)) << "F1 is free";
    EXPECT_EQ(cmnd_quit, k_.key_bound_to(65, 4));
    ASSERT_EQ(2u, k_.bindings.size());
    EXPECT_EQ(4, k_.bindings[1].modifiers);

    // Two entries go and one comes: quit loses Ctrl+A because the key is taken over, and the
    // screenshot loses Shift+Space because it moves.
    k_.bind_key_to_command(65, 4, cmnd_scrshot);
    ASSERT_EQ(1u, k_.bindings.size());
    EXPECT_EQ(cmnd_scrshot, k_.key_bound_to(65, 4));
    EXPECT_FALSE(k_.has_key_bound_to_cmnd(cmnd_quit));
    EXPECT_EQ("", k_.get_key_for_cmnd(cmnd_quit));
    EXPECT_EQ("CTRL-a", k_.get_key_for_cmnd(cmnd_scrshot));

    k_.remove_key_bound_to_command(cmnd_scrshot);
    EXPECT_TRUE(k_.bindings.empty());
    k_.keys_io(1);   // saving stores nothing and changes nothing
    EXPECT_TRUE(k_.bindings.empty());
    k_.keys_io(0);
    EXPECT_EQ("SHIFT-space", k_.get_key_for_cmnd(cmnd_scrshot));
}

TEST(KeyNames, NamesOfKeysAndModifiersBothWays)
{
    // A code without a name, such as 108, is shown as KEY and its number and written in code as
    // the bare number. Code 0 means no key and has its own text.
    EXPECT_EQ("<NONE>", keys_class::vkey_to_str(0));
    EXPECT_EQ("KEY108", keys_class::vkey_to_str(108));
    EXPECT_EQ("Numpad-Enter", keys_class::vkey_to_str(188));
    EXPECT_EQ("108", keys_class::vkey_to_code(108));
    EXPECT_EQ("0", keys_class::vkey_to_code(0));
    EXPECT_EQ("TOLK_VK_NUMPAD_ENT", keys_class::vkey_to_code(188));
    EXPECT_EQ("TOLK_VK_F24", keys_class::vkey_to_code(135));
    EXPECT_EQ("<none>", keys_class::flag_to_str(0));
    EXPECT_EQ("SHIFT+CTRL", keys_class::flag_to_str(5));
    EXPECT_EQ("SHIFT+ALT+CTRL", keys_class::flag_to_str(7));
    EXPECT_EQ("0", keys_class::flag_to_code(0));
    EXPECT_EQ("tolk_ShiftFlag+tolk_ControlFlag", keys_class::flag_to_code(5));
    // Flags are written in the fixed order Shift, Alt, Control but are read in any order. Reading
    // them is case-sensitive, so "shift" gives 0.
    EXPECT_EQ(7, keys_class::str_to_flag("CTRL+ALT+SHIFT"));
    EXPECT_EQ(0, keys_class::str_to_flag("shift"));

    struct row {
        const char* text;
        int key;
    };
    // Key names are read without regard to case, but the KEY form needs capitals, at least one
    // digit and nothing after the number. Text that fits neither gives 0. "Enter" and "Return" are
    // separate keys, 187 and 13.
    for (row r : {row{"numpad-enter", 188}, row{"KEY200", 200}, row{"key200", 0}, row{"KEY", 0},
                  row{"KEY12x", 0}, row{"space", 32}, row{"\\", 182}, row{"Enter", 187},
                  row{"Return", 13}, row{"", 0}})
        EXPECT_EQ(r.key, keys_class::str_to_vkey(r.text)) << r.text;

    // every named code reads back from its display name
    for (const key_name_row* r = kKeyNameTable; r->code_name; ++r)
        EXPECT_EQ(r->code, keys_class::str_to_vkey(keys_class::vkey_to_str(r->code))) << r->code_name;

    keys_class k;
    for (auto [code, text] : {std::pair{188, "numpad-Enter"}, std::pair{33, "pageUp"}, std::pair{34, "pageDown"},
                              std::pair{112, "f1"}, std::pair{200, "kEY200"}}) {
        // One binding without modifiers, so the text has no prefix. The first letter alone is made
        // lower case, which turns "Numpad-Enter" into "numpad-Enter" and "KEY200" into "kEY200".
        k.bindings = {{code, 0, cmnd_quit, 0}};
        EXPECT_EQ(text, k.get_key_for_cmnd(cmnd_quit));
    }
}

TEST(KeyNames, CharactersOfTheUsLayout)
{
    struct row {
        int character, key, flags;
        bool found;
    };
    // A character typed with Shift gives the key it sits on and flag 1: '&' is Shift+7, so key 55.
    // 28 is the character of the left arrow, key 37.
    for (row r : {row{'A', 65, 1, true}, row{'a', 65, 0, true}, row{'}', 178, 1, true},
                  row{'&', 55, 1, true}, row{28, 37, 0, true}, row{13, 13, 0, true},
                  row{'~', 186, 1, true}, row{0, 0, 0, false}, row{12, 0, 0, false},
                  row{127, 0, 0, false}, row{233, 0, 0, false}}) {
        // Both start at -1, so the rows that find nothing also prove that the key and flags are
        // set to 0 and not left untouched.
        int key = -1, flags = -1;
        EXPECT_EQ(r.found, keys_class::ascii_to_vkey(r.character, &key, &flags)) << r.character;
        EXPECT_EQ(r.key, key) << r.character;
        EXPECT_EQ(r.flags, flags) << r.character;
    }
}
