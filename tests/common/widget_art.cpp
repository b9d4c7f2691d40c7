#include "widget_art.h"

#include "OGL_draw_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace halden_test {

std::string art_set_folder()
{
    return HALDEN_BINARY_DIR "/Resources/bitmaps/interface/";
}

// Reads just the first 24 bytes: 8 of signature, 4 of chunk length, the chunk type at 12, then the
// width at 16 and the height at 20. On failure w and h keep their old values.
bool png_size(const std::string& path, int& w, int& h)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(sig, sig + 8, head) || std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR") return false;
    // PNG numbers put the high byte first: bytes 0, 0, 1, 44 give 256 + 44 = 300.
    auto be = [&](int at) {
        return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]);
    };
    w = be(16);
    h = be(20);
    return true;
}

art_stand_in::art_stand_in()
{
    gui_set_art_stand_in(this);
}

art_stand_in::~art_stand_in()
{
    gui_set_art_stand_in(nullptr);
}

// Sizes added by the test are looked up before the disk, so a test can override a painted picture.
// A missing optional picture just returns false; a missing required one also records a test
// failure, and the test runs on.
bool art_stand_in::art_size(const std::string& file, bool must_exist, int& w, int& h)
{
    if (auto it = own_.find(file); it != own_.end()) {
        w = it->second.first;
        h = it->second.second;
        return true;
    }
    if (png_size(art_set_folder() + file, w, h)) return true;
    if (must_exist) ADD_FAILURE() << "the art \"" << file << "\" is not in the art set (" << art_set_folder() << ")";
    return false;
}

std::string describe(const gui_art_call& c)
{
    char box[64];
    std::snprintf(box, sizeof box, "%d,%d,%d,%d", c.box[0], c.box[1], c.box[2], c.box[3]);
    std::ostringstream out;
    const std::string kind = c.call;
    if (kind == "set_color") {
        out << kind << ' ' << c.colour;
    } else if (kind == "color_rect") {
        out << kind << ' ' << c.colour << ' ' << box;
    } else if (kind == "region") {
        out << kind << ' ' << c.name << ' ' << box << " texels " << c.texels[0] << ',' << c.texels[1] << ','
            << c.texels[2] << ',' << c.texels[3];
    } else {
        out << kind << ' ' << c.name << ' ' << box << " cell " << c.col << ',' << c.row << " of " << c.cols << 'x'
            << c.rows;
        // Tiled strips end after the cell; the other art calls also carry placement, slot and
        // alpha.
        if (kind != "h_tile" && kind != "v_tile") {
            out << " place " << int(c.h) << ',' << int(c.v) << (c.keep_aspect ? " keep" : "") << " slot " << c.colour
                << " alpha " << c.alpha;
        }
    }
    return out.str();
}

std::vector<std::string> art_stand_in::lines() const
{
    std::vector<std::string> out;
    for (const gui_art_call& c : calls) out.push_back(describe(c));
    return out;
}

std::vector<std::string> art_stand_in::take_lines()
{
    // The text is built before the calls are cleared, so the next take holds only what was drawn
    // since.
    std::vector<std::string> out = lines();
    calls.clear();
    return out;
}

std::ostream& operator<<(std::ostream& out, const queued_string& s)
{
    return out << s.layer << ' ' << s.text << " at " << s.x << ',' << s.y << " wrap " << s.wrap << " just " << s.just
               << " slot " << s.slot << '/' << s.second_slot << " alpha " << s.alpha;
}

std::vector<queued_string> queued_strings(const OGL_draw_context& ctx)
{
    std::vector<queued_string> out;
    // Layers are walked by index because the number itself goes into the result. Slot, font and
    // alpha come from the group's key and are repeated for every string in the group.
    for (std::size_t layer = 0; layer < ctx.layers.size(); ++layer)
        for (const auto& [key, calls] : ctx.layers[layer])
            for (const font_call_t& c : calls) {
                queued_string s;
                s.layer = int(layer);
                s.font = key.font;
                s.slot = key.slot;
                s.second_slot = key.second_slot;
                s.alpha = key.alpha;
                s.x = c.x;
                s.y = c.y;
                s.advance = c.advance;
                s.wrap = c.wrap;
                s.just = int(c.just);
                s.text = c.text;
                out.push_back(std::move(s));
            }
    return out;
}

std::vector<std::string> queued_string_lines(const OGL_draw_context& ctx)
{
    std::vector<std::string> out;
    for (const queued_string& s : queued_strings(ctx)) {
        std::ostringstream line;
        line << s;
        out.push_back(line.str());
    }
    return out;
}

} // namespace halden_test
