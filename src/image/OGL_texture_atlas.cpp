// OGL_texture_atlas: see the header.
// [SECTION] layout
// [SECTION] queries
// [SECTION] layout picture
#include "OGL_texture_atlas.h"

#include "OGL_immediate.h"
#include "TEX_image_desc.h"

#include <algorithm>
#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] layout

namespace {

constexpr int k_side = OGL_texture_atlas::max_page_side;

// One shelf: opened by the tallest slot it holds, filled left to right.
struct bin_info {
    int y;
    int height;
    int used_width;
};

// One page being filled.
struct tex_info {
    int page;
    std::vector<bin_info> shelves;
    int used_height = 0;
    bool alone = false;   // opened by a slot larger than a page: takes nothing else
};

// A slot below 1024 pays one texel of spacing, while a slot of the full 1024 pays none. A side of
// 1023 takes 1024 and one of 1024 takes 1024, so both still fit a page; charged a gutter, the
// latter would need 1025 and never fit.
int gutter(int side)
{
    return side < k_side ? 1 : 0;
}

bool oversized(int w, int h)
{
    return w > k_side || h > k_side;
}

// First fit by width alone. Height is not tested because slots arrive tallest first, so every open
// shelf is at least as tall as h; feeding slots in another order would let them overrun the shelf.
// Returns null when the page has no room for a new shelf. The pointer is good until the next shelf
// is added to this page.
bin_info* shelf_on(tex_info& p, int w, int h)
{
    // With used_width 600, a slot 423 wide still fits (600 + 423 + 1 = 1024), one of 424 does not.
    for (bin_info& s : p.shelves)
        if (s.used_width + w + gutter(w) <= k_side) return &s;
    if (p.used_height + h + gutter(h) > k_side) return nullptr;
    p.shelves.push_back({p.used_height, h, 0});
    p.used_height += h + gutter(h);
    return &p.shelves.back();
}

} // namespace

bool OGL_texture_atlas::sort_by_height(const reservation_t& a, const reservation_t& b)
{
    if (a.height != b.height) return a.height > b.height;
    if (a.width != b.width) return a.width > b.width;
    // Fully equal entries compare false both ways, as std::sort requires.
    return a.order > b.order;
}

void OGL_texture_atlas::reserve_slot(int width, int height, int id, int order)
{
    reservations.push_back({width, height, id, order});
}

void OGL_texture_atlas::calculate_locations()
{
    // Has to come before any placing: shelf_on relies on falling heights.
    std::sort(reservations.begin(), reservations.end(), sort_by_height);

    // a further layout numbers its pages after the ones already there, so
    // every slot names the page it is really on
    const int first_page = int(textures.size());
    std::vector<tex_info> pages;
    int64_t used_area = 0, trivial_area = 0;
    for (const reservation_t& r : reservations) {
        const int w = r.width, h = r.height;
        used_area += int64_t(w) * h;
        trivial_area += int64_t(TEX_next_pow2(w)) * TEX_next_pow2(h);

        tex_info* page = nullptr;
        bin_info* shelf = nullptr;
        if (!oversized(w, h)) {
            for (tex_info& p : pages) {
                // The shelf of an oversized slot can still have width to spare: a slot 100 x 2000
                // leaves used_width at 101. Without this test small slots would land beside it.
                if (p.alone) continue;
                shelf = shelf_on(p, w, h);
                if (shelf) {
                    page = &p;
                    break;
                }
            }
        }
        if (!shelf) {
            pages.push_back({first_page + int(pages.size()), {}, 0, oversized(w, h)});
            page = &pages.back();
            // The first shelf is opened here without a fit test, since shelf_on would refuse an
            // oversized slot.
            page->shelves.push_back({0, h, 0});
            page->used_height = h + gutter(h);
            shelf = &page->shelves.back();
        }
        // The gutter stays outside the stored rectangle: a first slot 100 wide gets x 0 to 100,
        // and the next one starts at 101.
        slots[r.id] = {shelf->used_width, shelf->y, shelf->used_width + w, shelf->y + h, page->page};
        shelf->used_width += w + gutter(w);
    }

    int64_t page_area = 0;
    for (const tex_info& p : pages) {
        int width = 1;
        for (const bin_info& s : p.shelves) width = std::max(width, TEX_next_pow2(s.used_width));
        const int height = TEX_next_pow2(p.used_height);
        // Pages are appended in the order they were numbered, which keeps each slot's page equal
        // to its index in textures.
        textures.push_back({width, height, nullptr});
        page_area += int64_t(width) * height;
    }
    // nothing placed: no pages, and no quotient of nothing by nothing
    packing_efficiency = page_area ? float(used_area) / float(page_area) : 0.0f;
    trivial_efficiency = trivial_area ? float(used_area) / float(trivial_area) : 0.0f;
    reservations.clear();
}

// The two efficiency figures keep their values from the last layout.
void OGL_texture_atlas::clear()
{
    reservations.clear();
    slots.clear();
    textures.clear();
    aliases.clear();
}

// ---------------------------------------------------------------------------
// [SECTION] queries

int OGL_texture_atlas::real_ref(int id) const
{
    // The alias wins: an id that is both an alias and a placed slot answers for the alias target.
    const auto it = aliases.find(id);
    return it == aliases.end() ? id : it->second;
}

const tex_placement_t* OGL_texture_atlas::find(int id) const
{
    const auto it = slots.find(real_ref(id));
    return it == slots.end() ? nullptr : &it->second;
}

int OGL_texture_atlas::get_nth_slot_x_offset(int id) const
{
    const tex_placement_t* p = find(id);
    return p ? p->x1 : -1;
}

int OGL_texture_atlas::get_nth_slot_y_offset(int id) const
{
    const tex_placement_t* p = find(id);
    return p ? p->y1 : -1;
}

int OGL_texture_atlas::get_nth_slot_width(int id) const
{
    const tex_placement_t* p = find(id);
    return p ? p->x2 - p->x1 : -1;
}

int OGL_texture_atlas::get_nth_slot_height(int id) const
{
    const tex_placement_t* p = find(id);
    return p ? p->y2 - p->y1 : -1;
}

int OGL_texture_atlas::get_nth_slot_texture(int id) const
{
    const tex_placement_t* p = find(id);
    return p ? p->page : -1;
}

namespace {

float rescale(int lo, int hi, float f, int page_side)
{
    // With lo 101, hi 201 and f 0.5 the texel position is 151, on a page 512 wide about 0.295. An
    // f of 1.5 stops at 201, so the result stays within the slot's edges.
    const float v = std::clamp(float(lo) + float(hi - lo) * f, float(lo), float(hi));
    return v / float(page_side);
}

} // namespace

float OGL_texture_atlas::rescale_s(int id, float s) const
{
    const tex_placement_t* p = find(id);
    return p ? rescale(p->x1, p->x2, s, textures.at(size_t(p->page)).width) : -1.0f;
}

float OGL_texture_atlas::rescale_t(int id, float t) const
{
    const tex_placement_t* p = find(id);
    return p ? rescale(p->y1, p->y2, t, textures.at(size_t(p->page)).height) : -1.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] layout picture

namespace {

void quad(int x1, int y1, int x2, int y2)
{
    OGL_Vertex2i(x1, y1);
    OGL_Vertex2i(x1, y2);
    OGL_Vertex2i(x2, y2);
    OGL_Vertex2i(x2, y1);
}

} // namespace

void OGL_texture_atlas::debug_draw_tex(int page) const
{
    // Looked up before the batch opens, so a bad page index throws without leaving glBegin
    // unmatched.
    const tex_info_t& info = textures.at(size_t(page));
    OGL_glBegin(GL_QUADS);
    OGL_Color4f(0, 0, 0, 1);
    quad(0, 0, k_side, k_side);
    OGL_Color4f(0, 0, 1, 1);
    quad(0, 0, info.width, info.height);
    OGL_Color4f(0, 0, 0, 1);
    // The inset leaves three texels between neighbours on a shelf: x2 100 is drawn to 99, and the
    // next slot, at 101, from 102.
    for (const auto& [id, p] : slots)
        if (p.page == page) quad(p.x1 + 1, p.y1 + 1, p.x2 - 1, p.y2 - 1);
    OGL_glEnd();
}
