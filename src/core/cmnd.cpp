/*
 * Keeps the command registry in parallel vectors, where a command's number is its index: the
 * built-in rows come first and add_cmd appends. Presses, holds and releases update the count and
 * start time kept there and then go to the command's handler, if it has one. Lookup, completion,
 * filtering and folder listing are linear searches over the same paths, and the command-line
 * listing is built on them. The solo functions at the end work on separate state, a default mask
 * with per-command exceptions.
 */
#include "cmnd.h"

#include "UTL_clock.h"
#include "UTL_cmdline.h"
#include "UTL_translate.h"

#include <algorithm>
#include <cctype>

namespace {
const std::string k_dynamic = "DYNAMIC";

std::string lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "--cmnds=all": every path, padded to 50 columns, with its translated
// description; "--cmnds=<folder>": the names just below that folder, sorted.
std::string list_for_cmdline(const std::string& value)
{
    std::string out;
    std::string path = value;
    // A folder that is itself named "all" can still be listed by writing "all/".
    if (path == "all") {
        for (size_t i = 0; i < cmnd.paths.size(); ++i) {
            std::string line = cmnd.paths[i];
            // Longer paths are not cut; the space added below still separates them from the
            // description.
            if (line.size() < 50) line.append(50 - line.size(), ' ');
            std::string description = i < cmnd.descriptions.size() ? cmnd.descriptions[i] : "";
            out += line + " " + UTL_translate_string(description) + "\n";
        }
    } else {
        // the value names a folder: "view" lists what lies below "view/"
        if (!path.empty() && path.back() != '/') path += '/';
        std::vector<std::string> names;
        // "sim/operation" becomes "sim/operation/" and yields "quit" and "screenshot"; an empty
        // value stays empty and lists the top level.
        cmnd.get_cmds_in_path(path, names);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) out += name + "\n";
    }
    return out;
}

// Set before main, like the commands that register themselves.
[[maybe_unused]] const bool k_cmdline_lists_commands =
    (UTL_cmdline_set_cmnds_lister(list_for_cmdline), true);
} // namespace

// A row's position becomes its command number, so the order here must agree with the built-in
// cmnd_t values.
const default_command default_commands[cmnd_builtin_count] = {
    {"cmnd_nothing", "sim/none/none", UTL_TRANSLATABLE("Do nothing at all!"), 0, 0},
    {"cmnd_quit", "sim/operation/quit", UTL_TRANSLATABLE("Quit the simulation."), 0, 0},
    {"cmnd_scrshot", "sim/operation/screenshot", UTL_TRANSLATABLE("Take a screenshot."), 32, 1},   // Shift+Space
};

cmnd_class cmnd;
solo_flag_helper<cmnd_t> s_solo_flag_helper;

// ---------------------------------------------------------------------------
// [SECTION] the registry

cmnd_class::cmnd_class()
{
    // Every vector gets one entry per command, here and in add_cmd; a missed one would shift all
    // later indexes.
    for (const default_command& d : default_commands) {
        enum_names.push_back(d.enum_name);
        paths.push_back(d.path);
        descriptions.push_back(d.description);
        handlers.push_back(nullptr);
        press_counts.push_back(0);
        first_press_times.push_back(0.0f);
    }
}

void cmnd_class::send_press(cmnd_t cmd, solo_id)
{
    if (!valid(cmd)) return;
    // Only the first of overlapping presses sets the time: when a second source presses too, the
    // count goes to 2 and the hold duration keeps running.
    if (press_counts[cmd] == 0) first_press_times[cmd] = UTL_app_time();
    press_counts[cmd] += 1;
    if (handlers[cmd]) handlers[cmd]->handle_press(cmd);
}

void cmnd_class::send_hold(cmnd_t cmd, solo_id)
{
    if (!valid(cmd)) return;
    const float t = UTL_app_time() - first_press_times[cmd];
    const float dt = UTL_frame_time();
    // The rate stays at 1 for the first second, then climbs to 4 at two seconds: t = 1.5 gives
    // 2.5, so a 0.02 s frame makes hold_rate 0.05.
    const float multiplier = std::clamp((t - 1.0f) * 3.0f + 1.0f, 1.0f, 4.0f);
    // Set before the call, so the handler can already read it.
    hold_rate = multiplier * dt;
    if (handlers[cmd]) handlers[cmd]->handle_hold(cmd, t, dt);
}

void cmnd_class::send_release(cmnd_t cmd, solo_id)
{
    if (!valid(cmd)) return;
    // A release without a press leaves the count at zero, yet the handler is still told.
    if (press_counts[cmd] > 0) press_counts[cmd] -= 1;
    if (handlers[cmd]) handlers[cmd]->handle_release(cmd);
}

// Includes a hold step, so handlers that do their work in handle_hold respond to a single press as
// well.
void cmnd_class::single_press(cmnd_t cmd, solo_id solo)
{
    send_press(cmd, solo);
    send_hold(cmd, solo);
    send_release(cmd, solo);
}

// The raw pointer is kept and called later, so the handler must stay alive until it is replaced;
// null detaches it.
void cmnd_class::set_cmnd_handler(cmnd_t cmd, cmnd_handler* handler)
{
    if (valid(cmd)) handlers[cmd] = handler;
}

// An alias wins over a path of the same text. Matching is exact, and an unknown name gives
// cmnd_nothing, the same answer as its own path.
cmnd_t cmnd_class::get_cmnd_by_name(const std::string& text) const
{
    auto alias = aliases.find(text);
    if (alias != aliases.end()) return alias->second;
    auto it = std::find(paths.begin(), paths.end(), text);
    return it == paths.end() ? cmnd_nothing : cmnd_t(it - paths.begin());
}

void cmnd_class::alias_cmd(const std::string& alias, cmnd_t cmd)
{
    aliases[alias] = cmd;
}

// Does not look for an existing path: a repeated one gets a new number, while lookup by name keeps
// finding the first.
cmnd_t cmnd_class::add_cmd(const std::string& path, const std::string& description)
{
    enum_names.push_back(k_dynamic);
    paths.push_back(path);
    descriptions.push_back(description);
    handlers.push_back(nullptr);
    press_counts.push_back(0);
    first_press_times.push_back(0.0f);
    return cmnd_t(paths.size() - 1);
}

bool cmnd_class::cmd_is_dynamically_created(cmnd_t cmd) const
{
    return valid(cmd) && enum_names[cmd] == k_dynamic;
}

std::vector<cmnd_t> cmnd_class::get_dynamically_created_commands() const
{
    std::vector<cmnd_t> out;
    for (cmnd_t c = cmnd_builtin_count; c < count(); ++c)
        if (enum_names[c] == k_dynamic) out.push_back(c);
    return out;
}

void cmnd_class::try_all_desc_translations() const
{
    for (const std::string& d : descriptions)
        if (!d.empty()) (void)UTL_translate_string(d); // only so that the translator meets it
}

// Extends text to the longest prefix shared by all matching paths: among the built-in commands
// "sim/o" becomes "sim/operation/". Without a match text is left alone.
bool cmnd_class::tab_complete_cmnd(std::string& text) const
{
    auto first = std::find_if(paths.begin(), paths.end(), [&](const std::string& p) { return p.starts_with(text); });
    if (first == paths.end()) return false;
    std::string result = *first;
    for (auto it = first + 1; it != paths.end(); ++it) {
        if (!it->starts_with(text)) continue;
        size_t n = 0;
        while (n < result.size() && n < it->size() && result[n] == (*it)[n]) ++n;
        // Each match can only shorten the result, and never below text, which all of them start
        // with.
        result.resize(n);
    }
    text = result;
    return true;
}

// A path must contain every word, in any order and letter case: "QUIT sim" finds
// "sim/operation/quit". An empty filter has no words and so returns all paths.
void cmnd_class::get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out) const
{
    out.clear();
    std::vector<std::string> words;
    std::string word;
    // The added space closes the last word, which would otherwise never be stored.
    for (char c : filter + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(lower(word));
            word.clear();
        } else {
            word += c;
        }
    }
    for (const std::string& p : paths) {
        const std::string l = lower(p);
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return l.find(w) != std::string::npos; }))
            out.push_back(p);
    }
}

void cmnd_class::get_cmds_in_path(const std::string& path, std::vector<std::string>& out) const
{
    out.clear();
    // byte for byte: "sim/op" continues into "eration/", it is no folder name
    const std::string& prefix = path;
    for (const std::string& p : paths) {
        // A path equal to the prefix is skipped, as it would give an empty name.
        if (p.size() <= prefix.size() || !p.starts_with(prefix)) continue;
        size_t slash = p.find('/', prefix.size());
        // A folder keeps its slash, which tells it from a command: "sim/" gives "none/" and
        // "operation/".
        std::string child = slash == std::string::npos ? p.substr(prefix.size())
                                                       : p.substr(prefix.size(), slash + 1 - prefix.size());
        // Many commands share a folder, so each name is added once, in registry order.
        if (std::find(out.begin(), out.end(), child) == out.end()) out.push_back(child);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] solo masks

void solo_one_cmnd(cmnd_t cmd, solo_id bits)
{
    s_solo_flag_helper.store(cmd, s_solo_flag_helper.mask_of(cmd) | bits);
}

void unsolo_one_cmnd(cmnd_t cmd, solo_id bits)
{
    s_solo_flag_helper.store(cmd, s_solo_flag_helper.mask_of(cmd) & ~bits);
}

void solo_all_cmnds(solo_id bits)
{
    auto& s = s_solo_flag_helper;
    s.default_mask = bits;
    for (auto it = s.exceptions.begin(); it != s.exceptions.end();) {
        it->second |= bits;
        // An exception equal to the default is redundant and dropped; erase returns the next
        // entry, since the erased iterator cannot be advanced.
        it = it->second == s.default_mask ? s.exceptions.erase(it) : std::next(it);
    }
}

void unsolo_all_cmnds(solo_id bits)
{
    auto& s = s_solo_flag_helper;
    s.default_mask = 0;
    for (auto it = s.exceptions.begin(); it != s.exceptions.end();) {
        it->second &= ~bits;
        // Clearing bit 1 turns a mask of 3 into 2, which stays, and a mask of 1 into 0, which now
        // equals the default and goes.
        it = it->second == 0 ? s.exceptions.erase(it) : std::next(it);
    }
}
