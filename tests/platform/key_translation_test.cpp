// The X event translation: key codes and characters from key symbols, the
// delegate calls of pointer, size and visibility events (synthetic events on
// a window the event map knows, no display needed), and key events and the
// modifier flags on the real display.
#include "display_fixture.h"

#include "WIN_app.h"
#include "WIN_x11_events.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <string>
#include <utility>
#include <vector>

using namespace halden_test;

namespace {

struct translated {
    int code, character;
};

// Runs one translation and returns both outputs. They start at -1, a value no test expects, so an
// output that is never written fails its comparison. The defaults, down 1 and up 0, describe a
// press; a release passes 0 and 1.
translated translate(int symbol, int character, const char* candidates, int down = 1, int up = 0)
{
    translated t{-1, -1};
    WIN_translate_keys(symbol, character, candidates, down, up, kKeyTranslations, &t.code, &t.character);
    return t;
}

// The translation keeps state between calls: the spare code given to each unknown symbol and the
// character of each press. Resetting before and after each test keeps one test's keys from
// changing the codes or characters another test expects.
class KeyTranslation : public ::testing::Test {
protected:
    void SetUp() override { WIN_reset_key_translation(); }
    void TearDown() override { WIN_reset_key_translation(); }
};

} // namespace

TEST_F(KeyTranslation, SymbolsGiveCodesAndTheirCharactersAreReplaced)
{
    struct row {
        int symbol, character;
        const char* candidates;
        int code, out;
    };
    // Each row is a press. Arrow and keypad symbols get their character replaced whatever came in:
    // XK_Left is 0xff51 and arrives with its low byte 0x51, but leaves as 28, and XK_KP_End comes
    // with 28 and leaves as '1'. Other keys keep theirs, as F1 does with 62. For XK_Menu the
    // candidate "g" decides the code: 71, the code of the letter G.
    for (row r : {
             row{XK_Left, 0x51, nullptr, 37, 28}, row{XK_Up, 0x52, nullptr, 38, 30},
             row{XK_Right, 0x53, nullptr, 39, 29}, row{XK_Down, 0x54, nullptr, 40, 31},
             row{XK_KP_0, 0, nullptr, 96, '0'}, row{XK_KP_End, 28, nullptr, 97, '1'},
             row{XK_KP_9, 0, nullptr, 105, '9'}, row{XK_KP_Decimal, 0, nullptr, 110, '.'},
             row{XK_KP_Delete, 0, nullptr, 110, '.'}, row{XK_Return, 0, nullptr, 13, 13},
             row{XK_BackSpace, 0, nullptr, 8, 8}, row{XK_F1, 62, nullptr, 112, 62},
             row{XK_KP_Enter, 13, nullptr, 188, 13}, row{XK_7, '7', nullptr, 55, '7'},
             row{XK_a, 'a', "aA", 65, 'a'}, row{XK_a, 'A', "aA", 65, 'A'},
             row{XK_bracketleft, '[', "[{", 179, '['}, row{XK_bracketright, ']', "]}", 178, ']'},
             row{XK_period, '.', ".>", 185, '.'},   // from the symbol table
             row{0x1234567, '.', ".", 185, '.'},    // '.' through the first mapping
             row{XK_Menu, 'g', "g", 71, 'g'},
         }) {
        SCOPED_TRACE(r.symbol);
        translated t = translate(r.symbol, r.character, r.candidates);
        EXPECT_EQ(r.code, t.code);
        EXPECT_EQ(r.out, t.character);
    }
}

TEST_F(KeyTranslation, UnknownKeysGetSpareCodesRememberedPerSymbolUntilTheyRunOut)
{
    std::vector<int> codes;
    // The candidate is a control character that names no key, so the symbol alone identifies each
    // of these keys. The codes are collected in the order they are given out, which the index
    // checks below depend on.
    for (int i = 0; i < 79; ++i) codes.push_back(translate(0x1008ff00 + i, 0, "\x14").code);
    EXPECT_EQ(1, codes[0]);
    EXPECT_EQ(2, codes[1]);
    EXPECT_EQ(7, codes[6]);
    // The seventh key got 7 and the eighth gets 10, because 8 and 9 are the codes of Backspace and
    // Tab and are passed over.
    EXPECT_EQ(10, codes[7]);
    EXPECT_EQ(175, codes[78]);
    // This symbol was the second one in the loop and got code 2. Asking again must return the same
    // code even when all spare codes are in use, so the lookup of known symbols has to come before
    // the search for a free code.
    EXPECT_EQ(2, translate(0x1008ff01, 0, nullptr).code) << "remembered";
    EXPECT_EQ(0, translate(0x1008ff00 + 79, 0, nullptr).code) << "the 80th unknown key";
    // adjacent_find sees equal neighbours only, so duplicates show up after sorting. The sort
    // loses the order of assignment and must stay below the checks by index.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes.end(), std::adjacent_find(codes.begin(), codes.end())) << "no code twice";
    for (int c : codes) {
        // A spare code that fell into one of these ranges would make an unknown key act as a
        // letter, digit, keypad or function key.
        EXPECT_FALSE(c == 8 || c == 9 || c == 13 || c == 27 || (c >= 32 && c <= 57) ||
                     (c >= 65 && c <= 90) || (c >= 96 && c <= 107) || (c >= 109 && c <= 135) ||
                     c > 175)
            << c << " is a named code";
    }
}

TEST_F(KeyTranslation, AReleaseReportsTheCharacterOfItsPress)
{
    EXPECT_EQ('A', translate(XK_a, 'A', "aA", 1, 0).character);
    // Once Shift is up, the release arrives as 'a' although the press was 'A'. Reporting the
    // stored press character lets a receiver pair the two. The memory belongs to the symbol: XK_b
    // was never pressed here, so its release keeps the 'b' it came with.
    EXPECT_EQ('A', translate(XK_a, 'a', "aA", 0, 1).character) << "Shift went up first";
    EXPECT_EQ('b', translate(XK_b, 'b', "bB", 0, 1).character) << "another key keeps its own";
}

TEST(KeyTranslationTable, UnicodeOfKeySymbols)
{
    EXPECT_EQ('a', LIN_keysym_to_unicode(XK_a));
    // Latin-1 key symbols have the same number as their character, so XK_eacute, 0xe9, passes
    // through unchanged.
    EXPECT_EQ(0xe9, LIN_keysym_to_unicode(XK_eacute));
    EXPECT_EQ(0x104, LIN_keysym_to_unicode(XK_Aogonek));   // the table's first pair
    EXPECT_EQ(0x20ac, LIN_keysym_to_unicode(XK_EuroSign)); // and its last
    EXPECT_EQ(0x3b1, LIN_keysym_to_unicode(XK_Greek_alpha));
    // Key symbols from 0x1000000 upwards carry the code point in their low 24 bits: 0x101f600
    // minus 0x1000000 is 0x1f600.
    EXPECT_EQ(0x1f600, LIN_keysym_to_unicode(0x101f600));  // a Unicode key symbol
    EXPECT_EQ(0, LIN_keysym_to_unicode(XK_F1));
    // One below XK_Aogonek (0x1a1), the table's first entry. A search that settled on the nearest
    // entry instead of an exact match would return 0x104 here.
    EXPECT_EQ(0, LIN_keysym_to_unicode(0x1a0));
}

// ---------------------------------------------------------------------------
// Pointer, size and visibility events: a window the event map knows, a
// delegate that writes down its calls.

namespace {

// The delegate's callbacks capture nothing, so they reach the running test's list through this
// pointer. It is set between SetUp and TearDown and null otherwise; add() does not check it, so no
// callback may run outside that span.
std::vector<std::string>* g_calls = nullptr;

void add(const std::string& call)
{
    g_calls->push_back(call);
}

// Puts a made-up window with a recording delegate into the global event map, so that an event
// handed straight to LIN_handleevt takes the normal path to the delegate. Each callback writes its
// name and arguments as one string, and the tests compare the whole list, which also checks the
// order and that nothing extra was called.
class SyntheticEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls = &calls_;
        delegate_.user = this;
        delegate_.mouse_down = [](void*, int x, int y, int b) { add("down " + str(x, y, b)); };
        delegate_.mouse_up = [](void*, int x, int y, int b) { add("up " + str(x, y, b)); };
        delegate_.mouse_move = [](void*, int x, int y) { add("move " + std::to_string(x) + " " + std::to_string(y)); };
        delegate_.mouse_wheel = [](void*, int x, int y, int a, int c) { add("wheel " + str(x, y, a) + " " + std::to_string(c)); };
        delegate_.repaint = [](void*) { add("repaint"); };
        delegate_.reshaped = [](void* user, int x, int y, int w, int h) {
            add("reshaped " + str(x, y, w) + " " + std::to_string(h));
            // a size report delivered while this one runs is dropped
            auto* self = static_cast<SyntheticEvents*>(user);
            // Sends a second size event from inside the callback. If the handler did not drop it,
            // the callback would call itself without end; the single "reshaped" entry in the test
            // shows that it was dropped.
            self->send(self->event(ConfigureNotify));
        };
        window_.window = k_window;
        window_.delegate = &delegate_;
        WIN_x11.window_map[k_window] = &window_;
    }
    void TearDown() override
    {
        // The map holds a pointer to a member of this fixture, which is destroyed after the test,
        // so the entry has to go first.
        WIN_x11.window_map.erase(k_window);
        g_calls = nullptr;
    }
    static std::string str(int a, int b, int c)
    {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }
    XEvent event(int type, unsigned button = 0) const
    {
        XEvent e{};
        e.type = type;
        e.xany.window = k_window;
        // In a ConfigureNotify event the slot that xany.window names is the "event" field, and the
        // window itself comes one field later. Both are filled so that either one leads to the
        // known window.
        if (type == ConfigureNotify) e.xconfigure.window = k_window;
        if (type == ButtonPress || type == ButtonRelease) {
            e.xbutton.x = 12;
            e.xbutton.y = 34;
            e.xbutton.button = button;
        } else if (type == MotionNotify) {
            e.xmotion.x = 5;
            e.xmotion.y = 6;
        } else if (type == ConfigureNotify) {
            e.xconfigure.x = 1;
            e.xconfigure.y = 2;
            e.xconfigure.width = 300;
            e.xconfigure.height = 200;
        }
        return e;
    }
    // Takes the event by value, because LIN_handleevt needs an address and event() returns a
    // temporary.
    void send(XEvent e) { LIN_handleevt(&e); }

    static constexpr Window k_window = 0x7fff01;
    WIN_ogl_window window_;
    WIN_ogl_window_delegate delegate_;
    std::vector<std::string> calls_;
};

} // namespace

TEST_F(SyntheticEvents, ButtonsWheelMotionSizeAndVisibilityReachTheDelegate)
{
    // Buttons 1 and 2 both arrive as button 0 and button 3 as 1. Buttons 4 and 5 are the wheel and
    // give +1 and -1 on the press; their releases give nothing. Buttons 6 and 7 leave no entry at
    // all.
    for (unsigned b = 1; b <= 7; ++b) send(event(ButtonPress, b));
    for (unsigned b = 1; b <= 7; ++b) send(event(ButtonRelease, b));
    send(event(MotionNotify));
    send(event(VisibilityNotify));
    send(event(ConfigureNotify));
    EXPECT_EQ((std::vector<std::string>{
                  "down 12 34 0", "down 12 34 0", "down 12 34 1", "wheel 12 34 0 1",
                  "wheel 12 34 0 -1", "up 12 34 0", "up 12 34 0", "up 12 34 1", "move 5 6",
                  "repaint", "reshaped 1 2 300 200"}),
              calls_);

    calls_.clear();
    WIN_quit_app();
    send(event(ConfigureNotify));   // nothing once the loop is ending
    // The quit flag is global. It is cleared before the next event so that the silence there is
    // due to the unknown window and not to the ending loop.
    WIN_reset_quit();
    XEvent elsewhere = event(MotionNotify);
    elsewhere.xany.window = k_window + 1;   // a window nobody knows
    send(elsewhere);
    EXPECT_TRUE(calls_.empty());

    std::string printed;
    {
        stdout_capture out;
        send(event(MapNotify));
        send(event(MappingNotify));
        send(event(Expose));
        printed = out.text();
    }
    // Expose is event type 12, the number in the message. The text is compared whole, so MapNotify
    // and MappingNotify must pass without printing anything.
    EXPECT_EQ("LINUX: X11 threw me something different, and I don't know how to handle it. "
              "Event ---> 12\n",
              printed);
}

// ---------------------------------------------------------------------------
// Key events on the real display: synthetic key events for the keys the
// default keyboard map holds.

namespace {

// Adds the key callbacks and a real display connection, which is needed to turn key symbols into
// the key codes of the current keyboard map. The modifier state, key translation and input context
// are global, so they are set to a known state first and put back afterwards.
class X11KeyEvents : public SyntheticEvents {
protected:
    void SetUp() override
    {
        SyntheticEvents::SetUp();
        WIN_reset_key_translation();
        WIN_set_modifier_state(0, 0, 0);
        // characters from the key symbols: an input context that an earlier
        // test opened would give Control+x as 24
        saved_xic_ = std::exchange(WIN_x11.xic, nullptr);
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        delegate_.key_press_down = [](void*, int c, int v, int f) { add("key_down " + str(c, v, f)); };
        delegate_.key_press_up = [](void*, int c, int v, int f) { add("key_up " + str(c, v, f)); };
    }
    void TearDown() override
    {
        WIN_set_modifier_state(0, 0, 0);
        WIN_reset_key_translation();
        // TearDown also runs when the assertion in SetUp failed, and then there is no display to
        // close. The input context was swapped out before that assertion, so it is restored either
        // way.
        if (display_) XCloseDisplay(display_);
        WIN_x11.xic = saved_xic_;
        SyntheticEvents::TearDown();
    }
    // The state argument is the modifier mask the event carries. Symbol 0 sends key code 0, which
    // stands for no key and so produces the event without a symbol. A symbol missing from the
    // keyboard map fails here, but the assertion leaves just this helper and the test goes on.
    void key(KeySym symbol, bool press, unsigned state = 0)
    {
        XEvent e{};
        e.type = press ? KeyPress : KeyRelease;
        e.xkey.display = display_;
        e.xkey.window = k_window;
        e.xkey.state = state;
        e.xkey.keycode = symbol ? XKeysymToKeycode(display_, symbol) : 0;
        ASSERT_TRUE(!symbol || e.xkey.keycode) << "no key for " << symbol;
        LIN_handleevt(&e);
    }
    Display* display_ = nullptr;
    XIC saved_xic_ = nullptr;
};

} // namespace

TEST_F(X11KeyEvents, ModifiersAreTrackedAndNotDeliveredAndKeysCarryTheirFlags)
{
    // These events carry an empty mask, so the modifier state has to come from the key symbols
    // themselves. None of the six presses and releases may reach the delegate, as the list
    // compared below shows.
    key(XK_Shift_L, true);
    key(XK_Control_R, true);
    key(XK_Alt_L, true);
    EXPECT_EQ(1, WIN_has_shiftkey());
    EXPECT_EQ(1, WIN_has_controlkey());
    EXPECT_EQ(1, WIN_has_optionkey());
    EXPECT_EQ(0, WIN_has_capslock());
    key(XK_Shift_L, false);
    key(XK_Control_R, false);
    key(XK_Alt_L, false);
    EXPECT_EQ(0, WIN_has_shiftkey() + WIN_has_controlkey() + WIN_has_optionkey());

    key(XK_Super_L, true);
    key(XK_Super_L, false);   // a modifier symbol: dropped
    key(XK_Menu, true);
    key(XK_Menu, false);      // delivered: 'g' gives 71
    key(XK_Num_Lock, true);
    // All modifier keys are up by now, so the flags come from this event's mask: Shift 1, Alt 2,
    // Control 4 and the down bit 8 make 15. The release carries Shift alone and gives 1 + 16 = 17.
    // The character is 'X', 88, in both, not the control character 24.
    key(XK_x, true, ShiftMask | ControlMask | Mod1Mask);
    key(XK_x, false, ShiftMask);
    EXPECT_EQ((std::vector<std::string>{"key_up 103 71 16", "key_down 88 88 15", "key_up 88 88 17"}),
              calls_);

    std::string printed;
    {
        stdout_capture out;
        key(0, true);
        key(0, false);
        printed = out.text();
    }
    EXPECT_NE(std::string::npos, printed.find("LINUX: Warning: X11 gave us a key press with no keysym "
                                              "string! This isn't so good. Verify the mapping of "
                                              "whatever key you just hit.\n"))
        << printed;
    EXPECT_NE(std::string::npos, printed.find("a key release with no keysym string!")) << printed;
}

TEST_F(X11KeyEvents, TheDesktopsCloseRequestEndsTheLoop)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.display = display_;
    close.xclient.window = k_window;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    // A protocol message that is not a close request. It differs from the next one in this atom
    // alone, so the handler must compare the atom and not quit on every client message.
    close.xclient.data.l[0] = long(XInternAtom(display_, "WM_TAKE_FOCUS", False));
    LIN_handleevt(&close);
    EXPECT_FALSE(WIN_is_app_done());
    close.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    LIN_handleevt(&close);
    EXPECT_TRUE(WIN_is_app_done());
    // The quit flag outlives the test, and a later test would otherwise start with its loop
    // already ending.
    WIN_reset_quit();
}
