/*
 * Connects a text-editing engine to a widget, a font and a text provider. Pointer and key input is
 * handed to the engine, which reads and changes edit_buffer through the callbacks in the second
 * half and draws through them too. The engine's layout is cut from edit_buffer, so code that swaps
 * the buffer directly has to lay it out again and reset the selection, as load_from_provider does.
 * m_focused decides which copy of the text rules: unfocused, each draw pulls from the provider;
 * focused, the buffer is left alone until focus_end or a live change pushes it out.
 */
#include "gui_edit_text.h"

#include "BTN_focus.h"
#include "OGL_2d.h"
#include "OGL_draw_context.h"
#include "OGL_font.h"
#include "OGL_state.h"
#include "UTL_utf.h"
#include "WIN_app.h"
#include "colr.h"
#include "gui_scroller.h"
#include "gui_theme.h"
#include "keys.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

bool continuation(char c)
{
    return utf8_is_continuation(static_cast<unsigned char>(c));
}

const unsigned char* bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

// The ten low bits of the key mask, less the tab bit.
constexpr int k_key_mask = 1023 & ~focus_key_tab;   // Tab moves the ring on
constexpr int k_vkey_cut = 88, k_vkey_copy = 67, k_vkey_paste = 86;

} // namespace

// The scroll mode is checked here, so the switches and tests below can treat an out-of-range value
// as a single line. The provider is held twice: the raw pointer is used throughout, and m_owned is
// set only when the field must delete it.
gui_edit_text::gui_edit_text(int id, gui_text_provider* provider, OGL_font* font, gui_widget* parent,
                             int live_update, gui_edit_scroll_mode scroll_mode, int box_width, bool owns_provider)
    : gui_widget(id, parent, 0),
      gui_keyboard(k_key_mask),
      provider(provider),
      scroll_mode(scroll_mode >= 0 && scroll_mode <= 2 ? scroll_mode : gui_edit_single_line),
      font(font),
      owns_provider(owns_provider),
      box_width(box_width),
      live_update(live_update),
      m_owned(owns_provider ? provider : nullptr)
{
    if (provider) provider->text_subscribe(id, this, 0, 0);
}

gui_edit_text::~gui_edit_text()
{
    // Done in the body, while the listener base and the other members still exist, because the
    // provider holds a subscription to this object.
    m_owned.reset();
}

std::string gui_edit_text::debug_name()
{
    std::string text;
    if (provider) provider->get_text(getID(), text);
    return text;
}

void gui_edit_text::load_from_provider()
{
    if (!provider) return;   // the typed text is the field's own
    std::string text;
    provider->get_text(getID(), text);
    // Unchanged text keeps its layout, which matters because an unfocused field comes through here
    // at every draw.
    if (text == edit_buffer) return;
    // The new text must be in place before Repaginate, since the engine lays out what GetText
    // returns.
    edit_buffer.swap(text);
    Repaginate();
    int start, end;
    GetSelection(&start, &end);
    SetSelection(start, end);   // held to the new text
}

// ---------------------------------------------------------------------------
// drawing and measuring

void gui_edit_text::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    Repaginate();
    const int width = bounds[2] - bounds[0], height = bounds[3] - bounds[1];
    if (scroll_mode == gui_edit_growing && width != last_width) {
        last_width = width;
        Repaginate();
    }
    // A focus change delivered during this call is already seen by the m_focused test below, so a
    // field that has just gained the focus does not reload.
    key_per_draw();
    if (!m_focused) load_from_provider();
    draw_box_background(ctx, bounds, m_focused);
    // The text area is inset by 3 on each side, so a box of 6 or less has no room for it and would
    // give the scissors an empty or negative size.
    if (width > 6 && height > 6) {
        // The text, selection and caret are drawn by calls that take no context, so the context is
        // suspended around them. The inner block lifts the clip before the context resumes.
        ctx->stop_using_ctx();
        {
            OGL_nest_scissors clip(float(bounds[0] + 3), float(bounds[1] + 3), float(width - 6), float(height - 6));
            Draw(m_focused);
        }
        ctx->start_using_ctx();
    }
    draw_decorators(ctx, bounds, m_focused);
}

void gui_edit_text::draw_box_background(OGL_draw_context* ctx, const int* bounds, bool)
{
    gui_plot_resource(ctx, "fill_box.png", bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 2, pos_caps,
                      pos_caps, false);
}

void gui_edit_text::minimum_width(int& out)
{
    out = box_width + 6;
}

// In a scroller the field asks for at least its parent's height, so short text still fills the
// view: a logical height of 50 in a parent 200 high gives max(56, 200) = 200. The 6 is the inset
// above and below.
void gui_edit_text::minimum_height(int, int& out)
{
    const int art = gui_resource_y("fill_box.png") / 2;
    switch (scroll_mode) {
    case gui_edit_growing: out = std::max(art, logical_height + 6); break;
    case gui_edit_in_scroller: {
        out = logical_height + 6;
        if (gui_widget* p = get_parent()) {
            int b[4];
            p->get_bounds(b);
            out = std::max(out, b[3] - b[1]);
        }
        break;
    }
    default: out = art; break;
    }
}

// ---------------------------------------------------------------------------
// pointer and keys

gui_event_result gui_edit_text::click_down(float x, float y, int, int)
{
    Click(x, y, keys_class::has_shift_key());
    take_focus();
    return gui_ate_it;
}

gui_event_result gui_edit_text::click_drag(float x, float y, int)
{
    Drag(x, y);
    return gui_ate_it;
}

gui_event_result gui_edit_text::cursor_adjust(float, float, mouse_cursor_type* cursor)
{
    if (!is_hovered()) return gui_pass_it_up;
    *cursor = mc_default;
    return gui_ate_it;
}

void gui_edit_text::focus_start()
{
    m_focused = true;
}

void gui_edit_text::focus_end()
{
    m_focused = false;
    // In live mode ReplaceText has already stored every change, so there is nothing left to write.
    if (!live_update && provider) provider->set_text(getID(), edit_buffer);
}

void gui_edit_text::handle_key(int code_point, int vkey, int flags)
{
    if (flags & tolk_UpFlag) return;
    int start, end;
    GetSelection(&start, &end);
    const int shift = flags & tolk_ShiftFlag;
    // Needs start <= end, with start inside the buffer: a negative length would turn into a huge
    // size_t, and substr throws on a start past the end.
    const auto selected = [&] { return edit_buffer.substr(size_t(start), size_t(end - start)); };
    if (flags & tolk_ControlFlag) {
        switch (vkey) {
        case k_vkey_cut:
            if (start == end) break;   // nothing to cut: an ordinary key
            BTN_text_to_clipboard(selected());
            Key(8, 0);
            return;
        case k_vkey_copy: BTN_text_to_clipboard(selected()); return;
        case k_vkey_paste: {
            std::string text;
            // An empty or failed clipboard read leaves the selection as it was instead of deleting
            // it.
            if (BTN_text_from_clipboard(text) && !text.empty())
                DoReplaceText(start, end, text.data(), text.data() + text.size());
            return;
        }
        default: break;
        }
    }
    switch (vkey) {
    case TOLK_VK_ESCAPE:
        // Reloaded before the focus is dropped, because focus_end writes edit_buffer back and
        // would otherwise store the edits being abandoned.
        load_from_provider();
        drop_focus();
        return;
    case TOLK_VK_RETURN:
    case TOLK_VK_ENTER:
        if (scroll_mode == gui_edit_single_line) {
            drop_focus();
            return;
        }
        break;   // a line break
    case TOLK_VK_DELETE: Key(127, shift); return;
    case TOLK_VK_BACK: Key(8, shift); return;
    case TOLK_VK_HOME: Key(1, shift); return;
    case TOLK_VK_END: Key(4, shift); return;
    default: break;
    }
    // a value with no UTF-8 form (a surrogate, past U+10FFFF) types nothing
    if (code_point < 0 || !utf_is_scalar_value(uint32_t(code_point))) return;
    // Four bytes hold the longest UTF-8 form; U+00E9, for one, takes two, C3 A9.
    char utf8[4];
    Key_MBCS(utf8_encode_char(uint32_t(code_point), utf8), utf8, shift);
}

// ---------------------------------------------------------------------------
// the engine's callbacks

void gui_edit_text::GetVisibleBounds(float* r)
{
    int b[4];
    get_bounds(b);
    get_visible_bounds(b);
    r[0] = float(b[0] + 3);
    r[1] = float(b[1] + 3);
    r[2] = float(b[2] - 3);
    r[3] = float(b[3] - 3);
}

void gui_edit_text::GetLogicalBounds(float* r)
{
    int b[4];
    get_bounds(b);
    switch (scroll_mode) {
    case gui_edit_growing: GetVisibleBounds(r); return;
    case gui_edit_in_scroller:
        r[0] = float(b[0] + 3);
        r[1] = float(b[1] + 3);
        r[2] = float(b[2] - 3);
        r[3] = float(b[3] - 3);
        return;
    default:   // one line that never wraps
        // Scrolling moves the left edge, not the glyphs: with b[0] at 100 and scroll_x at 40 the
        // text starts at 63, and the scissors in draw hide what lies left of the box.
        r[0] = float(b[0] + 3 - scroll_x);
        r[1] = float(b[1] + 3);
        r[2] = float(b[0] + 9999);
        r[3] = float(b[3] - 3);
        return;
    }
}

void gui_edit_text::SetLogicalHeight(float h)
{
    // The fraction is dropped. The repack is needed because minimum_height is worked out from this
    // value.
    logical_height = int(h);
    inval_repack(gui_repack_min_height);
}

void gui_edit_text::ScrollTo(float* p)
{
    if (scroll_mode == gui_edit_single_line) {
        scroll_x = int(p[0]);
    } else if (scroll_mode == gui_edit_in_scroller) {
        // The vertical offset is flipped against the scroller's range: with a range of 300, an
        // offset of 20 becomes 280. A parent that is not a scroller is left alone.
        if (auto* s = dynamic_cast<gui_scroller*>(get_parent())) s->scroll_to(p[0], s->get_range(1) - p[1]);
    }
}

void gui_edit_text::GetText(const char** begin, const char** end)
{
    *begin = edit_buffer.data();
    *end = edit_buffer.data() + edit_buffer.size();
}

void gui_edit_text::ReplaceText(int start, int end, const char* b, const char* e)
{
    const int n = int(edit_buffer.size());
    // start is clamped first and then bounds end, so the length is never negative: on five bytes,
    // (3, 1) becomes (3, 3), a plain insertion. A null b deletes the range.
    start = std::clamp(start, 0, n);
    end = std::clamp(end, start, n);
    edit_buffer.replace(size_t(start), size_t(end - start), b ? b : "", b ? size_t(e - b) : 0);
    if (live_update && provider) provider->set_text(getID(), edit_buffer);
}

float gui_edit_text::GetLineHeight()
{
    return font->get_line_height();
}

float gui_edit_text::MeasureString(const char* b, const char* e)
{
    return font->measure_range(bytes(b), bytes(e));
}

int gui_edit_text::FitStringFwd(const char* b, const char* e, float width)
{
    // The result is a count of bytes from b, not of characters; FitStringRev counts its bytes back
    // from e.
    return int(font->fit_forward(bytes(b), bytes(e), width, false) - bytes(b));
}

int gui_edit_text::FitStringRev(const char* b, const char* e, float width)
{
    return int(bytes(e) - font->fit_reverse(bytes(b), bytes(e), width));
}

void gui_edit_text::DrawString(const char* b, const char* e, float x, float y)
{
    const int colour = m_focused ? active_text_color : inactive_text_color;
    const double lh = font->get_line_height(), ascent = font->get_line_ascent(), descent = font->get_line_descent();
    // Splits the line's spare height evenly and adds the descent to get the baseline offset:
    // height 21, ascent 13 and descent 3 give 2.5 + 3 = 5.5, floored to 5 so that the offset stays
    // whole.
    const float d = std::floor(float((lh - ascent - descent) * 0.5 + descent));
    font->draw_range(colour, x, y + d, bytes(b), bytes(e), 0, 9999, just_left, 1);
}

void gui_edit_text::DrawSelection(float* r)
{
    // A selection of zero width is the caret, drawn as a line; any other is a filled rectangle.
    if (r[0] != r[2])
        OGL_fillrect(highlight_background_color, 1.0f, r[0], r[1], r[2] - r[0], r[3] - r[1]);
    else {
        OGL_line(cursor_color, colr.pulse, r[0], r[1], r[2], r[3]);
        WIN_note_activity();   // the caret pulses
    }
}

// Skips leading spaces, then one word: for "  foo bar" it returns the place just after "foo", and
// for nothing but spaces, e. The casts keep bytes above 127 from reaching isspace as negative
// values.
const char* gui_edit_text::WordBreak(const char* b, const char* e)
{
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (b < e && !std::isspace(static_cast<unsigned char>(*b))) ++b;
    return b;
}

// From inside a character it backs up to the lead byte before stepping over the whole. In the
// bytes 61 C3 A9 62, offset 2 goes back to 1 and then on to 3. At the end it stays there.
const char* gui_edit_text::MBCS_Next(const char* p)
{
    const char* begin = edit_buffer.data();
    const char* end = begin + edit_buffer.size();
    while (p > begin && p < end && continuation(*p)) --p;   // never before the text
    if (p < end) ++p;
    while (p < end && continuation(*p)) ++p;
    return p;
}

int gui_edit_text::MBCS_NextPos(int pos)
{
    if (pos >= int(edit_buffer.size())) return pos + 1;
    return int(MBCS_Next(edit_buffer.data() + std::max(pos, 0)) - edit_buffer.data());
}

// Works in two steps: to the start of the character at pos, then to the start of the one before.
// In 61 C3 A9 62, 3 gives 1, and 2 goes to 1 and then 0. With pos at the size, t[pos] is the
// string's terminating zero, which is no continuation byte.
int gui_edit_text::MBCS_PrevPos(int pos)
{
    if (pos <= 0) return -1;
    pos = std::min(pos, int(edit_buffer.size()));
    const char* t = edit_buffer.data();
    while (pos > 0 && continuation(t[pos])) --pos;   // the start of the character at pos
    if (pos == 0) return -1;
    --pos;
    while (pos > 0 && continuation(t[pos])) --pos;
    return pos;
}
