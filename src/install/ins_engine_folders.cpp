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

#include "FILE_fd.h"
#include "FILE_listing.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_app_info.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "ins_globals.h"
#include "ins_hd_writer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio> // renameat2
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] link-safe operations below the installation folder
// ---------------------------------------------------------------------------

// The folder part of a relative path, "" for a name at the top.
std::string_view folder_of(std::string_view rel)
{
    const size_t cut = rel.rfind('/');
    return cut == std::string_view::npos ? std::string_view() : rel.substr(0, cut);
}

// Opens the folder that holds the last name of rel (relative to root, no
// final '/'), walking down without following links; name gets the last name.
err_code_t open_parent_below(const std::string& root, std::string_view rel, FILE_unique_fd& parent,
                             std::string& name)
{
    const size_t slash = rel.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    std::vector<std::string> names;
    if (last.empty() || last == "." || !FILE_split_inside_path(rel, &names))
        return FILE_errno_code(EINVAL);
    if (err_code_t e = FILE_open_folders_below(root, names, names.size() - 1, FILE_missing_fails, parent))
        return e; // a link gives ELOOP or ENOTDIR
    name = names.back();
    return err_ok;
}

err_code_t make_folder_below(const std::string& root, std::string_view rel)
{
    FILE_unique_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    if (mkdirat(parent.get(), name.c_str(), 0755) != 0) return make_errno();
    return err_ok;
}

// flags: 0 for a file or link, AT_REMOVEDIR for an empty folder.
err_code_t remove_below(const std::string& root, std::string_view rel, int flags)
{
    FILE_unique_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    if (unlinkat(parent.get(), name.c_str(), flags) != 0) return make_errno();
    return err_ok;
}

// Opens a folder below root ("" is root itself) without following links.
err_code_t open_folder_below(const std::string& root, const std::string& rel, FILE_unique_fd& out)
{
    if (rel.empty()) return FILE_open_root_folder(root, out);
    FILE_unique_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    return FILE_open_folder_at(parent.get(), name.c_str(), FILE_missing_fails, out);
}

// Renames what stands at rel to a free name beside it ("<name> (moved
// aside)", then numbered), never replacing anything, and notes both paths
// for the user.
err_code_t move_aside_below(const std::string& root, std::string_view rel)
{
    FILE_unique_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    const std::string full = root + std::string(rel);
    const std::string folder = full.substr(0, full.size() - name.size());
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = name + (n == 1 ? " (moved aside)" : " (moved aside " + std::to_string(n) + ")");
        if (renameat2(parent.get(), name.c_str(), parent.get(), aside.c_str(), RENAME_NOREPLACE) == 0) {
            halden_log_write(halden_log_info, "INS", "Moving %s out of the release's way, to %s%s\n",
                             full.c_str(), folder.c_str(), aside.c_str());
            sim_info.moved_aside.emplace_back(full, folder + aside);
            return err_ok;
        }
        if (errno != EEXIST) break;
    }
    const err_code_t e = make_errno();
    halden_log_write(halden_log_error, "INS", "Could not move %s out of the release's way: %s\n",
                     full.c_str(), error_str(e).c_str());
    return e;
}

// A folder of the release's files where something else stands: a file of
// an earlier release goes (its entry is to be deleted anyway), anything else
// but a link is moved aside; then the folder is made. A link stays as it is:
// the writer refuses to write through it.
err_code_t make_way_for_folder(const std::string& root, std::string_view rel)
{
    FILE_unique_fd parent;
    std::string name;
    if (err_code_t e = open_parent_below(root, rel, parent, name)) return e;
    struct stat st;
    if (fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return make_errno();
    if (S_ISDIR(st.st_mode)) return FILE_errno_code(EEXIST);
    bool listed = false;
    for (const file_history_struct& h : sim_info.histories)
        if (h.newest().path.view() == rel) listed = true;
    if (listed) {
        const err_code_t e = unlinkat(parent.get(), name.c_str(), 0) == 0 ? err_ok : make_errno();
        halden_log_write(halden_log_info, "INS", "Replacing file %s%s by a folder: %s\n", root.c_str(),
                         std::string(rel).c_str(), error_str(e).c_str());
        if (e) return e;
    } else if (S_ISLNK(st.st_mode)) {
        return FILE_errno_code(EEXIST);
    } else if (err_code_t e = move_aside_below(root, rel)) {
        return e;
    }
    return mkdirat(parent.get(), name.c_str(), 0755) == 0 ? err_ok : make_errno();
}

// Our own part files stay while we may be writing them, and so do another
// live installer's.
bool may_still_be_written(long pid)
{
    if (pid <= 0 || pid > INT_MAX) return false;
    if (pid == long(getpid())) return true;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Part files that a killed run left in the folders the release installs
// into: only the writer's own name pattern, only files and links, never a
// name the release itself lists.
void remove_stale_part_files(const std::set<std::string, std::less<>>& folders)
{
    // The release's own paths, read only once a part file's name turns up.
    std::unordered_set<std::string_view> listed;
    auto is_listed = [&listed](const std::string& path) {
        if (listed.empty())
            for (const file_history_struct& h : sim_info.histories) listed.insert(h.newest().path.view());
        return listed.count(path) != 0;
    };
    for (const std::string& folder : folders) {
        FILE_unique_fd dir;
        if (open_folder_below(dest_dir_path, folder, dir)) continue; // none yet, or a link
        const int scan = FILE_dup(dir.get());
        if (scan < 0) continue;
        DIR* listing = fdopendir(scan);
        if (!listing) {
            close(scan);
            continue;
        }
        std::vector<std::string> stale;
        while (const dirent* entry = readdir(listing)) {
            long pid = 0;
            if (!ins_is_part_file_name(entry->d_name, &pid) || may_still_be_written(pid)) continue;
            if (is_listed(folder.empty() ? std::string(entry->d_name) : folder + "/" + entry->d_name))
                continue;
            struct stat st;
            if (fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) stale.emplace_back(entry->d_name);
        }
        closedir(listing);
        for (const std::string& name : stale) {
            const err_code_t e = unlinkat(dir.get(), name.c_str(), 0) == 0 ? err_ok : make_errno();
            halden_log_write(halden_log_info, "INS", "Removing a part file an earlier run left, %s%s%s: %s",
                             dest_dir_path.c_str(), folder.empty() ? "" : (folder + "/").c_str(),
                             name.c_str(), e ? error_str(e).c_str() : "done");
        }
    }
}

void log_deletion(const std::string& full, err_code_t result)
{
    // a success says so, as an empty text after the colon would read like a lost reason
    halden_log_write(halden_log_info, "INS", "Deleting file %s: %s\n", full.c_str(),
                     result ? error_str(result).c_str() : "done");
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
    std::set<std::string, std::less<>> folders;
    const int count = int(sim_info.histories.size());
    std::string_view last; // files come grouped by folder
    for (int i = 0; i < count; ++i) {
        const file_version_struct& v = sim_info.histories[size_t(i)].newest();
        if (!v.install || !want_newest(i)) continue;
        const std::string_view folder = folder_of(v.path.view());
        if (folder == last) continue;
        last = folder;
        // a folder already in has its parents in too
        for (std::string_view f = folder; !f.empty(); f = folder_of(f))
            if (!folders.emplace(f).second) break;
    }

    // 3. made without following links, so no manifest path leads outside
    for (const std::string& folder : folders) {
        err_code_t e = make_folder_below(dest_dir_path, folder);
        if (e == FILE_errno_code(EEXIST)) e = make_way_for_folder(dest_dir_path, folder);
        if (show_make_dir_err(e)) {
            make_dir_error(dest_dir_path + folder, e);
            return e;
        }
    }

    // 4. what a killed run left in the folders of the release's files
    std::set<std::string, std::less<>> release_folders;
    for (int i = 0; i < count; ++i) {
        if (!want_newest(i)) continue;
        const std::string_view folder = folder_of(sim_info.histories[size_t(i)].newest().path.view());
        if (!release_folders.empty() && folder == last) continue;
        last = folder;
        release_folders.emplace(folder);
    }
    remove_stale_part_files(release_folders);

    // 5. the folders the simulator expects; a failure here does not stop the run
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

    // A folder still standing where the release now puts a file holds what
    // the release does not know (the user's own files): it is moved aside
    // whole, never deleted.
    for (const file_history_struct& h : sim_info.histories) {
        const file_version_struct& v = h.newest();
        struct stat st;
        if (!v.install || lstat((dest_dir_path + v.path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        (void)move_aside_below(dest_dir_path, v.path.view()); // else the run reports the file
    }
}
