// A widget of a fixed minimum size, for containers to lay out, and the
// rectangles and minimum sizes the container tests read back.
#pragma once

#include "gui_widget.h"

#include <array>

namespace widgets_test {

typedef std::array<int, 4> rect;   // left, bottom, right, top

class sized_leaf : public gui_widget {
public:
    sized_leaf(gui_widget* parent, int w, int h) : gui_widget(parent, 0), w(w), h(h) {}
    void minimum_width(int& out) override { out = w; }
    void minimum_height(int, int& out) override { out = h; }
    int w, h;
};

inline rect bounds_of(const gui_widget& w)
{
    rect r;
    w.get_bounds(r.data());
    return r;
}

// The minimum width, and the minimum height at width.
inline std::array<int, 2> min_size(gui_widget& w, int width)
{
    std::array<int, 2> out{};
    w.get_minimum_width(out[0]);
    w.get_minimum_height(width, out[1]);
    return out;
}

} // namespace widgets_test
