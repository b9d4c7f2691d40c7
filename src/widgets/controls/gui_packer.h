// gui_packer: children packed in the order they were added against the sides
// of a shrinking box, over optional background art.
#pragma once

#include <string>
#include <vector>

#include "gui_theme.h"
#include "gui_widget.h"

class gui_packer : public gui_widget {
public:
    // Any value above fill is packed as fill.
    enum side_t : int { pack_left = 0, pack_bottom = 1, pack_right = 2, pack_top = 3, pack_center = 4, pack_fill = 5 };

    gui_packer(const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode, gui_widget* parent, const std::string& label);

    std::string debug_name() override { return "packer " + label; }
    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void repack() override;
    void lose_popup_focus() override {}
    void child_added(gui_widget*) override { sides.push_back(cur_pack_position); }
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    void set_cur_pack_position(side_t side) { cur_pack_position = side; }

    std::vector<side_t> sides;   // per position in the child list
    std::string bkgnd_res;       // empty: no art and no minimum from it
    bkgnd_mode_t bkgnd_mode;
    std::string label;
    side_t cur_pack_position = pack_fill;
    int pad_x = 0;
    int pad_y = 0;

private:
    side_t side_of(int i) const;
};
