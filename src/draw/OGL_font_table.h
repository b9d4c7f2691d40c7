// OGL_font_table: every font of the system is one row of a fixed table of
// 42, made on first request and kept for the run (its interface scale is
// the one of that moment). Rows 0 and 1 are the interface's standard and
// bold faces, embedded; the others read font files under
// "Resources/fonts/". On top, the toolkit's named text styles: a main font
// with two colour slots and an optional underlay (shadow) font.
// Main thread only.
#pragma once

class OGL_font;

typedef int gui_font_type;   // a row of the font table, 0..41
enum : gui_font_type { font_std = 0, font_bold = 1 };
constexpr int k_font_type_count = 42;

typedef int gui_font_style;   // a toolkit text style, 0..36
constexpr int k_font_style_count = 37;

// The row's font, made on the first request; null outside 0..41. A row
// whose file is missing or unreadable is a fatal alert.
OGL_font* font_from_enum(gui_font_type type);
// Forgets every row made so far, as a run starts: for a new texture table
// and test fixtures. The atlases are left to the texture table that holds
// them.
void OGL_font_table_reset();
// Adds the Japanese fallback face at size.
void post_process(OGL_font* font, float size);

// The underlay is drawn first at (x + under_dx, y + under_dy) with the
// caller's alpha times under_alpha, then the main text.
class gui_font_style_info {
public:
    gui_font_style_info() = default;
    gui_font_style_info(gui_font_type type, int col);
    gui_font_style_info(gui_font_type type, int col, int col2);
    gui_font_style_info(gui_font_type type, int col, int col2, float alpha, gui_font_type under, int ucol, int ucol2,
                        float under_alpha, float dx, float dy);

    OGL_font* get_main_font();
    // Null without an underlay (asked again each time).
    OGL_font* get_underlay_font();

    gui_font_type main_type = -1;
    int main_col = 69;
    int main_col2 = 69;
    float main_alpha = 1.0f;
    gui_font_type under_type = -1;
    int under_col = 69;
    int under_col2 = 69;
    float under_alpha = 0.0f;
    float under_dx = 0.0f;
    float under_dy = 0.0f;
    OGL_font* main_font = nullptr;
    OGL_font* under_font = nullptr;
};

// Overwrites every field of info; styles outside 0..36 give no fonts and
// colour 69.
void font_style_from_enum(gui_font_style style, gui_font_style_info* info);
