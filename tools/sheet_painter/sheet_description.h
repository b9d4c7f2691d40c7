// The readable description from which the build paints the interface sheets,
// the background, the world map and the plain bitmaps
// (resources/art/sheets.txt). The painter and the tests read it the same way.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sheet_colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const sheet_colour&) const = default;
};

// One line of art: a rectangle of texels [s0, s1) x [t0, t1), s from the
// sheet's left edge, t from its bottom edge, and how to paint it.
struct sheet_item {
    std::string kind;
    std::string name;
    int s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    std::map<std::string, std::string> params;
    int line = 0;

    bool has(const std::string& key) const { return params.count(key) != 0; }
    std::string get(const std::string& key, const std::string& fallback = "") const;
    double number(const std::string& key, double fallback) const;
    bool contains(int s, int t) const { return s >= s0 && s < s1 && t >= t0 && t < t1; }
};

struct sheet_desc {
    std::string file;
    int width = 0, height = 0;
    bool alpha = true;
    std::string stage_folder; // empty: embedded; else a folder next to the executable
    std::vector<sheet_item> items;
    int line = 0;

    // Painted art the program cuts out: everything but theme texels, label
    // bands, plain fills and whole pictures (backdrop, world map).
    static bool is_sprite(const sheet_item& item);
    const sheet_item* find(const std::string& name) const;
};

struct sheet_book {
    std::map<std::string, sheet_colour> colours;
    std::vector<sheet_desc> sheets;

    const sheet_desc* find(const std::string& file) const;
    // "#rrggbb", "#rrggbbaa" or "@name" of a colour line; false when malformed
    // or unknown.
    bool colour(const std::string& text, sheet_colour& out) const;
};

// Parses the description; on failure returns false and tells the line and
// the fault in error.
bool sheet_parse(const std::string& text, sheet_book& out, std::string& error);
bool sheet_read_file(const std::string& path, sheet_book& out, std::string& error);
