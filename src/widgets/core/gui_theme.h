// gui_theme: the pictures of the widget toolkit. Every image a widget draws
// is a resource named by file name ("scrollbar_v.png"), found under
// "Resources/bitmaps/interface/", loaded on first use and kept while it is
// drawn every widget frame; a frame that passes without it drops it. On that
// cache, the drawing calls: one cell of an image placed per axis in a box
// (three-slice stretching keeps the corners at natural size), tiles, pixel
// regions, the eight flat palette colours, the focus ring, backgrounds and
// styled text. All draw through the batched draw context, except
// gui_plot_resource_with_depth, which streams straight to GL.
// A name whose base ends in "2x" asks for the double-density picture: the
// file without "2x", counted at half its pixels per point.
// Main thread only, with the GL context current.
// [SECTION] placement and the theme record
// [SECTION] the resource cache
// [SECTION] cell geometry
// [SECTION] drawing
// [SECTION] the stand-in for the pictures
#pragma once

#include "OGL_font.h"

#include <string>

class OGL_draw_context;
class TEX_obj;
class gui_font_style_info;
class gui_widget;

// ---------------------------------------------------------------------------
// [SECTION] placement and the theme record
// Where an image goes along one axis of a box.
enum pos_t : int {
    pos_start = 0,      // left or bottom, natural size
    pos_center = 1,     // centred, natural size
    pos_end = 2,        // right or top, natural size
    pos_caps = 3,       // stretched, the outer thirds kept at natural size
    pos_stretch = 4,    // stretched uniformly
};

// gui_plot_bkgnd's modes; any other value counts as the first.
enum bkgnd_mode_t : int {
    bkgnd_h_caps = 0,      // stretched across with caps, centred vertically
    bkgnd_v_caps = 1,      // centred across, stretched vertically with caps
    bkgnd_both_caps = 2,
    bkgnd_stretch = 3,     // stretched uniformly on both axes
};

// The pictures of the scrolling and splitter controls. An empty focus-ring
// name: no focus ring.
struct gui_theme {
    const char* scroll_btn_v;
    const char* scroll_btn_h;
    const char* scrollbar_v;
    const char* scrollbar_h;
    const char* scrollbar_thumb_v;
    const char* scrollbar_thumb_h;
    const char* scrollbar_corner;
    const char* section_disclosure;
    const char* splitter_v;
    const char* splitter_h;
    const char* focus_ring;

    float get_scale() const { return 1.0f; }
    std::string get_scroll_btn_v() const;
    std::string get_scroll_btn_h() const;
    std::string get_scrollbar_v() const;
    std::string get_scrollbar_h() const;
    std::string get_scrollbar_thumb_v() const;
    std::string get_scrollbar_thumb_h() const;
    std::string get_focus_res() const;
};

extern gui_theme g_pln_theme;

// ---------------------------------------------------------------------------
// [SECTION] the resource cache
struct res_info_t {
    TEX_obj* tex = nullptr;    // one reference held by the cache; null from a stand-in
    int w = 0, h = 0;          // the picture's pixels
    int stored_w = 0, stored_h = 0;   // its texture's pixels
    float scale = 1.0f;        // 0.5 for a "2x" name
    unsigned char frame = 0;   // stamp of the last use
};

// For a scale of exactly 2.0 and a non-empty path, base + "2x." + extension;
// otherwise the path unchanged.
std::string gui_scale_res_path(const std::string& path, float scale);

// The cache entry, loaded on first use and stamped as used in this frame;
// null when the picture cannot be found. With report, a missing picture is
// logged and raises the fatal assertion alert.
res_info_t* fetch_resource(const std::string& name, bool report);
TEX_obj* gui_get_resource_tex_obj(const std::string& name);   // missing: reported
// The picture's size in interface points: pixels divided by the scale.
int gui_resource_x(const std::string& name);
int gui_resource_y(const std::string& name);
bool gui_resource_exists(const std::string& name);   // silent

// The widget frame's housekeeping: the stamp moves on at the start of each
// frame, and at its end every entry not used in it lets its texture go.
void gui_mark_frame();
void gui_purge_unused();

// Releases every cached texture and forgets the palette (GL current): the
// orderly stop, and tests between cases.
void gui_theme_reset();

// ---------------------------------------------------------------------------
// [SECTION] cell geometry
// Grid lines x0..x3, y0..y3 in points and texture lines u0..u3, v0..v3 of one
// cell placed in a box: the outer columns and rows are the caps.
struct gui_cell_geometry {
    float x[4], y[4], u[4], v[4];
};

// image_w/h: the picture's pixels; stored_w/h: its texture's; scale: the
// resource's. box: left, bottom, right, top.
gui_cell_geometry gui_cell_prep(int image_w, int image_h, int stored_w, int stored_h, float scale,
                                const int box[4], int col, int row, int cols, int rows, pos_t h, pos_t v,
                                bool keep_aspect);

// The box gui_plot_resource would cover: {x0, y0, x3, y3}.
void gui_calc_textured_bounds(const std::string& name, int left, int bottom, int right, int top, int col,
                              int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect, int* out);

// ---------------------------------------------------------------------------
// [SECTION] drawing
// Rectangles are left, bottom, right, top in interface points; colours are
// slots of the colour table (69: untinted).
void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                       int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect, int colour,
                       float alpha);
void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                       int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect);
// The same cells at depth z through the streaming buffer, with the context
// batch stopped by the caller.
void gui_plot_resource_with_depth(const std::string& name, int left, int bottom, int right, int top, float z,
                                  int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect,
                                  int colour, float alpha);
void gui_plot_bkgnd(OGL_draw_context* ctx, const std::string& name, bkgnd_mode_t mode, int left, int bottom,
                    int right, int top, float alpha);   // an empty name draws nothing
// The ring around a widget that has the focus: its bounds grown by 2 points,
// kept on the screen. Nothing for an empty name.
void gui_draw_focus_if_necessary(OGL_draw_context* ctx, gui_widget* w, const std::string& name);
// A cell repeated along one axis between two caps; the strip may end up to
// one tile short of the box's far edge.
void gui_horizontal_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                         int col, int row, int cols, int rows);
void gui_vertical_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                       int col, int row, int cols, int rows);
// One quad with the given corners (lower left, upper left, upper right,
// lower right), textured with the pixel rectangle (s0, t0)-(s1, t1).
void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, float x0, float y0, float x1,
                              float y1, float x2, float y2, float x3, float y3, int s0, int t0, int s1, int t1);
void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                              int top, int s0, int t0, int s1, int t1);
// The palette's entry n (0..7) as a flat fill, and as colour slot 120.
void gui_color_rect(OGL_draw_context* ctx, int n, int left, int bottom, int right, int top);
void gui_set_color(int n);   // outside 0..7: the assertion alert, nothing set
constexpr int gui_palette_slot = 120;
// The underlay first on layer 0, then the main text on layer 1; alpha times
// each part's own alpha factor.
void gui_draw_styled_text(OGL_draw_context* ctx, gui_font_style_info* style, float x, float y,
                          const unsigned char* begin, const unsigned char* end, float advance, float wrap,
                          just_t just, float alpha);

// ---------------------------------------------------------------------------
// [SECTION] the stand-in for the pictures
// Widget tests measure and draw without textures: while a stand-in is set no
// picture is loaded, sizes come from it, and each drawing call above that
// puts art or a palette colour on the screen is handed to it instead of the
// draw context. Styled text still queues on the draw context.
struct gui_art_call {
    const char* call = "";   // "plot", "depth", "h_tile", "v_tile", "region", "color_rect", "set_color"
    std::string name;        // the art as the widget named it; empty for the palette calls
    int box[4] = {};         // left, bottom, right, top; a region's bounding box
    int col = 0, row = 0, cols = 1, rows = 1;
    int texels[4] = {};      // a region's pixel rectangle s0, t0, s1, t1
    pos_t h = pos_start, v = pos_start;
    bool keep_aspect = false;
    int colour = 69;         // colour slot; the palette entry for the palette calls
    float alpha = 1.0f;
};

class gui_art_stand_in {
public:
    virtual ~gui_art_stand_in() = default;
    // The picture's size in pixels, by file name ("2x" already taken off);
    // false when there is none. must_exist: a drawing or measuring call asks,
    // not a silent existence test.
    virtual bool art_size(const std::string& file, bool must_exist, int& w, int& h) = 0;
    virtual void art_drawn(const gui_art_call& call) = 0;
};

// Null: the real pictures. Forgets what the cache holds from the other source.
void gui_set_art_stand_in(gui_art_stand_in* s);
