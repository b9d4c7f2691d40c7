// A scroll pane around a column of 20,000 labels, one wheel click per frame
// for 1,000 frames: the repack pass after each click (the content only
// moves: its cached minimum sizes stand) against the same pass with every
// cache of the column dropped each frame (measuring and placing the column
// afresh). Best of a few rounds, one core. The pane's bars read their
// pictures when built, so this needs an X display for the GL context:
// scripts/run-bench runs it under scripts/with-display.
#include "lib/bench_time.h"
#include "lib/bench_window.h"

#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_widget_tree.h"
#include "tman.h"
#include "window_mgr.h"
#include "wins.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

class label : public gui_widget {
public:
    explicit label(gui_widget* parent) : gui_widget(-1, parent, 0) {}
    void minimum_width(int& out) override { out = 300; }
    void minimum_height(int, int& out) override { out = 20; }
};

void drop_every_cache(gui_widget* w)
{
    w->inval_repack(gui_repack_all);
    for (int i = 0; i < w->count_children(); ++i) drop_every_cache(w->get_nth_child(i));
}

} // namespace

int main()
{
    if (!bench_open_window("scroll")) return 1;
    tman.TEX_init();
    const int frames = bench_pick(1000, 5), rounds = 3;
    const int pane[4] = {0, 0, 800, 600};
    double times[2];
    for (int fresh = 0; fresh < 2; ++fresh) {
        auto root = std::make_unique<gui_scroll_controller>(0, 1, 0, "", nullptr, &g_pln_theme);
        auto* column = new gui_row_col(root->get_content_area(), gui_vertical, gui_row_col::fill_natural,
                                       gui_row_col::align_fill, gui_row_col::align_top, "column");
        for (int i = 0; i < 20000; ++i) new label(column);   // the tree owns them
        gui_repack_recursive(root.get(), pane);
        gui_scroller* s = root->get_content_area();
        times[fresh] = bench_best_of(rounds, [&] {
                           s->scroll_to(0, 0);
                           for (int f = 0; f < frames; ++f) {
                               s->scroll_wheel(400, 300, -1);
                               if (fresh) drop_every_cache(column);
                               gui_repack_recursive(root.get(), pane);
                           }
                       }) /
                       frames;
        if (s->scroll_y != 10.0f * frames) std::printf("scroll: the wheel reached %g\n", double(s->scroll_y));
    }
    std::printf("scroll pane, 20,000 labels, one wheel click a frame: repack %.3f us, measured afresh %.3f us "
                "ratio %.3f\n",
                times[0] * 1e6, times[1] * 1e6, times[1] / times[0]);
    bench_result_row("scroll_wheel_repack", times[0], times[1]);
    std::fflush(stdout);
    ZAZOVO_setres(0);
    return 0;
}
