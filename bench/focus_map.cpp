// One direction press of the widget toolkit's navigation over 1,000
// focusable widgets (25 rows of 40 in row containers): the focus map is
// built afresh (collection, visibility, every automatic link with its
// occlusion pass) and the focus moves. Goal: under 33 ms, one frame at 30
// frames a second. The baseline does the same linking by hand on a plain
// array of the same rectangles (nearest overlapping node ahead, else the
// nearest by distance, no occlusion pass): what a quick hand-written
// navigation costs. Best of several rounds, one core.
#include "lib/bench_time.h"

#include "gui_focus_map.h"
#include "gui_widget.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

class focusable : public gui_widget {
public:
    explicit focusable(gui_widget* parent) : gui_widget(parent, 0) {}
    bool can_take_focus() override { return true; }
};

class plain_root : public gui_widget {
public:
    plain_root() : gui_widget(nullptr, 0) {}
    bool can_take_focus() override { return true; }
};

struct box {
    int r[4];
};

// Every node's link in each of the four directions, by brute force.
int plain_links(const std::vector<box>& boxes)
{
    int links = 0;
    const int n = int(boxes.size());
    for (int i = 0; i < n; ++i) {
        const int* a = boxes[size_t(i)].r;
        for (int dir = 0; dir < 4; ++dir) {
            int best = -1;
            float best_d = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i) continue;
                const int* b = boxes[size_t(j)].r;
                const int gap = dir == 0 ? a[0] - b[2] : dir == 1 ? a[1] - b[3] : dir == 2 ? b[0] - a[2] : b[1] - a[3];
                if (gap < 0) continue;
                const float dx = float((b[0] + b[2]) - (a[0] + a[2])) * 0.5f;
                const float dy = float((b[1] + b[3]) - (a[1] + a[3])) * 0.5f;
                const bool across = dir == 1 || dir == 3 ? b[0] < a[2] && a[0] < b[2] : b[1] < a[3] && a[1] < b[3];
                const float d = std::sqrt(dx * dx + dy * dy) + (across ? 0.0f : 1e6f);
                if (best < 0 || d < best_d) {
                    best = j;
                    best_d = d;
                }
            }
            links += best >= 0;
        }
    }
    return links;
}

} // namespace

int main()
{
    plain_root root;
    root.set_bounds(0, 0, 2000, 1000);
    std::vector<box> boxes;
    gui_widget* middle = nullptr;
    for (int row = 0; row < 25; ++row) {
        auto* line = new gui_widget(&root, 0);
        line->set_bounds(0, row * 40, 2000, row * 40 + 40);
        for (int col = 0; col < 40; ++col) {
            auto* w = new focusable(line);
            const box b{{col * 50 + 5, row * 40 + 5, col * 50 + 45, row * 40 + 35}};
            w->set_bounds(b.r);
            boxes.push_back(b);
            if (row == 12 && col == 2) middle = w;
        }
    }
    gui_commander::set_root(&root);

    const int presses = bench_pick(5, 1), rounds = bench_pick(5, 1);
    const double ours = bench_best_of(rounds, [&] {
                            (void)middle->try_take_focus();
                            for (int i = 0; i < presses; ++i)
                                (void)gui_focus_map_std_nav_handler(cb_right, cb_flag_pressed, nullptr, &root, nullptr);
                        }) / presses;
    volatile int sink = 0;
    const double theirs = bench_best_of(rounds, [&] { sink = plain_links(boxes); });
    (void)sink;
    gui_commander::set_root(nullptr);

    std::printf("focus map, 1000 focusable widgets: one navigation press %.2f ms (goal under 33), "
                "hand-written linking of the same rectangles %.2f ms ratio %.2f\n",
                ours * 1e3, theirs * 1e3, theirs / ours);
    bench_result_row("focus_map_1000_vs_plain_links", ours, theirs);
    return 0;
}
