#include "UTIL_world_map.h"

#include "OGL_2d.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "colr.h"
#include "ins_choose.h"
#include "ins_engine.h"
#include "ins_frame.h"
#include "ins_globals.h"
#include "mnw.h"
#include "tman.h"
#include "tman_refs.h"
#include "wins.h"

#include <algorithm>

world_map_state world_map;

void world_map_reset()
{
    world_map = world_map_state{};
}

namespace {

// The map image lies at the origin of a 512 x 1024 texture, bottom row at
// v 0: three bands of 252 rows, background, offered, selected from the bottom.
constexpr float k_texture_w = 512, k_texture_h = 1024;
constexpr float k_band_h = 252;
constexpr float k_map_w = world_map_columns * world_map_cell;
constexpr float k_map_h = world_map_rows * world_map_cell;
constexpr int k_cell_slot = 69;

struct box {
    float left, bottom, right, top;
};

box cell_box(const world_map_place& at, int i, int j)
{
    const float left = world_map_left + world_map_cell * float(i), bottom = at.bottom + world_map_cell * float(j);
    return {left, bottom, left + world_map_cell, bottom + world_map_cell};
}

// Edges included: a press on a shared edge lies in both cells.
bool pointer_in(const box& b, float x, float y)
{
    return b.left <= x && x <= b.left + world_map_cell && b.bottom <= y && y <= b.bottom + world_map_cell;
}

// A positive area on both axes: a drag rectangle of no width paints nothing.
bool overlaps(const box& a, const box& b)
{
    return a.right > b.left && b.right > a.left && a.top > b.bottom && b.top > a.bottom;
}

// Lower left, upper left, upper right, lower right.
void textured_quad(const box& at, float u0, float v0, float u1, float v1)
{
    OGL_2dquad_corner(at.left, at.bottom, u0, v0);
    OGL_2dquad_corner(at.left, at.top, u0, v1);
    OGL_2dquad_corner(at.right, at.top, u1, v1);
    OGL_2dquad_corner(at.right, at.bottom, u1, v0);
}

void outline_drag(float x, float y)
{
    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(0, 0, 0, 0.5f);
    OGL_glBegin(GL_LINE_LOOP);
    const float ox = wins.panel_x, oy = wins.panel_y;
    OGL_Vertex2f(x + ox, y + oy);
    OGL_Vertex2f(world_map.o_x + ox, y + oy);
    OGL_Vertex2f(world_map.o_x + ox, world_map.o_y + oy);
    OGL_Vertex2f(x + ox, world_map.o_y + oy);
    OGL_glEnd();
}

} // namespace

world_map_place world_map_below(float text_bottom)
{
    constexpr float gap = 4;
    world_map_place at;
    at.bottom = std::min(world_map_bottom, text_bottom - gap - k_map_h);
    at.buttons_bottom = world_map_buttons_bottom - (world_map_bottom - at.bottom);
    return at;
}

void UTIL_world_map(const world_map_place& at)
{
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    tman.bind_ref(tman_ref_world_map, 0);

    const float x = mnw.mouse_x, y = mnw.mouse_y;
    const bool press = mnw.mouse_down_now[0] != 0, held = mnw.mouse_held[0] != 0;
    // a press released within the same frame is no longer held, yet it is a
    // click: it paints as a press does, so a quick click flips its cell too
    const bool paint = held || press;
    if (press) {
        world_map.o_x = x;
        world_map.o_y = y;
    }

    OGL_glBegin(GL_QUADS);
    OGL_Color4f(1, 1, 1, 1);
    textured_quad({world_map_left, at.bottom, world_map_left + k_map_w, at.bottom + k_map_h}, 0, 0,
                  k_map_w / k_texture_w, k_band_h / k_texture_h);

    // the last cell that holds the press wins: on a shared edge, the larger index
    if (press)
        for (int i = 0; i < world_map_columns; ++i)
            for (int j = 0; j < world_map_rows; ++j)
                if (pointer_in(cell_box(at, i, j), x, y)) world_map.o_use = stg.wanted_cells[i][j] ? 0 : 1;

    const box drag{std::min(world_map.o_x, x), std::min(world_map.o_y, y), std::max(world_map.o_x, x),
                   std::max(world_map.o_y, y)};
    float tint[3];
    col_resolve(k_cell_slot, tint);
    bool changed = false;
    for (int i = 0; i < world_map_columns; ++i)
        for (int j = 0; j < world_map_rows; ++j) {
            const box cell = cell_box(at, i, j);
            // cells not offered are painted too: they hold no files, so sizes keep
            if (paint && overlaps(cell, drag)) {
                stg.wanted_cells[i][j] = world_map.o_use;
                changed = true;
            }
            if (!stg.available_cells[i][j]) continue;
            const float band = stg.wanted_cells[i][j] ? 2 * k_band_h : k_band_h;
            const float u0 = world_map_cell * float(i) / k_texture_w, u1 = u0 + world_map_cell / k_texture_w;
            const float v0 = (band + world_map_cell * float(j)) / k_texture_h, v1 = v0 + world_map_cell / k_texture_h;
            OGL_Color4f(tint[0], tint[1], tint[2], 1);
            textured_quad(cell, u0, v0, u1, v1);
        }
    OGL_glEnd();

    if (held) outline_drag(x, y);

    int none_width = 0;
    if (interface_rect(world_map_select_none_right, at.buttons_bottom, ir_select_none, -1, &none_width, 1,
                       ic_normal)) {
        scenery_take_none();
        changed = true;
    }
    if (interface_rect(world_map_select_none_right - world_map_select_all_gap - float(none_width),
                       at.buttons_bottom, ir_select_all, -1, nullptr, 1, ic_normal)) {
        scenery_take_all();
        recalc_disk_sizes();
    } else if (changed) {
        recalc_disk_sizes();
    }
}
