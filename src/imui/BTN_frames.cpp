/*
 * Draws the toolkit's bars, scroll bars, panels and heading dial from texture sheets. Tables
 * describe a frame as strips of a first cap, a repeated tile and a last cap; tile_count says how
 * many tiles a length needs, and tiled hands the pieces to a callback that turns them into quads.
 * A panel runs this twice, rows outside and columns inside, while scroll bars stretch one middle
 * piece instead. The sheet and colour are set before each batch of quads is opened. The dial is
 * the exception in that it also takes input, writing the heading back while the mouse is held on
 * it.
 */
#include "BTN_frames.h"

#include "BTN_focus.h"
#include "OGL_2d.h"
#include "OGL_immediate.h"
#include "OGL_text.h"
#include "OGL_transform.h"
#include "UTL_app_info.h"
#include "ZAZOVO_alert.h"
#include "mnw.h"
#include "tman_refs.h"
#include "wins.h"

#include <cmath>

// The slice tables and the tile arithmetic stay in single precision: the
// tile counts of the tables (a zero-height row of style 19 among them) come
// out of float sums, and a double would land a tile on the other side.

namespace {

// ---------------------------------------------------------------------------
// slices

struct slice {
    // In these tables the drawn length equals the texel span, one unit per texel, except for the
    // scroll bars' middle piece, whose length is 0 because it is stretched.
    float length, from, to;   // drawn length; texel range on the sheet
};

struct strip {
    slice first, tile, last;
};

// The size is the divisor that turns texels into texture coordinates, so it has to match the sheet
// the table entries were measured on.
struct sheet {
    int ref;
    float width, height;   // texels
};

constexpr sheet k_interface{tman_ref_interface, 512, 512};
constexpr sheet k_elements{tman_ref_elements, 1024, 128};

// How many texels a shortened tile keeps. With a first cap of 10 and a tile of 80, a tile cut to
// 40 units keeps 40 texels under one_per_unit, but 40 * 80 / 90, about 35.6, under proportional,
// which stretches it slightly.
enum class short_tile { proportional, one_per_unit };

// A quad in the sheet's texels, corners from the lower left clockwise.
void rect(const sheet& sh, float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2)
{
    s1 /= sh.width;
    s2 /= sh.width;
    t1 /= sh.height;
    t2 /= sh.height;
    OGL_2dquad_corner(x1, y1, s1, t1);
    OGL_2dquad_corner(x1, y2, s1, t2);
    OGL_2dquad_corner(x2, y2, s2, t2);
    OGL_2dquad_corner(x2, y1, s2, t1);
}

// The added one covers the remainder. For caps of 10 and a tile of 80, a total of 200 gives
// int(180 / 80) + 1 = 3, the third tile being cut to 20 units. An exact fit, such as 180, also
// gives 3, and the last tile then has no width. Totals shorter than the caps can give zero or a
// negative count, which callers must handle.
int tile_count(float total, const strip& st)
{
    return int((total - st.first.length - st.last.length) / st.tile.length) + 1;
}

// The caps and count tiles along [start, start + total]; each piece goes to
// emit(from, to, texel from, texel to). A tile running past the last cap
// stops there and keeps only part of its texels, none when it starts past.
template <class Emit>
void tiled(const strip& st, float start, float total, int count, short_tile rule, Emit emit)
{
    // limit is where the last cap begins, measured from start like begin and end below.
    const float a = st.first.length, u = st.tile.length, limit = total - st.last.length;
    const float tile_texels = st.tile.to - st.tile.from;
    emit(start, start + a, st.first.from, st.first.to);
    for (int i = 0; i < count; ++i) {
        // Both edges are computed from the index, not summed up, so the end of one tile and the
        // beginning of the next are the same float and no seam opens between them.
        const float begin = a + float(i) * u;
        float end = a + float(i + 1) * u;
        float texels = tile_texels;
        if (end > limit) {
            end = limit;
            const float length = end - begin;
            texels = rule == short_tile::one_per_unit ? length : length * u / (a + u);
            // A tile that starts past the limit has a negative length; the clamp keeps its texels
            // from running backwards into the neighbouring art.
            texels = std::fmin(std::fmax(texels, 0.0f), tile_texels);
        }
        emit(start + begin, start + end, st.tile.from, st.tile.from + texels);
    }
    emit(start + limit, start + total, st.last.from, st.last.to);
}

// The assertion alert does not come back on the main thread; should it,
// the call draws nothing.
void bad_call(const char* message, const std::string& line4 = std::string())
{
    ZAZOVO_ALERT(message, "", "", line4, ZAZOVO_alert_assert);
}

bool whole(float v)
{
    return v == std::round(v);
}

// ---------------------------------------------------------------------------
// bars

struct bar_style {
    // Entries are found by style - 1. The strip runs along x, while below and above are fixed, so
    // a bar grows in width only.
    const sheet* sh;
    float below, above;   // vertical extent around the y centre
    float t_from, t_to;
    strip x;
    // Added to the rounded width; an even value here keeps the half width whole.
    float extra;
};

const bar_style k_bars[] = {
    {&k_interface, -16, 10, 487, 513, {{10, 1, 11}, {80, 11, 91}, {10, 91, 101}}, 0},
    {&k_interface, -16, 10, 487, 513, {{20, 102, 122}, {60, 122, 182}, {20, 182, 202}}, 0},
    {&k_interface, -13, 13, 486, 512, {{10, 304, 314}, {32, 314, 346}, {10, 346, 356}}, 0},
    {&k_interface, -13, 13, 459, 485, {{10, 304, 314}, {32, 314, 346}, {10, 346, 356}}, 0},
    {&k_interface, -8, 8, 161, 177, {{10, 112, 122}, {8, 122, 130}, {10, 130, 140}}, 0},
    {&k_interface, -8, 8, 161, 177, {{10, 83, 93}, {8, 93, 101}, {10, 101, 111}}, 0},
    {&k_interface, -12, 12, 242, 266, {{10, 240, 250}, {45, 250, 295}, {10, 295, 305}}, 0},
    {&k_interface, -8, 8, 219, 235, {{7, 289, 296}, {2, 296, 298}, {7, 298, 305}}, 0},
    {&k_interface, -13, 13, 133, 159, {{10, 262, 272}, {31, 272, 303}, {10, 303, 313}}, 4},
    {&k_interface, -12, 12, 488, 512, {{26, 357, 383}, {16, 383, 399}, {26, 399, 425}}, 4},
    {&k_elements, -15.5f, 15.5f, 96, 127, {{16, 926, 942}, {16, 942, 958}, {16, 958, 974}}, 0},
    {&k_elements, -15.5f, 15.5f, 96, 127, {{16, 975, 991}, {16, 991, 1007}, {16, 1007, 1023}}, 0},
    {&k_elements, -15.5f, 15.5f, 96, 127, {{16, 877, 893}, {16, 893, 909}, {16, 909, 925}}, 0},
};

// Used upright by BTN_frame0: the texel ranges are rows of the sheet (t), not columns.
constexpr strip k_frame0{{10, 248, 258}, {20, 258, 278}, {10, 278, 288}};

// Scroll bar pieces: the middle stretched, the caps at their length.
struct scroll_style {
    float half_across, reach;   // reach: how far the caps stick out beyond the ends
    strip along;                // the tile's length is unused
    float other_from, other_to;
};

// Indexed by style directly. In entries 0 and 1 the strip runs along s for BTN_frame_x, in 2 and 3
// along t for BTN_frame_y; other_from and other_to are the range on the other axis.
const scroll_style k_scroll[] = {
    {10, 4, {{8, 135, 143}, {0, 143, 168}, {8, 168, 176}}, 235, 255},
    {9, 6, {{10, 125, 135}, {0, 135, 143}, {10, 143, 153}}, 216, 234},
    {10, 4, {{14, 248, 262}, {0, 262, 274}, {14, 274, 288}}, 102, 122},
    {9, 5, {{10, 239, 249}, {0, 249, 255}, {10, 255, 265}}, 83, 101},
};

// ---------------------------------------------------------------------------
// panels

struct panel_style {
    // Entries are found by style - 14. lx and by shift the lower left corner outwards, while wx
    // and hy are the whole growth in size: with 9, 14, 18, 18 the panel reaches 9 units out on the
    // left and right, 14 below and 4 above.
    const sheet* sh;
    float lx, by, wx, hy;   // how far the panel reaches beyond the rectangle
    strip columns, rows;
    int caption_colour;
};

const panel_style k_panels[] = {
    {&k_interface, 9, 14, 18, 18, {{35, 1, 36}, {30, 36, 66}, {35, 66, 101}},
     {{30, 358, 388}, {40, 388, 428}, {30, 428, 458}}, 49},
    {&k_interface, 9, 14, 18, 18, {{35, 102, 137}, {30, 137, 167}, {35, 167, 202}},
     {{30, 358, 388}, {40, 388, 428}, {30, 428, 458}}, 52},
    {&k_interface, 9, 14, 18, 18, {{35, 203, 238}, {30, 238, 268}, {35, 268, 303}},
     {{30, 358, 388}, {40, 388, 428}, {30, 428, 458}}, 52},
    {&k_interface, 9, 14, 18, 18, {{35, 304, 339}, {30, 339, 369}, {35, 369, 404}},
     {{30, 358, 388}, {40, 388, 428}, {30, 428, 458}}, 52},
    {&k_interface, 9, 14, 18, 18, {{35, 405, 440}, {30, 440, 470}, {35, 470, 505}},
     {{30, 358, 388}, {40, 388, 428}, {30, 428, 458}}, 56},
    {&k_interface, 2, 2, 4, 4, {{23.8f, 1, 24.8f}, {20.4f, 24.8f, 45.2f}, {23.8f, 45.2f, 69}},
     {{20.4f, 289, 309.4f}, {27.2f, 309.4f, 336.6f}, {20.4f, 336.6f, 357}}, 52},
    {&k_interface, 8, 13, 16, 15, {{20, 70, 90}, {2, 90, 92}, {20, 92, 112}},
     {{26, 315, 341}, {2, 341, 343}, {14, 343, 357}}, 52},
    {&k_interface, 15, 15, 30, 30, {{14.7f, 113, 127.7f}, {12.6f, 127.7f, 140.3f}, {14.7f, 140.3f, 155}},
     {{12.6f, 315, 327.6f}, {16.8f, 327.6f, 344.4f}, {12.6f, 344.4f, 357}}, 52},
    {&k_interface, 6, 9, 12, 13, {{15.4f, 440, 455.4f}, {13.2f, 455.4f, 468.6f}, {15.4f, 468.6f, 484}},
     {{13.2f, 12, 25.2f}, {17.6f, 25.2f, 42.8f}, {13.2f, 42.8f, 56}}, 52},
    {&k_elements, 1, 1, 2, 2, {{14.35f, 982, 996.35f}, {12.3f, 996.35f, 1008.65f}, {14.35f, 1008.65f, 1023}},
     {{12.3f, 2, 14.3f}, {16.4f, 14.3f, 30.7f}, {12.3f, 30.7f, 43}}, 52},
};

// One row of a panel: its columns from left to right, one batch.
void panel_row(const panel_style& ps, float left, float width, int columns, float bottom, float top, float t_from,
               float t_to)
{
    // Counts of 0 and -1 still draw the two caps without a tile between them; anything lower
    // leaves the row out. The test comes before glBegin so that no batch is left open.
    if (columns < -1) return;
    OGL_glBegin(GL_QUADS);
    tiled(ps.columns, left, width, columns, short_tile::one_per_unit, [&](float x1, float x2, float s1, float s2) {
        rect(*ps.sh, x1, bottom, x2, top, s1, t_from, s2, t_to);
    });
    OGL_glEnd();
}

} // namespace

// ---------------------------------------------------------------------------
// bars

void BTN_frame1(int style, float x, float y, float width, int colour, float alpha)
{
    if (style < 1 || style > 13) return bad_call("Bad BTN_frame1 call!");
    const bar_style& b = k_bars[style - 1];
    // Rounding half the width makes the total even, so with a rounded centre both ends fall on
    // whole units. A width of 101 becomes 102, and around x = 200 the bar starts at 149.
    const float total = 2.0f * std::round(width * 0.5f) + b.extra;
    const int count = tile_count(total, b.x);
    if (count < -1) return;
    const float left = std::round(x) - total * 0.5f;
    const float bottom = y + b.below, top = y + b.above;
    // This has to come before glBegin, since OpenGL does not allow a texture to be bound inside a
    // batch.
    OGL_2dquad_state(b.sh->ref, colour, alpha, 1, ogl_al_blend);
    OGL_glBegin(GL_QUADS);
    tiled(b.x, left, total, count, short_tile::proportional, [&](float x1, float x2, float s1, float s2) {
        rect(*b.sh, x1, bottom, x2, top, s1, b.t_from, s2, b.t_to);
    });
    OGL_glEnd();
}

void BTN_frame0(int style, float x, float y, float length)
{
    if (style != 0) return bad_call("Bad BTN_frame0 call!");
    if (!whole(x)) return bad_call("BTN_frame0 non-int x_center!");
    if (!whole(y)) return bad_call("BTN_frame0 non-int y_center!");
    // A length of 100 becomes 108, which takes five tiles of 20; the fifth is cut to 8 units.
    const float total = 2.0f * std::round(length * 0.5f) + 8.0f;
    const int count = tile_count(total, k_frame0);
    if (count < -1) return;
    OGL_2dquad_state(k_interface.ref, 69, 1.0f, 1, ogl_al_blend);
    OGL_glBegin(GL_QUADS);
    // Here the strip runs upwards: the callback receives y and t ranges, and the x and s ranges
    // stay fixed.
    tiled(k_frame0, y - total * 0.5f, total, count, short_tile::proportional,
          [&](float y1, float y2, float t1, float t2) { rect(k_interface, x - 10, y1, x + 10, y2, 102, t1, 122, t2); });
    OGL_glEnd();
}

void BTN_frame_x(int style, float left, float right, float y, int colour)
{
    if (style != 0 && style != 1) return bad_call("Bad BTN_frame_x call!");
    if (!whole(y)) return bad_call("BTN_frame_x non-int y_center!");
    const scroll_style& sc = k_scroll[style];
    const strip& a = sc.along;
    // For style 0 between 100 and 200 the outer ends are 96 and 204; with caps of 8 the middle
    // piece is stretched from 104 to 196.
    const float x1 = left - sc.reach, x4 = right + sc.reach;
    const float x2 = x1 + a.first.length, x3 = x4 - a.last.length;
    const float bottom = y - sc.half_across, top = y + sc.half_across;
    OGL_2dquad_state(k_interface.ref, colour, 1.0f, 1, ogl_al_blend);
    OGL_glBegin(GL_QUADS);
    rect(k_interface, x1, bottom, x2, top, a.first.from, sc.other_from, a.first.to, sc.other_to);
    rect(k_interface, x2, bottom, x3, top, a.tile.from, sc.other_from, a.tile.to, sc.other_to);
    rect(k_interface, x3, bottom, x4, top, a.last.from, sc.other_from, a.last.to, sc.other_to);
    OGL_glEnd();
}

// The upright counterpart of BTN_frame_x: caps sit at the bottom and top, and the strip's texels
// are passed as t instead of s.
void BTN_frame_y(int style, float x, float bottom, float top, int colour)
{
    if (style != 2 && style != 3) return bad_call("Bad BTN_frame_y call!");
    if (!whole(x)) return bad_call("BTN_frame_y non-int x_center!");
    const scroll_style& sc = k_scroll[style];
    const strip& a = sc.along;
    const float y1 = bottom - sc.reach, y4 = top + sc.reach;
    const float y2 = y1 + a.first.length, y3 = y4 - a.last.length;
    const float left = x - sc.half_across, right = x + sc.half_across;
    OGL_2dquad_state(k_interface.ref, colour, 1.0f, 1, ogl_al_blend);
    OGL_glBegin(GL_QUADS);
    rect(k_interface, left, y1, right, y2, sc.other_from, a.first.from, sc.other_to, a.first.to);
    rect(k_interface, left, y2, right, y3, sc.other_from, a.tile.from, sc.other_to, a.tile.to);
    rect(k_interface, left, y3, right, y4, sc.other_from, a.last.from, sc.other_to, a.last.to);
    OGL_glEnd();
}

// ---------------------------------------------------------------------------
// panels

void BTN_frame2(int style, float left, float bottom, float width, float height, const std::string& caption,
                float alpha)
{
    if (style < 14 || style > 23) return bad_call("Bad BTN_frame2 call!", caption);
    const panel_style& ps = k_panels[style - 14];
    // Style 23 sets its caption from the left edge, so the width is not needed there.
    const float caption_w = style == 23 ? 0.0f : OGL_measure_string(caption);

    const float pl = left - ps.lx, pb = bottom - ps.by;
    const float pw = width + ps.wx, ph = height + ps.hy;
    // For style 14 at 200 x 100 the outer size is 218 x 118, giving int(148 / 30) + 1 = 5 columns
    // and int(58 / 40) + 1 = 2 rows.
    const int columns = tile_count(pw, ps.columns);
    int rows = tile_count(ph, ps.rows);
    // A low panel still gets one middle row, whereas a low column count is left for panel_row to
    // deal with.
    if (rows < 1) rows = 1;

    OGL_2dquad_state(ps.sh->ref, 69, alpha, 1, ogl_al_blend);
    // No batch is open at this level; each piece of the row strip becomes one panel_row call,
    // which opens and closes its own.
    tiled(ps.rows, pb, ph, rows, short_tile::one_per_unit, [&](float y1, float y2, float t1, float t2) {
        panel_row(ps, pl, pw, columns, y1, y2, t1, t2);
    });

    const float cx = style == 23 ? left + 10.0f
                                 : float(double(left) + double(width) / 2 - double(caption_w) / 2);
    const float cy = bottom + height - (style == 14 ? 13.0f : 16.0f);
    OGL_string(ps.caption_colour, cx, cy, caption, 9999, charset_std, just_left, 1.0f);

    // A negative current id is looked up as 0. The boxes are placed from the size of the current
    // panel, not from this rectangle, so they line up with a frame that covers the whole panel.
    if (style == 14 && can_zap_id(wins.cur_id < 0 ? 0 : wins.cur_id)) (void)BTN_zap_boxes(0);   // closing is the input layer's
}

void BTN_fillwin(int look, int inner_style)
{
    // The outer frame covers the whole panel, and its overhang is drawn outside it. An inner panel
    // is inset by 10 at the sides and bottom and ends 30 below the top, which leaves room for the
    // caption. An inner_style of 24 draws nothing inside; other values besides 2 must be ones
    // BTN_frame2 accepts.
    const float w = wins.panel_w, h = wins.panel_h;
    BTN_frame2(look ? 14 : 15, 0, 0, w, h, mnw.win_title, 1.0f);
    if (inner_style == 2)
        BTN_frame1(2, w / 2, h - 50, w, 69, 1.0f);
    else if (inner_style != 24)
        BTN_frame2(inner_style, 10, 10, w - 20, h - 40, "", 1.0f);
}

// ---------------------------------------------------------------------------
// heading dial

void plot_dir(float x, float y, float* heading, int needle, const std::string& left_label,
              const std::string& right_label)
{
    // The panel origin is needed explicitly because the rotation must turn about the needle's
    // centre in absolute coordinates.
    const float ox = wins.panel_x, oy = wins.panel_y;
    const float t1 = (needle == 0 ? 315.0f : 272.0f) / 512.0f, t2 = (needle == 0 ? 357.0f : 314.0f) / 512.0f;
    const float s1 = 156.0f / 512.0f, s2 = 166.0f / 512.0f;
    OGL_PushMatrix();
    OGL_Translatef(x + ox, y + oy, 0);
    // OpenGL turns counterclockwise for positive angles, so the sign is flipped to make a growing
    // heading turn the needle clockwise.
    OGL_Rotatef(-*heading, 0, 0, 1);
    // relative to the rotated origin; the quad adds the panel origin back
    OGL_2dquad(k_interface.ref, 69, 1.0f, -5 - ox, -21 - oy, s1, t1, -5 - ox, 21 - oy, s1, t2, 5 - ox, 21 - oy, s2, t2, 5 - ox,
               -21 - oy, s2, t1, 1, ogl_al_blend);
    OGL_PopMatrix();

    // Drawn after the matrix is restored, so the face does not turn, and on top of the needle.
    OGL_2dquad(k_interface.ref, 69, 1.0f, x - 28, y - 29, 178.0f / 512, 160.0f / 512, x - 28, y + 29, 178.0f / 512,
               218.0f / 512, x + 28, y + 29, 234.0f / 512, 218.0f / 512, x + 28, y - 29, 234.0f / 512, 160.0f / 512,
               1, ogl_al_blend);
    OGL_number(54, x - 14, y - 3, *heading, 3, 0, charset_bold_10, str_format_type(0), just_left);
    OGL_string(52, x - 45, y - 3, left_label, 9999, charset_std, just_left, 1.0f);
    OGL_string(52, x + 60, y - 3, right_label, 9999, charset_std, just_right, 1.0f);

    const float px = mnw.mouse_x, py = mnw.mouse_y;
    // Held, not just pressed, so the heading follows a drag for as long as the pointer stays in
    // the square of 30 units around the centre. The dial is already drawn by now, so a change
    // shows at the next call.
    if (!mnw.mouse_held[0] || px < x - 30 || px > x + 30 || py < y - 30 || py > y + 30) return;
    // With x passed first, the angle is 0 straight up and grows clockwise: a pointer directly to
    // the right gives 90, one directly to the left gives -90, which the wrap below turns into 270.
    float h = float(std::atan2(px - x, py - y) * 57.295776);
    while (h < 0) h += 360;
    while (h > 360) h -= 360;
    *heading = h;
}
