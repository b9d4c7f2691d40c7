/*
 * Turns the text description of sheets into a sheet_book and answers lookups in it. The text is
 * read line by line: split_words cuts a line into words, parser::line acts on the first word, and
 * a word it doesn't know goes to item_line, which adds art to the sheet opened last. Order counts,
 * so colours and groups must stand above their use and a sheet above its art. The first fault ends
 * the parse with a line number and leaves the book filled up to there.
 */
#include "sheet_description.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

// The fallback is for a missing key only; a key written with an empty value returns the empty
// text.
std::string sheet_item::get(const std::string& key, const std::string& fallback) const
{
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

// The whole value has to be a number: "12" gives 12, while "12px" and an empty value give the
// fallback, without an error.
double sheet_item::number(const std::string& key, double fallback) const
{
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    return (end && *end == 0 && end != it->second.c_str()) ? v : fallback;
}

// Lists the kinds that are not sprites. The parser accepts any kind, so a new or misspelled one
// counts as a sprite until it is added here.
bool sheet_desc::is_sprite(const sheet_item& item)
{
    return item.kind != "theme" && item.kind != "band" && item.kind != "fill" && item.kind != "cells" && item.kind != "backdrop" &&
           item.kind != "worldmap";
}

// Returns a pointer into items, or null; adding items later may leave it dangling. The parser
// keeps names unique within a sheet, so the first match is the only one in a parsed book.
const sheet_item* sheet_desc::find(const std::string& name) const
{
    for (const auto& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

const sheet_desc* sheet_book::find(const std::string& file) const
{
    for (const auto& sheet : sheets)
        if (sheet.file == file) return &sheet;
    return nullptr;
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes #rrggbb or #rrggbbaa, with alpha 255 when it is left out: "#17283c" gives 23, 40, 60, 255.
// Both lengths are odd, so each pair after the '#' is complete. On failure out is untouched.
static bool parse_hex(const std::string& text, sheet_colour& out)
{
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    uint8_t v[4] = {0, 0, 0, 255};
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[k] = uint8_t(hi * 16 + lo);
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// "@name" is looked up among the named colours, anything else must be a hex colour. False leaves
// out as it was.
bool sheet_book::colour(const std::string& text, sheet_colour& out) const
{
    if (!text.empty() && text[0] == '@') {
        auto it = colours.find(text.substr(1));
        if (it == colours.end()) return false;
        out = it->second;
        return true;
    }
    return parse_hex(text, out);
}

// Splits a line into words; a value may be quoted (key="two words"). A '#'
// that opens a word and is followed by a blank, or opens the line, starts a
// comment, so colours like #17283c stay words.
static bool split_words(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= n) break;
        if (line[i] == '#' && (i + 1 >= n || line[i + 1] == ' ' || line[i + 1] == '\t' || words.empty())) break;
        std::string word;
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            // A quote may open in the middle of a word, and the marks are dropped: title="two
            // words" becomes the single word title=two words.
            if (line[i] == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    error = "a quote is not closed";
                    return false;
                }
                word += line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return true;
}

// Trailing characters are refused. The limit of 100000 also catches strtol's overflow result and
// keeps sums such as twice a sheet's height well inside an int.
static bool whole_number(const std::string& text, int& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || v < -100000 || v > 100000) return false;
    out = int(v);
    return true;
}

namespace {
// State carried from line to line. open_group is non-empty while a group is being recorded, names
// holds the art names of the current sheet only, and groups keeps the words with their line
// numbers, so replayed art remembers the line it was written on.
struct parser {
    sheet_book& book;
    std::map<std::string, std::vector<std::pair<int, std::vector<std::string>>>> groups;
    std::string open_group;
    std::set<std::string> names;

    // Receives each line whose first word is no keyword, so a misspelled keyword is reported as
    // bad art. The item is built aside and joins the sheet only after all checks, so a faulty line
    // adds nothing.
    bool item_line(int line_no, const std::vector<std::string>& w, std::string& error)
    {
        if (book.sheets.empty()) {
            error = "art comes before any sheet line";
            return false;
        }
        sheet_desc& sheet = book.sheets.back();
        if (w.size() < 6) {
            error = "an art line needs a kind, a name and four texel bounds";
            return false;
        }
        sheet_item item;
        item.kind = w[0];
        item.name = w[1];
        item.line = line_no;
        if (!whole_number(w[2], item.s0) || !whole_number(w[3], item.t0) || !whole_number(w[4], item.s1) ||
            !whole_number(w[5], item.t1)) {
            error = "the texel bounds of '" + item.name + "' are not whole numbers";
            return false;
        }
        // A rectangle may reach up to one sheet height past the top edge: those
        // rows wrap to the bottom of the sheet.
        if (item.s0 < 0 || item.t0 < 0 || item.s1 <= item.s0 || item.t1 <= item.t0 || item.s1 > sheet.width ||
            item.t0 >= sheet.height || item.t1 > 2 * sheet.height) {
            // On a sheet 256 high, t0 = 200 with t1 = 300 passes, but t0 = 256 or t1 = 513 does
            // not. There is no wrap sideways: s1 may at most equal the width.
            error = "the rectangle of '" + item.name + "' is empty or leaves the sheet";
            return false;
        }
        for (size_t i = 6; i < w.size(); ++i) {
            // Split at the first '=', so a value may contain more of them. A repeated key keeps
            // its last value.
            size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "'" + w[i] + "' is not key=value";
                return false;
            }
            item.params[w[i].substr(0, eq)] = w[i].substr(eq + 1);
        }
        for (const auto& [key, value] : item.params) {
            // A value that begins with '#' or '@' must be a colour, or two parted by a colon, as
            // in "#ff0000:@sky". The params keep the text; this only proves that it can be
            // resolved.
            if (value.empty() || (value[0] != '#' && value[0] != '@')) continue;
            size_t colon = value.find(':');
            sheet_colour c;
            if (!book.colour(value.substr(0, colon), c) ||
                (colon != std::string::npos && !book.colour(value.substr(colon + 1), c))) {
                error = "the colour " + key + "=" + value + " is malformed or unknown";
                return false;
            }
        }
        if (!names.insert(item.name).second) {
            error = "the name '" + item.name + "' is used twice in " + sheet.file;
            return false;
        }
        sheet.items.push_back(std::move(item));
        return true;
    }

    bool line(int line_no, const std::vector<std::string>& w, std::string& error)
    {
        // Lines inside a group are stored unchecked. Their faults appear when a use line replays
        // them, under the number of the use line.
        if (!open_group.empty() && w[0] != "end") {
            groups[open_group].push_back({line_no, w});
            return true;
        }
        if (w[0] == "colour") {
            sheet_colour c;
            if (w.size() != 3 || !parse_hex(w[2], c)) {
                error = "a colour line is: colour <name> #rrggbb[aa]";
                return false;
            }
            // A later line with the same name replaces the colour.
            book.colours[w[1]] = c;
            return true;
        }
        if (w[0] == "group") {
            if (w.size() != 2 || groups.count(w[1])) {
                error = "a group line is: group <new name>";
                return false;
            }
            open_group = w[1];
            // Creates the entry even if no line follows, so that an empty group can still be used.
            groups[open_group];
            return true;
        }
        if (w[0] == "end") {
            if (open_group.empty()) {
                error = "'end' without a group";
                return false;
            }
            open_group.clear();
            return true;
        }
        if (w[0] == "use") {
            // A wrong word count is treated as an unknown group, so both get the same message.
            auto it = w.size() == 2 ? groups.find(w[1]) : groups.end();
            if (it == groups.end()) {
                error = "a use line names a group defined above it";
                return false;
            }
            for (const auto& [group_line, words] : it->second)
                if (!this->line(group_line, words, error)) return false;
            return true;
        }
        if (w[0] == "sheet") {
            sheet_desc sheet;
            sheet.line = line_no;
            if (w.size() < 5 || !whole_number(w[2], sheet.width) || !whole_number(w[3], sheet.height) ||
                sheet.width <= 0 || sheet.height <= 0 || (w[4] != "rgb" && w[4] != "rgba")) {
                error = "a sheet line is: sheet <file> <width> <height> rgb|rgba [to=<folder>]";
                return false;
            }
            sheet.file = w[1];
            sheet.alpha = w[4] == "rgba";
            for (size_t i = 5; i < w.size(); ++i) {
                if (w[i].rfind("to=", 0) != 0 || w[i].size() == 3) {
                    error = "unknown sheet option '" + w[i] + "'";
                    return false;
                }
                sheet.stage_folder = w[i].substr(3);
            }
            if (book.find(sheet.file)) {
                error = "the sheet " + sheet.file + " is described twice";
                return false;
            }
            // Art names have to be unique within one sheet only, so the set starts again here.
            names.clear();
            book.sheets.push_back(std::move(sheet));
            return true;
        }
        return item_line(line_no, w, error);
    }
};
} // namespace

bool sheet_parse(const std::string& text, sheet_book& out, std::string& error)
{
    // The parser holds a reference to out and fills it directly, so whatever the book held before
    // is dropped first.
    out = sheet_book{};
    parser p{out, {}, {}, {}};
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        std::vector<std::string> words;
        std::string fault;
        // The results need no separate check, because each failing path sets the fault text tested
        // below.
        if (split_words(line, words, fault) && !words.empty()) p.line(line_no, words, fault);
        if (!fault.empty()) {
            error = "line " + std::to_string(line_no) + ": " + fault;
            return false;
        }
    }
    if (!p.open_group.empty()) {
        error = "the group '" + p.open_group + "' has no end line";
        return false;
    }
    return true;
}

bool sheet_read_file(const std::string& path, sheet_book& out, std::string& error)
{
    // Binary mode leaves carriage returns in the text; split_words treats them as blanks.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (!sheet_parse(all.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
