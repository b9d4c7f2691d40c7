// The flexi container's panel on the real driver (Xvfb with llvmpipe), read
// back from GL_BACK: it covers the container's top strip, as high as the
// container's minimum height, and leaves the rest to the background.
#include "theme_fixture.h"

#include "gui_containers.h"
#include "gui_widget_tree.h"

#include "BTN_buttons.h"

#include "sheet_fixture.h"

#include "OGL_extensions.h"
#include "OGL_state.h"

#include <optional>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

class X11Containers : public theme_window_test {
protected:
    void SetUp() override
    {
        theme_window_test::SetUp();
        if (HasFatalFailure()) return;
        sheets.emplace();
        glExt.glClearColor(0, 0, 0, 1);
        clear();
    }
    void TearDown() override
    {
        sheets.reset();
        theme_window_test::TearDown();
    }
    static bool lit(int x, int y)
    {
        unsigned char p[4] = {};
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] + p[1] + p[2] > 0;
    }
    static void clear() { glExt.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    // The window's lower-left 300 x 260 pixels.
    static std::vector<unsigned char> region()
    {
        std::vector<unsigned char> p(300 * 260 * 4);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, 300, 260, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    std::optional<sheets_guard> sheets;
};

} // namespace

TEST_F(X11Containers, FlexiPanelCoversItsTopStrip)
{
    gui_flexi_container f(nullptr, 0);
    new gui_spacer(40, 50, &f);   // the container owns it
    const int b[4] = {40, 20, 240, 220};
    gui_repack_recursive(&f, b);
    const int strip = 50 + 30;   // the tallest child and the margins
    f.draw(&ctx, b, b);
    ctx.stop_using_ctx();
    const std::vector<unsigned char> drawn = region();

    // The same panel drawn straight over the strip, its art's edges included.
    clear();
    BTN_subwin(0, 18, 40, float(220 - strip), 200, float(strip), "", nullptr, nullptr);
    EXPECT_EQ(drawn, region()) << "the panel is the strip's";
    EXPECT_TRUE(lit(140, 220 - strip + 2));
    EXPECT_FALSE(lit(140, 60)) << "the container's lower part shows the background";
}
