// ins_engine_folders: before a run fetches anything, the installation folder
// gets every folder its files need, and the files marked for deletion go,
// together with the folders they leave empty.
// Below dest_dir_path no folder is entered through a symbolic link: a link
// the installation made (or a manifest path with "..") can never make us
// create or delete anything outside it.
// [SECTION] link-safe operations below the installation folder
// [SECTION] folders
// [SECTION] deletions
#include "ins_engine.h"

#include "FILE_listing.h"
#include "FILE_ops.h"
#include "UTL_app_info.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "ins_globals.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] link-safe operations below the installation folder
// ---------------------------------------------------------------------------

struct dir_fd {
    int fd = -1;
    ~dir_fd()
    {
        if (fd >= 0) close(fd);
    }
};

// Opens the folder that holds the last name of rel (relative to root, no
// final '/'), walking down without following links; name gets the last name.
err_code_t open_parent_below(const std::string& root, std::string_view rel, dir_fd& parent,
                             std::string& name)
{
    if (rel.empty() || !UTL_path_stays_inside(std::string(rel)))
        return make_err(err_domain_errno, EINVAL);
    dir_fd dir;
    dir.fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) return make_errno();
    size_t start = 0;
    for (;;) {
        const size_t slash = rel.find('/', start);
        if (slash == std::string_view::npos) break;
        const std::string part(rel.substr(start, slash - start));
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        const int next = openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return make_errno(); // a link gives ELOOP or ENOTDIR
        close(dir.fd);
        dir.fd = next;
    }
    name.assign(rel.substr(start));
    if (name.empty() || name == ".") return make_err(err_domain_errno, EINVAL);
    std::swap(parent.fd, dir.fd);
    return err_ok;
}

err_code_t make_folder_below(const std::string& root, std::string_view rel)
{
    dir_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    if (mkdirat(parent.fd, name.c_str(), 0755) != 0) return make_errno();
    return err_ok;
}

// flags: 0 for a file or link, AT_REMOVEDIR for an empty folder.
err_code_t remove_below(const std::string& root, std::string_view rel, int flags)
{
    dir_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    if (unlinkat(parent.fd, name.c_str(), flags) != 0) return make_errno();
    return err_ok;
}

void log_deletion(const std::string& full, err_code_t result)
{
    halden_log_write(halden_log_info, "INS", "Deleting file %s: %s\n", full.c_str(),
                     error_str(result).c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] folders
// ---------------------------------------------------------------------------

void make_dir_error(std::string path, err_code_t code)
{
    ZAZOVO_ALERT(UTL_translate_string("I am unable to install or update Halden. An error occurred "
                                      "while creating new folders. Make sure you are installing to "
                                      "a directory that you have access to!"),
                 UTL_translate_string("Error: ") + error_str(code),
                 UTL_translate_string("Install Location: ") + dest_dir_path,
                 UTL_translate_string("Install Path:") + path, ZAZOVO_alert_notice);
}

err_code_t make_dirs()
{
    // 1. the installation folder and its ancestors, which the user chose
    std::string dest = dest_dir_path;
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    for (size_t slash = dest.find('/', 1);; slash = dest.find('/', slash + 1)) {
        const std::string prefix = dest.substr(0, slash);
        const err_code_t e = make_folder(prefix);
        if (show_make_dir_err(e)) {
            make_dir_error(prefix, e);
            return e;
        }
        if (slash == std::string::npos) break;
    }

    // 2. the folders of the files to install, a folder before those inside it
    std::set<std::string> folders;
    const int count = int(sim_info.histories.size());
    for (int i = 0; i < count; ++i) {
        const auto& versions = sim_info.histories[size_t(i)].versions;
        if (versions.empty() || !versions.back().install || !want_newest(i)) continue;
        std::string path = versions.back().path;
        for (size_t cut = path.rfind('/'); cut != std::string::npos; cut = path.rfind('/')) {
            path.resize(cut);
            if (!path.empty()) folders.insert(path);
        }
    }

    // 3. made without following links, so no manifest path leads outside
    for (const std::string& folder : folders) {
        const err_code_t e = make_folder_below(dest_dir_path, folder);
        if (show_make_dir_err(e)) {
            make_dir_error(dest_dir_path + folder, e);
            return e;
        }
    }

    // 4. the folders the simulator expects; a failure here does not stop the run
    const app_info* app = app_info::instance();
    const std::string out = app->output_folder;
    const std::string user_folders[] = {out,
                                        out + "FMS plans",
                                        out + "logbooks",
                                        out + "replays",
                                        out + "situations",
                                        app->resources_folder,
                                        out + "preferences"};
    for (std::string folder : user_folders) {
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        const err_code_t e = make_folder_below(dest_dir_path, folder);
        if (show_make_dir_err(e)) make_dir_error(dest_dir_path + folder, e);
    }
    return err_ok;
}

// ---------------------------------------------------------------------------
// [SECTION] deletions
// ---------------------------------------------------------------------------

void delete_files()
{
    std::set<std::string> emptied; // absolute, each ending in '/'
    for (file_history_struct& h : sim_info.histories) {
        if (h.versions.empty()) continue;
        file_version_struct& v = h.newest();
        if (!v.to_delete) continue;
        const std::string full = dest_dir_path + v.path;
        const err_code_t e = remove_below(dest_dir_path, v.path, 0);
        log_deletion(full, e);

        // the folders on the way, the installation folder itself excluded
        std::string folder = full;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        for (;;) {
            const size_t cut = folder.rfind('/');
            if (cut == std::string::npos) break;
            folder.resize(cut + 1);
            if (folder.size() <= dest_dir_path.size()) break;
            emptied.insert(folder);
            folder.pop_back();
        }

        if (show_del_err(e))
            ZAZOVO_ALERT(UTL_translate_string("Could not delete a file that I no longer want to have!"),
                         error_str(e), full, "", ZAZOVO_alert_stop);
        v.installed_md5 = "NONE";
        v.up_to_date = 0;
    }

    // deepest first, so a folder emptied by removing its subfolder goes too
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    for (auto it = emptied.rbegin(); it != emptied.rend(); ++it) {
        struct stat st;
        if (lstat(it->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue; // gone or no folder
        if (opensave_getitems(*it, file_type_any, names, kinds, "") != 0) continue;
        std::string rel = it->substr(dest_dir_path.size());
        rel.pop_back();
        log_deletion(*it, remove_below(dest_dir_path, rel, AT_REMOVEDIR));
    }
}
