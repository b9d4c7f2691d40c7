/*
 * Lines children up along one axis in two steps: the minimum methods say how much room is needed,
 * and repack divides the room given. Natural fill starts each child at its minimum and shares out
 * the rest by ratio; proportional fill starts at 0, so the ratios divide everything but padding
 * and gaps. Both steps take their ratios from ratios_of and must work out child widths alike,
 * because a child's height depends on its width. Rows advance rightwards from the left edge,
 * columns downwards from the top, with y growing upwards.
 */
#include "gui_row_col.h"

#include "UTL_whole_int.h"   // a ratio may be anything: NaN, infinite, huge

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

gui_row_col::gui_row_col(gui_widget* parent, gui_orientation_t orientation, fill_t fill, align_h_t align_h,
                         align_v_t align_v, const std::string& label)
    : gui_widget(-1, parent, 0), label(label), orientation(orientation), align_h(align_h), align_v(align_v), fill(fill)
{
}

std::string gui_row_col::debug_name()
{
    static const char* const h_names[] = {"left", "right", "center", "fill"};
    static const char* const v_names[] = {"top", "botom", "center", "fill"};
    auto name = [](const char* const* names, int v) { return v >= 0 && v < 4 ? names[v] : "?"; };
    // The first call only counts the characters, the second writes them. The buffer has one extra
    // place for the terminating zero, which the final resize drops.
    const int n = std::snprintf(nullptr, 0, "%s linear layout %s (%s/%s)",
                                orientation == gui_vertical ? "vertical" : "horizontal", label.c_str(),
                                name(h_names, align_h), name(v_names, align_v));
    std::string s(std::size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%s linear layout %s (%s/%s)",
                  orientation == gui_vertical ? "vertical" : "horizontal", label.c_str(), name(h_names, align_h),
                  name(v_names, align_v));
    s.resize(std::size_t(n));
    return s;
}

void gui_row_col::set_padding(int left, int bottom, int right, int top)
{
    pad_left = gui_held_points(left);
    pad_bottom = gui_held_points(bottom);
    pad_right = gui_held_points(right);
    pad_top = gui_held_points(top);
    // Uses the orientation at the time of the call; changing it later leaves the gap as it was.
    gap = orientation == gui_vertical ? pad_bottom + pad_top : pad_left + pad_right;
}

void gui_row_col::set_padding(int left, int bottom, int right, int top, int g)
{
    pad_left = gui_held_points(left);
    pad_bottom = gui_held_points(bottom);
    pad_right = gui_held_points(right);
    pad_top = gui_held_points(top);
    gap = gui_held_points(g);
}

void gui_row_col::set_padding(int all)
{
    // Passes the gap too, so neighbours stand one padding apart, not the two that the
    // four-argument form would give.
    set_padding(all, all, all, all, all);
}

bool gui_row_col::normalize_ratios(std::map<gui_widget*, float>& m)
{
    if (m.empty()) return false;
    float s = 0;
    for (auto& [w, r] : m) s += r;
    // Values 1 and 3 become 0.25 and 0.75. Testing the sum first avoids dividing by zero.
    for (auto& [w, r] : m) r = s != 0 ? r / s : 0.0f;
    return s != 0;
}

namespace {

// The normalised ratio of each child, in list order, and whether any counts.
struct child_ratios {
    std::vector<float> r;
    bool has = false;
};

child_ratios ratios_of(const gui_widget& rc, const std::map<gui_widget*, float>& ratios)
{
    // Normalising a copy keeps the stored ratios as they were set. Every entry counts in the sum,
    // including one whose child has left.
    std::map<gui_widget*, float> m = ratios;
    child_ratios out;
    out.has = gui_row_col::normalize_ratios(m);
    const int n = rc.count_children();
    out.r.resize(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        auto it = m.find(rc.get_nth_child(i));
        // A child without an entry keeps ratio 0 and gets no share.
        if (it != m.end()) out.r[std::size_t(i)] = it->second;
    }
    return out;
}

int mw_of(gui_widget* c)
{
    int w;
    c->get_minimum_width(w);
    return w;
}

int mh_of(gui_widget* c, int width)
{
    int h;
    c->get_minimum_height(width, h);
    return h;
}

// The largest whole extent at which every child's share still holds its
// minimum; children without a ratio take no part.
int largest_share_need(const std::vector<int>& need, const std::vector<float>& r)
{
    int best = 0;
    for (std::size_t i = 0; i < need.size(); ++i)
        if (r[i] != 0) best = std::max(best, UTL_whole_int(std::ceil(double(need[i]) / double(r[i]))));
    return best;
}

}   // namespace

void gui_row_col::minimum_width(int& out)
{
    const int n = count_children();
    if (orientation == gui_vertical) {
        out = pad_left + pad_right;   // an empty column is as wide as its padding
        for (int i = 0; i < n; ++i) out = std::max(out, mw_of(get_nth_child(i)) + pad_left + pad_right);
        return;
    }
    const int gaps = n > 1 ? gap * (n - 1) : 0;
    // Ratios play no part here: they only divide room beyond the minimums.
    if (fill == fill_natural) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += mw_of(get_nth_child(i));
        out = pad_left + pad_right + sum + gaps;
        return;
    }
    const child_ratios cr = ratios_of(*this, ratios);
    std::vector<int> need(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) need[std::size_t(i)] = mw_of(get_nth_child(i));
    out = pad_left + pad_right + gaps + largest_share_need(need, cr.r);
}

void gui_row_col::minimum_height(int width, int& out)
{
    const int n = count_children();
    const int gaps = n > 1 ? gap * (n - 1) : 0;
    const child_ratios cr = ratios_of(*this, ratios);
    if (orientation == gui_vertical) {
        std::vector<int> h(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            gui_widget* c = get_nth_child(i);
            // Measures at the width repack gives under natural fill: the whole inner width when
            // filling, otherwise the child's own minimum.
            h[std::size_t(i)] = mh_of(c, align_h == align_fill ? width - pad_left - pad_right : mw_of(c));
        }
        int s = 0;
        if (fill == fill_natural)
            for (int v : h) s += v;
        else
            s = largest_share_need(h, cr.r);
        out = s + pad_top + pad_bottom + gaps;
        return;
    }
    out = pad_bottom + pad_top;   // an empty row is as high as its padding
    if (!n) return;
    out = 0;
    int own;
    get_minimum_width(own);
    // own already holds padding, gaps and all the minimums, so under natural fill this is the
    // spare room repack finds. With width 200 and own 140, a child of 40 at ratio 0.25 is measured
    // at 40 + 15 = 55.
    const int spare = std::max(0, width - own);
    for (int i = 0; i < n; ++i) {
        gui_widget* c = get_nth_child(i);
        const float r = cr.r[std::size_t(i)];
        const int x = fill == fill_proportional ? UTL_whole_int(double(width - pad_left - pad_right - gaps) * r)
                                                : UTL_whole_int(double(mw_of(c)) + double(spare) * r);
        out = std::max(out, mh_of(c, x) + pad_bottom + pad_top);
    }
}

void gui_row_col::repack()
{
    const int n = count_children();
    if (!n) return;
    int b[4];
    get_bounds(b);
    const int C[4] = {b[0] + pad_left, b[1] + pad_bottom, b[2] - pad_right, b[3] - pad_top};
    const int W = C[2] - C[0], H = C[3] - C[1];
    const child_ratios cr = ratios_of(*this, ratios);
    const int gaps = n > 1 ? gap * (n - 1) : 0;
    std::vector<std::array<int, 4>> area(static_cast<std::size_t>(n));
    const bool natural = fill == fill_natural;

    if (orientation == gui_horizontal) {
        std::vector<int> nw(static_cast<std::size_t>(n));
        int g = gaps;
        // g gathers the gaps and the natural widths. Under proportional fill the widths are 0,
        // which makes all the room between the gaps spare.
        for (int i = 0; i < n; ++i) g += nw[std::size_t(i)] = natural ? mw_of(get_nth_child(i)) : 0;
        const int spare = W - g;
        int x = C[0];
        // The group is shifted only when no ratio counts, since shares would use up the same spare
        // room. A negative spare moves a right-aligned group left, so its end still meets the
        // right edge.
        if (!cr.has) {
            if (align_h == align_right) x += spare;
            else if (align_h == align_center) x += spare / 2;
        }
        // Caps the shares so that rounding cannot hand out more than there is. When spare is
        // negative the shares are too, and children shrink below their minimum: -40 at 0.5 each
        // takes 20 points off both.
        int remaining = std::max(spare, 0);
        for (int i = 0; i < n; ++i) {
            auto& a = area[std::size_t(i)];
            const int share = std::min(UTL_whole_int(double(spare) * cr.r[std::size_t(i)]), remaining);
            a[0] = x;
            a[2] = x + nw[std::size_t(i)] + share;
            remaining -= share;
            x = a[2] + gap;
            if (align_v == align_v_fill) {
                a[1] = C[1];
                a[3] = C[3];
                continue;
            }
            // The height is asked for after the share is added, as it depends on the final width.
            // Under proportional fill it is 0, so only align_v_fill gives a child any height.
            const int nh = natural ? mh_of(get_nth_child(i), a[2] - a[0]) : 0;
            // f is the part of the free height left below the child: with H 100 and a child of 40,
            // centring leaves 30 below it.
            const float f = align_v == align_top ? 1.0f : align_v == align_v_center ? 0.5f : 0.0f;
            a[1] = int(float(C[1]) + float(H - nh) * f);
            a[3] = a[1] + nh;
        }
    } else {
        std::vector<int> nh(static_cast<std::size_t>(n));
        int g = gaps;
        // Widths are settled first in a column, because each natural height is measured at the
        // width found here; only then is the spare height known.
        for (int i = 0; i < n; ++i) {
            auto& a = area[std::size_t(i)];
            gui_widget* c = get_nth_child(i);
            if (align_h == align_fill) {
                a[0] = C[0];
                a[2] = C[2];
            } else {
                const int nw = natural ? mw_of(c) : 0;
                const float f = align_h == align_right ? 1.0f : align_h == align_center ? 0.5f : 0.0f;
                a[0] = int(float(C[0]) + float(W - nw) * f);
                a[2] = a[0] + nw;
            }
            g += nh[std::size_t(i)] = natural ? mh_of(c, a[2] - a[0]) : 0;
        }
        const int spare = H - g;
        int y = C[3];
        if (!cr.has) {
            // Starting g above the bottom edge makes the last child end exactly on it.
            if (align_v == align_bottom) y = C[1] + g;
            else if (align_v == align_v_center) y -= spare / 2;
        }
        int remaining = std::max(spare, 0);
        for (int i = 0; i < n; ++i) {
            auto& a = area[std::size_t(i)];
            const int share = std::min(UTL_whole_int(double(spare) * cr.r[std::size_t(i)]), remaining);
            a[3] = y;
            a[1] = y - nh[std::size_t(i)] - share;
            remaining -= share;
            y = a[1] - gap;
        }
    }
    // Bounds are handed out only after all measuring and dividing is done.
    for (int i = 0; i < n; ++i) get_nth_child(i)->set_bounds(area[std::size_t(i)].data());
}
