// The bind_ functions of the screen builder: the values each kind stores and
// shows, texts whose number is not finite refused, the float kinds' guards
// on decimals and multiplier, and built widgets reading and writing program
// variables through them, with outside changes announced once a frame.
#include "recording_controller.h"
#include "widget_art.h"

#include "gui_builder.h"
#include "gui_defer.h"
#include "gui_button.h"
#include "gui_packer.h"
#include "gui_slider.h"
#include "gui_text_label.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using halden_test::recording_controller;

namespace {

// Counts what it hears.
class ear : public UTL_listener {
public:
    // The message and parameter are ignored, because these tests only ask how often a listener was
    // told.
    void ReceiveMessage(long, long) override { ++heard; }
    int heard = 0;
};

class BuilderBindings : public ::testing::Test {
protected:
    halden_test::art_stand_in art;   // the splitter measures its bar as it is made
    void SetUp() override { ASSERT_TRUE(abstract_2_way_binding_provider::s_2_way_bindings.empty()); }
    void TearDown() override { EXPECT_TRUE(abstract_2_way_binding_provider::s_2_way_bindings.empty()); }
    static void frame() { abstract_2_way_binding_provider::update_2_way_bindings_per_frame(); }
    // Built widgets with a binding carry the id -1, so the same id is used here when reading the
    // text directly.
    static std::string text_of(gui_text_provider* p)
    {
        std::string out;
        p->get_text(-1, out);
        return out;
    }
};

TEST_F(BuilderBindings, IntRoundsHalfAwayFromZeroAndClamps)
{
    int i = 5;
    // The bind_ function returns a raw pointer that the caller owns. The unique_ptr ends the
    // binding inside the test body, before TearDown expects an empty registry.
    std::unique_ptr<int_2_way_binding_provider> b(bind_int(&i, 0, 10));
    // 10.5 rounds to 11 and is held to 10, -0.5 ends at the lower limit 0, and 3.5 rounds up to 4.
    for (auto [v, stored] : {std::pair{10.5f, 10}, std::pair{-0.5f, 0}, std::pair{3.5f, 4}}) {
        b->set_control_value(-1, v);
        EXPECT_EQ(stored, i) << v;
    }
    EXPECT_TRUE(b->set_text(-1, "7"));
    EXPECT_EQ(7, i);
    EXPECT_EQ("7", text_of(b.get()));
    EXPECT_EQ(1.0f, b->get_control_detent_spacing(-1));
}

TEST_F(BuilderBindings, BoolRoundsAndRefusesText)
{
    bool v = true;
    std::unique_ptr<bool_2_way_binding_provider> b(bind_bool(&v));
    b->set_control_value(-1, 0.4f);
    EXPECT_FALSE(v);
    b->set_control_value(-1, 0.5f);
    EXPECT_TRUE(v);
    // Starting from false makes an accepted "True" visible. The refusal must both answer false and
    // leave the variable alone.
    v = false;
    EXPECT_FALSE(b->set_text(-1, "True"));
    EXPECT_FALSE(v);
    EXPECT_EQ("False", text_of(b.get()));
}

TEST_F(BuilderBindings, FloatShowsTheMultipliedValueAndClampsTheStoredOne)
{
    float f = 0.125f;
    // The arguments are the two limits, the decimals and the multiplier. The limits apply to the
    // stored value: "250" is divided by 100 to give 2.5 and is then held to 1.
    std::unique_ptr<float_2_way_binding_provider<float>> b(bind_float(&f, 0, 1, 2, 100));
    EXPECT_EQ("12.50", text_of(b.get()));
    EXPECT_TRUE(b->set_text(-1, "50"));
    EXPECT_EQ(0.5f, f);
    EXPECT_TRUE(b->set_text(-1, "250"));
    EXPECT_EQ(1.0f, f);
    EXPECT_TRUE(b->set_text(-1, "metres")) << "no number at all stores 0, as table cells do";
    EXPECT_EQ(0.0f, f);

    double d = 0.5;
    // The double version follows the same rule with a multiplier of 10, so "15" stores 1.5, which
    // is inside its limit of 2.
    std::unique_ptr<float_2_way_binding_provider<double>> bd(bind_float(&d, 0, 2, 1, 10));
    EXPECT_EQ("5.0", text_of(bd.get()));
    EXPECT_TRUE(bd->set_text(-1, "15"));
    EXPECT_EQ(1.5, d);
}

TEST_F(BuilderBindings, FloatGuardsDecimalsAndMultiplier)
{
    float f = 0.25f;
    // With no decimals and a multiplier of 1, 0.25 is shown as "0". Reading text divides by the
    // multiplier, so a 0 kept as given would make each typed number infinite or NaN.
    std::unique_ptr<float_2_way_binding_provider<float>> b(bind_float(&f, 0, 1, -3, 0));
    EXPECT_EQ("0", text_of(b.get())) << "negative decimals count as none";
    EXPECT_TRUE(b->set_text(-1, "0.75"));
    EXPECT_EQ(0.75f, f) << "a multiplier of 0 counts as 1";
    double d = 0.25;
    std::unique_ptr<float_2_way_binding_provider<double>> bd(bind_float(&d, 0, 1, -1, 0));
    EXPECT_TRUE(bd->set_text(-1, "0.5"));
    EXPECT_EQ(0.5, d);
}

TEST_F(BuilderBindings, RatioIsAPercentage)
{
    float r = 0.25f;
    std::unique_ptr<ratio_2_way_binding_provider<float>> b(bind_ratio(&r));
    EXPECT_EQ(25.0f, b->get_control_value(-1));
    EXPECT_EQ("25%", text_of(b.get()));
    // The control value is a percentage here: 150 means 1.5 and is held to 1.
    b->set_control_value(-1, 150);
    EXPECT_EQ(1.0f, r);
    EXPECT_TRUE(b->set_text(-1, "40"));
    EXPECT_FLOAT_EQ(0.4f, r);
}

// Stored, such a number would corrupt the variable and, never equal to
// itself, count as a change at every poll.
TEST_F(BuilderBindings, NonFiniteTextIsRefusedAndLaterPollsStayQuiet)
{
    float f = 0.5f;
    double d = 0.5;
    float r = 0.5f;
    std::vector<std::unique_ptr<abstract_2_way_binding_provider>> bindings;
    bindings.emplace_back(bind_float(&f, 0, 1, 2, 1));
    bindings.emplace_back(bind_float(&d, 0, 1, 2, 1));
    bindings.emplace_back(bind_ratio(&r));
    ear e;
    // One ear listens to all three bindings, so a single count of 0 at the end covers each of
    // them.
    for (auto& b : bindings) b->text_subscribe(-1, &e, 1, 0);
    // "1e999" is too large even for a double and turns into infinity when parsed, so it has to be
    // refused just like "inf" written out.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "1e999", "-1e999"}) {
        SCOPED_TRACE(text);
        for (auto& b : bindings) EXPECT_FALSE(b->set_text(-1, text));
        EXPECT_EQ(0.5f, f);
        EXPECT_EQ(0.5, d);
        EXPECT_EQ(0.5f, r);
    }
    // The polls look for a late effect: a refused text must leave no difference between a variable
    // and the value its binding last saw.
    frame();
    frame();
    EXPECT_EQ(0, e.heard);
}

TEST_F(BuilderBindings, OutsideChangesNotifyOnceAndWritesNever)
{
    std::string s = "abc";
    int i = 1;
    std::unique_ptr<string_2_way_binding_provider> bs(bind_string(&s));
    std::unique_ptr<int_2_way_binding_provider> bi(bind_int(&i, 0, 10));
    ear es, ei;
    bs->text_subscribe(-1, &es, 1, 0);
    bi->control_subscribe(-1, &ei, 1, 0);
    s = "xyz";   // same length, other bytes
    i = 4;
    // The first poll announces both changes and remembers the new values. The second finds nothing
    // new, so each count stops at 1.
    frame();
    frame();
    EXPECT_EQ(1, es.heard);
    EXPECT_EQ(1, ei.heard);
    // Writing through a binding counts as already seen, so the poll after these two writes leaves
    // both counts at 1.
    EXPECT_TRUE(bs->set_text(-1, "written"));
    bi->set_control_value(-1, 9);
    frame();
    EXPECT_EQ(1, es.heard);
    EXPECT_EQ(1, ei.heard);
}

TEST_F(BuilderBindings, BuiltWidgetsReadAndWriteTheVariables)
{
    bool on = false;
    int level = 2;
    std::string name = "Halden";
    recording_controller c;
    gui_builder b(&c, &g_pln_theme, 1.0f);
    b.START_packer("p");
    // The toggle takes over the binding made in this call, so the test keeps no pointer to it. The
    // text label below does the same with its own.
    gui_toggle_button* toggle = b.ADD_toggle_button_std_text("on", bind_bool(&on), 0);
    gui_text* label = b.ADD_text(bind_string(&name), 0);
    auto* level_binding = bind_int(&level, 0, 10);
    // The last argument is false, which leaves the binding with the caller. The test therefore
    // keeps the pointer and must delete it after the slider is gone.
    gui_slider* slider = b.ADD_slider(level_binding, "th.png", "tr.png", "fi.png", false, 40, false);
    b.END_packer();
    b.finish();

    toggle->got_action_click();
    EXPECT_TRUE(on);
    EXPECT_EQ(1, toggle->is_on());
    EXPECT_EQ("Halden", label->debug_name());
    EXPECT_EQ(2.0f, slider->get_provider()->get_control_value(-1));

    // the program's change reaches the label at the next poll
    label->reval_repack(gui_repack_all);
    name = "Corvane";
    frame();
    // The line before the change clears the label's repack bits, so a non-zero value here can only
    // have come from the announcement.
    EXPECT_NE(0u, label->get_repack_bits());
    EXPECT_EQ("Corvane", label->debug_name());

    // the slider does not own its binding: the caller deletes it after the tree
    c.set_this_as_my_root_widget(new gui_packer("", bkgnd_stretch, nullptr, "empty"));
    gui_defer::do_all_deferred_work();   // the replaced tree goes with the frame's deferred work
    // The one binding left is the slider's. Those of the toggle and the label went with the tree,
    // which shows who owned what.
    EXPECT_EQ(1u, abstract_2_way_binding_provider::s_2_way_bindings.size());
    // The deletion waits until the tree is destroyed because the slider held this pointer until
    // then. It also has to happen before TearDown checks the registry.
    delete level_binding;
}

} // namespace
