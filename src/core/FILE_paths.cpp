// FILE_paths: the standard folders from the environment, the full-path and
// case-repair rules, and plain string work on '/'-separated paths.
// [SECTION] standard folders
// [SECTION] full paths and case repair
// [SECTION] path strings and component lists
#include "FILE_paths.h"

#include "UTL_app_info.h"
#include "WIN_launch.h"

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// [SECTION] standard folders
// ---------------------------------------------------------------------------

void get_OS_abs_path(os_dir_type kind, std::string& out)
{
    const char* home = std::getenv("HOME");
    switch (kind) {
    case os_dir_this_app:
        ZAZOVO_set_app_path(&out, app_path_folder);
        return;
    case os_dir_this_exe:
        ZAZOVO_set_app_path(&out, app_path_exe);
        return;
    case os_dir_desktop:
    case os_dir_default_apps:
        if (home) out = std::string(home) + "/";
        return;
    case os_dir_temp: {
        // an absolute TMPDIR, as the system's other programs take it
        const char* tmp = std::getenv("TMPDIR");
        out = tmp && tmp[0] == '/' ? tmp : "/tmp/";
        if (out.back() != '/') out += '/';
        return;
    }
    case os_dir_prefs:
        if (home) {
            out = std::string(home) + "/.halden/";
            (void)mkdir(out.c_str(), 0777); // usually exists already
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] full paths and case repair
// ---------------------------------------------------------------------------

bool is_path_full(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

void set_path_to_full(std::string& path)
{
    if (path.empty() || path[0] != '/') path = app_info::instance()->app_folder + path;
    if (system_info->case_sensitive_files && !path.empty()) findPath(path);
}

std::string path_to_full_helper(std::string path)
{
    set_path_to_full(path);
    return path;
}

namespace {

// The entry of folder that names the same thing as name without regard to
// case; an exact match wins so that a correct name is never rewritten.
bool find_entry_any_case(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool have = false;
    while (dirent* e = readdir(dir)) {
        if (name == e->d_name) {
            found = name;
            have = true;
            break;
        }
        if (!have && strcasecmp(name.c_str(), e->d_name) == 0) {
            found = e->d_name;
            have = true;
        }
    }
    closedir(dir);
    return have;
}

} // namespace

void findPath(std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) == 0) return;

    // The longest leading folder that exists as written keeps its names (an
    // exact name always wins), so the walk starts below it: listing every
    // folder from the root cost a missing file a listing of each ancestor,
    // /tmp or a full home folder included.
    size_t start = 0;
    for (size_t cut = path.size(); cut > 0;) {
        cut = path.rfind('/', cut - 1);
        if (cut == std::string::npos) break;
        if (cut == 0 || stat(path.substr(0, cut).c_str(), &st) == 0) {
            start = cut + 1;
            break;
        }
    }
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) { // empty names between separators have nothing to match
            std::string folder = start == 0 ? std::string(".") : path.substr(0, start);
            std::string name = path.substr(start, end - start);
            std::string found;
            if (!find_entry_any_case(folder, name, found)) return;
            path.replace(start, end - start, found); // same length: only the case differs
        }
        if (slash == std::string::npos) return;
        start = slash + 1;
    }
}

bool ResolveShortcut(std::string& /*path*/)
{
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] path strings and component lists
// ---------------------------------------------------------------------------

void get_path_with_path(std::string& out, const std::string& path)
{
    if (path.empty()) {
        out.clear();
        return;
    }
    // a final '/' is skipped so that a folder path gives its parent
    size_t i = path.size() - 1;
    if (path[i] == '/' && i > 0) --i;
    while (i > 0 && path[i] != '/') --i;
    if (path[i] == '/') out = path.substr(0, i + 1);
    else out.clear();
}

std::string compute_full_path(const std::string& base, const std::string& rel)
{
    return base + rel;
}

std::string compute_relative_path(const std::string& base, const std::string& target)
{
    if (base.empty()) return target;
    std::list<std::string> b, t;
    make_component_list(base, b);
    make_component_list(target, t);
    while (!b.empty() && !t.empty() && b.front() == t.front()) {
        b.pop_front();
        t.pop_front();
    }
    for (size_t n = b.size(); n > 0; --n) t.push_front("..");
    return join_component_list(t);
}

void make_component_list(const std::string& path, std::list<std::string>& out)
{
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        if (slash != start)
            out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos || slash + 1 == path.size()) return;
        start = slash + 1;
    }
}

std::string join_component_list(const std::list<std::string>& names)
{
    std::string joined;
    bool first = true;
    for (const std::string& n : names) {
        if (!first) joined += '/';
        joined += n;
        first = false;
    }
    return joined;
}

void set_path_to_right_dirchars(std::string& path)
{
    for (char& c : path)
        if (c == ':' || c == '\\') c = '/';
}

bool FILE_split_inside_path(std::string_view rel, std::vector<std::string>* parts)
{
    if (parts) parts->clear();
    if (rel.empty() || rel.front() == '/') return false;
    if (rel.find('\0') != std::string_view::npos) return false;
    size_t at = 0;
    while (at <= rel.size()) {
        size_t slash = rel.find('/', at);
        if (slash == std::string_view::npos) slash = rel.size();
        std::string_view name = rel.substr(at, slash - at);
        if (name == "..") return false;
        if (parts && !name.empty() && name != ".") parts->emplace_back(name);
        at = slash + 1;
    }
    return true;
}

namespace {
std::atomic<pid_t> s_part_pid{0}; // asked once per process: names are made per file
}

std::string FILE_part_file_name()
{
    static std::atomic<unsigned> counter{0};
    pid_t pid = s_part_pid.load();
    if (pid == 0) {
        static const int forgets_at_fork =
            pthread_atfork(nullptr, nullptr, [] { s_part_pid.store(0); });
        (void)forgets_at_fork;
        pid = getpid();
        s_part_pid.store(pid);
    }
    return std::string(FILE_part_file_prefix) + std::to_string(pid) + "-" +
           std::to_string(counter.fetch_add(1));
}
