// The image widget: its minimum size by scale and aspect, what it plots,
// and the provider it owns or borrows.
#include "theme_fixture.h"

#include "drawn_quads.h"
#include "gui_image.h"

using namespace widgets_test;

namespace {

// Counts its own destructions in an int owned by the test, which must outlive the provider because
// the destructor writes through the pointer.
class counted_provider : public gui_simple_image_provider {
public:
    counted_provider(int* deaths) : gui_simple_image_provider("wide.png"), deaths(deaths) {}
    ~counted_provider() override { ++*deaths; }
    int* deaths;
};

class Image : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("wide.png", 100, 50, "#808080");
    }
    // Constructed before SetUp writes the picture, so at that moment it has only the file name to
    // go by.
    gui_simple_image_provider wide{"wide.png"};
};

} // namespace

TEST_F(Image, MinimumSizeFollowsScaleOrTheOfferedWidthsAspect)
{
    // With the aspect kept, the height comes from the offered width: 200 * 50 / 100 = 100. The
    // second image ignores that width and scales the art by 1.5, from 100 x 50 to 150 x 75.
    gui_image kept(&wide, nullptr, pos_center, pos_center, true, false);
    int w, h;
    kept.minimum_height(200, h);
    EXPECT_EQ(100, h);
    gui_image plain(3, &wide, nullptr, pos_start, pos_start, false, false);
    plain.scale = 1.5f;
    plain.minimum_width(w);
    plain.minimum_height(200, h);
    EXPECT_EQ(150, w);
    EXPECT_EQ(75, h);
    EXPECT_EQ(3, plain.getID());
}

TEST_F(Image, PlotsTheProvidersArtAtTheWidgetsOpacity)
{
    gui_widget parent(nullptr, 0);
    parent.set_opacity(0.5f);
    auto* img = new gui_image(&wide, &parent, pos_end, pos_start, false, false);
    const int b[4] = {0, 0, 300, 200};
    img->draw(&ctx, b, b);
    const std::vector<drawn_run> p = drawn_runs(drawn());
    ASSERT_EQ(1u, p.size());
    // The 100 x 50 art is put at the end across and at the start down: x runs from 300 - 100 = 200
    // to 300, y from 0 to 50.
    EXPECT_EQ((span4{200, 0, 300, 50}), p[0].at);
    EXPECT_FLOAT_EQ(0.5f, p[0].alpha);
}

TEST_F(Image, AnOwnedProviderDiesWithTheImage)
{
    int deaths = 0;
    // Lives on the stack, so an image that deleted it would be an error. The count is read while
    // it is still alive, so its own destruction doesn't disturb the check.
    counted_provider borrowed(&deaths);
    { gui_image img(&borrowed, nullptr, pos_start, pos_start, false, false); }
    EXPECT_EQ(0, deaths);
    { gui_image img(new counted_provider(&deaths), nullptr, pos_start, pos_start, false, true); }
    EXPECT_EQ(1, deaths);
}
