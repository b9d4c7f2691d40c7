// Controller transitions on the recording GL table: where the slide draws
// each tree over time, the opposites, and which tree the flip shows.
#include "controller_fixture.h"

#include <cmath>
#include <memory>

using namespace widgets_test;

namespace {

// Draws two logging controllers, one leaving and one arriving, through the slide and flip
// transitions and compares the logged lines with tables of expected ones. Both controllers get the
// same 400 by 300 bounds that the tests hand to draw(), so offsets come out as fractions of those
// sizes. For the opposites nothing is drawn: the transition that create_opposite() returns is
// asked for its duration, mode and direction.
class ControllerTransition : public controller_frame_test {
protected:
    void SetUp() override
    {
        controller_frame_test::SetUp();
        out = screen_ctl("out");
        in = screen_ctl("in");
        for (auto* c : {out.get(), in.get()}) c->get_root_widget()->set_bounds(0, 0, 400, 300);
        log.clear();
    }
    std::unique_ptr<log_ctl> out, in;
};

TEST_F(ControllerTransition, SlideDrawsBothTreesAtTheirOffsetsOverTime)
{
    using s = gui_slide_transition;
    const int bounds[4] = {0, 0, 400, 300};
    struct row {
        const char* name;
        float duration;
        s::mode_t mode;
        s::direction_t dir;
        float at;
        ctl_log drawn;   // the still (or lagging) tree first, the moving one on top
        bool runs;
    };
    // Push left at 0.2 of 0.4 is half way: the outgoing tree has gone 0.5 x 400 = 200 to the right
    // and the incoming one has come from -400 to -200. Past the duration the offsets stay at the
    // end. NaN has its own row because an ordered comparison with it, such as duration <= 0, is
    // false.
    const row rows[] = {
        {"push left, start", 0.4f, s::mode_push, s::dir_left, 0, {"out drawn at 0 0", "in drawn at -400 0"}, true},
        {"push left, half", 0.4f, s::mode_push, s::dir_left, 0.2f, {"out drawn at 200 0", "in drawn at -200 0"}, true},
        {"push left, end", 0.4f, s::mode_push, s::dir_left, 0.4f, {"out drawn at 400 0", "in drawn at 0 0"}, false},
        {"push left, after", 0.4f, s::mode_push, s::dir_left, 1, {"out drawn at 400 0", "in drawn at 0 0"}, false},
        {"cover from the top, start", 0.4f, s::mode_cover, s::dir_top, 0, {"out drawn at 0 0", "in drawn at 0 300"}, true},
        {"cover from the top, half", 0.4f, s::mode_cover, s::dir_top, 0.2f, {"out drawn at 0 0", "in drawn at 0 150"},
         true},
        {"uncover to the right, half", 0.4f, s::mode_uncover, s::dir_right, 0.2f,
         {"in drawn at 0 0", "out drawn at 200 0"}, true},
        {"push down, half", 0.4f, s::mode_push, s::dir_bottom, 0.2f, {"out drawn at 0 150", "in drawn at 0 -150"}, true},
        {"no duration: the end, once", 0, s::mode_push, s::dir_right, 0, {"out drawn at -400 0", "in drawn at 0 0"}, false},
        {"a negative duration: the end, once", -1, s::mode_push, s::dir_left, 0.2f,
         {"out drawn at 400 0", "in drawn at 0 0"}, false},
        {"a duration that is no number: the end, once", std::nanf(""), s::mode_push, s::dir_left, 0.2f,
         {"out drawn at 400 0", "in drawn at 0 0"}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        s slide(r.duration, r.mode, r.dir);
        log.clear();
        // draw() answers whether the slide is still running, and reaching the duration exactly
        // already counts as finished.
        EXPECT_EQ(r.runs, slide.draw(r.at, bounds, out.get(), in.get()));
        EXPECT_EQ(r.drawn, take());
    }
}

TEST_F(ControllerTransition, EachMakesItsOpposite)
{
    using s = gui_slide_transition;
    struct row {
        s::mode_t mode;
        s::direction_t dir;
        s::mode_t want_mode;
        s::direction_t want_dir;
    };
    // A cover that came in from the left is undone by an uncover leaving to the left, so the
    // direction stays; a push moves both trees, so undoing it keeps the mode and turns the
    // direction round.
    const row rows[] = {
        {s::mode_cover, s::dir_left, s::mode_uncover, s::dir_left},
        {s::mode_uncover, s::dir_top, s::mode_cover, s::dir_top},
        {s::mode_push, s::dir_left, s::mode_push, s::dir_right},
        {s::mode_push, s::dir_right, s::mode_push, s::dir_left},
        {s::mode_push, s::dir_top, s::mode_push, s::dir_bottom},
        {s::mode_push, s::dir_bottom, s::mode_push, s::dir_top},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.mode) + " " + std::to_string(r.dir));
        s slide(0.3f, r.mode, r.dir);
        std::unique_ptr<s> back(static_cast<s*>(slide.create_opposite()));
        EXPECT_EQ(0.3f, back->duration());
        EXPECT_EQ(r.want_mode, back->mode());
        EXPECT_EQ(r.want_dir, back->direction());
    }
    gui_flip_transition flip(0.5f, true);
    std::unique_ptr<gui_flip_transition> back(static_cast<gui_flip_transition*>(flip.create_opposite()));
    EXPECT_EQ(0.5f, back->duration());
    EXPECT_FALSE(back->direction());
}

TEST_F(ControllerTransition, FlipShowsTheOutgoingTreeUntilHalfWayThenTheIncomingOne)
{
    const int bounds[4] = {0, 0, 400, 300};
    // With a duration of 1 the time in a row is also the fraction that angle_for_t() takes.
    gui_flip_transition flip(1, true), back(1, false);
    struct row {
        float at;
        const char* shown;
        float angle, back_angle;
        bool runs;
    };
    // The forward angles fit 180 t up to half way and 180 + 180 t after it, so 0.75 gives 315 and
    // not 135: the extra half turn has the incoming tree face the viewer instead of showing its
    // back. At 0.5 the tree has already changed while the angle is still 90.
    const row rows[] = {
        {0, "out", 0, 360, true},
        {0.25f, "out", 45, 315, true},
        {0.5f, "in", 90, 90, true},
        {0.75f, "in", 315, 45, true},
        {1, "in", 360, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.at);
        EXPECT_EQ(r.runs, flip.draw(r.at, bounds, out.get(), in.get()));
        auto drawn = take();
        ASSERT_EQ(1u, drawn.size());
        EXPECT_EQ(0u, drawn[0].find(r.shown));
        EXPECT_FLOAT_EQ(r.angle, flip.angle_for_t(r.at));
        EXPECT_FLOAT_EQ(r.back_angle, back.angle_for_t(r.at)) << "the opposite turns the other way";
    }
    // Read after the last row, so a push left without its pop by an earlier draw would still show
    // here.
    const OGL_context* gl = OGL_current_ctx();
    EXPECT_EQ(0, gl->mv_stack_top) << "both matrices restored";
    EXPECT_EQ(0, gl->proj_stack_top);
}

} // namespace
