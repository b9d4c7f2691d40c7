// The growl message: where it places itself and its child whatever its
// parent gives it, and the rounded box it draws.
#include "theme_fixture.h"

#include "gui_containers.h"
#include "gui_overlay.h"
#include "gui_widget_tree.h"

#include <array>

using namespace halden_test;
using namespace widgets_test;

namespace {

class Growl : public theme_test {};

// Returns an array by value because std::array compares element by element, whereas two plain int
// arrays would compare as addresses.
std::array<int, 4> bounds_of(const gui_widget* w)
{
    std::array<int, 4> b;
    w->get_bounds(b.data());
    return b;
}

} // namespace

TEST_F(Growl, CentresAcrossTheScreenWithItsBottomAt500)
{
    wins.window_w = 1024;
    wins.window_h = 768;
    gui_growl_message growl(nullptr);
    auto* child = new gui_spacer(300, 60, &growl);
    // These bounds have no effect on the result. The child's 300 x 60 plus 20 on every side makes
    // 340 x 100; the left edge is (1024 - 340) / 2 = 342, and the box rises from 500 to 600. The
    // child sits 20 inside that.
    const int given[4] = {0, 0, 50, 50};
    gui_repack_recursive(&growl, given);
    EXPECT_EQ((std::array<int, 4>{342, 500, 682, 600}), bounds_of(&growl));
    EXPECT_EQ((std::array<int, 4>{362, 520, 662, 580}), bounds_of(child));

    // With no child only the margins remain, 20 + 20 = 40 each way.
    gui_growl_message empty(nullptr);
    int w, h;
    empty.minimum_width(w);
    empty.minimum_height(0, h);
    EXPECT_EQ(40, w);
    EXPECT_EQ(40, h);
}

TEST_F(Growl, DrawsATranslucentRoundedBoxAndBorder)
{
    gui_growl_message growl(nullptr);
    const int b[4] = {342, 500, 682, 600};
    growl.draw(&ctx, b, b);
    const std::vector<gl_draw>& d = drawn();
    ASSERT_FALSE(d.empty());
    for (const gl_draw& draw : d)
        for (const gl_vertex& v : draw.vertices) ASSERT_FLOAT_EQ(0.9f, v.color[3]);
    // Takes the first vertex as the colour of the whole draw and leaves out alpha, which the loop
    // above has already checked on every vertex.
    const auto colour_of = [](const gl_draw& draw) {
        const std::vector<float>& c = draw.vertices.front().color;
        return std::array<float, 3>{c[0], c[1], c[2]};
    };
    // The box has to be drawn first and the border last, so that the border ends up on top.
    EXPECT_EQ((std::array<float, 3>{colr.rgb[93][0], colr.rgb[93][1], colr.rgb[93][2]}), colour_of(d.front()))
        << "the box";
    EXPECT_EQ((std::array<float, 3>{colr.rgb[87][0], colr.rgb[87][1], colr.rgb[87][2]}), colour_of(d.back()))
        << "the border";
}
