/*
 * Delivers key events to the one focused control and draws a few small pieces of the interface
 * sheet. Controls append records to the ring as they draw; the dispatcher later looks up focus_id
 * in that ring and writes the key through the record's pointers into the control's own arrays.
 * Dispatch therefore works on the ring left by the latest drawing, and clearing the ring leaves
 * focus_id alone. An id with no record in the ring loses the focus at the next key that gets as
 * far as the lookup.
 */
#include "BTN_focus.h"

#include "OGL_2d.h"
#include "WIN_x11_events.h"
#include "keys.h"
#include "mnw.h"
#include "tman_refs.h"
#include "wins.h"

BTN_focus_state btn_focus;

namespace {

constexpr float k_sheet = 512.0f;

// Releases are left out, or one press of Tab would move the focus twice.
bool is_tab_down(int vkey, int flags)
{
    return vkey == TOLK_VK_TAB && !(flags & tolk_UpFlag);
}

// A Tab key-down with nothing focused takes the first record.
int focus_first_on_tab(int vkey, int flags)
{
    if (!is_tab_down(vkey, flags) || btn_focus.focus_ring.empty()) return 0;
    btn_focus.focus_id = btn_focus.focus_ring.front().id;
    return 1;
}

void sheet_square(float left, float bottom, float right, float top, float s1, float t1, float s2, float t2,
                  int colour)
{
    s1 /= k_sheet;
    s2 /= k_sheet;
    t1 /= k_sheet;
    t2 /= k_sheet;
    OGL_2dquad(tman_ref_interface, colour, 1.0f, left, bottom, s1, t1, left, top, s1, t2, right, top, s2, t2, right, bottom, s2, t1,
               1, ogl_al_blend);
}

// One 18 x 18 close box centred at (x, y); whether the press of this frame
// landed on it, edges included.
bool close_box(float x, float y, int pressed)
{
    const float t = pressed ? 197.0f : 178.0f;
    sheet_square(x - 9, y - 9, x + 9, y + 9, 120, t, 138, t + 18, 69);
    return mnw.mouse_down_now[0] && mnw.mouse_x >= x - 9 && mnw.mouse_x <= x + 9 && mnw.mouse_y >= y - 9 &&
           mnw.mouse_y <= y + 9;
}

} // namespace

// ---------------------------------------------------------------------------
// the ring

void BTN_begin_focus_ring()
{
    btn_focus.focus_ring.clear();
    btn_focus.wind_focus = 0;
}

int BTN_register_focus(int64_t id, int* chars, int* vkeys, int* flags, int64_t* ids, int* count, int capacity,
                       int mask, int take)
{
    // While suspended, take is ignored too, so a control can keep the focus here but not gain it.
    if (btn_focus.s_secondary) return btn_focus.focus_id == id;
    btn_focus.focus_ring.push_back(focus_info_t{id, chars, vkeys, flags, ids, count, capacity, mask});
    if (take) {
        btn_focus.focus_id = id;
        return 1;
    }
    return btn_focus.focus_id == id;
}

// The order of the tests decides: named keys go by vkey before ch is looked at, and the narrow
// character classes come before printable. With Control held, ch 3 and vkey 'C' give clipboard,
// while ch 'c' gives letter.
int BTN_key_class(int ch, int vkey, int flags)
{
    if (vkey == TOLK_VK_TAB) return focus_key_tab;
    if (vkey == TOLK_VK_BACK || vkey == TOLK_VK_DELETE) return focus_key_delete;
    if (vkey == TOLK_VK_RETURN || vkey == TOLK_VK_ENTER || vkey == TOLK_VK_NUMPAD_ENT) return focus_key_enter;
    if (vkey == TOLK_VK_ESCAPE) return focus_key_escape;
    if (vkey >= TOLK_VK_PRIOR && vkey <= TOLK_VK_DOWN) return focus_key_navigation;
    if (ch == '+' || ch == '-') return focus_key_sign;
    if (ch >= '0' && ch <= '9') return focus_key_digit;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return focus_key_letter;
    if ((ch >= 32 && ch <= 126) || ch > 127) return focus_key_printable;
    const bool control_char = (ch >= 0 && ch <= 31) || ch == 127;
    const bool cut_copy_paste = vkey == 'C' || vkey == 'V' || vkey == 'X';
    if (control_char && cut_copy_paste && (flags & tolk_ControlFlag)) return focus_key_clipboard;
    return focus_key_other;
}

int BTN_dispatch_to_focus(int ch, int vkey, int flags)
{
    if (wins.cur_id == wins_alert_id) return 0;
    if (btn_focus.focus_id == 0) return focus_first_on_tab(vkey, flags);

    const std::vector<focus_info_t>& ring = btn_focus.focus_ring;
    // Should two records share an id, the first one drawn gets the keys.
    size_t at = 0;
    while (at < ring.size() && ring[at].id != btn_focus.focus_id) ++at;
    if (at == ring.size()) {
        // the focused control was not drawn last frame
        btn_focus.focus_id = 0;
        return focus_first_on_tab(vkey, flags);
    }
    const focus_info_t& f = ring[at];

    // A control with focus_key_tab in its mask keeps Tab for itself and falls through to its
    // queue.
    if (is_tab_down(vkey, flags) && !(f.key_mask & focus_key_tab)) {
        const size_t n = ring.size();
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3
        // records, Shift+Tab at 0 gives (0 + 3 - 1) % 3 = 2.
        const size_t next = (flags & tolk_ShiftFlag) ? (at + n - 1) % n : (at + 1) % n;
        btn_focus.focus_id = ring[next].id;
        return 1;
    }
    // Releases pass this test like presses, so a control tells them apart by tolk_UpFlag in its
    // flag_slot.
    if (!(f.key_mask & BTN_key_class(ch, vkey, flags))) return 0;

    // The counter is the next free index; nothing here lowers it, so the control resets it after
    // draining.
    const int n = *f.ctr_slot;
    // a full queue drops the key: it was meant for the control, not the bindings
    if (n < 0 || n >= f.slot_count) return 1;
    f.char_slot[n] = ch;
    f.id_slot[n] = btn_focus.focus_id;
    f.vkey_slot[n] = vkey;
    f.flag_slot[n] = flags;
    *f.ctr_slot = n + 1;
    return 1;
}

void BTN_focus_any()
{
    btn_focus.focus_id = btn_focus.focus_ring.empty() ? 0 : btn_focus.focus_ring.front().id;
}

void BTN_unfocus_any()
{
    btn_focus.focus_id = 0;
}

bool BTN_unfocus_me(int64_t id)
{
    if (btn_focus.focus_id != id) return false;
    btn_focus.focus_id = 0;
    return true;
}

void BTN_window_has_focus()
{
    btn_focus.wind_focus = 1;
}

bool BTN_no_focus_yet()
{
    return !btn_focus.wind_focus && btn_focus.focus_id == 0;
}

void BTN_set_secondary_window(int flag)
{
    btn_focus.s_secondary = flag;
}

// ---------------------------------------------------------------------------
// clipboard

void BTN_text_to_clipboard(const std::string& text)
{
    WIN_clipboard_put_text(text.c_str());
}

bool BTN_text_from_clipboard(std::string& text)
{
    // Read into a local first, so that an empty result leaves the caller's text as it was.
    std::string got;
    WIN_clipboard_get_text(c_str_into_str, &got);
    if (got.empty()) return false;
    text = got;
    return true;
}

// Going through c_str() cuts the text at its first zero byte.
void c_str_into_str(void* target, const std::string& text)
{
    *static_cast<std::string*>(target) = text.c_str();
}

// ---------------------------------------------------------------------------
// sheet element and close boxes

void BTN_util_element(float x, float y, float sx, float sy, float hw, float hh, int colour)
{
    sheet_square(x - hw, y - hh, x + hw, y + hh, sx - hw, sy - hh, sx + hw, sy + hh, colour);
}

int BTN_zap_boxes(int pressed)
{
    const float w = wins.panel_w, h = wins.panel_h;
    if (close_box(16, h - 10, pressed)) return 1;
    return close_box(w - 16, h - 10, pressed) ? 1 : 0;
}
