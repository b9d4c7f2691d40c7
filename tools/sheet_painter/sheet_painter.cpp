// Paints the interface sheets, the background, the world map and the plain
// bitmaps from resources/art/sheets.txt at build time.
//
//   sheet_painter <description> <embed folder> <stage folder> <bold face>
//
// Embedded sheets are written to <embed folder>/<file>; a sheet with
// to=<folder> goes to <stage folder>/<folder>/<file>. Every PNG carries gAMA
// 1/2.2 and no sRGB or iCCP chunk: without gAMA the reader would take the
// file for gamma 1.8 and brighten every colour.
#include "sheet_description.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>

namespace {

// Channels run from 0 to 1 and the default is fully transparent black, which is what a new canvas
// holds. Values keep the encoding of the description's bytes: blending and gradients work on them
// directly, with no step to linear light.
struct rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

rgba from(sheet_colour c)
{
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}

// f = 0 gives a and f = 1 gives b, alpha included. f is not clamped here, so a caller whose factor
// can leave [0, 1] must clamp it first.
rgba mix(rgba a, rgba b, float f)
{
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Straight (not premultiplied) colours, row t = 0 at the bottom.
struct canvas {
    int w, h;
    std::vector<rgba> px;
    canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_) {}
    // Unchecked access: s and t must lie inside the canvas. Painting through over() may stray
    // outside, since that method drops such texels.
    rgba& at(int s, int t) { return px[size_t(t) * w + s]; }

    // Source-over blending for straight colours. The colours are weighted by their alphas and
    // divided by the resulting alpha, so a soft edge on an empty canvas keeps its full colour:
    // white at coverage 0.5 over transparent gives alpha 0.5 and (1 * 0.5 + 0) / 0.5 = 1, not a
    // darkened grey.
    void over(int s, int t, rgba c, float coverage)
    {
        if (s < 0 || t < 0 || s >= w || t >= h) return;
        float a = clamp01(c.a * coverage);
        // Besides saving work, this keeps the division below from meeting a zero alpha when source
        // and destination are both empty.
        if (a <= 0) return;
        rgba& d = at(s, t);
        float out = a + d.a * (1 - a);
        auto ch = [&](float src, float dst) { return (src * a + dst * d.a * (1 - a)) / out; };
        d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), out};
    }
};

// Local coordinates of one item: x across [0, W), y up [0, H), sampled at
// texel centres. A shape is a signed distance (negative inside); its edge is
// softened over one texel.
using distance_fn = std::function<float(float, float)>;
using colour_fn = std::function<rgba(float, float)>;

// A window onto the canvas: the shape works in coordinates from the item's own corner, and the
// loops in paint() cut off whatever part of it reaches beyond W x H.
struct area {
    canvas& c;
    int s0, t0, W, H;

    void paint(const distance_fn& shape, const colour_fn& colour)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float fx = x + 0.5f, fy = y + 0.5f;
                // A texel centre half a texel or more inside the edge gets full coverage, one
                // right on the edge gets 0.5, and one half a texel outside gets none. Shapes must
                // therefore return distances in texels for the edge to be one texel soft.
                float coverage = clamp01(0.5f - shape(fx, fy));
                if (coverage > 0) c.over(s0 + x, t0 + y, colour(fx, fy), coverage);
            }
    }
    void paint(const distance_fn& shape, rgba colour)
    {
        paint(shape, [colour](float, float) { return colour; });
    }
};

// Measures the distance to a rectangle shrunk by r on each side, then takes r off again, which
// rounds the corners. For a 10 x 10 square with r = 2, the point (10, 5) has qx = 5 - 3 = 2 and qy
// = -3, so the result is 2 - 2 = 0, on the edge; the corner (10, 10) gives 2.83 - 2 = 0.83,
// outside.
float rounded_rect(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - r;
}

// Distance to the nearest point of the stroke from a to b, less its half width, so both ends are
// round. f is the position of that point along the stroke, held to [0, 1]; when a and b coincide
// it stays 0 and the shape is a disc.
float segment(float x, float y, float ax, float ay, float bx, float by, float half_width)
{
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float f = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
    return std::hypot(px - dx * f, py - dy * f) - half_width;
}

// Convex polygon, corners counter-clockwise.
float polygon(float x, float y, const std::vector<std::pair<float, float>>& p)
{
    // The result is the largest of the signed distances to the edge lines, each negative on the
    // left of its edge. With clockwise corners the signs flip and nothing would be painted.
    // Neighbouring corners must differ, because the edge length is a divisor.
    float d = -1e9f;
    for (size_t i = 0; i < p.size(); ++i) {
        auto [ax, ay] = p[i];
        auto [bx, by] = p[(i + 1) % p.size()];
        float ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
        d = std::max(d, ((x - ax) * ey - (y - ay) * ex) / len);
    }
    return d;
}

// A land mask of the world: rows from the north, '#' land, '.' water; lines
// of any other shape (the "%" notes on its source) are passed over.
struct land_mask {
    int w = 0, h = 0;
    std::vector<char> land;   // row 0 the northernmost
    // Rows count from the north here but from the bottom in the canvas, so callers have to flip
    // the row. There is no range check.
    bool at(int col, int row) const { return land[size_t(row) * w + col] != 0; }
};

// The mask is built in a local and moved to out only once it is complete, so a failed read leaves
// out as it was. The first row found sets the width that the later rows must match.
bool read_land_mask(const std::filesystem::path& path, land_mask& out, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the land mask " + path.string();
        return false;
    }
    land_mask m;
    for (std::string line; std::getline(in, line);) {
        // With CRLF line ends the trailing '\r' would make each row look like a note, and the row
        // would be skipped below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.find_first_not_of("#.") != std::string::npos) continue;
        if (m.w == 0) m.w = int(line.size());
        if (int(line.size()) != m.w) {
            error = "the rows of the land mask " + path.string() + " differ in length";
            return false;
        }
        for (char c : line) m.land.push_back(c == '#');
        ++m.h;
    }
    if (m.h == 0) {
        error = "the land mask " + path.string() + " has no rows";
        return false;
    }
    out = std::move(m);
    return true;
}

// Texels from each water texel to the nearest land, across the date line too.
std::vector<int> distance_to_land(const land_mask& m)
{
    // -1 marks a texel not reached yet. It also stays the answer everywhere if the mask has no
    // land, and callers must expect it.
    std::vector<int> d(m.land.size(), -1);
    // A breadth-first search started from all land texels at once: the queue yields texels in
    // order of rising distance, so the first value a texel gets is its smallest. Steps go to the
    // four side neighbours, so a diagonal neighbour counts as 2.
    std::deque<int> todo;
    for (size_t i = 0; i < m.land.size(); ++i)
        if (m.land[i]) {
            d[i] = 0;
            todo.push_back(int(i));
        }
    while (!todo.empty()) {
        const int i = todo.front();
        todo.pop_front();
        const int col = i % m.w, row = i / m.w;
        // Columns wrap and rows do not. In a mask 10 wide, water in column 9 beside land in column
        // 0 of the same row gets distance 1. Adding m.w before the modulo keeps the column left of
        // 0 from going negative.
        const int next[4][2] = {{(col + 1) % m.w, row}, {(col + m.w - 1) % m.w, row}, {col, row - 1}, {col, row + 1}};
        for (const auto& n : next) {
            if (n[1] < 0 || n[1] >= m.h) continue;
            const int j = n[1] * m.w + n[0];
            if (d[j] >= 0) continue;
            d[j] = d[i] + 1;
            todo.push_back(j);
        }
    }
    return d;
}

// One painter serves all sheets. Methods report trouble through error rather than a return value,
// and painting goes on with the next item; main looks at error after a sheet's items have run. ft
// has to be initialised before a label is painted.
struct painter {
    const sheet_book& book;
    std::string bold_face;
    std::filesystem::path art_folder;   // where the description's files live
    FT_Library ft = nullptr;
    std::string error;
    // Land masks already read, keyed by the text of mask=, so map bands that share a mask read its
    // file once.
    std::map<std::string, land_mask> masks;

    // Widget art: grid=<cols>x<rows> cells, cell k (k = row x cols + col, row 0
    // at the bottom) flat in the k-th named colour of fills=a,b,... (taken in
    // turn) inside a one-texel border=, so a screenshot tells which cell was
    // drawn.
    void cells(canvas& c, const sheet_item& it)
    {
        // These defaults survive a partial match: "3" gives 3 columns and 1 row.
        int cols = 1, rows = 1;
        std::sscanf(it.get("grid", "1x1").c_str(), "%dx%d", &cols, &rows);
        std::vector<rgba> fills;
        // Names in fills= are written without the '@', which is added for the lookup. All of them
        // are resolved before the first texel is painted, so an unknown name leaves the item
        // unpainted.
        std::stringstream list(it.get("fills"));
        for (std::string name; std::getline(list, name, ',');) {
            sheet_colour sc;
            if (!book.colour("@" + name, sc)) {
                if (error.empty()) error = "line " + std::to_string(it.line) + ": '" + it.name + "' has no colour " + name;
                return;
            }
            fills.push_back(from(sc));
        }
        if (cols < 1 || rows < 1 || fills.empty()) {
            if (error.empty()) error = "line " + std::to_string(it.line) + ": '" + it.name + "' needs grid= and fills=";
            return;
        }
        const rgba edge = colour(it, "border");
        // Whole texels per cell; a remainder stays unpainted at the right and top. An item 100
        // wide with 3 columns gets cells of 33 and one spare column.
        const int cw = (it.s1 - it.s0) / cols, ch = (it.t1 - it.t0) / rows;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                // With 4 columns and 3 fills, the first cell of row 1 is k = 4 and takes fill 4 %
                // 3 = 1, the second name.
                const rgba fill = fills[std::size_t(row * cols + col) % fills.size()];
                for (int y = 0; y < ch; ++y)
                    for (int x = 0; x < cw; ++x) {
                        const bool on_edge = x == 0 || y == 0 || x == cw - 1 || y == ch - 1;
                        c.at(it.s0 + col * cw + x, it.t0 + row * ch + y) = on_edge ? edge : fill;
                    }
            }
    }
    // Reads the part before the first colon, so for a gradient key it returns the first colour and
    // for a plain key the whole value. On failure it keeps an earlier error if there is one and
    // returns transparent black, which lets the caller carry on.
    rgba colour(const sheet_item& item, const std::string& key, const std::string& fallback = "")
    {
        sheet_colour c;
        std::string text = item.get(key, fallback);
        size_t colon = text.find(':');
        if (!book.colour(text.substr(0, colon), c)) {
            if (error.empty()) error = "line " + std::to_string(item.line) + ": '" + item.name + "' needs " + key + "=";
            return {};
        }
        return from(c);
    }
    // key=top:bottom (or left:right across=s) gives a gradient; one colour is flat.
    colour_fn gradient(const sheet_item& item, const std::string& key, int W, int H)
    {
        std::string text = item.get(key);
        size_t colon = text.find(':');
        rgba a = colour(item, key);
        // The returned functions capture their colours and size by value because they outlive this
        // call.
        if (colon == std::string::npos) return [a](float, float) { return a; };
        sheet_colour cb;
        book.colour(text.substr(colon + 1), cb);
        rgba b = from(cb);
        if (item.get("across") == "s") return [a, b, W](float x, float) { return mix(a, b, x / W); };
        // y grows upwards, so the mix starts from the second colour: y near 0 gives the bottom
        // colour b and y near H the top colour a. With across=s the first colour is at the left.
        return [a, b, H](float, float y) { return mix(b, a, y / H); };
    }

    // The body of bars, panels, boxes and buttons: a rounded rectangle with a
    // border, filled flat or with a gradient, optionally with a title band and
    // a highlight line under its top edge.
    void body(area& a, const sheet_item& item, bool square_bottom = false)
    {
        float inset_s = item.number("inset_s", 0), inset_t = item.number("inset_t", 0);
        // The quarter texel pulls the outline in from the item's border. With no inset the
        // outermost texel centre is 0.25 inside the edge and gets coverage 0.75.
        float x0 = inset_s + 0.25f, y0 = inset_t + 0.25f, x1 = a.W - inset_s - 0.25f, y1 = a.H - inset_t - 0.25f;
        float r = item.number("radius", 3), border = item.number("border", 1);
        // Pushes the lower corners and the bottom border below the item, where paint() never goes,
        // so the sides run straight down to the last row. With radius 3 and no inset, y0 becomes
        // -3.75 and the rounding ends at -0.75, under the first texel centre at 0.5.
        if (square_bottom) y0 -= r + 1;
        auto outer = [=](float x, float y) { return rounded_rect(x, y, x0, y0, x1, y1, r); };
        auto inner = [=](float x, float y) {
            // Taking the border off the radius keeps the inner and outer arcs concentric, so the
            // border is equally wide round the corners. A border wider than the radius gives
            // square inner corners.
            return rounded_rect(x, y, x0 + border, y0 + border, x1 - border, y1 - border, std::max(r - border, 0.f));
        };
        // The edge colour fills the whole outline first and the fill then covers all but the
        // border. The reverse order would hide the fill.
        a.paint(outer, colour(item, "edge"));
        a.paint(inner, gradient(item, "fill", a.W, a.H));
        if (item.has("title")) {
            float band = item.number("title_h", 20);
            rgba title = colour(item, "title");
            // max() intersects two shapes: the inside of the border and everything above the
            // band's lower limit. The title thus follows the rounded top corners. In an item 100
            // high with border 1 and title_h 20, the band starts at 99.75 - 1 - 20 = 78.75.
            a.paint([=](float x, float y) { return std::max(inner(x, y), (y1 - border - band) - y); }, title);
        }
        if (item.has("shine")) {
            rgba shine = colour(item, "shine");
            // The highlight is one texel thick and centred one texel below the inner top edge. It
            // comes after the title so that it shows on the band too.
            float top = y1 - border - 1;
            a.paint([=](float x, float y) { return std::max(inner(x, y), std::fabs(y - top) - 0.5f); }, shine);
        }
    }

    // A triangle pointing dir, centred at (cx, cy), half size h.
    void triangle(area& a, const std::string& dir, float cx, float cy, float h, rgba ink)
    {
        // Each corner list runs counter-clockwise, as polygon() requires. A dir other than up,
        // down or left points right.
        std::vector<std::pair<float, float>> p;
        if (dir == "up")
            p = {{cx - h, cy - h * 0.6f}, {cx + h, cy - h * 0.6f}, {cx, cy + h * 0.7f}};
        else if (dir == "down")
            p = {{cx, cy - h * 0.7f}, {cx + h, cy + h * 0.6f}, {cx - h, cy + h * 0.6f}};
        else if (dir == "left")
            p = {{cx - h * 0.7f, cy}, {cx + h * 0.6f, cy - h}, {cx + h * 0.6f, cy + h}};
        else
            p = {{cx + h * 0.7f, cy}, {cx - h * 0.6f, cy + h}, {cx - h * 0.6f, cy - h}};
        a.paint([p](float x, float y) { return polygon(x, y, p); }, ink);
    }

    void icon(area& a, const sheet_item& item)
    {
        std::string shape = item.get("shape");
        // ink= and edge= are required, while mark= falls back to white, so shapes that draw no
        // mark need not give one.
        rgba ink = colour(item, "ink"), edge = colour(item, "edge"), mark = colour(item, "mark", "#ffffff");
        float W = a.W, H = a.H;
        auto framed = [&](const distance_fn& d) {
            a.paint(d, edge);
            // Adding 1 to a distance shrinks the shape by one texel, which leaves a rim of the
            // edge colour around the ink.
            a.paint([d](float x, float y) { return d(x, y) + 1; }, ink);
        };
        if (shape == "folder") {
            framed([=](float x, float y) {
                // min() joins two shapes into one, so the tab and the front share a single outline
                // with no rim between them.
                return std::min(rounded_rect(x, y, 0.5f, 1, W - 0.5f, H - 3, 1.5f),
                                rounded_rect(x, y, 0.5f, H - 5, W / 2, H - 1, 1));
            });
        } else if (shape == "page" || shape == "route" || shape == "flag") {
            framed([=](float x, float y) {
                // The second term cuts off the upper right corner along a diagonal. For a 12 x 12
                // icon the limit is x + y = 19.5, while the sheet's corner at (10.5, 11.5) sums to
                // 22 and is removed.
                return std::max(rounded_rect(x, y, 1.5f, 0.5f, W - 1.5f, H - 0.5f, 1), (x + y) - (W + H - 4.5f));
            });
            if (shape == "route") {
                a.paint(
                    [=](float x, float y) {
                        // The route and flag marks sit at fixed texel positions. They do not scale
                        // with the item as the page outline does, so a different icon size needs
                        // new numbers here.
                        return std::min(segment(x, y, 3.5f, 3, 6, 7, 0.6f), segment(x, y, 6, 7, 8.5f, 5, 0.6f));
                    },
                    mark);
            } else if (shape == "flag") {
                a.paint(
                    [=](float x, float y) {
                        return std::min(segment(x, y, 4, 2.5f, 4, 9, 0.5f),
                                        polygon(x, y, {{4, 6}, {8.5f, 7.5f}, {4, 9}}));
                    },
                    mark);
            } else {
                for (float line : {3.5f, 5.5f, 7.5f})
                    a.paint([=](float x, float y) { return segment(x, y, 3.5f, line, W - 4, line, 0.5f); }, mark);
            }
        } else if (shape == "plane") {
            framed([=](float x, float y) {
                // A long upright stroke, a wide one at 58% of the height and a short one near the
                // bottom, joined before framing so the rim runs round the whole figure.
                return std::min({segment(x, y, W / 2, 1.5f, W / 2, H - 1.5f, 1.2f),
                                 segment(x, y, 1.5f, H * 0.58f, W - 1.5f, H * 0.58f, 1.1f),
                                 segment(x, y, W * 0.3f, 2, W * 0.7f, 2, 0.9f)});
            });
        } else if (shape == "airfoil") {
            framed([=](float x, float y) {
                float dx = (x - W * 0.42f) / (W * 0.48f), dy = (y - H / 2) / (H * 0.26f);
                // An approximate distance to an ellipse: exact straight above and below the
                // centre, too small towards the left and right ends. The rim is therefore wider
                // there, about 0.48 / 0.26 = 1.85 texels when W equals H.
                return (std::hypot(dx, dy) - 1) * H * 0.26f;
            });
        } else if (shape == "diamond") {
            framed([=](float x, float y) {
                return polygon(x, y, {{W / 2, 0.5f}, {W - 0.5f, H / 2}, {W / 2, H - 0.5f}, {0.5f, H / 2}});
            });
        } else if (shape == "cube") {
            framed([=](float x, float y) { return rounded_rect(x, y, 1.5f, 1.5f, W - 1.5f, H - 1.5f, 1); });
            a.paint(
                [=](float x, float y) {
                    return std::min(segment(x, y, 2.5f, H - 4.5f, W - 2.5f, H - 4.5f, 0.5f),
                                    segment(x, y, W - 4.5f, 2.5f, W - 4.5f, H - 2.5f, 0.5f));
                },
                mark);
        } else if (shape == "play") {
            framed([=](float x, float y) { return std::hypot(x - W / 2, y - H / 2) - W / 2 + 0.5f; });
            triangle(a, "right", W / 2 + 0.5f, H / 2, 2.8f, mark);
        } else if (error.empty()) {
            error = "line " + std::to_string(item.line) + ": unknown icon shape '" + shape + "'";
        }
    }

    // Computes each texel's final colour and stores it directly, replacing what was there, always
    // opaque. The alphas of glow= and lines= serve as strengths of the effect. The darkening comes
    // last so that it dims the light and the lines as well.
    void backdrop(area& a, const sheet_item& item)
    {
        colour_fn base = gradient(item, "fill", a.W, a.H);
        rgba line = colour(item, "lines");
        rgba glow = colour(item, "glow");
        float W = a.W, H = a.H;
        for (int y = 0; y < a.H; ++y)
            for (int x = 0; x < a.W; ++x) {
                float fx = x + 0.5f, fy = y + 0.5f;
                rgba c = base(fx, fy);
                // soft light from the upper left
                float g = std::exp(-std::hypot(fx - W * 0.25f, fy - H * 0.8f) / (W * 0.45f));
                c = mix(c, glow, g * glow.a);
                // faint contour lines of a smooth field, like an elevation chart
                float field = std::sin(fx * 0.0071f + std::sin(fy * 0.0053f) * 2.1f) +
                              std::cos(fy * 0.0067f - std::sin(fx * 0.0041f) * 1.7f);
                // The field lies in [-2, 2], so field * 6 + 12 lies in [0, 24] and fmod never sees
                // a negative value, which would break the pattern below zero. band is 0 where the
                // fraction is 0.5, giving a line for every 1/6 step of the field.
                float band = std::fabs(std::fmod(field * 6 + 12, 1.f) - 0.5f);
                // The line fades to nothing at band = 1/16, so it looks wider where the field is
                // flat and thinner where it is steep.
                float strength = clamp01(1 - band * 16) * line.a;
                c = mix(c, line, strength);
                // darker towards the edges
                float vx = fx / W - 0.5f, vy = fy / H - 0.5f;
                // The factor is 1 at the centre and about 1 - 0.5 * 0.9 = 0.55 in the corners.
                float v = clamp01(1 - (vx * vx + vy * vy) * 0.9f);
                c = {c.r * v, c.g * v, c.b * v, 1};
                a.c.at(a.s0 + x, a.t0 + y) = c;
            }
    }

    // One band of the world map: the mask stretched over the item, water in
    // sea= (deep:shore, the shore colour fading out over a few texels from the
    // coast), land in land= (one colour, or latitude:colour stops from the
    // equator to the pole), and with grid= a frame on the texels round every
    // cell of cell= texels, so a cell drawn alone shows its whole outline.
    void worldmap(area& a, const sheet_item& it)
    {
        const std::string mask_name = it.get("mask");
        auto found = masks.find(mask_name);
        if (found == masks.end()) {
            land_mask m;
            if (!read_land_mask(art_folder / mask_name, m, error)) return;
            found = masks.emplace(mask_name, std::move(m)).first;
        }
        const land_mask& m = found->second;
        // Mask and item must agree texel for texel; nothing is scaled. The lookups below depend on
        // this, as they use the item's x and row as mask indices unchecked.
        if (m.w != a.W || m.h != a.H) {
            if (error.empty())
                error = "line " + std::to_string(it.line) + ": the land mask is " + std::to_string(m.w) + " x " +
                        std::to_string(m.h) + ", the map band " + std::to_string(a.W) + " x " + std::to_string(a.H);
            return;
        }
        const std::string sea = it.get("sea");
        const size_t colon = sea.find(':');
        const rgba deep = colour(it, "sea");
        rgba shore = deep;
        if (colon != std::string::npos) {
            sheet_colour c;
            book.colour(sea.substr(colon + 1), c);
            shore = from(c);
        }
        // land= stops: "latitude:colour,..." with latitudes rising
        std::vector<std::pair<float, rgba>> stops;
        const std::string land = it.get("land");
        // A leading '#' or '@' means one colour for all land. It becomes a single stop at latitude
        // 0, and the loop over stops then leaves it unchanged at every latitude.
        if (!land.empty() && (land[0] == '#' || land[0] == '@')) {
            stops.push_back({0.f, colour(it, "land")});
        } else {
            std::stringstream list(land);
            for (std::string stop; std::getline(list, stop, ',');) {
                const size_t at = stop.find(':');
                sheet_colour c;
                if (at == std::string::npos || !book.colour(stop.substr(at + 1), c)) {
                    if (error.empty()) error = "line " + std::to_string(it.line) + ": land= stop '" + stop + "'";
                    return;
                }
                stops.push_back({std::strtof(stop.substr(0, at).c_str(), nullptr), from(c)});
            }
        }
        if (stops.empty()) {
            if (error.empty()) error = "line " + std::to_string(it.line) + ": '" + it.name + "' needs land=";
            return;
        }
        const bool grid = it.has("grid");
        // The value of grid= is the line colour, and its alpha sets how strongly the lines cover
        // the map.
        const rgba grid_ink = grid ? colour(it, "grid") : rgba{};
        const int cell = int(it.number("cell", 14));
        const std::vector<int> reach = distance_to_land(m);
        const float shore_texels = 3;
        for (int y = 0; y < a.H; ++y)
            for (int x = 0; x < a.W; ++x) {
                // The canvas counts rows from the bottom and the mask from the north.
                const int row = a.H - 1 - y;
                rgba c;
                if (m.at(x, row)) {
                    // Taken at the row's centre, with both hemispheres folded together. At 180
                    // rows, row 0 gives 89.5 and row 179 gives |-89.5| = 89.5.
                    const float latitude = std::fabs(90.f - 180.f * (row + 0.5f) / a.H);
                    c = stops.front().second;
                    // Walks the stops upwards, which is why latitudes must rise. With 0:A, 60:B,
                    // 90:C, latitude 45 gives mix(A, B, 0.75) and the next stop leaves it alone;
                    // latitude 75 first becomes B, then mix(B, C, 0.5). Latitudes outside the
                    // stops take the nearest end colour.
                    for (size_t k = 1; k < stops.size(); ++k) {
                        const auto& [l0, c0] = stops[k - 1];
                        const auto& [l1, c1] = stops[k];
                        if (latitude >= l1) c = c1;
                        else if (latitude > l0) c = mix(c0, c1, (latitude - l0) / (l1 - l0));
                    }
                } else {
                    const float d = float(reach[size_t(row) * m.w + x]);
                    // Water touching the coast has d = 1 and gets the pure shore colour, d = 2
                    // gets two thirds of it, and from d = 4 on it is deep. A negative d means the
                    // mask has no land, so all water is deep.
                    c = mix(deep, shore, d < 0 ? 0 : clamp01(1 - (d - 1) / shore_texels));
                }
                // A cell size of zero or less gives 1 for both, which matches none of the line
                // tests below and so draws no grid.
                const int sx = cell > 0 ? x % cell : 1, sy = cell > 0 ? y % cell : 1;
                // Both the first and last texel of a cell carry the line, so neighbouring cells
                // together show one two texels wide: at cell 14, columns 13 and 14.
                if (grid && (sx == 0 || sx == cell - 1 || sy == 0 || sy == cell - 1))
                    c = mix(c, {grid_ink.r, grid_ink.g, grid_ink.b, 1}, grid_ink.a);
                c.a = 1;
                a.c.at(a.s0 + x, a.t0 + y) = c;
            }
    }

    // Deleter for the unique_ptr in label(), so the face is closed on every way out of that
    // method.
    struct face_closer {
        void operator()(FT_Face f) const { FT_Done_Face(f); }
    };

    // Words set in the bold face in every band of the sheet, centred in their
    // column span; the size steps down until the ink keeps 3 texels clear of
    // both ends of the span.
    void label(canvas& c, const sheet_desc& sheet, const sheet_item& item)
    {
        FT_Face raw = nullptr;
        if (FT_New_Face(ft, bold_face.c_str(), 0, &raw)) {
            error = "cannot open the face " + bold_face;
            return;
        }
        std::unique_ptr<FT_FaceRec_, face_closer> face(raw);
        std::vector<uint32_t> text;
        std::string utf8 = item.get("text");
        // Decodes UTF-8: the lead byte tells how many bytes follow and 0x3F >> extra keeps its
        // payload bits. C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 233, the letter é. The
        // length test stops a sequence cut short at the end of the text.
        for (size_t i = 0; i < utf8.size();) {
            unsigned char b = utf8[i];
            int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
            text.push_back(cp);
            i += extra + 1;
        }
        int span = item.s1 - item.s0;
        // Each round lays out the whole text at one pixel size before any texel is painted, so a
        // size that is too wide leaves no trace on the canvas.
        for (int px = int(item.number("size", 14)); px >= 6; --px) {
            FT_Set_Pixel_Sizes(face.get(), 0, px);
            struct glyph_ink {
                int x, top;
                FT_Bitmap bitmap;
            };
            // FreeType reuses the face's glyph slot on the next load, so each bitmap is copied.
            // The pointers kept in glyphs stay valid while storage grows, because moving the inner
            // vectors does not move their bytes.
            std::vector<std::vector<unsigned char>> storage;
            std::vector<glyph_ink> glyphs;
            int pen = 0, left = 1 << 30, right = -(1 << 30);
            FT_UInt previous = 0;
            for (uint32_t cp : text) {
                FT_UInt index = FT_Get_Char_Index(face.get(), cp);
                // Glyph index 0 means the face lacks the character, and no kerning is asked for
                // next to it. Kerning and advance come in 1/64 pixel, hence the shifts by 6.
                if (previous && index) {
                    FT_Vector kern;
                    FT_Get_Kerning(face.get(), previous, index, FT_KERNING_DEFAULT, &kern);
                    pen += kern.x >> 6;
                }
                previous = index;
                if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER)) continue;
                FT_GlyphSlot g = face->glyph;
                storage.emplace_back(g->bitmap.buffer, g->bitmap.buffer + size_t(g->bitmap.pitch) * g->bitmap.rows);
                FT_Bitmap copy = g->bitmap;
                copy.buffer = storage.back().data();
                glyphs.push_back({pen + g->bitmap_left, g->bitmap_top, copy});
                // Blank glyphs such as a space move the pen but do not count as ink, so spaces at
                // either end do not shift the centring.
                if (g->bitmap.width > 0) {
                    left = std::min(left, pen + g->bitmap_left);
                    right = std::max(right, pen + g->bitmap_left + int(g->bitmap.width));
                }
                pen += g->advance.x >> 6;
            }
            // The 7 is 3 texels on each side plus one for an odd remainder: in a span of 60, ink
            // of 53 leaves 3 on the left and 4 on the right. Size 6 is drawn even if it does not
            // fit.
            if (right - left > span - 7 && px > 6) continue;
            int cap = 0;
            // Vertical centring uses the height of a capital H rather than the ink of this text,
            // so labels with and without descenders share a baseline. This load overwrites the
            // glyph slot, which is harmless once the bitmaps are copied.
            if (!FT_Load_Char(face.get(), 'H', FT_LOAD_RENDER)) cap = face->glyph->bitmap_top;
            // Subtracting left centres the ink itself, not the pen's starting point.
            int origin = item.s0 + (span - (right - left)) / 2 - left;
            // The label supplies the columns and each band item of the sheet supplies rows and
            // colours, so one label line is painted once per band. The label's own t range plays
            // no part.
            for (const auto& band : sheet.items) {
                if (band.kind != "band") continue;
                rgba ink = colour(band, "ink");
                int baseline = band.t0 + (band.t1 - band.t0 - cap) / 2;
                // Pass 0 paints the shadow one texel right and down, pass 1 the ink over it.
                // Without a shadow= the loop starts at pass 1.
                for (int pass = band.has("shadow") ? 0 : 1; pass < 2; ++pass) {
                    rgba paint = pass == 0 ? colour(band, "shadow") : ink;
                    int dx = pass == 0 ? 1 : 0, dy = pass == 0 ? -1 : 0;
                    for (const auto& g : glyphs)
                        for (unsigned row = 0; row < g.bitmap.rows; ++row)
                            for (unsigned col = 0; col < g.bitmap.width; ++col) {
                                float coverage = g.bitmap.buffer[row * g.bitmap.pitch + col] / 255.f;
                                // Bitmap rows run downwards from top, canvas rows upwards. With
                                // baseline 5 and top 10, row 0 lands on t = 14 and row 9 on t = 5.
                                // over() drops what falls outside the sheet.
                                c.over(origin + g.x + int(col) + dx, baseline + g.top - 1 - int(row) + dy, paint,
                                       coverage);
                            }
                }
            }
            return;
        }
    }

    // Paints one item by its kind and then repeats the top row where the item runs past the sheet.
    // Items blend over or replace what earlier ones left, so their order in the description
    // matters.
    void item(canvas& c, const sheet_desc& sheet, const sheet_item& it)
    {
        // An item may end above the sheet's top. The area covers just the rows inside, so shapes
        // are sized and centred on that visible part.
        int top = std::min(it.t1, c.h);
        area a{c, it.s0, it.t0, it.s1 - it.s0, top - it.t0};
        const std::string& k = it.kind;
        if (k == "bar" || k == "panel" || k == "box") {
            body(a, it);
            if (it.has("chevron"))
                triangle(a, "down", float(it.number("chevron", 0)), a.H / 2.f, 4.5f, colour(it, "mark"));
        } else if (k == "tab") {
            body(a, it, true);
        } else if (k == "arrow" || k == "button") {
            // Without fill= only the triangle is drawn and the texels around it keep what they
            // had.
            if (it.has("fill")) body(a, it);
            triangle(a, it.get("dir", "up"), a.W / 2.f, a.H / 2.f, float(it.number("size", std::min(a.W, a.H) * 0.28)),
                     colour(it, "mark"));
        } else if (k == "check") {
            float W = a.W, H = a.H, w = float(it.number("weight", 1.4));
            a.paint(
                [=](float x, float y) {
                    return std::min(segment(x, y, W * 0.24f, H * 0.52f, W * 0.43f, H * 0.3f, w),
                                    segment(x, y, W * 0.43f, H * 0.3f, W * 0.78f, H * 0.76f, w));
                },
                colour(it, "mark"));
        } else if (k == "close") {
            body(a, it);
            float W = a.W, H = a.H, w = float(it.number("weight", 1.2));
            a.paint(
                [=](float x, float y) {
                    return std::min(segment(x, y, W * 0.3f, H * 0.3f, W * 0.7f, H * 0.7f, w),
                                    segment(x, y, W * 0.3f, H * 0.7f, W * 0.7f, H * 0.3f, w));
                },
                colour(it, "mark"));
        } else if (k == "radio" || k == "knob") {
            float W = a.W, H = a.H, r = std::min(W, H) / 2 - 0.75f, border = float(it.number("border", 1));
            a.paint([=](float x, float y) { return std::hypot(x - W / 2, y - H / 2) - r; }, colour(it, "edge"));
            a.paint([=](float x, float y) { return std::hypot(x - W / 2, y - H / 2) - r + border; },
                    gradient(it, "fill", a.W, a.H));
        } else if (k == "dot") {
            float W = a.W, H = a.H, r = float(it.number("radius", 3.5));
            a.paint([=](float x, float y) { return std::hypot(x - W / 2, y - H / 2) - r; }, colour(it, "mark"));
        } else if (k == "dial") {
            float W = a.W, H = a.H, r = std::min(W, H) / 2 - 1;
            a.paint([=](float x, float y) { return std::hypot(x - W / 2, y - H / 2) - r; }, colour(it, "edge"));
            a.paint([=](float x, float y) { return std::hypot(x - W / 2, y - H / 2) - r + 2; },
                    gradient(it, "fill", a.W, a.H));
            rgba mark = colour(it, "mark");
            for (int i = 0; i < 12; ++i) {
                // Twelve ticks 30 degrees apart. Sine for x and cosine for y start at the top and
                // go clockwise. Every third tick is 6 texels long, from r - 9 to r - 3, and the
                // others 3.
                float angle = float(i * std::numbers::pi / 6), inner = i % 3 == 0 ? r - 9 : r - 6;
                float sx = std::sin(angle), cy = std::cos(angle);
                a.paint(
                    [=](float x, float y) {
                        return segment(x, y, W / 2 + sx * inner, H / 2 + cy * inner, W / 2 + sx * (r - 3),
                                       H / 2 + cy * (r - 3), 0.7f);
                    },
                    mark);
            }
        } else if (k == "needle") {
            float W = a.W, H = a.H;
            a.paint(
                [=](float x, float y) {
                    return polygon(x, y, {{W / 2, 0.5f}, {W - 1.5f, H * 0.45f}, {W / 2, H - 0.5f}, {1.5f, H * 0.45f}});
                },
                gradient(it, "fill", a.W, a.H));
        } else if (k == "icon") {
            icon(a, it);
        } else if (k == "cells") {
            cells(c, it);
        } else if (k == "theme" || k == "fill") {
            // Written straight into the canvas rather than blended, so the texels take exactly
            // this colour and alpha whatever was painted before.
            rgba flat = colour(it, "colour");
            for (int y = 0; y < a.H; ++y)
                for (int x = 0; x < a.W; ++x) c.at(it.s0 + x, it.t0 + y) = flat;
        } else if (k == "backdrop") {
            backdrop(a, it);
        } else if (k == "worldmap") {
            worldmap(a, it);
        } else if (k == "label") {
            label(c, sheet, it);
        } else if (k != "band" && error.empty()) {
            error = "line " + std::to_string(it.line) + ": unknown kind of art '" + k + "'";
        }
        // Rows past the top edge wrap to the bottom of the sheet: they repeat the
        // top row, so a repeating and a clamping sampler draw the same edge.
        for (int t = c.h; t < it.t1; ++t)
            for (int s = it.s0; s < it.s1; ++s) c.at(s, t - c.h) = c.at(s, c.h - 1);
    }
};

// True only if libpng got through the whole image and the file closed without error.
bool write_png(const std::string& path, const canvas& c, bool alpha)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    int channels = alpha ? 4 : 3;
    // Both vectors are built before setjmp. An error inside libpng jumps back to that point, so
    // anything with a destructor created after it could be skipped over.
    std::vector<png_byte> rows(size_t(c.w) * c.h * channels);
    for (int y = 0; y < c.h; ++y) // the file's first row is the sheet's top row
        for (int x = 0; x < c.w; ++x) {
            const rgba& p = c.px[size_t(c.h - 1 - y) * c.w + x];
            png_byte* out = &rows[(size_t(y) * c.w + x) * channels];
            float values[4] = {p.r, p.g, p.b, p.a};
            // Clamping comes before the cast, which could not hold values outside 0 to 255.
            // Rounding takes 0.5 to 128. With three channels the alpha is simply left out and the
            // colours are not blended with anything.
            for (int k = 0; k < channels; ++k) out[k] = png_byte(std::lround(clamp01(values[k]) * 255));
        }
    std::vector<png_bytep> row_pointers(c.h);
    for (int y = 0; y < c.h; ++y) row_pointers[y] = &rows[size_t(y) * c.w * channels];
    // libpng reports errors by jumping back here with a nonzero value, which skips the block and
    // leaves ok false. The same path serves when the structures could not be allocated.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, c.w, c.h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The fixed-point form counts in 1/100000, so 45455 is 1/2.2.
        png_set_gAMA_fixed(png, info, 45455);
        png_set_rows(png, info, row_pointers.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // fclose stands first so that the file is closed even after a failure. It also flushes the
    // last bytes, so a full disk can first show up here.
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Exit status 2 means wrong usage, 1 a failure in reading, painting or writing, 0 success. The
// first sheet that fails ends the run, and sheets already written stay on disk.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <description> <embed folder> <stage folder> <bold face>\n", argv[0]);
        return 2;
    }
    sheet_book book;
    std::string error;
    if (!sheet_read_file(argv[1], book, error)) {
        std::fprintf(stderr, "sheet_painter: %s\n", error.c_str());
        return 1;
    }
    // The initialisers follow the order of the painter's fields. book is held by reference and
    // must outlive p; masks are looked up beside the description file, whatever the working
    // directory.
    painter p{book, argv[4], std::filesystem::path(argv[1]).parent_path(), nullptr, {}, {}};
    if (FT_Init_FreeType(&p.ft)) {
        std::fprintf(stderr, "sheet_painter: FreeType does not start\n");
        return 1;
    }
    int status = 0;
    for (const auto& sheet : book.sheets) {
        canvas c(sheet.width, sheet.height);
        for (const auto& it : sheet.items) p.item(c, sheet, it);
        // Checked before writing, so a sheet with a faulty item is never written.
        if (!p.error.empty()) {
            std::fprintf(stderr, "sheet_painter: %s: %s\n", argv[1], p.error.c_str());
            status = 1;
            break;
        }
        std::filesystem::path folder = sheet.stage_folder.empty() ? std::filesystem::path(argv[2])
                                                                  : std::filesystem::path(argv[3]) / sheet.stage_folder;
        // A folder that cannot be created is not reported here; it shows up when write_png fails
        // to open the file.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string path = (folder / sheet.file).string();
        if (!write_png(path, c, sheet.alpha)) {
            std::fprintf(stderr, "sheet_painter: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
    }
    // The breaks above lead here too, so FreeType is shut down after a failed sheet as well.
    FT_Done_FreeType(p.ft);
    return status;
}
