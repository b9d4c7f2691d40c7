/*
 * Packs children by cutting strips off one remaining box in list order, and measures by walking
 * the same list backwards, from the innermost child out. Layout and measuring both read a child's
 * side through side_of, which pairs the child's index with the entry recorded when it was added.
 * Order therefore matters: a child takes its strip from what the earlier ones left.
 */
#include "gui_packer.h"

#include <algorithm>
#include <cmath>
#include <vector>

gui_packer::gui_packer(const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode, gui_widget* parent,
                       const std::string& label)
    : gui_widget(-1, parent, 0), bkgnd_res(bkgnd_res), bkgnd_mode(bkgnd_mode), label(label)
{
}

gui_packer::side_t gui_packer::side_of(int i) const
{
    // An index with no recorded side, or a value outside the enum at either end, counts as fill.
    const side_t s = std::size_t(i) < sides.size() ? sides[std::size_t(i)] : pack_fill;
    return s < pack_left || s > pack_fill ? pack_fill : s;
}

void gui_packer::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    gui_plot_bkgnd(ctx, bkgnd_res, bkgnd_mode, bounds[0], bounds[1], bounds[2], bounds[3], get_opacity());
}

static int mw_of(gui_widget* c)
{
    int w;
    c->get_minimum_width(w);
    return w;
}

static int mh_of(gui_widget* c, int width)
{
    int h;
    c->get_minimum_height(width, h);
    return h;
}

void gui_packer::repack()
{
    int b[4];
    get_bounds(b);
    int L = b[0] + pad_x, B = b[1] + pad_y, R = b[2] - pad_x, T = b[3] - pad_y;
    for (int i = 0, n = count_children(); i < n; ++i) {
        gui_widget* c = get_nth_child(i);
        switch (side_of(i)) {
        case pack_left: {
            const int w = mw_of(c);
            c->set_bounds(L, B, L + w, T);
            L += w + pad_x;
            break;
        }
        case pack_right: {
            const int w = mw_of(c);
            c->set_bounds(R - w, B, R, T);
            R -= w + pad_x;
            break;
        }
        case pack_bottom: {
            // The height depends on the width still free, so side children packed earlier can make
            // this one taller.
            const int h = mh_of(c, R - L);
            c->set_bounds(L, B, R, B + h);
            B += h + pad_y;
            break;
        }
        case pack_top: {
            const int h = mh_of(c, R - L);
            c->set_bounds(L, T - h, R, T);
            T -= h + pad_y;
            break;
        }
        case pack_center: {
            const int w = mw_of(c), h = mh_of(c, w);
            // A centred child takes nothing off the box, so later children may overlap it. floor
            // rounds down below zero too: a sum of -3 gives -2, where a plain cast gives -1.
            const int x = int(std::floor(float(L + R - w) * 0.5f));
            const int y = int(std::floor(float(B + T - h) * 0.5f));
            c->set_bounds(x, y, x + w, y + h);
            break;
        }
        case pack_fill: c->set_bounds(L, B, R, T); break;
        }
    }
}

void gui_packer::minimum_width(int& out)
{
    int acc = 0;
    // Unpadded example: left 30, top 50, fill 20. Backwards, fill gives 20, top raises it to 50,
    // left adds 30: 80 in all.
    for (int i = count_children() - 1; i >= 0; --i) {
        const side_t s = side_of(i);
        const int w = mw_of(get_nth_child(i));
        if (s == pack_top || s == pack_bottom) acc = std::max(acc, w);
        else acc += w + pad_x;
    }
    acc += pad_x;
    if (!bkgnd_res.empty()) {
        const int art = gui_resource_x(bkgnd_res);
        if (bkgnd_mode == bkgnd_v_caps) acc = std::max(acc, art);
        else if (bkgnd_mode != bkgnd_stretch) acc = std::max(acc, 2 * art / 3 + 1);
    }
    out = acc;
}

void gui_packer::minimum_height(int width, int& out)
{
    const int n = count_children();
    std::vector<int> cw(static_cast<std::size_t>(n));
    int avail = width - 2 * pad_x;
    // Widths need a forward pass, as repack hands them out. With width 200, pad_x 5 and a left
    // child of 40, the space falls from 190 to 145 for the next child.
    for (int i = 0; i < n; ++i) {
        const side_t s = side_of(i);
        const int w = mw_of(get_nth_child(i));
        if (s == pack_left || s == pack_right) {
            cw[std::size_t(i)] = w;
            avail -= w + pad_x;
        } else {
            cw[std::size_t(i)] = s == pack_center ? w : avail;
        }
    }
    int acc = 0;
    for (int i = n - 1; i >= 0; --i) {
        const side_t s = side_of(i);
        const int h = mh_of(get_nth_child(i), cw[std::size_t(i)]);
        if (s == pack_left || s == pack_right) acc = std::max(acc, h);
        else acc += h + pad_y;
    }
    acc += pad_y;
    if (!bkgnd_res.empty()) {
        const int art = gui_resource_y(bkgnd_res);
        if (bkgnd_mode == bkgnd_v_caps || bkgnd_mode == bkgnd_both_caps) acc = std::max(acc, 2 * art / 3 + 1);
        else if (bkgnd_mode != bkgnd_stretch) acc = std::max(acc, art);
    }
    out = acc;
}
