/*
 * Draws the toolkit's controls and reads the mouse in the same call, so a control takes input just
 * where and when it is drawn. The push button is the one control that remembers anything: a press
 * stores its centre in btn_buttons, and the release is matched against that centre by exact float
 * comparison, so a button must be passed the same coordinates in both frames. Check boxes and
 * radio buttons act on the press itself and pass through BTN_bool, the other value types by way of
 * a temporary int. While a menu is open, controls are still drawn but report no click and start no
 * press.
 */
#include "BTN_buttons.h"

#include "BTN_frames.h"
#include "OGL_2d.h"
#include "help.h"
#include "mbar.h"
#include "mnw.h"
#include "tman_refs.h"
#include "wins.h"
#include "xtim.h"

BTN_buttons_state btn_buttons;

namespace {

constexpr int k_sheet = tman_ref_interface;
constexpr int k_tint = 69;

bool no_menu_open()
{
    return mbar.open_menu == -1;
}

void forget_press()
{
    btn_buttons.reset();
}

// The push button's width and its split label.
struct button_label {
    std::string text, second, tip;
    float width;
};

// All three push button calls size themselves here, so BTN_action_width agrees with what
// BTN_action draws. A text measuring 40 gives a width of 61 when no positive width is passed.
button_label fit(const std::string& label, float width)
{
    button_label b;
    BTN_expand_label(label, &b.text, &b.second, &b.tip);
    b.width = width > 0 ? width : OGL_measure_string(b.text) + 21;
    return b;
}

void draw_button(float x, float y, const button_label& b, bool pressed, int highlight, float alpha,
                 const std::string& side_note)
{
    BTN_frame1(3, x, y, b.width, k_tint, alpha);
    if (pressed) BTN_frame1(4, x, y, b.width, k_tint, alpha);
    BTN_util_draw_label(x, y - 3, btn_label_centre, b.text, highlight, alpha);
    if (side_note != "-") OGL_string(54, x + b.width / 2 + 10, y + 7, side_note, 500, charset_std, just_left, 1);
}

// Sheet rows in 1/1024 of the 512 sheet: half texels, as the images are cut.
struct box_texels {
    float s0, s1, box_t0, box_t1, mark_t0, mark_t1;
};
constexpr box_texels k_check_box = {278, 314, 356, 392, 394, 430};
constexpr box_texels k_radio = {166, 202, 246, 282, 284, 320};

// The square is 18 units a side and reaches from y - 6 to y + 12, so its middle lies at y + 3.
// Each image is 36 half texels wide, which makes one texel per unit.
void box_quad(float x, float y, float s0, float s1, float t0, float t1)
{
    OGL_2dquad(k_sheet, k_tint, 1, x - 9, y - 6, s0, t0, x - 9, y + 12, s0, t1, x + 9, y + 12, s1, t1, x + 9, y - 6,
               s1, t0, 1, ogl_al_blend);
}

template <class T>
int bool_over(float x, float y, T* value, const std::string& label)
{
    int v = int(*value);
    const int toggled = BTN_bool(x, y, &v, label, 0);
    *value = T(v);
    return toggled;
}

} // namespace

int BTN_action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note)
{
    const button_label b = fit(label, width);
    const bool inside = mnw.mouse_x >= x - b.width / 2 && mnw.mouse_x <= x + b.width / 2 && mnw.mouse_y >= y - 10 &&
                        mnw.mouse_y <= y + 10;
    int click = 0;
    // A press and its release within one frame (a quick click during a slow
    // frame, or a synthetic one) is a click too, and leaves no press pending
    // to draw a button pressed afterwards. As with a release, the first
    // button drawn under the pointer takes it.
    static std::uint64_t quick_taken_frame = ~std::uint64_t(0);
    // The press is cleared even when the pointer has left the button or a menu is open; then the
    // release ends it without a click.
    if (mnw.mouse_up_now[0] && x == btn_buttons.btn_x_center && y == btn_buttons.btn_y_center) {
        forget_press();
        click = no_menu_open() && inside;
    } else if (mnw.mouse_down_now[0] && mnw.mouse_up_now[0] && inside && no_menu_open() &&
               quick_taken_frame != xtim.frame_count) {
        forget_press();
        quick_taken_frame = xtim.frame_count;
        click = 1;
    }
    // Tested after the release has cleared the stored centre, so a button let go in this frame is
    // no longer drawn as held.
    const bool own = x == btn_buttons.btn_x_center && y == btn_buttons.btn_y_center;
    bool pressed = btn_buttons.btn_being_clicked && own && inside;
    // A toggle is drawn as if the click had already flipped it, since the caller learns of the
    // click only on return: on_state 1 with a click draws it up, on_state 0 with a click draws it
    // down.
    if (look != 1 && !pressed) pressed = (on_state != 0) != (click != 0);

    draw_button(x, y, b, pressed, look == 2 && pressed, 1, side_note);

    if (no_menu_open() && inside) {
        help.pending_tip = b.tip;
        if (mnw.mouse_down_now[0] && !mnw.mouse_up_now[0]) {
            btn_buttons.btn_x_center = x;
            btn_buttons.btn_y_center = y;
            btn_buttons.btn_being_clicked = 1;
        }
    }
    return click;
}

float BTN_action_width(const std::string& label)
{
    return fit(label, 0).width;
}

void BTN_action_dead(float x, float y, float width, const std::string& label, const std::string& side_note)
{
    draw_button(x, y, fit(label, width), false, 0, 0.5f, side_note);
}

int BTN_bool(float x, float y, int* value, const std::string& label, int look)
{
    std::string text, second, tip;
    BTN_expand_label(label, &text, &second, &tip);
    const box_texels& t = look == 0 ? k_check_box : k_radio;
    box_quad(x, y, t.s0 / 1024, t.s1 / 1024, t.box_t0 / 1024, t.box_t1 / 1024);
    // The mark is drawn from the value as passed in, before the press is read, so a toggle shows
    // from the next call on.
    if (*value) box_quad(x, y, t.s0 / 1024, t.s1 / 1024, t.mark_t0 / 1024, t.mark_t1 / 1024);
    BTN_util_draw_label(x - 12, y, btn_label_right, text, 0, 1);
    BTN_util_draw_label(x + 12, y, btn_label_left, second, 0, 1);

    if (!no_menu_open() || mnw.mouse_x < x - 8 || mnw.mouse_x > x + 8 || mnw.mouse_y < y - 4 || mnw.mouse_y > y + 12)
        return 0;
    help.pending_tip = tip;
    if (!mnw.mouse_down_now[0]) return 0;
    *value = *value == 0 ? 1 : 0;
    return 1;
}

int BTN_is_int(float x, float y, int* value, int own, const std::string& label)
{
    // Pressing a button that is already on turns the temporary from 1 to 0, so *value keeps own: a
    // radio button cannot be switched off by itself, yet the press is still reported.
    int on = *value == own ? 1 : 0;
    const int pressed = BTN_bool(x, y, &on, label, 1);
    if (on) *value = own;
    return pressed;
}

int BTN_xbyt(float x, float y, unsigned char* value, const std::string& label)
{
    return bool_over(x, y, value, label);
}

int BTN_xchr(float x, float y, char* value, const std::string& label)
{
    return bool_over(x, y, value, label);
}

int BTN_xbol(float x, float y, bool* value, const std::string& label)
{
    return bool_over(x, y, value, label);
}

void BTN_display_number(float x, float y, float value, int digits, int decimals, const std::string& label,
                        charset_t cs)
{
    std::string text, second;
    BTN_expand_label(label, &text, &second, nullptr);
    const float cell = cs == charset_bold_8 ? 8 : cs == charset_bold_10 ? 10 : 6;
    const float w = float(digits) * cell;
    BTN_frame1(9, x + w / 2 - 1, y + 3, w + 15, k_tint, 1);
    BTN_util_draw_label(x - 12, y, btn_label_right, text, 0, 1);
    BTN_util_draw_label(x + w + 12, y, btn_label_left, second, 0, 1);
    if (cs == charset_bold_10)
        OGL_number(54, x + 4, y - 1, value, digits, decimals, cs, str_format_plain, just_left);
    else
        OGL_number(54, x + w + 2, y - 1, value, digits, decimals, cs, str_format_plain, just_right);
}

void BTN_subwin(float top_reserve, int style, float left, float bottom, float width, float height,
                const std::string& caption, float* right, float* top)
{
    // The defaults build on each other, so left and bottom must be settled before width and
    // height. In a panel 800 wide with left and width both -1, left becomes 10, width 780 and
    // *right 800.
    if (left < 0) left = 10;
    if (bottom < 0) bottom = 10;
    if (width < 0) width = wins.panel_w - 10 - left;
    if (height < 0) height = wins.panel_h - 28 - bottom - top_reserve;
    BTN_frame2(style, left, bottom, width, height, caption, 1);
    if (right) *right = left + width + 10;
    if (top) *top = bottom + height + 10;
}
