/*
 * Two widgets that show a provider's text: a styled label, and a placard that puts its text over
 * background art. Neither works from a stored copy; the text is fetched anew for each measurement
 * and each draw, so a provider message needs only to mark the minimum sizes as stale. The label's
 * measuring and drawing use the same padding helpers and have to stay in step.
 */
#include "gui_text_label.h"

#include "gui_providers.h"

#include "OGL_draw_context.h"
#include "OGL_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The pointer leads into the string itself, so callers keep the text in a named local until the
// call using it is over.
const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

// ---------------------------------------------------------------------------
// the label

gui_text::gui_text(int id, gui_text_provider* provider_, gui_font_style style_, gui_widget* parent,
                   bool owns_provider_)
    : gui_widget(id, parent, 0), owns_provider(owns_provider_), provider(provider_)
{
    font_style_from_enum(style_, &style);
    if (provider) provider->text_subscribe(id, this, 0, 0);
}

gui_text::gui_text(int id, gui_text_provider* provider_, gui_font_type font, int color, gui_widget* parent,
                   bool owns_provider_)
    : gui_widget(id, parent, 0), style(font, color), owns_provider(owns_provider_), provider(provider_)
{
    if (provider) provider->text_subscribe(id, this, 0, 0);
}

gui_text::~gui_text()
{
    // When not owned, the provider has to outlive the label, which asks it for the text at each
    // draw.
    if (owns_provider) delete provider;
    provider = nullptr;
}

std::string gui_text::text()
{
    std::string t;
    if (provider) provider->get_text(getID(), t);
    return t;
}

std::string gui_text::debug_name()
{
    return text();
}

// Room for font effects on either side. The underlay is shifted, so its shift adds to its own
// padding: 2 for the main font against 3 plus a shift of 1.5 gives ceil(4.5) = 5. The absolute
// value makes a shift to the left count too.
int gui_text::calc_hpad()
{
    int pad = int(std::ceil(style.get_main_font()->get_fx_padding_h()));
    if (OGL_font* under = style.get_underlay_font())
        pad = std::max(pad, int(std::ceil(under->get_fx_padding_h() + std::fabs(style.under_dx))));
    return pad;
}

int gui_text::calc_vpad()
{
    int pad = int(std::ceil(style.get_main_font()->get_fx_padding_v()));
    if (OGL_font* under = style.get_underlay_font())
        pad = std::max(pad, int(std::ceil(under->get_fx_padding_v() + std::fabs(style.under_dy))));
    return pad;
}

void gui_text::minimum_width(int& out)
{
    // Wrapping text can be squeezed, so it asks for a small fixed width and lets the height grow.
    int tw = 10;
    if (!wrapping) {
        // A measured width of 30.5 becomes 31, but 32 when centred: ceil(15.25) is 16, doubled.
        const float w = style.get_main_font()->measure_string(text());
        // centred text stays on whole points on both sides
        tw = just == just_center ? 2 * int(std::ceil(w * 0.5f)) : int(std::ceil(w));
    }
    out = tw + 2 * calc_hpad();
}

void gui_text::minimum_height(int width, int& out)
{
    OGL_font* f = style.get_main_font();
    const std::string t = text();
    // Lines are counted at the full width, padding included, which is also the width draw passes
    // on.
    const int lines = f->get_line_count(bytes(t), bytes(t) + t.size(), float(width));
    const int h = lines == 1 ? int(std::ceil(f->get_line_ascent() + f->get_line_descent()))
                             : int(std::ceil(float(lines) * f->get_line_height()));
    out = h + 2 * calc_vpad();
}

void gui_text::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const std::string t = text();
    if (t.empty()) return;
    // The baseline hangs from the top edge, leaving room for the padding and the ascent.
    const float y = float(b[3]) - std::ceil(style.get_main_font()->get_line_ascent() + float(calc_vpad()));
    float x = float((b[0] + b[2]) / 2);
    if (just == just_left) x = float(b[0] + calc_hpad());
    else if (just == just_right) x = float(b[2] - calc_hpad());
    gui_draw_styled_text(ctx, &style, x, y, bytes(t), bytes(t) + t.size(), 0, float(b[2] - b[0]), just,
                         get_opacity());
}

void gui_text::ReceiveMessage(long, long)
{
    inval_repack(gui_repack_min_width | gui_repack_min_height);
}

// ---------------------------------------------------------------------------
// the placard

gui_placard::gui_placard(int text_id_, gui_text_provider* provider_, const std::string& bkgnd_res_,
                         bkgnd_mode_t bkgnd_mode_, gui_widget* parent, OGL_font* font_)
    : gui_widget(parent, 0), text_id(text_id_), provider(provider_), bkgnd_res(bkgnd_res_), bkgnd_mode(bkgnd_mode_),
      font(font_)
{
    if (provider) provider->text_subscribe(text_id, this, 0, 0);
}

std::string gui_placard::text()
{
    std::string t;
    if (provider) provider->get_text(text_id, t);
    return t;
}

void gui_placard::minimum_width(int& out)
{
    out = art_counts() ? gui_resource_x(bkgnd_res) : 0;
    const std::string t = text();
    // The 3 points added here are the ones draw takes off the width it gives the text.
    if (!t.empty() && bkgnd_mode != bkgnd_v_caps) out = int(std::max(float(out), font->measure_string(t) + 3));
}

void gui_placard::minimum_height(int, int& out)
{
    out = art_counts() ? gui_resource_y(bkgnd_res) : 0;
    if (!text().empty()) out = std::max(out, 17);
}

void gui_placard::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    if (!bkgnd_res.empty()) gui_plot_bkgnd(ctx, bkgnd_res, bkgnd_mode, b[0], b[1], b[2], b[3], 1.0f);
    gui_set_color(3);
    const std::string t = text();
    if (t.empty()) return;
    const float y = font->aligned_y_for_box(float(b[1]), float(b[3]));
    ctx->draw_string(1, font, gui_palette_slot, gui_palette_slot, float(b[0] + b[2]) * 0.5f, y, bytes(t),
                     bytes(t) + t.size(), 0, float(b[2] - b[0] - 3), just_center, 1.0f);
}

void gui_placard::ReceiveMessage(long, long)
{
    inval_repack(gui_repack_min_width | gui_repack_min_height);
}
