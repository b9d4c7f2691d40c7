// UTL_installer: tile names, the server list and the manifest reader.
// Discs and known installations are in UTL_installer_disc.cpp.
// [SECTION] scenery tile names
// [SECTION] server list
// [SECTION] manifest
#include "UTL_installer.h"

#include "FILE_compress.h"
#include "FILE_paths.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "ins_release.h"
#include "xmap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <thread>

// What the installer fetched or extracted for itself is read as the file it
// is: a symbolic link an archive carried could name any file of the machine.
// The file is opened without following a link, and mapped through that very
// descriptor, so nothing can swap it in between.
bool UTL_open_own_file(xmap_class& file, const std::string& path)
{
    const std::string full = path_to_full_helper(path);   // as the scanner would resolve it
    const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            halden_log_write(halden_log_warn, "INS", "%s is a symbolic link: not read", full.c_str());
        return false;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) (void)file.retry("/proc/self/fd/" + std::to_string(fd), 0, 0);
    ::close(fd);   // the mapping keeps its own reference
    if (!file.begin) return false;
    file.path = path;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] scenery tile names

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A sign and n digits at p, as a signed number; false when they are not.
bool signed_digits(const char* p, int n, int* value)
{
    if (*p != '-' && *p != '+') return false;
    int v = 0;
    for (int i = 1; i <= n; ++i) {
        if (!is_digit(p[i])) return false;
        v = v * 10 + (p[i] - '0');
    }
    *value = *p == '-' ? -v : v;
    return true;
}

} // namespace

bool find_sector(int* lon_cell, int* lat_cell, std::string_view path)
{
    // A final '/' belongs to the component: "a/+40-130/" names "+40-130/".
    size_t cut = path.size() < 2 ? std::string_view::npos : path.rfind('/', path.size() - 2);
    const std::string_view name = path.substr(cut == std::string_view::npos ? 0 : cut + 1);
    if (name.size() < 7) return false;
    int lat, lon;
    if (!signed_digits(name.data(), 2, &lat)) return false;
    *lat_cell = (lat + 90) / 10; // truncates towards 0: "-95" still lands in cell 0
    if (!signed_digits(name.data() + 3, 3, &lon)) return false;
    *lon_cell = (lon + 180) / 10;
    return *lat_cell >= 0 && *lat_cell <= 17 && *lon_cell >= 0 && *lon_cell <= 35;
}

// ---------------------------------------------------------------------------
// [SECTION] server list

namespace {

const int k_server_list_versions[] = {1000, 0};

// More readers on one mirror than this gains nothing and only costs memory.
constexpr int k_max_server_clones = 256;

// "host/a/b": host "host", path "/a/b", name the whole value. A value
// without '/' names a host with the root path.
UTL_server_info mirror_from_option(const std::string& value)
{
    UTL_server_info m;
    size_t slash = value.find('/');
    m.host = value.substr(0, slash);
    m.path = slash == std::string::npos ? std::string("/") : value.substr(slash);
    m.name = value;
    return m;
}

// Why a mirror cannot be used, or nullptr when it can: the host is a name or
// an address, with a port of 1 to 65535 when one is given, and the path
// begins with '/' and holds no control character. Anything else would only
// make a URL that libcurl refuses, or one that reaches somewhere else.
const char* mirror_fault(const UTL_server_info& m)
{
    std::string_view host = m.host;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos || close < 2) return "the host is not an address";
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit((unsigned char)c) && c != ':' && c != '.') return "the host is not an address";
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return "the host is not an address";
            port = host.substr(close + 2);
            if (port.empty()) return "the port is empty";
        }
    } else {
        const size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (port.empty()) return "the port is empty";
        }
        if (host.empty()) return "the host is empty";
        for (char c : host)
            if (!std::isalnum((unsigned char)c) && c != '-' && c != '.' && c != '_')
                return "the host holds a character no host name has";
    }
    if (!port.empty()) {
        if (port.size() > 5) return "the port is not one of 1 to 65535";
        long value = 0;
        for (char c : port) {
            if (!std::isdigit((unsigned char)c)) return "the port is not a number";
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return "the port is not one of 1 to 65535";
    }
    if (m.path.empty() || m.path.front() != '/') return "the path does not begin with '/'";
    for (char c : m.path)
        if ((unsigned char)c < 0x20 || c == 0x7F) return "the path holds a control character";
    return nullptr;
}

// Reads the rest of the line into name when it holds something: a keyword
// without a value keeps the previous one.
void scan_name(xmap_class& file, std::string& name)
{
    std::string value;
    file.TXT_str_scan_eoln(&value);
    if (!value.empty()) name.swap(value);
}

} // namespace

int UTL_scan_server_list(xmap_class& file, UTL_server_info_list& list)
{
    list.format_version = 0;
    list.mirrors.clear();
    list.format_version = file.check_file(file_header_text, k_server_list_versions, "SERVERS",
                                          nullptr);
    if (list.format_version == 0) return UTL_read_bad_header;

    while (file.cursor != file.end) {
        // The short keywords want a blank after them, so "BETA" never takes
        // a "BETA_VERSION" line.
        if (file.TXT_str_scan_match("BETA", 0, '\0')) {
            scan_name(file, list.beta_name);
        } else if (file.TXT_str_scan_match("FINAL", 0, '\0')) {
            scan_name(file, list.final_name);
        } else if (file.TXT_str_scan_match("DEMO", 0, '\0')) {
            scan_name(file, list.demo_name);
        } else if (file.TXT_str_scan_match("BETA_INSTALLER_LIN64", 1, '\0')) {
            file.TXT_word_scan(&list.beta_installer_file);
            file.TXT_str_scan_eoln(&list.beta_installer_text);
        } else if (file.TXT_str_scan_match("FINAL_INSTALLER_LIN64", 1, '\0')) {
            file.TXT_word_scan(&list.final_installer_file);
            file.TXT_str_scan_eoln(&list.final_installer_text);
        } else if (file.TXT_str_scan_match("BETA_VERSION", 1, '\0')) {
            list.beta_version = file.TXT_int_scan();
            file.TXT_str_scan_eoln(nullptr);
        } else if (file.TXT_str_scan_match("FINAL_VERSION", 1, '\0')) {
            list.final_version = file.TXT_int_scan();
            file.TXT_str_scan_eoln(nullptr);
        } else if (file.TXT_str_scan_match("DEMO_VERSION", 1, '\0')) {
            list.demo_version = file.TXT_int_scan();
            file.TXT_str_scan_eoln(nullptr);
        } else if (file.TXT_str_scan_match("ENDOFLIST", 1, '\0')) {
            break;
        } else if (file.TXT_str_scan_match("SERVER", 1, '\0')) {
            // One mirror over three lines: host here, then path, then name.
            UTL_server_info m;
            file.TXT_str_scan_eoln(&m.host);
            file.TXT_str_scan_eoln(&m.path);
            file.TXT_str_scan_eoln(&m.name);
            list.mirrors.push_back(std::move(m));
        } else {
            file.TXT_str_scan_eoln(nullptr);
        }
    }
    return UTL_read_ok;
}

void UTL_apply_server_options(const UTL_cmdline& options, UTL_server_info_list& list)
{
    std::string value = options.get_option("--install_name");
    if (!value.empty()) list.beta_name = list.final_name = list.demo_name = value;

    value = options.get_option("--server");
    if (!value.empty()) {
        list.mirrors.clear();
        list.mirrors.push_back(mirror_from_option(value));
    }
    value = options.get_option("--add_server");
    if (!value.empty()) list.mirrors.push_back(mirror_from_option(value));

    value = options.get_option("--server_clone");
    if (!value.empty() && !list.mirrors.empty()) {
        long n = std::min<long>(std::strtol(value.c_str(), nullptr, 10), k_max_server_clones);
        UTL_server_info first = list.mirrors.front();
        for (long i = 0; i < n; ++i) list.mirrors.push_back(first);
    }
}

void UTL_drop_unusable_mirrors(UTL_server_info_list& list)
{
    std::vector<UTL_server_info> kept;
    for (UTL_server_info& m : list.mirrors) {
        if (const char* fault = mirror_fault(m)) {
            halden_log_write(halden_log_error, "INS",
                             "Server list: mirror \"%s\" (host \"%s\", path \"%s\") is left out: %s.",
                             m.name.c_str(), m.host.c_str(), m.path.c_str(), fault);
            continue;
        }
        kept.push_back(std::move(m));
    }
    list.mirrors.swap(kept);
}

int UTL_read_server_list(const std::string& path, UTL_server_info_list& list)
{
    xmap_class file;
    if (!UTL_open_own_file(file, path)) {
        list.format_version = 0;
        list.mirrors.clear();
        return UTL_read_cant_open;
    }
    int result = UTL_scan_server_list(file, list);
    file.close();
    if (result == UTL_read_ok) UTL_apply_server_options(cmdline, list);
    if (result == UTL_read_ok) UTL_drop_unusable_mirrors(list);
    return result;
}

int UTL_download_server_list(const std::string& folder, UTL_server_info_list& list)
{
    // Kept across calls: the transfer of this run, and whether it failed.
    static std::unique_ptr<UTL_http_get_file> transfer;
    static bool failed = false;
    if (failed) return UTL_read_download_failed;
    const std::string dest = folder + "server_list_10.txt";
    if (!transfer)
        transfer = std::make_unique<UTL_http_get_file>(
            "http://" + UTL_get_lookup_host() + "/_lookup_10_/server_list_10.txt", dest, false,
            std::string(), nullptr);
    if (!transfer->is_done()) return UTL_read_download_running;
    bool ok = transfer->is_ok();
    transfer.reset();
    if (!ok) {
        failed = true;
        return UTL_read_download_failed;
    }
    return UTL_read_server_list(dest, list);
}

// ---------------------------------------------------------------------------
// [SECTION] manifest

namespace {

const int k_manifest_versions[] = {1000, 1004, 0};

// Version 1000 lines say nothing of scenery: these paths are scenery.
bool is_scenery_path(std::string_view path)
{
    static const std::string_view marks[] = {"Global Scenery/", "/-global overlays-/",
                                             "/-global terrain-/", "/default scenery/DSF 820"};
    for (std::string_view m : marks)
        if (path.find(m) != std::string_view::npos) return true;
    return false;
}

// The cell fields are 8 bits wide; every value beyond lies off the map on
// the same side as before.
int clamp_cell(int cell) { return std::clamp(cell, -128, 127); }

// The largest size a line may give, in kilobytes: no file above what an
// archive entry may hold can be unpacked, so a larger one is no real size.
constexpr double k_max_size_kb = double(zip_entry_limit) / 1000.0;

// A size in kilobytes: digits with at most one point, nothing else, and no
// more than k_max_size_kb; false for anything else (a sign, a letter). A
// missing one reads as 0, as every missing operand does.
bool scan_size(xmap_class& file, float& kb)
{
    const std::string_view word = file.TXT_word_view();
    kb = 0;
    double value = 0, divisor = 0;
    for (char c : word) {
        if (c == '.' && divisor == 0) {
            divisor = 1;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (divisor != 0) divisor *= 10;
        } else {
            return false;
        }
        if (value > k_max_size_kb * 1e6) return false; // the digits alone are too many
    }
    if (divisor != 0) value /= divisor;
    if (value > k_max_size_kb) return false;
    kb = float(value);
    return true;
}

bool scan_file_1000(xmap_class& file, file_version_struct& v)
{
    (void)file.TXT_int_scan(); // a field no reader uses
    v.target_os = std::clamp(file.TXT_int_scan(), 0, 3);
    v.file_version = file.TXT_int_scan();
    bool sizes = scan_size(file, v.compressed_kb);
    sizes = scan_size(file, v.installed_kb) && sizes;
    v.wanted_md5 = file.TXT_word_view();
    v.packaging = 0x40;
    return sizes;
}

bool scan_file_1004(xmap_class& file, file_version_struct& v)
{
    int flags = file.TXT_int_scan();
    v.target_os = flags & 0x03;
    v.scenery = (flags >> 3) & 1;
    v.part_bits = flags & 0x30;
    v.packaging = flags & 0xC0;
    v.file_version = file.TXT_int_scan();
    v.lon_first = clamp_cell(file.TXT_int_scan());
    v.lat_first = clamp_cell(file.TXT_int_scan());
    v.lon_last = clamp_cell(file.TXT_int_scan());
    v.lat_last = clamp_cell(file.TXT_int_scan());
    bool sizes = scan_size(file, v.compressed_kb);
    sizes = scan_size(file, v.installed_kb) && sizes;
    v.wanted_md5 = file.TXT_word_view();
    return sizes;
}

// Version 1000 scenery: the single cell of its tile name, or none.
void infer_scenery(file_version_struct& v)
{
    v.part_bits = 0x30;
    v.packaging = 0;
    int lon = 0, lat = 0;
    if (find_sector(&lon, &lat, v.path)) {
        v.scenery = 1;
        v.lon_first = v.lon_last = lon;
        v.lat_first = v.lat_last = lat;
    }
}

} // namespace

bool UTL_path_stays_inside(std::string_view path)
{
    return path.empty() || FILE_split_inside_path(path, nullptr);
}

namespace {

// A scan of some manifest lines met a line that changes how later lines
// read (a folder prefix, a disc number): the body must be read in one go.
constexpr int k_scan_whole_body = -1;

// How lines read: set by the header, and by DIR and DISK lines on the way.
struct manifest_state {
    bool v1000 = false;
    bool disc = false;
    int disc_number = -1;
    std::string prefix;
};

// What a scan of lines gathers.
struct manifest_lines {
    std::vector<file_history_struct> histories;
    ins_path_arena arena;                // the paths the histories borrow
    std::vector<std::string> refused;    // paths leaving the folder, in order
    std::vector<std::string> bad_sizes;  // paths of lines whose sizes are no sizes, in order
};

// Scans the lines from file's cursor to its end into out. A piece of the
// body (piece) stops at a line that changes how later lines read.
int scan_lines(xmap_class& file, manifest_state& state, bool piece, manifest_lines& out,
               std::string* folder_path)
{
    std::string joined; // prefix and the line's own part, when there is a prefix
    std::vector<file_history_struct>& histories = out.histories;
    while (file.cursor != file.end) {
        if (file.TXT_str_scan_match("FILE", 0, '\0')) {
            file_version_struct v;
            const bool sizes = state.v1000 ? scan_file_1000(file, v) : scan_file_1004(file, v);
            const std::string_view tail = file.TXT_eoln_view();
            v.disc = state.disc_number;
            std::string_view path = tail;
            if (!state.prefix.empty()) {
                joined.assign(state.prefix).append(tail);
                path = joined;
            }
            // An empty path names no file at all.
            if (path.empty()) continue;
            // Nothing outside the installation folder.
            if (!UTL_path_stays_inside(path)) {
                out.refused.emplace_back(path);
                continue;
            }
            // a damaged line: its sizes would be the run's totals and the
            // disk-space check's
            if (!sizes) {
                out.bad_sizes.emplace_back(path);
                continue;
            }
            if (path.back() == '/') {
                if (folder_path) *folder_path = path;
                return UTL_read_names_folder;
            }
            // A further version of the file before shares its path's text.
            const bool same_file = !histories.empty() && histories.back().newest().path == path;
            if (same_file) {
                const ins_rel_path& before = histories.back().newest().path;
                v.path.borrow(before.data(), before.size());
            } else {
                v.path.borrow(out.arena.join(state.prefix, tail), path.size());
            }
            if (state.v1000 && is_scenery_path(path)) infer_scenery(v);
            if (!same_file) histories.emplace_back(); // never left empty: v goes in next
            histories.back().versions.push_back(std::move(v));
        } else if (file.TXT_str_scan_match("DIR", 0, '\0')) {
            if (piece) return k_scan_whole_body;
            file.TXT_str_scan_eoln(&state.prefix);
        } else if (state.disc && file.TXT_str_scan_match("DISK", 0, '\0')) {
            if (piece) return k_scan_whole_body;
            state.disc_number = file.TXT_int_scan();
            file.TXT_str_scan_eoln(nullptr);
        } else {
            file.TXT_str_scan_eoln(nullptr);
        }
    }
    return UTL_read_ok;
}

size_t count_lines(const char* at, const char* end)
{
    size_t lines = 1;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at))))) {
        ++lines;
        ++at;
    }
    return lines;
}

// Room for one history per line at most: growing the vector would move them all.
void reserve_histories(std::vector<file_history_struct>& histories, size_t lines)
{
    histories.reserve(lines);
    UTL_advise_huge_pages(histories.data(), histories.capacity() * sizeof(file_history_struct));
}

// Below this a body is read by one thread: starting more costs more.
constexpr size_t k_bytes_per_piece = 4 << 20;

struct manifest_piece {
    const char* begin = nullptr;
    const char* end = nullptr;
    manifest_lines lines;
    std::string folder;
    int result = UTL_read_ok;
};

// The body split at line starts into pieces read by threads of their own,
// then joined in order; a history split between two pieces joins up again.
// False when a piece met a line that needs the body read in one go.
bool scan_in_pieces(xmap_class& file, const manifest_state& state, int count,
                    manifest_lines& out, int& result, std::string* folder_path)
{
    std::vector<manifest_piece> pieces(static_cast<size_t>(count));
    const char* at = file.cursor;
    const size_t size = size_t(file.end - file.cursor);
    for (int i = 0; i < count; ++i) {
        manifest_piece& piece = pieces[size_t(i)];
        piece.begin = at;
        if (i + 1 == count) {
            at = file.end;
        } else {
            const char* cut = std::max(at, file.cursor + size * size_t(i + 1) / size_t(count));
            const void* newline = std::memchr(cut, '\n', size_t(file.end - cut));
            at = newline ? static_cast<const char*>(newline) + 1 : file.end;
        }
        piece.end = at;
    }
    auto read_piece = [&](manifest_piece& piece) {
        xmap_class part;
        part.open_memory(piece.begin, size_t(piece.end - piece.begin), file.path);
        reserve_histories(piece.lines.histories, count_lines(piece.begin, piece.end));
        manifest_state own = state;
        piece.result = scan_lines(part, own, true, piece.lines, &piece.folder);
    };
    std::vector<std::thread> threads;
    size_t started = 1;
    try {
        for (; started < pieces.size(); ++started) threads.emplace_back(read_piece, std::ref(pieces[started]));
    } catch (const std::system_error&) {
        // no thread to be had: this one reads the rest
    }
    read_piece(pieces[0]);
    for (size_t i = started; i < pieces.size(); ++i) read_piece(pieces[i]);
    for (std::thread& t : threads) t.join();

    size_t total = 0;
    for (const manifest_piece& piece : pieces) {
        if (piece.result == k_scan_whole_body) return false;
        total += piece.lines.histories.size();
        if (piece.result == UTL_read_names_folder) break;
    }
    reserve_histories(out.histories, total);
    for (manifest_piece& piece : pieces) {
        bool first = true;
        for (file_history_struct& h : piece.lines.histories) {
            if (first && !out.histories.empty() &&
                out.histories.back().newest().path == h.versions.front().path) {
                for (file_version_struct& v : h.versions)
                    out.histories.back().versions.push_back(std::move(v));
            } else {
                out.histories.push_back(std::move(h));
            }
            first = false;
        }
        std::vector<file_history_struct>().swap(piece.lines.histories);
        out.arena.adopt(std::move(piece.lines.arena));
        for (std::string& path : piece.lines.refused) out.refused.push_back(std::move(path));
        for (std::string& path : piece.lines.bad_sizes) out.bad_sizes.push_back(std::move(path));
        if (piece.result == UTL_read_names_folder) {
            if (folder_path) *folder_path = piece.folder;
            result = UTL_read_names_folder;
            return true;
        }
    }
    result = UTL_read_ok;
    return true;
}

// Paths spelt differently that the letter-case repair of a case-sensitive
// disk takes to one file: neither can be installed as the release means it
// (the second overwrites the first, each checked against the other's sum), so
// both go, named as refused.
void refuse_one_file_twice(std::vector<file_history_struct>& histories, std::vector<std::string>& refused)
{
    // by a hash of the folded letters, sorted: a manifest of millions of
    // lines costs a pair of numbers each, not a folded copy of each path
    auto fold = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    auto folded_hash = [&](std::string_view path) {
        uint64_t h = 1469598103934665603ull;
        for (char c : path) h = (h ^ uint8_t(fold(c))) * 1099511628211ull;
        return h;
    };
    auto same_folded = [&](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (fold(a[i]) != fold(b[i])) return false;
        return true;
    };
    std::vector<std::pair<uint64_t, size_t>> keys(histories.size());
    for (size_t i = 0; i < histories.size(); ++i) keys[i] = {folded_hash(histories[i].newest().path), i};
    std::sort(keys.begin(), keys.end());
    std::vector<char> drop(histories.size(), 0);
    std::vector<std::pair<size_t, size_t>> pairs; // (first, other) in manifest order
    for (size_t run = 0; run < keys.size();) {
        size_t end = run + 1;
        while (end < keys.size() && keys[end].first == keys[run].first) ++end;
        for (size_t a = run; a < end; ++a)
            for (size_t b = a + 1; b < end; ++b) {
                const std::string_view pa = histories[keys[a].second].newest().path;
                const std::string_view pb = histories[keys[b].second].newest().path;
                // the same spelling again is one file's later history
                if (pa != pb && same_folded(pa, pb)) pairs.emplace_back(keys[a].second, keys[b].second);
            }
        run = end;
    }
    if (pairs.empty()) return;
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [first, other] : pairs) {
        const std::string_view a = histories[first].newest().path, b = histories[other].newest().path;
        halden_log_write(halden_log_error, "INS", "Refused manifest lines for %.*s and %.*s: both name one file",
                         int(a.size()), a.data(), int(b.size()), b.data());
        drop[first] = drop[other] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < histories.size(); ++i) {
        if (drop[i]) {
            if (refused.empty() || refused.back() != histories[i].newest().path)
                refused.emplace_back(histories[i].newest().path);
            continue;
        }
        if (kept != i) histories[kept] = std::move(histories[i]);
        ++kept;
    }
    histories.erase(histories.begin() + std::ptrdiff_t(kept), histories.end());
}

} // namespace

int UTL_scan_directory(xmap_class& file, sim_info_struct& description, int source_kind,
                       std::string* folder_path, int threads)
{
    description.histories.clear();
    description.path_arena.clear(); // after the histories that borrow from it
    description.refused_paths.clear();
    description.manifest_version = 0;
    description.data_source = source_kind;
    manifest_state state;
    state.disc = source_kind == ins_data_src_disc;
    state.disc_number = state.disc ? 0 : -1;

    description.manifest_version =
        file.check_file(file_header_text, k_manifest_versions, "INSTALLER", nullptr);
    if (description.manifest_version == 0) return UTL_read_bad_header;
    state.v1000 = description.manifest_version == 1000;

    const size_t body = size_t(file.end - file.cursor);
    if (threads <= 0 && body >= 2 * k_bytes_per_piece)
        threads = int(std::min<size_t>(size_t(std::clamp(UTL_count_processors(), 1, 8)),
                                       body / k_bytes_per_piece));
    manifest_lines lines;
    lines.histories.swap(description.histories);
    int result = UTL_read_ok;
    const char* const start = file.cursor;
    if (threads < 2 || !scan_in_pieces(file, state, threads, lines, result, folder_path)) {
        lines.histories.clear();
        lines.arena.clear();
        lines.refused.clear();
        lines.bad_sizes.clear();
        file.cursor = start;
        reserve_histories(lines.histories, count_lines(file.cursor, file.end));
        result = scan_lines(file, state, false, lines, folder_path);
    }
    description.histories.swap(lines.histories);
    description.path_arena = std::move(lines.arena);
    // The release named files we will not install: whoever runs or made it
    // must hear of each.
    for (std::string& refused : lines.refused) {
        halden_log_write(halden_log_error, "INS", "Refused manifest line for %s: %s", refused.c_str(),
                         refused.front() == '/'
                             ? "an absolute path leaves the installation folder"
                             : "a path with '..' or a zero byte may leave the installation folder");
        description.refused_paths.push_back(std::move(refused));
    }
    refuse_one_file_twice(description.histories, description.refused_paths);
    for (std::string& refused : lines.bad_sizes) {
        halden_log_write(halden_log_error, "INS", "Refused manifest line for %s: %s", refused.c_str(),
                         "its sizes are not sizes in kilobytes (a sign, a letter, or too large)");
        description.refused_paths.push_back(std::move(refused));
    }
    return result;
}

int UTL_read_directory(const std::string& path, sim_info_struct& description, int source_kind)
{
    description.histories.clear();
    description.path_arena.clear();
    description.refused_paths.clear();
    description.manifest_version = 0;
    description.data_source = source_kind;
    xmap_class file;
    if (!UTL_open_own_file(file, path)) return UTL_read_cant_open;
    std::string folder;
    int result = UTL_scan_directory(file, description, source_kind, &folder);
    file.close();
    if (result == UTL_read_names_folder) {
        ZAZOVO_ALERT(UTL_TRANSLATABLE("I am reading the directory text file and found a path that has no file!"),
                     UTL_TRANSLATABLE("This is impossible to download or delete!"), UTL_TRANSLATABLE("It is:"), folder,
                     ZAZOVO_alert_stop);
        // Only reached where a stop alert returns (another thread): keep nothing.
        description.histories.clear();
        description.path_arena.clear();
    }
    return result;
}
