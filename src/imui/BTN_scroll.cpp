/*
 * Turns mouse input into changes of a caller-owned number and draws the control in the same call,
 * so a control exists just for the frames in which it is called. Both scroll bars share one
 * routine that works along an abstract axis, with pointer coordinates swapped for the upright one.
 * What must outlast a frame, the pressed bar and part or a grabbed thumb, sits in btn_scroll; the
 * horizontal slider and the tab keep nothing. Scroll bars and the vertical slider place their
 * thumb before they handle input, so a changed value moves the drawn thumb on the next call.
 */
#include "BTN_scroll.h"

#include "BTN_frames.h"
#include "BTN_label.h"
#include "OGL_2d.h"
#include "OGL_camera.h"
#include "OGL_text.h"
#include "ZAZOVO_alert.h"
#include "help.h"
#include "mnw.h"
#include "tman_refs.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <cmath>

BTN_scroll_state btn_scroll;

namespace {

constexpr int k_sheet = tman_ref_interface;
constexpr int k_normal = 69;
constexpr int k_lit = 56;

// These numbers are stored in BTN_bar_record::sel_part between frames. They run from the low end
// of the bar to the high end, so "down" means toward 0 on a horizontal bar too.
enum bar_part : int {
    part_none = -1,
    part_arrow_down = 0,
    part_page_down = 1,
    part_thumb = 2,
    part_page_up = 3,
    part_arrow_up = 4,
};

// A quad of the interface sheet: x0..x1 by y0..y1, texels s0..s1 by t0..t1,
// corners from the lower left clockwise.
void sheet_quad(int colour, float x0, float x1, float y0, float y1, float s0, float s1, float t0, float t1)
{
    // The sheet is addressed as 512 by 512 texels, while the quad wants fractions: texel 128
    // becomes 0.25.
    s0 /= 512;
    s1 /= 512;
    t0 /= 512;
    t1 /= 512;
    OGL_2dquad(k_sheet, colour, 1, x0, y0, s0, t0, x0, y1, s0, t1, x1, y1, s1, t1, x1, y0, s1, t0, 1, ogl_al_blend);
}

bool held()
{
    return mnw.mouse_held[0] != 0;
}

bool pressed()
{
    return mnw.mouse_down_now[0] != 0;
}

// One scroll bar along an axis: lo..hi along it, centred at across; p is
// the pointer along the bar and q across it.
struct bar {
    bool upright;
    float across, lo, hi;
    // Tells bars of one orientation apart from frame to frame. It is built from the position, so a
    // bar that moves while the button is held no longer matches its own press.
    int key;
    // Thumb start, thumb end and thumb length along the bar. scrollbar() must fill them before
    // part_at() is asked.
    float s0 = 0, s1 = 0, u = 0;

    int part_at(float p, float q) const
    {
        if (q < across - 9 || q > across + 9) return part_none;
        int part = part_none;
        if (p >= s1 && p <= hi)
            part = part_page_up;
        else if (p >= s0 && p < s1)
            part = part_thumb;
        else if (p >= lo && p < s0)
            part = part_page_down;
        else if (p >= lo - 11 && p < lo)
            part = part_arrow_down;
        // Tested last so that the arrow wins at p == hi, where the page area or the thumb also
        // matches.
        if (p >= hi && p <= hi + 11) part = part_arrow_up;
        return part;
    }
};

// Rounds halves away from zero, as every placement of the toolkit does.
float whole(float v)
{
    return std::round(v);
}

// Applies one step and clamps: value 3 with a page of 10 goes to -7 and ends at 0. The thumb and
// part_none change nothing beyond the clamp. maximum must not be negative, which scrollbar()
// ensures by returning early.
void act(int part, int maximum, int page, int* value)
{
    switch (part) {
    case part_arrow_down: *value -= 1; break;
    case part_page_down: *value -= page; break;
    case part_page_up: *value += page; break;
    case part_arrow_up: *value += 1; break;
    default: break;
    }
    *value = std::clamp(*value, 0, maximum);
}

int scrollbar(BTN_bar_record& rec, bar b, int maximum, int page, int* value)
{
    if (b.upright)
        BTN_frame_y(2, b.across, b.lo, b.hi, k_normal);
    else
        BTN_frame_x(0, b.lo, b.hi, b.across, k_normal);
    if (maximum < 1) return 0;

    const int entry = *value;
    const float len = b.hi - b.lo;
    const float m = float(maximum), v = float(*value);
    // The thumb takes the page's share of the whole, but at least 4% of the bar so that it can
    // still be hit. Page 10, maximum 90 and length 200 give 10 / 100 * 200 = 20; with maximum 990
    // the share would be 2, so 8 is used.
    b.u = std::max(float(page) / (float(page) + m) * len, 0.04f * len);
    // The thumb start travels over the length less the thumb. In the example above, value 45 gives
    // 180 / 90 * 45 = 90, so the thumb covers lo + 90 to lo + 110. The inner clamp keeps an
    // out-of-range value on the bar.
    b.s0 = std::clamp(whole(std::clamp((b.hi - b.u - b.lo) / m * v + b.lo, b.lo, b.hi - b.u)), b.lo, b.hi);
    b.s1 = std::clamp(whole(std::clamp((b.hi - (b.lo + b.u)) / m * v + (b.lo + b.u), b.lo + b.u, b.hi)), b.lo, b.hi);

    const float p = b.upright ? mnw.mouse_y : mnw.mouse_x;
    const float q = b.upright ? mnw.mouse_x : mnw.mouse_y;
    const int under = b.part_at(p, q);
    // The press is looked at before the hold, so an arrow or page area acts at once and repeats
    // later. slop records where on the thumb the pointer took hold.
    if (pressed()) {
        if (under != part_none) {
            rec.sel_id = b.key;
            rec.sel_part = under;
            rec.slop = p - b.s0;
            act(under, maximum, page, value);
        }
    } else if (held()) {
        // A press on another bar of this orientation leaves its key here, so this bar ignores the
        // hold even when the pointer crosses it.
        if (rec.sel_id == b.key) {
            if (rec.sel_part == part_thumb)
                *value = int(interp(b.lo, 0, b.hi - b.u, m, p - rec.slop));
            else if (under == rec.sel_part && xtim.real_tick_200ms)
                act(under, maximum, page, value);
        }
    } else {
        rec.sel_id = -1;
    }

    const bool mine = rec.sel_id == b.key;
    // A held thumb stays lit wherever the pointer goes, as the drag goes on; an arrow is lit just
    // while the pointer is over it, matching when it repeats.
    const int thumb_col = mine && rec.sel_part == part_thumb ? k_lit : k_normal;
    const int up_col = mine && rec.sel_part == part_arrow_up && under == part_arrow_up ? k_lit : k_normal;
    const int down_col = mine && rec.sel_part == part_arrow_down && under == part_arrow_down ? k_lit : k_normal;
    const float a = b.across;
    if (b.upright) {
        BTN_frame_y(3, a, b.s0, b.s1, thumb_col);
        sheet_quad(up_col, a - 9, a + 9, b.hi - 3, b.hi + 19, 83, 101, 266, 288);
        sheet_quad(down_col, a - 9, a + 9, b.lo - 21, b.lo + 1, 83, 101, 216, 238);
    } else {
        BTN_frame_x(1, b.s0, b.s1, a, thumb_col);
        sheet_quad(up_col, b.hi - 3, b.hi + 19, a - 9, a + 9, 154, 176, 216, 234);
        sheet_quad(down_col, b.lo - 19, b.lo + 3, a - 9, a + 9, 102, 124, 216, 234);
    }
    return *value != entry ? 1 : 0;
}

} // namespace

int BTN_horz_scrollbar(float y, float left, float right, int maximum, int page, int* value)
{
    // The key for y 100 and left 20 is 100 + 20 * 8192 = 163940. Horizontal and upright bars have
    // separate records, so equal keys across orientations don't clash.
    return scrollbar(btn_scroll.btn_horz_bar, bar{false, y, left, right, int(y) + int(left) * 8192}, maximum, page,
                     value);
}

int BTN_vert_scrollbar(float x, float bottom, float top, int maximum, int page, int* value)
{
    return scrollbar(btn_scroll.btn_vert_bar, bar{true, x, bottom, top, int(bottom) + int(x) * 8192}, maximum, page,
                     value);
}

int BTN_vert_slider(int index, float x, float bottom, float top, int minimum, int maximum, int* value)
{
    BTN_frame0(0, x, whole((bottom + top) / 2), top - bottom);
    if (minimum >= maximum) return 0;

    // The thumb centre stays this far inside the trough. The scale is inverted: the minimum puts
    // it at top - 10 and the maximum at bottom + 9. For 0..100 units and values 0..10, value 5
    // gives 5 * (9 - 90) / 10 + 90 = 49.5.
    const float lo_c = bottom + 9, hi_c = top - 10;
    const float c = std::clamp(float(*value - minimum) * (lo_c - hi_c) / float(maximum - minimum) + hi_c, lo_c, hi_c);
    if (index < 0 || index > 3) {
        ZAZOVO_ALERT("Too many sliders!", "", "", "", ZAZOVO_alert_assert);
        return 0;   // on a thread the alert does not end
    }
    int& grabbed = btn_scroll.slider_grabbed[index];

    const float mx = mnw.mouse_x, my = mnw.mouse_y;
    bool dragging = false;
    if (held()) {
        // The grab needs a held button near the thumb, not a fresh press there. Once set it lasts
        // until release, even when the pointer leaves the slider.
        if (std::fabs(mx - x) <= 11 && std::fabs(my - c) <= 11) grabbed = 1;
        if (grabbed) {
            const float from = top - 11, to = bottom + 11;
            // to lies below from in a tall slider, so moving up lowers the value. A height of
            // exactly 22 makes them equal, and the middle value avoids a division by zero.
            float v = from == to ? (float(minimum) + float(maximum)) / 2
                                 : float(maximum - minimum) / (to - from) * (my - from) + float(minimum);
            *value = int(std::clamp(v, float(minimum), float(maximum)));
            dragging = true;
        }
    } else {
        grabbed = 0;
    }
    // Skipped during a drag, so that a step isn't added to the dragged value. The ends step by 1
    // and the trough by 10 toward the pointer.
    if (!dragging && (pressed() || (mnw.mouse_held_quarter[0] && xtim.real_tick_200ms)) &&
        std::fabs(mx - x) <= 11) {
        if (my >= top && my <= top + 20)
            *value -= 1;
        else if (my >= bottom - 20 && my <= bottom)
            *value += 1;
        else if (my > bottom && my < top)
            *value += my < c ? 10 : -10;
    }
    *value = std::clamp(*value, minimum, maximum);

    const int col = grabbed ? k_lit : k_normal;
    sheet_quad(col, x - 9, x + 9, top - 3, top + 19, 83, 101, 266, 288);
    sheet_quad(col, x - 9, x + 9, c - 12, c + 12, 83, 101, 240, 264);
    sheet_quad(col, x - 9, x + 9, bottom - 21, bottom + 1, 83, 101, 216, 238);
    return grabbed;
}

int BTN_horz_slider(float left, float y, float width, int fill_colour, float start, float end, float* value,
                    int interactive, std::string label, std::string caption)
{
    std::string text, second, tip;
    // The one label yields the text left of the slider, the text right of it and the tip shown
    // under the pointer.
    BTN_expand_label(label, &text, &second, &tip);
    BTN_frame1(7, left + width / 2, y, width, k_normal, 1);
    BTN_util_draw_label(left - 8, y, btn_label_right, text, 0, 1);
    BTN_util_draw_label(left + width + 8, y, btn_label_left, second, 0, 1);
    const float mx = mnw.mouse_x, my = mnw.mouse_y;
    if (mx >= left && mx <= left + width && my >= y - 7 && my <= y + 7) help.pending_tip = tip;
    OGL_string(52, left + width / 2, y + 15, caption, 9999, charset_std, just_center, 1);

    const float lo = std::min(start, end), hi = std::max(start, end);
    // The fill grows from start while the knob follows lo..hi. With start 10, end 0, width 100 and
    // value 7 the fill is 30 wide, yet the knob stands at left + 70.
    const float fill =
        start == end ? width / 2 : std::clamp(width * (*value - start) / (end - start), 0.0f, width);
    int result = 0;
    // No press inside is needed, and a margin of 20 lets the pointer overshoot; the clamp then
    // pins the value to the nearer end.
    if (interactive && held() && mx >= left - 20 && mx <= left + width + 20 && my >= y - 20 && my <= y + 20) {
        *value = std::clamp(interp(left, lo, left + width, hi, mx), lo, hi);
        result = 1;
    }
    if (fill_colour != 93 && fill > 0) {
        // Makes the width even so that its half is whole: a fill of 31.7 is cut to 31, halved to
        // 15.5, rounded to 16 and drawn 32 wide.
        const float h = 2 * whole(float(int(fill)) / 2);
        BTN_frame1(8, left + h / 2, y + 4, h, fill_colour, 1);
    }
    if (interactive) {
        const float k = lo == hi ? left + width / 2
                                 : std::clamp(left + width * (*value - lo) / (hi - lo), left, left + width);
        sheet_quad(k_normal, k - 9, k + 9, y - 9, y + 13, 263, 281, 267, 289);
    }
    return result;
}

int BTN_tab(int column, int row, int* selected, int own, std::string label)
{
    const float x = float(88 * column + 53), y = wins.panel_h - 38 - float(32 * row);
    int result = 0;
    if (pressed() && mnw.mouse_x >= x - 50 && mnw.mouse_x <= x + 40 && mnw.mouse_y >= y - 13 &&
        mnw.mouse_y <= y + 13) {
        *selected = own;
        result = 1;
    }
    // Read after the press, so the clicked tab looks selected at once; tabs drawn earlier in the
    // frame change on the next one.
    const bool on = *selected == own;
    sheet_quad(k_normal, x - 49, x + 49, y - 13, y + 13, 204, 302, on ? 486 : 459, on ? 512 : 485);
    OGL_string(on ? 50 : 51, x - 40, y - 4, label, 9999, charset_std, just_left, 1);
    return result;
}

// Raising the negated base keeps fractional powers defined for negative input, where std::pow
// gives NaN. The sign survives even powers: base -3 and power 2 give -9.
float xpow(float base, float power)
{
    if (base > 0) return float(std::pow(double(base), double(power)));
    if (base < 0) return float(-std::pow(-double(base), double(power)));
    return 0;
}
