// gui_row_col: children lined up in a row or a column, with padding, a gap
// between neighbours, an alignment per axis and a share of the spare room per
// child (its fill ratio).
#pragma once

#include <map>
#include <string>

#include "gui_widget.h"

enum gui_orientation_t : int { gui_horizontal = 0, gui_vertical = 1 };

class gui_row_col : public gui_widget {
public:
    enum align_h_t : int { align_left = 0, align_right = 1, align_center = 2, align_fill = 3 };
    enum align_v_t : int { align_top = 0, align_bottom = 1, align_v_center = 2, align_v_fill = 3 };
    enum fill_t : int { fill_natural = 0, fill_proportional = 1 };

    gui_row_col(gui_widget* parent, gui_orientation_t orientation, fill_t fill, align_h_t align_h, align_v_t align_v,
                const std::string& label);

    std::string debug_name() override;
    void repack() override;
    void child_added(gui_widget* w) override { ratios[w] = next_ratio; }
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The gap becomes the padding across the main axis: left + right for a
    // row, bottom + top for a column.
    void set_padding(int left, int bottom, int right, int top);
    void set_padding(int left, int bottom, int right, int top, int gap);
    void set_padding(int all);

    // Scales the values to sum 1 (all 0 when they sum to 0); false for an
    // empty map or a zero sum.
    static bool normalize_ratios(std::map<gui_widget*, float>& m);

    std::string label;
    gui_orientation_t orientation;
    align_h_t align_h;
    align_v_t align_v;
    fill_t fill;
    int pad_left = 0, pad_bottom = 0, pad_right = 0, pad_top = 0;
    int gap = 0;
    std::map<gui_widget*, float> ratios;   // entries outlive the children that leave
    float next_ratio = 0;
};
