// One frame of layout over 10,000 leaves in nested packers, rows, columns and
// grids, one leaf changing its minimum width each frame: the repack pass with
// the cached minimum sizes against the same pass with every cache dropped
// each frame (a layout that measures everything afresh). Best of several
// rounds of 50 frames, one core.
#include "lib/bench_time.h"

#include "gui_containers.h"
#include "gui_grid.h"
#include "gui_packer.h"
#include "gui_row_col.h"
#include "gui_widget_tree.h"

#include <cstdio>
#include <vector>

namespace {

class leaf : public gui_widget {
public:
    explicit leaf(gui_widget* parent) : gui_widget(-1, parent, 0) {}
    void minimum_width(int& out) override { out = w; }
    void minimum_height(int, int& out) override { out = 8; }
    int w = 10;
};

void drop_every_cache(gui_widget* w)
{
    w->inval_repack(gui_repack_all);
    for (int i = 0; i < w->count_children(); ++i) drop_every_cache(w->get_nth_child(i));
}

} // namespace

int main()
{
    gui_row_col root(nullptr, gui_vertical, gui_row_col::fill_proportional, gui_row_col::align_fill,
                     gui_row_col::align_top, "root");
    root.next_ratio = 1;
    std::vector<leaf*> leaves;
    for (int p = 0; p < 20; ++p) {
        auto* pk = new gui_packer("", bkgnd_h_caps, &root, "block");   // the parent owns it
        pk->set_cur_pack_position(gui_packer::pack_top);
        auto* bar = new gui_row_col(pk, gui_horizontal, gui_row_col::fill_natural, gui_row_col::align_left,
                                    gui_row_col::align_top, "bar");
        for (int i = 0; i < 100; ++i) leaves.push_back(new leaf(bar));
        pk->set_cur_pack_position(gui_packer::pack_fill);
        auto* grid = new gui_grid(pk, 20);
        for (int i = 0; i < 400; ++i) leaves.push_back(new leaf(grid));
    }
    const int bounds[4] = {0, 0, 2000, 4000};
    gui_repack_recursive(&root, bounds);

    int frame = 0;
    const int frames = bench_pick(50, 2);
    auto one_frame = [&](bool drop) {
        leaf* l = leaves[size_t(frame * 7919) % leaves.size()];
        l->w = 5 + frame % 11;
        l->inval_repack(gui_repack_min_width | gui_repack_min_height);
        if (drop) drop_every_cache(&root);
        gui_repack_recursive(&root, bounds);
        ++frame;
    };
    const double ours = bench_best_of(5, [&] {
                            for (int i = 0; i < frames; ++i) one_frame(false);
                        }) / frames;
    const double theirs = bench_best_of(5, [&] {
                              for (int i = 0; i < frames; ++i) one_frame(true);
                          }) / frames;
    std::printf("layout, %zu leaves, one minimum width changing per frame: repack %.3f ms, "
                "every cache dropped %.3f ms ratio %.2f\n",
                leaves.size(), ours * 1e3, theirs * 1e3, theirs / ours);
    bench_result_row("layout_10000_cached_vs_uncached", ours, theirs);
    return 0;
}
