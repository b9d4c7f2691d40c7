// Typing into retained-mode widgets through the focus ring: the focus
// comes and goes once per change, keys arrive in order, a frame's queue
// holds ten keys, and a destroyed widget leaves the ring. Keys go through
// the window system's key entry, as the event loop sends them. Last, real
// typing on a private X server into the input harness's typing widget.
#include <gtest/gtest.h>

#include "BTN_focus.h"
#include "gui_keyboard.h"
#include "gui_widget.h"
#include "keys.h"
#include "private_display.h"
#include "wins.h"

#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

using call_log = std::vector<std::string>;

constexpr int k_typing = focus_key_letter | focus_key_digit | focus_key_sign | focus_key_printable;

class typing_widget : public gui_widget, public gui_keyboard {
public:
    typing_widget(std::string name, call_log* log)
        : gui_widget(nullptr, 0), gui_keyboard(k_typing), name(std::move(name)), log(log)
    {
    }

    void draw(OGL_draw_context*, int const*, int const*) override { key_per_draw(); }
    void focus_start() override { log->push_back("start " + name); }
    void focus_end() override { log->push_back("end " + name); }
    void handle_key(int character, int key_code, int flags) override
    {
        log->push_back(name + " " + std::to_string(character) + " " + std::to_string(key_code) + " " +
                       std::to_string(flags));
    }

    std::string name;
    call_log* log;
};

class Typing : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        btn_focus.reset();
        wins.cur_id = 0;
    }
    // A frame in which the widgets are drawn in this order.
    static void frame(std::initializer_list<typing_widget*> drawn)
    {
        BTN_begin_focus_ring();
        for (typing_widget* w : drawn) w->draw(nullptr, nullptr, nullptr);
    }
    static void type(char c) { keys.handle_key(c, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, tolk_DownFlag); }

    call_log log;
};

} // namespace

TEST_F(Typing, TakingTheFocusStartsItOnceAndKeysArriveInOrder)
{
    typing_widget field("field", &log), other("other", &log);
    field.take_focus();
    frame({&other, &field});
    frame({&other, &field});
    EXPECT_EQ((call_log{"start field"}), log);

    log.clear();
    for (char c : std::string("b2+")) type(c);
    keys.handle_key('b', 'B', tolk_UpFlag);
    frame({&other, &field});
    EXPECT_EQ((call_log{"field 98 66 8", "field 50 50 8", "field 43 43 8", "field 98 66 16"}), log);

    log.clear();
    frame({&other, &field});
    EXPECT_TRUE(log.empty()) << "each key is handed over once";
}

TEST_F(Typing, AnotherControlTakingTheFocusEndsItOnce)
{
    typing_widget field("field", &log), other("other", &log);
    field.take_focus();
    frame({&field, &other});
    other.take_focus();
    for (int i = 0; i < 3; ++i) frame({&field, &other});
    EXPECT_EQ((call_log{"start field", "start other", "end field"}), log);

    log.clear();
    type('q');
    frame({&field, &other});
    EXPECT_EQ((call_log{"other 113 81 8"}), log) << "keys follow the focus";
}

TEST_F(Typing, KeysTypedBeforeATabComeBeforeTheFocusEnds)
{
    typing_widget field("field", &log), other("other", &log);
    field.take_focus();
    frame({&field, &other});
    log.clear();
    type('a');
    keys.handle_key(9, TOLK_VK_TAB, tolk_DownFlag);   // the ring moves on to other
    type('b');
    frame({&field, &other});
    EXPECT_EQ((call_log{"field 97 65 8", "end field", "start other", "other 98 66 8"}), log);
}

TEST_F(Typing, DroppingTheFocusEndsItOnlyWhenHeld)
{
    typing_widget field("field", &log), other("other", &log);
    other.take_focus();
    frame({&field, &other});
    field.drop_focus();
    EXPECT_EQ((call_log{"start other"}), log) << "field never had the focus";

    other.drop_focus();
    other.drop_focus();
    frame({&field, &other});
    EXPECT_EQ((call_log{"start other", "end other"}), log);
    type('x');
    frame({&field, &other});
    EXPECT_EQ(2u, log.size()) << "no one holds the focus";
}

TEST_F(Typing, AFramesQueueHoldsTenKeysAndDropsTheRest)
{
    typing_widget field("field", &log);
    field.take_focus();
    frame({&field});
    log.clear();

    const std::string fifteen = "abcdefghijklmno";
    for (char c : fifteen) type(c);
    frame({&field});
    call_log first_ten;
    for (char c : fifteen.substr(0, 10))
        first_ten.push_back("field " + std::to_string(c) + " " + std::to_string(c - 'a' + 'A') + " 8");
    EXPECT_EQ(first_ten, log);

    // what lies beside the queue is whole: the focus and the next keys still work
    log.clear();
    type('z');
    frame({&field});
    EXPECT_EQ((call_log{"field 122 90 8"}), log);
}

TEST_F(Typing, ADestroyedWidgetLeavesTheRing)
{
    auto doomed = std::make_unique<typing_widget>("doomed", &log);
    typing_widget field("field", &log);
    doomed->take_focus();
    frame({doomed.get(), &field});
    doomed.reset();
    EXPECT_TRUE(BTN_no_focus_yet()) << "the focus is let go";

    field.take_focus();
    frame({&field});
    log.clear();
    // a Tab in the frame the widget died: the focus must not move onto it
    auto passing = std::make_unique<typing_widget>("passing", &log);
    frame({passing.get(), &field});
    passing.reset();
    keys.handle_key(9, TOLK_VK_TAB, tolk_DownFlag);
    type('k');
    frame({&field});
    EXPECT_EQ((call_log{"field 107 75 8"}), log);
}

// Real keys from xdotool reach a typing widget of the input harness in the
// order the window received them, with the same characters, codes and flags.
TEST(X11Typing, RealKeysReachTheFocusedWidgetInOrder)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start --typing
xdotool windowfocus --sync "$ID"
wait_for '^typing_focus start$' || exit 1
xdotool type "aB1"
xdotool key shift+plus
wait_for '^typed 43 ' || exit 1
xdotool key Escape
wait_for '^key_up 27 ' || exit 1
xdotool key z
wait_for '^typed 122 .* 16$' || exit 1
stop
)");
    // Escape is no typing class: the window's own handling takes it
    std::vector<std::string> expected;
    for (const std::string& l : only(lines, {"key_down", "key_up"})) {
        if (l.find(" 27 ") != std::string::npos) continue;
        expected.push_back("typed " + l.substr(l.find(' ') + 1));
    }
    const auto typed = only(lines, {"typed "});
    EXPECT_EQ(expected, typed) << joined(lines);
    ASSERT_FALSE(typed.empty()) << joined(lines);
    EXPECT_EQ("typed 97 65 8", typed[0]);
    EXPECT_EQ((std::vector<std::string>{"typing_focus start"}), only(lines, {"typing_focus"})) << joined(lines);
}
