// A dropdown in the real window with the art set's box and item art,
// clicked with xdotool through the platform and the dispatcher: a click on
// the box opens the list below it, a click on the third item chooses it and
// closes the list, and a list that shrank leaves its hidden items' places
// in the list's own white. The input harness's --dropdown, driven the same
// way from a script, opens and chooses likewise.
#include "private_display.h"
#include "widget_host.h"

#include "gui_button.h"
#include "gui_dropdown.h"

#include "recording_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr int k_id = 4;
constexpr rgb k_black{0, 0, 0};
constexpr rgb k_item_off{0xee, 0xf1, 0xf5};   // the item art's "normal off" row
constexpr rgb k_item_on{0x90, 0xe2, 0xbb};    // its "normal on" row
constexpr rgb k_white{255, 255, 255};         // colour slot 69 behind the items

class X11Dropdown : public testing::Test {
protected:
    void SetUp() override
    {
        root = new gui_widget(nullptr, 0);   // the controller owns it
        rc.set_this_as_my_root_widget(root);
        for (int i = 0; i < 5; ++i) rc.items[k_id].emplace_back(i, "Item " + std::to_string(i));
        rc.selected[k_id] = 0;
    }
    // Inside the host, whose folder holds the art the popup's scroll bars measure.
    void make()
    {
        dd = new gui_dropdown(k_id, "dropdown.png", &rc, root, style, false, "button_rad_v11_dropdown.png", style);
        dd->set_bounds(100, 400, 300, 440);
    }
    std::vector<std::string> writes()
    {
        std::vector<std::string> out;
        for (const std::string& l : rc.log)
            if (l.rfind("dd_set", 0) == 0) out.push_back(l);
        rc.log.clear();
        return out;
    }
    // A point well inside the widget, clear of its label.
    static std::array<float, 2> inside(gui_widget* w)
    {
        int b[4];
        w->get_bounds(b);
        return {float(b[2] - 10), float(b[1] + b[3]) / 2};
    }

    recording_controller rc;
    gui_widget* root = nullptr;
    gui_dropdown* dd = nullptr;   // owned by the root
    gui_font_style_info style{font_std, 52};
};

} // namespace

TEST_F(X11Dropdown, AClickOpensTheListBelowTheBoxAndAClickOnAnItemChoosesIt)
{
    widget_host_run([&](widget_host& host) {
        make();
        host.run(&rc);
        host.frame(2);
        int box[4];
        dd->get_box_bounds(box);
        const float below_x = 200, below_y = float(box[1] - 12);
        EXPECT_EQ(host.screenshot().at_point(below_x, below_y), k_black) << "closed: nothing below the box";

        host.click(200, float(box[1] + box[3]) / 2);
        ASSERT_TRUE(dd->is_popup_open());
        host.frame();
        int list[4];
        dd->get_popup_widget()->get_bounds(list);
        EXPECT_EQ(list[3], box[1]) << "the list hangs from the box art";
        const host_image open = host.screenshot();
        const auto [first_x, first_y] = inside(dd->item_buttons[0]);
        EXPECT_EQ(open.at_point(first_x, first_y), k_item_on) << "the chosen item shows on";
        const auto [third_x, third_y] = inside(dd->item_buttons[2]);
        EXPECT_EQ(open.at_point(third_x, third_y), k_item_off);
        EXPECT_LT(third_y, first_y) << "items run downwards";

        rc.log.clear();
        host.click(third_x, third_y);
        EXPECT_EQ(writes(), (std::vector<std::string>{"dd_set_id_selected 4 2"}));
        EXPECT_FALSE(dd->is_popup_open());
        host.frame();
        const host_image closed = host.screenshot();
        EXPECT_EQ(closed.at_point(below_x, below_y), k_black) << "closed again";
        EXPECT_EQ(closed.at_point(third_x, third_y), k_black);
    });
}

TEST_F(X11Dropdown, HiddenItemsKeepTheirPlaceInTheList)
{
    widget_host_run([&](widget_host& host) {
        make();
        host.run(&rc);
        host.frame();
        rc.items[k_id].resize(2);
        dd->rebuild_after_contents_changed();
        int box[4];
        dd->get_box_bounds(box);
        host.click(200, float(box[1] + box[3]) / 2);
        host.frame();
        const host_image shot = host.screenshot();
        const auto [x1, y1] = inside(dd->item_buttons[1]);
        EXPECT_EQ(shot.at_point(x1, y1), k_item_off);
        for (int i : {2, 4}) {
            SCOPED_TRACE("hidden item " + std::to_string(i));
            const auto [x, y] = inside(dd->item_buttons[size_t(i)]);
            EXPECT_EQ(shot.at_point(x, y), k_white);
        }
        // a click on a hidden place chooses nothing and keeps the list open
        const auto [x3, y3] = inside(dd->item_buttons[3]);
        rc.log.clear();
        host.click(x3, y3);
        EXPECT_EQ(writes(), std::vector<std::string>{});
        EXPECT_TRUE(dd->is_popup_open());
    });
}

TEST(X11DropdownHarness, TheDemoOpensBelowItsBoxAndTakesTheThirdItem)
{
    temp_dir dir;
    // window rows are 600 - y; the box art lies over y 408 to 432, and
    // (290, 372) is below it, clear of the labels
    const auto lines = run_on_private_display(dir, R"SH(
pixel() { convert shot.png -format "%[pixel:p{290,228}]" info:; }
# screenshots until the pixel below the box is no longer $2, noted as "$1 <pixel>"
sample() {
  for _ in $(seq 200); do
    import -window "$ID" shot.png
    P=$(pixel)
    [ "$P" != "$2" ] && break
    sleep 0.05
  done
  echo "$1 $P" >>notes.txt
}
start --dropdown
wait_for '^dropdown ready 600$' || exit 1
xdotool windowfocus --sync "$ID"
sample closed none
xdotool mousemove --window "$ID" 200 180 click 1
wait_for '^dropdown open ' || exit 1
sample open "$(awk '/^closed /{print $2}' notes.txt)"
set -- $(grep '^dropdown item 2 ' "$OUT" | tail -1)
xdotool mousemove --window "$ID" $(( $6 - 10 )) $(( 600 - ($5 + $7) / 2 )) click 1
wait_for '^dropdown closed' || exit 1
sample shut "$(awk '/^open /{print $2}' notes.txt)"
stop
cat notes.txt >>"$OUT"
)SH");
    const std::string all = joined(lines);
    EXPECT_TRUE(has(lines, "closed srgb(0,0,0)")) << "nothing below the closed box\n" << all;
    const std::vector<std::string> open = only(lines, {"dropdown open "});
    ASSERT_EQ(open.size(), 1u) << all;
    int l = 0, b = 0, r = 0, t = 0;
    ASSERT_EQ(std::sscanf(open[0].c_str(), "dropdown open %d %d %d %d", &l, &b, &r, &t), 4) << all;
    EXPECT_EQ(l, 100) << all;
    EXPECT_EQ(t, 408) << "the list hangs from the box art\n" << all;
    EXPECT_GE(r, 300) << all;
    EXPECT_TRUE(has(lines, "open srgb(238,241,245)")) << "an item's normal look below the box\n" << all;
    EXPECT_EQ(only(lines, {"dropdown select "}), std::vector<std::string>{"dropdown select 2"}) << all;
    EXPECT_TRUE(has(lines, "shut srgb(0,0,0)")) << "the list is gone\n" << all;
    EXPECT_TRUE(has(lines, "exit 0")) << all;
}
