/*
 * Turns small integers into ready fonts and text styles. A font number picks a row of constants;
 * font_from_enum builds the font from it on the first request, adds a fallback face and keeps it
 * in s_table, which owns it, so callers only borrow the pointer. A style number picks a row that
 * names a main and an underlay font by number, and gui_font_style_info resolves these when a
 * getter is called. The table itself has no lock, and OGL_font_table_reset ends the life of the
 * pointers handed out.
 */
#include "OGL_font_table.h"

#include "OGL_font.h"
#include "UTL_thread.h"
#include "tman.h"
#include "wins.h"

#include <array>
#include <memory>

namespace {

// What it takes to build one font: range goes to the OGL_font constructor, the other fields to
// clear, and size also to post_process for the fallback face.
struct font_row {
    const char* file;
    OGL_font::char_range_t range;
    font_fx_type effect;
    float ratio;
    float slant;
    float size;
};

// The position of a row is its font number, and k_styles refers to rows by it, so inserting a row
// in the middle shifts the fonts of callers and styles alike. Rows with equal values, such as 10
// and 32, still become separate fonts. Each blurred row follows the solid row of the same file and
// size, as 31 follows 30.
const font_row k_rows[k_font_type_count] = {
    {"RESOURCE:DejaVuSans.ttf", 2, fx_solid, 0, 0, 10.5f},                 // s_Font_std
    {"RESOURCE:DejaVuSansBold.ttf", 2, fx_solid, 0, 0, 10.5f},             // s_Font_bold
    {"Resources/fonts/tahomabd.ttf", 0, fx_outline, 0.01f, 0, 13},         // s_Font_HUD
    {"Resources/fonts/tahomabd.ttf", 1, fx_outline, 0.01f, 0, 9},          // s_Font_HUD_sm
    {"Resources/fonts/Oswald-Regular.otf", 1, fx_outline, 0.01f, 0, 42},   // s_Font_Banner
    {"Resources/fonts/Oswald-Regular.otf", 1, fx_solid, 0, 0, 42},         // s_Font_Oswald42
    {"Resources/fonts/Oswald-Regular.otf", 1, fx_solid, 0, 0, 36},         // s_Font_Oswald36
    {"Resources/fonts/Oswald-Regular.otf", 1, fx_solid, 0, 0, 24},         // s_Font_Oswald24
    {"Resources/fonts/Oswald-Regular.otf", 1, fx_solid, 0, 0, 20},         // s_Font_Oswald20
    {"Resources/fonts/Oswald-Regular.otf", 2, fx_solid, 0, 0, 18},         // s_Font_Oswald18
    {"Resources/fonts/Oswald-Regular.otf", 2, fx_solid, 0, 0, 16},         // s_Font_Oswald16
    {"Resources/fonts/Oswald-Regular.otf", 2, fx_solid, 0, 0, 14},         // s_Font_Oswald14
    {"Resources/fonts/Oswald-Regular.otf", 2, fx_solid, 0, 0, 12},         // s_Font_Oswald12
    {"Resources/fonts/Oswald-Light.otf", 2, fx_solid, 0, 0, 12},           // s_Font_OswaldLite12
    {"Resources/fonts/Oswald-Light.otf", 2, fx_solid, 0, 0, 14},           // s_Font_OswaldLite14
    {"Resources/fonts/Oswald-Light.otf", 2, fx_solid, 0.5f, 0.05f, 14},    // s_Font_OswaldLite14Sha
    {"Resources/fonts/Oswald-Light.otf", 2, fx_solid, 0, 0, 18},           // s_Font_OswaldLite18
    {"Resources/fonts/Oswald-Bold.otf", 2, fx_solid, 0, 0, 24},            // s_Font_OswaldBold24
    {"Resources/fonts/Roboto-Regular.ttf", 2, fx_solid, 0, 0, 12},         // s_Font_Roboto12
    {"Resources/fonts/Roboto-Regular.ttf", 2, fx_solid, 0, 0, 13},         // s_Font_Roboto13
    {"Resources/fonts/Roboto-Regular.ttf", 2, fx_solid, 0, 0, 14},         // s_Font_Roboto14
    {"Resources/fonts/Roboto-Regular.ttf", 2, fx_solid, 0, 0, 16},         // s_Font_Roboto16
    {"Resources/fonts/Roboto-Regular.ttf", 2, fx_solid, 0, 0, 18},         // s_Font_Roboto18
    {"Resources/fonts/Roboto-Regular.ttf", 2, fx_solid, 0, 0, 24},         // s_Font_Roboto24
    {"Resources/fonts/RobotoCondensed-Regular.ttf", 2, fx_solid, 0, 0, 18},   // s_Font_RobotoCondensed18
    {"Resources/fonts/RobotoCondensed-Regular.ttf", 2, fx_solid, 0, 0, 24},   // s_Font_RobotoCondensed24
    {"Resources/fonts/Roboto-Light.ttf", 2, fx_solid, 0, 0, 12},           // s_Font_RobotoLight12
    {"Resources/fonts/Roboto-Light.ttf", 2, fx_solid, 0, 0, 24},           // s_Font_RobotoLight24
    {"Resources/fonts/Roboto-Bold.ttf", 2, fx_solid, 0, 0, 13},            // s_Font_RobotoBold13
    {"Resources/fonts/Roboto-Bold.ttf", 2, fx_solid, 0, 0, 14},            // s_Font_RobotoBold14
    {"Resources/fonts/Candal.ttf", 2, fx_solid, 0, 0, 12},                 // s_Font_name
    {"Resources/fonts/Candal.ttf", 2, fx_blur, 0.1f, 0.05f, 12},           // s_Font_name_sha
    {"Resources/fonts/Oswald-Regular.otf", 2, fx_solid, 0, 0, 16},         // s_Font_buy_btn
    {"Resources/fonts/Oswald-Light.otf", 2, fx_solid, 0, 0, 12},           // s_Font_desc
    {"Resources/fonts/Candal.ttf", 2, fx_solid, 0, 0, 8},                  // s_Font_adv_wxr
    {"Resources/fonts/Candal.ttf", 2, fx_blur, 0.1f, 0.05f, 8},            // s_Font_adv_wxr_sha
    {"Resources/fonts/Candal.ttf", 1, fx_solid, 0, 0, 12},                 // s_Font_failure
    {"Resources/fonts/Candal.ttf", 1, fx_blur, 0.1f, 0.05f, 12},           // s_Font_failure_sha
    {"Resources/fonts/SM.ttf", 1, fx_solid, 0, 0.05f, 10},                 // s_Font_failure_btn
    {"Resources/fonts/SM.ttf", 1, fx_blur, 0.1f, 0.05f, 10},               // s_Font_failure_btn_sha
    {"Resources/fonts/Candal.ttf", 2, fx_solid, 0, 0, 8},                  // s_Font_multiplayer
    {"Resources/fonts/Candal.ttf", 2, fx_blur, 0.1f, 0.05f, 8},            // s_Font_multiplayer_sha
};

// The rows made so far; a run keeps them to its end.
struct font_table_state {
    // A null slot means the row has not been requested since the last reset.
    std::array<std::unique_ptr<OGL_font>, k_font_type_count> fonts;
};
font_table_state s_table;

// main and under are row numbers of k_rows, with -1 for no font.
struct style_row {
    gui_font_type main;
    int col, col2;
    gui_font_type under;
    int ucol, ucol2;
};

// Indexed by style, with one extra row at index 37 for styles out of range. Style 34 alone has an
// underlay: row 14 drawn over row 15.
const style_row k_styles[k_font_style_count + 1] = {
    {0, 69, 87, -1, 69, 69},  {20, 87, 69, -1, 69, 69}, {20, 69, 87, -1, 69, 69}, {20, 60, 87, -1, 60, 69},
    {18, 69, 87, -1, 69, 69}, {18, 60, 87, -1, 60, 69}, {18, 60, 87, -1, 60, 69}, {18, 69, 87, -1, 69, 69},
    {25, 69, 87, -1, 69, 69}, {24, 69, 87, -1, 69, 69}, {27, 69, 87, -1, 69, 69}, {26, 69, 87, -1, 69, 69},
    {23, 69, 87, -1, 69, 69}, {20, 60, 87, -1, 60, 69}, {22, 69, 87, -1, 69, 69}, {18, 60, 87, -1, 60, 69},
    {29, 60, 87, -1, 60, 69}, {28, 60, 87, -1, 60, 69}, {24, 69, 87, -1, 69, 69}, {14, 69, 87, -1, 69, 69},
    {20, 69, 87, -1, 93, 93}, {20, 69, 87, -1, 93, 93}, {22, 69, 87, -1, 93, 93}, {19, 69, 87, -1, 93, 93},
    {20, 60, 87, -1, 60, 69}, {20, 69, 87, -1, 69, 69}, {20, 60, 87, -1, 60, 69}, {20, 60, 87, -1, 60, 69},
    {20, 69, 87, -1, 69, 69}, {19, 69, 87, -1, 69, 69}, {21, 69, 87, -1, 69, 69}, {21, 87, 69, -1, 69, 69},
    {21, 69, 87, -1, 69, 69}, {21, 87, 69, -1, 69, 69}, {14, 69, 87, 15, 87, 87},  {9, 69, 87, -1, 69, 69},
    {4, 69, 93, -1, 69, 69},
    {-1, 69, 69, -1, 69, 69},   // any other style
};

} // namespace

// The range check comes before any indexing, so the -1 of an absent underlay ends in null.
// Repeated requests return the same pointer until a reset.
OGL_font* font_from_enum(gui_font_type type)
{
    if (type < 0 || type >= k_font_type_count) return nullptr;
    if (s_table.fonts[type]) return s_table.fonts[type].get();
    const font_row& r = k_rows[type];
    // before the viewport has run the interface is at 1
    const float scale = wins.interface_scale > 0 ? wins.interface_scale : 1.0f;
    s_table.fonts[type] = std::make_unique<OGL_font>(r.range);
    OGL_font* f = s_table.fonts[type].get();
    f->clear(r.file, r.effect, r.ratio, r.slant, r.size, scale);
    // Runs after clear, so the row's own face is set up before the fallback joins it at the same
    // unscaled size.
    post_process(f, r.size);
    return f;
}

// Pointers from font_from_enum dangle after this, and so do those cached in gui_font_style_info
// objects, which must be filled again before use.
void OGL_font_table_reset()
{
    for (auto& f : s_table.fonts) {
        if (!f) continue;
        // the atlas goes with its font, unless the texture table was emptied first
        bool listed = false;
        if (f->tex) {
            // The lookup needs the texture table's mutex; the inner scope releases it before the
            // font is destroyed below.
            StLocker lock(tman.mutex);
            listed = tman.lists_locked(f->tex);
        }
        // An atlas the table no longer lists may already be gone, so the pointer is dropped first
        // and destroying the font cannot reach it through this field.
        if (!listed) f->tex = nullptr;
        f.reset();
    }
}

void post_process(OGL_font* font, float size)
{
    font->add_face("RESOURCE:TT_NewRodin-B.TTF", size);
}

// One colour fills both slots. The underlay type keeps its default of -1, so get_underlay_font
// gives null.
gui_font_style_info::gui_font_style_info(gui_font_type type, int col) : main_type(type), main_col(col), main_col2(col)
{
}

gui_font_style_info::gui_font_style_info(gui_font_type type, int col, int col2)
    : main_type(type), main_col(col), main_col2(col2)
{
}

// Stores numbers only: both font pointers stay null, and no font is built until a getter asks for
// it.
gui_font_style_info::gui_font_style_info(gui_font_type type, int col, int col2, float alpha, gui_font_type under,
                                         int ucol, int ucol2, float under_alpha_, float dx, float dy)
    : main_type(type), main_col(col), main_col2(col2), main_alpha(alpha), under_type(under), under_col(ucol),
      under_col2(ucol2), under_alpha(under_alpha_), under_dx(dx), under_dy(dy)
{
}

// Looks the font up once and caches it, so changing main_type afterwards has no effect while
// main_font is set.
OGL_font* gui_font_style_info::get_main_font()
{
    if (!main_font) main_font = font_from_enum(main_type);
    return main_font;
}

OGL_font* gui_font_style_info::get_underlay_font()
{
    if (!under_font) under_font = font_from_enum(under_type);
    return under_font;
}

// Assigning a whole new object also clears the cached font pointers, so a reused info cannot keep
// the fonts of its previous style.
void font_style_from_enum(gui_font_style style, gui_font_style_info* info)
{
    // Styles -1 and 37 both select the extra row, whose font numbers are -1, so both getters then
    // return null.
    const style_row& r = k_styles[style >= 0 && style < k_font_style_count ? style : k_font_style_count];
    *info = gui_font_style_info(r.main, r.col, r.col2, 1.0f, r.under, r.ucol, r.ucol2, 0.0f, 0.0f, 0.0f);
}
