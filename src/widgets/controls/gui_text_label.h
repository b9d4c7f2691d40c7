// gui_text_label: read-only text from a text provider. gui_text is a label
// in a toolkit text style (optionally with an underlay), justified left,
// centre or right and wrapping at its width; gui_placard is background art
// with one centred line of plain text on top, either part optional. Neither
// keeps a copy: the text is asked for at every measure and draw, and a
// provider's notice marks the minimum sizes stale so the parent repacks.
// Main thread only.
#pragma once

#include "gui_theme.h"
#include "gui_widget.h"

#include "OGL_font_table.h"
#include "UTL_broadcaster.h"

#include <string>

class OGL_font;
class gui_text_provider;

class gui_text : public gui_widget, public UTL_listener {
public:
    // Both subscribe to the provider under id; owns_provider: the label deletes it.
    gui_text(int id, gui_text_provider* provider, gui_font_style style, gui_widget* parent, bool owns_provider);
    gui_text(int id, gui_text_provider* provider, gui_font_type font, int color, gui_widget* parent,
             bool owns_provider);
    ~gui_text() override;

    std::string debug_name() override;   // the current text
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long, long) override;

    int calc_hpad();   // what the effects and the underlay's offset need beside the text
    int calc_vpad();

    just_t just = just_left;   // set by the screen builder
    gui_font_style_info style;
    bool wrapping = true;      // false: as wide as the whole text on one line
    bool owns_provider = false;
    gui_text_provider* provider = nullptr;

private:
    std::string text();
};

class gui_placard : public gui_widget, public UTL_listener {
public:
    // The placard has no widget id; the text is asked for under text_id. A
    // null provider: art only. Neither the provider nor the font is owned.
    gui_placard(int text_id, gui_text_provider* provider, const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode,
                gui_widget* parent, OGL_font* font);

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long, long) override;

    int text_id;
    gui_text_provider* provider;
    std::string bkgnd_res;      // empty: none
    bkgnd_mode_t bkgnd_mode;    // bkgnd_stretch: the art adds no minimum size
    OGL_font* font;

private:
    std::string text();
    bool art_counts() const { return !bkgnd_res.empty() && bkgnd_mode != bkgnd_stretch; }
};
