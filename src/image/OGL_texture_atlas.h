// OGL_texture_atlas: lays many small images (slots, each known by an int id)
// out on as few pages of at most 1024 x 1024 texels as a shelf packer can,
// then maps slot-relative texture coordinates to page coordinates. The
// caller reserves every slot, lays them out once, makes one texture per page
// at the reported size, copies each slot's image to its place and attaches
// the page textures; the atlas keeps no GL objects and never releases the
// textures attached to it. Aliases let several ids share one slot (one level:
// an alias of an alias is not followed). Slots never touch: a slot narrower
// than a page takes one more texel column on its shelf, a shelf lower than a
// page one more texel row. A slot larger than a page in either direction
// gets a page of its own. The atlas belongs to the thread that uses it.
// [SECTION] the atlas
// [SECTION] queries
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class TEX_obj;

// A placed slot: texels x1 .. x2 - 1, y1 .. y2 - 1 of its page.
struct tex_placement_t {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int page = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] the atlas
class OGL_texture_atlas {
public:
    struct reservation_t {
        int width, height, id;
        int order;   // last sort key: larger first among equal sizes
    };
    struct tex_info_t {
        int width, height;         // powers of two
        TEX_obj* tex = nullptr;    // attached by the caller, not owned
    };

    static constexpr int max_page_side = 1024;

    // Taller first, then wider, then larger order key. Not stable: fully equal
    // reservations come in no fixed order.
    static bool sort_by_height(const reservation_t& a, const reservation_t& b);

    void reserve_slot(int width, int height, int id, int order);
    // Places every reservation made since the last layout (a later
    // reservation under the same id replaces the slot), appends the pages it
    // fills and empties the reservations. Meant once after clear() for a
    // complete set; a further layout adds pages after the earlier ones.
    void calculate_locations();
    // Empties reservations, slots, pages and aliases; attached textures are
    // their owner's to release.
    void clear();

    // -----------------------------------------------------------------------
    // [SECTION] queries
    // Page queries throw std::out_of_range for an index at or beyond the
    // page count.
    int get_texture_count() const { return int(textures.size()); }
    int get_nth_texture_width(int page) const { return textures.at(size_t(page)).width; }
    int get_nth_texture_height(int page) const { return textures.at(size_t(page)).height; }
    TEX_obj* get_nth_texture_obj(int page) const { return textures.at(size_t(page)).tex; }
    void set_nth_texture_obj(int page, TEX_obj* tex) { textures.at(size_t(page)).tex = tex; }

    void make_alias(int alias_id, int real_id) { aliases[alias_id] = real_id; }
    int real_ref(int id) const;

    // Slot queries resolve the id through the aliases first; a missing slot
    // answers -1 (false, -1.0).
    bool get_nth_slot_exists(int id) const { return find(id) != nullptr; }
    int get_nth_slot_x_offset(int id) const;
    int get_nth_slot_y_offset(int id) const;
    int get_nth_slot_width(int id) const;
    int get_nth_slot_height(int id) const;
    int get_nth_slot_texture(int id) const;
    // s or t within the slot (0 .. 1, limited to it) as a coordinate of the page.
    float rescale_s(int id, float s) const;
    float rescale_t(int id, float t) const;

    // Of the last layout: texels used over texels of its pages, and over the
    // texels of one power-of-two texture per slot. 0 when it placed nothing.
    float get_packing_efficiency() const { return packing_efficiency; }
    float get_trivial_efficiency() const { return trivial_efficiency; }

    // Main thread, shader state set by the caller: the page's layout in
    // texel coordinates of the current transform, the 1024 x 1024 limit in
    // black, the page in blue and each of its slots inset by a texel in black.
    void debug_draw_tex(int page) const;

    std::vector<reservation_t> reservations;
    std::vector<tex_info_t> textures;
    std::unordered_map<int, tex_placement_t> slots;
    std::unordered_map<int, int> aliases;
    float packing_efficiency = 0;
    float trivial_efficiency = 0;

private:
    const tex_placement_t* find(int id) const;
};
