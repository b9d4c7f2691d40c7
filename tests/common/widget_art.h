// Widget art for unit tests, without textures or GL. While an art_stand_in
// lives, the toolkit's pictures are measured from the art set the build
// paints (its PNG headers, "Resources/bitmaps/interface/" of the build tree)
// or from sizes the test adds, and a name found in neither fails the test by
// name instead of raising the fatal missing-resource alert. Every drawing
// call that puts art or a palette colour on the screen is recorded in order
// (art, cell, rectangle, placement, colour slot, alpha); strings queued on a
// draw context are read back with queued_strings.
//
//   halden_test::art_stand_in art;
//   art.add("bar.png", 90, 60);
//   widget.draw(&ctx, b, b);
//   EXPECT_EQ(art.lines()[0], "plot bar.png 0,0,100,40 cell 0,0 of 1x1 place 3,1 slot 69 alpha 1");
#pragma once

#include "gui_theme.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class OGL_draw_context;
class OGL_font;

namespace halden_test {

// Where the build paints the art set.
std::string art_set_folder();
// A PNG's width and height from its header; false when it is none.
bool png_size(const std::string& path, int& w, int& h);

class art_stand_in : public gui_art_stand_in {
public:
    art_stand_in();    // installs itself
    ~art_stand_in() override;   // the real pictures again
    art_stand_in(const art_stand_in&) = delete;
    art_stand_in& operator=(const art_stand_in&) = delete;

    // A picture of the test's own, in pixels; it wins over the art set.
    void add(const std::string& file, int w, int h) { own_[file] = {w, h}; }

    bool art_size(const std::string& file, bool must_exist, int& w, int& h) override;
    void art_drawn(const gui_art_call& call) override { calls.push_back(call); }

    // One line per recorded call:
    //   "plot <art> <l>,<b>,<r>,<t> cell <col>,<row> of <cols>x<rows> place <h>,<v>[ keep] slot <n> alpha <a>"
    //   "h_tile <art> <box> cell ...", "region <art> <box> texels <s0>,<t0>,<s1>,<t1>",
    //   "color_rect <entry> <box>", "set_color <entry>"
    std::vector<std::string> lines() const;
    std::vector<std::string> take_lines();   // and forget them

    std::vector<gui_art_call> calls;

private:
    std::map<std::string, std::pair<int, int>> own_;
};

std::string describe(const gui_art_call& c);

// One string queued on a draw context.
struct queued_string {
    int layer = 0;
    OGL_font* font = nullptr;
    int slot = 0, second_slot = 0;
    float alpha = 0;
    float x = 0, y = 0, advance = 0, wrap = 0;
    int just = 0;
    std::string text;
};
std::ostream& operator<<(std::ostream& out, const queued_string& s);

// Layer by layer, lower first; within a layer, grouped as the context keeps them.
std::vector<queued_string> queued_strings(const OGL_draw_context& ctx);
// "<layer> <text> at <x>,<y> wrap <w> just <j> slot <a>/<b> alpha <alpha>", one per string.
std::vector<std::string> queued_string_lines(const OGL_draw_context& ctx);

} // namespace halden_test
