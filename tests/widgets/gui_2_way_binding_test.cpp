// Providers and two-way bindings: the simple providers, each binding's
// rounding, clamping, parsing and printing as a table, the once-a-frame
// change announcements, and the detent wrapper during one drag.
#include <gtest/gtest.h>

#include "gui_2_way_binding.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using heard_log = std::vector<std::string>;

// A subscriber that writes down each message it hears.
class ear : public UTL_listener {
public:
    // The log is shared and not owned. Several ears can write to the same one, which is how a test
    // sees the order in which they were told.
    ear(std::string name, heard_log* log) : name(std::move(name)), log(log) {}
    void ReceiveMessage(long message, long parameter) override
    {
        log->push_back(name + " " + std::to_string(message) + "/" + std::to_string(parameter));
        // The callback comes last, after the line is written, so a callback that destroys bindings
        // still leaves a record that this ear was told.
        if (on_hear) on_hear();
    }

    std::string name;
    heard_log* log;
    std::function<void()> on_hear;
};

// Every test leaves the registry as it found it: empty.
class Bindings : public testing::Test {
protected:
    // A fatal failure here skips the test body, so a binding leaked earlier is reported at the
    // start and does not disturb the polls this test makes.
    void SetUp() override { ASSERT_TRUE(abstract_2_way_binding_provider::s_2_way_bindings.empty()); }
    void TearDown() override { EXPECT_TRUE(abstract_2_way_binding_provider::s_2_way_bindings.empty()); }
    static void frame() { abstract_2_way_binding_provider::update_2_way_bindings_per_frame(); }
    static std::string text_of(gui_text_provider& p)
    {
        // The starting text shows up in a comparison if get_text writes nothing, which an empty
        // string could hide.
        std::string out = "untouched";
        p.get_text(0, out);
        return out;
    }
    heard_log log;
};

} // namespace

TEST(SimpleProviders, AnswerTheSameForEveryIdAndKeepTheirText)
{
    gui_simple_text_provider text;
    text.text = "Scenery";
    for (int id : {-1, 0, 7}) {
        std::string out;
        text.get_text(id, out);
        EXPECT_EQ("Scenery", out) << id;
    }
    // The answer is true although the typed text is dropped: the reading below still gives
    // "Scenery". A true result from this provider does not mean that anything was stored.
    EXPECT_TRUE(text.set_text(0, "typed"));
    std::string out;
    text.get_text(0, out);
    EXPECT_EQ("Scenery", out);
    EXPECT_FALSE(text.can_edit(3));

    gui_simple_image_provider image("RESOURCE:interface.png");
    for (int id : {-1, 0, 7}) {
        image.get_image(id, out);
        EXPECT_EQ("RESOURCE:interface.png", out) << id;
    }

    // Only the functions needed to make the class usable are written here, so dd_contents_changed
    // is the base's own default, expected to be false for every id tried.
    struct fixed_dropdown : gui_dropdown_provider {
        int dd_get_num_items(int) override { return 1; }
        std::string dd_get_label_for_id(int, int) override { return "only"; }
        int dd_get_nth_id(int, int) override { return 4; }
        void dd_set_id_selected(int, int) override {}
        int dd_get_id_selected(int) override { return 4; }
    } dropdown;
    for (int dd : {-1, 0, 7}) EXPECT_FALSE(dropdown.dd_contents_changed(dd)) << dd;
}

TEST_F(Bindings, IntRoundsHalfAwayFromZeroThenClamps)
{
    int v = 5;
    int_2_way_binding_provider b(&v, 0, 10);
    float lo = -1, hi = -1;
    b.get_control_limits(0, lo, hi);
    EXPECT_EQ(std::make_pair(0.0f, 10.0f), std::make_pair(lo, hi));
    EXPECT_EQ(1.0f, b.get_control_detent_spacing(0));

    struct row {
        float value;
        int stored;
    };
    // The value is rounded and then held to 0..10: 12.2 becomes 12 and then 10, and -0.5 ends at
    // 0. The rows with 1e20 and -1e20 lie outside the range of int, where a plain cast would be
    // undefined, and must still land on the limits. NaN has no nearest integer and is expected to
    // store the minimum, 0.
    for (row r : {row{3.5f, 4}, row{-0.5f, 0}, row{12.2f, 10}, row{2.49f, 2}, row{1e20f, 10}, row{-1e20f, 0},
                  row{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(r.value);
        b.set_control_value(0, r.value);
        EXPECT_EQ(r.stored, v);
        EXPECT_EQ(float(r.stored), b.get_control_value(0));
    }

    struct text_row {
        const char* text;
        int stored;
    };
    // Leading digits are read and the rest is ignored, so "8 apples" stores 8. A text without a
    // number counts as 0, and the limits apply after parsing, which turns "99" into 10.
    for (text_row r : {text_row{"7", 7}, text_row{"8 apples", 8}, text_row{"-3", 0}, text_row{"99", 10},
                       text_row{"none", 0}, text_row{"", 0}}) {
        SCOPED_TRACE(r.text);
        // Starting each row from 5 makes a stored 0 visible. Without the reset, a set_text that
        // did nothing could pass after a row that had already left 0.
        v = 5;
        EXPECT_TRUE(b.set_text(0, r.text));
        EXPECT_EQ(r.stored, v);
        EXPECT_EQ(std::to_string(r.stored), text_of(b));
    }
}

TEST_F(Bindings, BoolTakesRoundedValuesAndRefusesTexts)
{
    bool v = true;
    bool_2_way_binding_provider b(&v);
    struct row {
        float value;
        bool stored;
    };
    // Rounding and the limits 0 and 1 work together: 0.49 goes to 0, 0.5 goes up to 1, 7 is held
    // to 1 and -3 to 0.
    for (row r : {row{0.49f, false}, row{0.5f, true}, row{-3.0f, false}, row{7.0f, true}, row{0.0f, false}}) {
        SCOPED_TRACE(r.value);
        b.set_control_value(0, r.value);
        EXPECT_EQ(r.stored, v);
        EXPECT_EQ(r.stored ? 1.0f : 0.0f, b.get_control_value(0));
        EXPECT_EQ(r.stored ? "True" : "False", text_of(b));
    }
    // The variable starts false, so a "True" that was wrongly accepted would show. can_edit
    // answers true even though set_text refuses, so callers must look at the result of set_text.
    v = false;
    EXPECT_TRUE(b.can_edit(0));
    EXPECT_FALSE(b.set_text(0, "True"));
    EXPECT_FALSE(v);
    float lo = -1, hi = -1;
    b.get_control_limits(0, lo, hi);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), std::make_pair(lo, hi));
}

TEST_F(Bindings, FloatShowsScaledDigitsAndReadsTextsBack)
{
    float v = 0.1234f;
    // The arguments are the limits of the stored value, the decimals shown and the multiplier for
    // text. 0.1234 times 100 with two decimals reads "12.34".
    float_2_way_binding_provider<float> b(&v, 0.0f, 1.0f, 2, 100.0f);
    EXPECT_EQ("12.34", text_of(b));
    EXPECT_EQ(0.1234f, b.get_control_value(0));
    EXPECT_EQ(0.0f, b.get_control_detent_spacing(0));

    struct text_row {
        const char* text;
        float stored;
        const char* shown;
    };
    // Text is divided by the multiplier before the limits apply: "250" becomes 2.5, is held to 1.0
    // and reads back as "100.00". Trailing characters such as " %" are ignored.
    for (text_row r : {text_row{"50", 0.5f, "50.00"}, text_row{"25.5 %", 0.255f, "25.50"},
                       text_row{"250", 1.0f, "100.00"}, text_row{"-4", 0.0f, "0.00"}, text_row{"none", 0.0f, "0.00"}}) {
        SCOPED_TRACE(r.text);
        EXPECT_TRUE(b.set_text(0, r.text));
        EXPECT_FLOAT_EQ(r.stored, v);
        EXPECT_EQ(r.shown, text_of(b));
    }
    // The controls side works in stored units and skips the multiplier, so 0.75 is stored as 0.75.
    // Only texts are scaled.
    for (auto [value, stored] : {std::pair{0.75f, 0.75f}, std::pair{2.0f, 1.0f}, std::pair{-0.5f, 0.0f}}) {
        b.set_control_value(0, value);
        EXPECT_EQ(stored, v) << value;
    }
}

TEST_F(Bindings, DoubleTravelsInFloatPrecision)
{
    double v = 0.1234;
    float_2_way_binding_provider<double> b(&v, 0.0f, 0.3f, 2, 100.0f);
    EXPECT_EQ("12.34", text_of(b));
    float lo = -1, hi = -1;
    b.get_control_limits(0, lo, hi);
    EXPECT_EQ(0.3f, hi);

    EXPECT_TRUE(b.set_text(0, "10"));
    // Widening 0.1f to double does not give the double 0.1, so the test compares with the widened
    // float and then checks that the two really differ.
    EXPECT_EQ(double(0.1f), v) << "the parsed text passes through a float";
    EXPECT_NE(0.1, v);
    // The limit is itself a float. Both 0.35 and the text "31", which means 0.31, are held to
    // 0.3f, whose double value is not exactly 0.3.
    b.set_control_value(0, 0.35f);
    EXPECT_EQ(double(0.3f), v) << "held to the float limit, not to 0.3";
    EXPECT_TRUE(b.set_text(0, "31"));
    EXPECT_EQ(double(0.3f), v);
}

TEST_F(Bindings, RatioIsEditedAsAPercentage)
{
    float v = 0.25f;
    // Unlike the float binding above, this one scales the controls side too: a slider sees 25 for
    // a stored 0.25, and its limits are 0 and 100.
    ratio_2_way_binding_provider<float> b(&v);
    EXPECT_EQ("25%", text_of(b));
    EXPECT_EQ(25.0f, b.get_control_value(0));
    float lo = -1, hi = -1;
    b.get_control_limits(0, lo, hi);
    EXPECT_EQ(std::make_pair(0.0f, 100.0f), std::make_pair(lo, hi));

    // The value is divided by 100 and then limited, so 150 becomes 1.5 and is stored as 1, while
    // -5 is stored as 0.
    b.set_control_value(0, 150.0f);
    EXPECT_EQ(1.0f, v);
    b.set_control_value(0, -5.0f);
    EXPECT_EQ(0.0f, v);

    struct text_row {
        const char* text;
        float stored;
    };
    // The percent sign is optional when reading: "40%" stores 0.4 and "12.5" stores 0.125. The
    // limit applies here as well, so "300%" stores 1.
    for (text_row r : {text_row{"40%", 0.4f}, text_row{"12.5", 0.125f}, text_row{"300%", 1.0f},
                       text_row{"none", 0.0f}}) {
        SCOPED_TRACE(r.text);
        v = 0.5f;
        EXPECT_TRUE(b.set_text(0, r.text));
        EXPECT_FLOAT_EQ(r.stored, v);
    }
}

TEST_F(Bindings, StringTakesAnyText)
{
    std::string v = "Halden";
    string_2_way_binding_provider b(&v);
    EXPECT_EQ("Halden", text_of(b));
    EXPECT_TRUE(b.set_text(0, "Corvane"));
    EXPECT_EQ("Corvane", v);
    EXPECT_TRUE(b.can_edit(0));

    float lo = -1, hi = -1;   // the controls side keeps its defaults
    b.get_control_limits(0, lo, hi);
    // Both outputs still hold the -1 they started with, so a caller must set its limits before
    // asking a string binding for them.
    EXPECT_EQ(std::make_pair(-1.0f, -1.0f), std::make_pair(lo, hi));
    EXPECT_EQ(0.0f, b.get_control_value(0));
}

TEST_F(Bindings, TheProgramsChangesAreAnnouncedOnceAndTheControlsAreNot)
{
    int level = 3;
    std::string name = "Halden";
    int_2_way_binding_provider level_binding(&level, 0, 10);
    string_2_way_binding_provider name_binding(&name);
    ear slider("slider", &log), field("field", &log), label("label", &log);
    // The last two numbers are the message and parameter the listener will receive, written as
    // "10/11" in the log. Each subscriber has its own pair, so a line shows which subscription was
    // served.
    level_binding.control_subscribe(1, &slider, 10, 11);
    level_binding.text_subscribe(2, &field, 20, 21);
    name_binding.text_subscribe(3, &label, 30, 31);

    frame();
    EXPECT_TRUE(log.empty()) << "a fresh binding has seen its variable";

    // The variable is changed directly, behind the binding's back. The next poll tells both the
    // controls and the text subscribers, while the label on the unchanged name stays silent.
    level = 7;
    frame();
    EXPECT_EQ((heard_log{"slider 10/11", "field 20/21"}), log);
    log.clear();
    frame();
    EXPECT_TRUE(log.empty()) << "announced once";

    // The control stores 9 and the text then stores 4, so level really differs from the 7 last
    // announced. The poll must still be silent, because a write through the binding also updates
    // the value it compares with.
    level_binding.set_control_value(0, 9.0f);
    EXPECT_TRUE(level_binding.set_text(0, "4"));
    name_binding.set_text(0, "Corvane");
    frame();
    EXPECT_TRUE(log.empty()) << "values set through a binding are not announced";

    // Contents are compared and not the identity of the string, so assigning a freshly built equal
    // string is no change.
    name = std::string("Corv") + "ane";   // a new string, equal bytes
    frame();
    EXPECT_TRUE(log.empty());
    // The added byte is a zero, which a comparison of C strings would miss. The length has to
    // count as well.
    name += '\0';   // one byte longer
    frame();
    EXPECT_EQ((heard_log{"label 30/31"}), log);
}

TEST_F(Bindings, ANaNFloatIsAChangeEveryFrame)
{
    float v = 0.5f;
    float_2_way_binding_provider<float> b(&v, 0.0f, 1.0f, 1, 1.0f);
    ear e("e", &log);
    b.control_subscribe(0, &e, 1, 2);
    // NaN never equals itself, so comparing the variable with the last value seen finds a
    // difference at each poll: three frames give three messages.
    v = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(3u, log.size());
}

TEST_F(Bindings, SubscribersAndBindingsThatDieLeaveNoTrace)
{
    int a = 0, b = 0, c = 0;
    auto first = std::make_unique<int_2_way_binding_provider>(&a, 0, 10);
    auto second = std::make_unique<int_2_way_binding_provider>(&b, 0, 10);
    int_2_way_binding_provider third(&c, 0, 10);
    // The registry lists bindings in order of creation. The rest of this test relies on that
    // order, with first polled before third.
    EXPECT_EQ((std::vector<abstract_2_way_binding_provider*>{first.get(), second.get(), &third}),
              abstract_2_way_binding_provider::s_2_way_bindings);

    // a listener gone before the update is not called
    auto gone = std::make_unique<ear>("gone", &log);
    first->control_subscribe(0, gone.get(), 1, 0);
    // The listener dies while still subscribed. The change to a below would then reach a dangling
    // pointer if its death did not end the subscription.
    gone.reset();
    a = 1;
    frame();
    EXPECT_TRUE(log.empty());

    // a subscriber that destroys another binding, and its own, while told
    ear killer("killer", &log), later("later", &log), third_ear("third", &log);
    first->control_subscribe(0, &killer, 2, 0);
    first->control_subscribe(0, &later, 3, 0);
    third.control_subscribe(0, &third_ear, 4, 0);
    // The callback destroys second, which the poll has not reached, and then first, the binding
    // that is sending this message. The poll must go on without touching either one.
    killer.on_hear = [&] {
        second.reset();
        first.reset();
    };
    a = b = c = 2;
    frame();
    // The ear named later was subscribed to first after killer, so it hears nothing once first is
    // gone. third must still be polled, though two entries have left the list during the loop.
    EXPECT_EQ((heard_log{"killer 2/0", "third 4/0"}), log);
    EXPECT_EQ((std::vector<abstract_2_way_binding_provider*>{&third}),
              abstract_2_way_binding_provider::s_2_way_bindings);
}

namespace {

// A controls provider that writes down what it is sent.
class model_at : public gui_controls_provider {
public:
    explicit model_at(float v) : value(v) {}
    void get_control_limits(int, float& min, float& max) override
    {
        min = 0;
        max = 100;
    }
    float get_control_value(int) override { return value; }
    void set_control_value(int, float v) override
    {
        value = v;
        // Each value passed on is kept in order, so a test can tell a repeated send from a single
        // one, which value alone would not show.
        sent.push_back(v);
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override { ++begun; }
    void end_control_edit(int) override { ++ended; }
    // The model reports no detents of its own, so the spacing of 10 seen through the wrapper comes
    // from the wrapper.
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}

    float value;
    std::vector<float> sent;
    int begun = 0, ended = 0;
};

} // namespace

TEST(DetentWrapper, OneDragSnapsNearDetentsAndSendsOnlyDetents)
{
    model_at model(30);
    // The wrapper is given detents every 10 and a snapping tolerance of 2 during a drag. It works
    // on the model by pointer, so the model must outlive it.
    gui_detent_slider_provider_wrapper w(&model, 10, 2);
    EXPECT_EQ(10.0f, w.get_control_detent_spacing(0));
    EXPECT_EQ(30.0f, w.get_control_value(0));
    w.begin_control_edit(0);
    EXPECT_EQ(1, model.begun);

    struct step {
        float dragged_to, shown;
        std::vector<float> sent_so_far;
    };
    // 30.5 is within 2 of 30, so 30 is shown and nothing is sent. 33 is 3 away and is shown as
    // dragged, while the model gets the nearest detent, 30. 39 is 1 from 40, so 40 is both shown
    // and sent.
    const step drag[] = {
        {30.5f, 30, {}},
        {33, 33, {30}},
        {39, 40, {30, 40}},
    };
    for (const step& s : drag) {
        SCOPED_TRACE(s.dragged_to);
        w.set_control_value(0, s.dragged_to);
        EXPECT_EQ(s.shown, w.get_control_value(0));
        EXPECT_EQ(s.sent_so_far, model.sent);
    }
    w.end_control_edit(0);
    EXPECT_EQ((std::vector<float>{30, 40}), model.sent) << "the drag ended on a detent already sent";
    EXPECT_EQ(1, model.ended);

    model.value = 57;   // not editing: the model's value is shown
    EXPECT_EQ(57.0f, w.get_control_value(0));
    // 57 is 3 from the nearest detent, beyond the drag tolerance, yet 60 is stored. The tolerance
    // counts only between begin and end.
    w.set_control_value(0, 57);
    EXPECT_EQ(60.0f, model.value) << "a value set outside a drag snaps";
}
