/*
 * Shows one dropdown whose items and choice come from its own controller, and reports the popup
 * list to a script. The dropdown asks the controller for labels and writes its choice back, which
 * is printed at once. The list's opening, moving and closing are found by polling: report_dropdown
 * compares the popup with what it saw on the call before.
 */
#include "dropdown.h"

#include "art_folder.h"

#include "gui_button.h"
#include "gui_dropdown.h"
#include "gui_widget_tree.h"
#include "wins.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> k_items = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};

// The dropdown's list and choice; the controller is its provider.
class dropdown_demo : public gui_widget_controller {
public:
    dropdown_demo() : gui_widget_controller("dropdown")
    {
        auto* root = new gui_widget(nullptr, 0);   // the controller owns it
        const gui_font_style_info ink(font_std, 52);   // dark on the light art
        dropdown = new gui_dropdown(1, "dropdown.png", this, root, ink, false, "button_rad_v11_dropdown.png", ink);
        dropdown->set_bounds(100, 400, 300, 440);
        set_this_as_my_root_widget(root);
    }
    int dd_get_num_items(int) override { return int(k_items.size()); }
    std::string dd_get_label_for_id(int, int item) override
    {
        // An index outside 0 to 4 gets an empty label instead of reading past the items.
        return item >= 0 && item < int(k_items.size()) ? k_items[size_t(item)] : std::string();
    }
    void dd_set_id_selected(int, int item) override
    {
        selected = item;
        std::printf("dropdown select %d\n", item);
        std::fflush(stdout);
    }
    int dd_get_id_selected(int) override { return selected; }

    gui_dropdown* dropdown = nullptr;   // owned through the root
    int selected = 0;
};

dropdown_demo* g_demo = nullptr;   // the harness's controller owns it

} // namespace

std::unique_ptr<gui_widget_controller> make_dropdown_demo()
{
    use_art_beside_executable();
    auto demo = std::make_unique<dropdown_demo>();
    g_demo = demo.get();
    return demo;
}

bool dropdown_demo_running()
{
    return g_demo != nullptr;
}

// The third call prints the ready line, and that same call goes on to look at the list. A closed
// list at the start matches the initial state, so "closed" is not printed until a list has been
// open.
void report_dropdown()
{
    static int frames = 0;
    static std::array<int, 4> last{};
    static bool was_open = false;
    if (!g_demo) return;
    if (++frames == 3) {
        std::printf("dropdown ready %d\n", wins.window_h);
        std::fflush(stdout);
    }
    gui_dropdown* dd = g_demo->dropdown;
    // Stays all zero while the list is closed, so two closed frames compare equal and print
    // nothing.
    std::array<int, 4> now{};
    if (dd->is_popup_open()) dd->get_popup_widget()->get_bounds(now.data());
    if (dd->is_popup_open() == was_open && now == last) return;
    was_open = dd->is_popup_open();
    last = now;
    if (was_open) {
        std::printf("dropdown open %d %d %d %d\n", now[0], now[1], now[2], now[3]);
        for (size_t i = 0; i < dd->item_buttons.size(); ++i) {
            int b[4];
            dd->item_buttons[i]->get_bounds(b);
            std::printf("dropdown item %zu %d %d %d %d\n", i, b[0], b[1], b[2], b[3]);
        }
    } else {
        std::printf("dropdown closed\n");
    }
    std::fflush(stdout);
}
