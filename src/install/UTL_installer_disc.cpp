// UTL_installer: discs: finding one by a root file, reading its marker and
// unpacking and reading its manifest.
#include "UTL_installer.h"

#include "FILE_compress.h"
#include "FILE_ops.h"
#include "UTL_string.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "ins_release.h"
#include "xmap.h"

#include <cstdio>
#include <cstring>
#include <mntent.h>
#include <vector>

// Finds a mounted disc by probing folders for a root file, then turns its marker and zipped
// manifest into entries of the install description. The description carries the progress between
// calls: once it holds a disc root the search is skipped, and once it holds a release name nothing
// more is read. The root file's name travels through this global because the probe is handed only
// a folder, so it must be set before a search starts.
std::string key_file;

namespace {

const char* const k_default_mount_table = "/etc/mtab";
// Tried in this order. Each needs its final '/', because the probe appends the file name directly:
// "/mnt/dvd" would give "/mnt/dvddvd_version.txt".
const char* const k_default_mount_folders[] = {"/mnt/cdrom/", "/cdrom/", "/media/cdrom/",
                                               "/mnt/dvd/",   "/dvd/",   "/media/dvd/",
                                               "/mnt/halden/"};
const int k_marker_versions[] = {1000, 0};

// The lock covers the three settings below: setters write them under it and UTL_locate_dvd copies
// them under it.
struct disc_search {
    UTL_mutex lock;
    std::string mount_table = k_default_mount_table;
    std::vector<std::string> folders{std::begin(k_default_mount_folders),
                                     std::end(k_default_mount_folders)};
    std::string support = "linux-support@halden.invalid";
};

disc_search& search()
{
    // Built on the first call, so a setter run during static initialisation of another unit still
    // finds it constructed.
    static disc_search s;
    return s;
}

void mount_table_alert(const std::string& table, const std::string& support)
{
    std::string lines[3] = {
        UTL_TRANSLATABLE("I could not open /etc/mtab!"),
        UTL_TRANSLATABLE("I cannot scan for CDs without knowing about /etc/mtab! I will try some predefined "
                         "places, but I will not guarantee that I can find your DVD!"),
        UTL_TRANSLATABLE("Make sure I can read /etc/mtab next time!")};
    for (std::string& l : lines) str_replace_all(l, k_default_mount_table, table);
    ZAZOVO_ALERT(lines[0], lines[1], lines[2],
                 "If you have further questions, please write to our Linux support at " +
                     support + ".",
                 ZAZOVO_alert_notice);
}

// The kernel's own file systems never carry a disc; listing them in search
// of the root file's case (/proc most of all) cost the per-frame scan most
// of its time.
bool is_kernel_file_system(const char* type)
{
    // Compared as whole names, hence "cgroup2" beside "cgroup". A type not listed, such as
    // "tmpfs", is still probed.
    static const char* const kinds[] = {"proc",    "sysfs",     "devtmpfs", "devpts",   "cgroup",
                                        "cgroup2", "mqueue",    "securityfs", "debugfs", "tracefs",
                                        "pstore",  "bpf",       "configfs", "fusectl",  "hugetlbfs",
                                        "autofs",  "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs"};
    for (const char* k : kinds)
        if (std::strcmp(type, k) == 0) return true;
    return false;
}

} // namespace

void UTL_set_mount_table(const std::string& path)
{
    StLocker hold(search().lock);
    search().mount_table = path.empty() ? std::string(k_default_mount_table) : path;
}

void UTL_set_fixed_mount_folders(const std::vector<std::string>& folders)
{
    StLocker hold(search().lock);
    // Replaces the whole list; an empty one leaves just the mount table to search.
    search().folders = folders;
}

void UTL_reset_disc_search()
{
    // The support address is not part of the disc search and keeps its value.
    StLocker hold(search().lock);
    search().mount_table = k_default_mount_table;
    search().folders.assign(std::begin(k_default_mount_folders), std::end(k_default_mount_folders));
}

void UTL_set_support_address(const std::string& address)
{
    StLocker hold(search().lock);
    search().support = address;
}

// The first hit ends the search, so with two matching discs the one earlier in the mount table
// wins, and a mounted hit beats the fixed folders.
std::string UTL_locate_dvd(int (*test)(const std::string& folder))
{
    std::string table, support;
    std::vector<std::string> folders;
    {
        // Copied so that the lock is released before the probes, which touch the disc and may be
        // slow, and before the alert.
        StLocker hold(search().lock);
        table = search().mount_table;
        folders = search().folders;
        support = search().support;
    }

    if (FILE* mounts = setmntent(table.c_str(), "r")) {
        std::string hit;
        while (const mntent* entry = getmntent(mounts)) {
            if (is_kernel_file_system(entry->mnt_type)) continue;
            // getmntent reuses its buffer on the next call, so the path is copied here. The root
            // mount becomes "//", which Linux resolves as "/".
            std::string folder = std::string(entry->mnt_dir) + "/";
            if (test(folder)) {
                hit = folder;
                // Leaves the loop instead of returning, so that endmntent still closes the table.
                // A hit ends in '/', so an empty string can only mean none.
                break;
            }
        }
        endmntent(mounts);
        if (!hit.empty()) return hit;
    } else {
        std::perror("fopen");
        mount_table_alert(table, support);
    }
    // Reached both when no mount matched and when the table could not be opened.
    for (const std::string& folder : folders)
        if (test(folder)) return folder;
    return std::string();
}

int dvd_has_file(const std::string& folder)
{
    xmap_class probe(folder + key_file);
    return probe.begin != nullptr;
}

int UTL_read_dvd_directory(sim_info_struct& description, const std::string& folder)
{
    // A root found earlier, or put there by the caller, is used without probing again. It also
    // stays after a bad marker, so the next call reads the same folder.
    if (description.disc_root.empty()) {
        key_file = "dvd_version.txt";
        description.disc_root = UTL_locate_dvd(dvd_has_file);
        if (description.disc_root.empty()) return UTL_read_no_disc;
    }
    // The name is stored before the manifest is unpacked, so a failed extraction is not tried
    // again, nor its alert repeated, while the name stands.
    if (!description.release_name.empty()) return UTL_read_already;

    const std::string marker_path = description.disc_root + "dvd_version.txt";
    {
        xmap_class marker(marker_path);
        if (!marker.begin ||
            marker.check_file(file_header_text, k_marker_versions, "DVD", nullptr) != 1000)
            return UTL_read_bad_marker;
        std::string line;
        std::vector<std::string> lines;
        // Each pass takes one line: the rest of a VERSION line becomes the release name, other
        // lines are gathered unless blank.
        while (marker.cursor != marker.end) {
            if (marker.TXT_str_scan_match("VERSION", 1, '\0')) {
                marker.TXT_str_scan_eoln(&description.release_name);
            } else {
                marker.TXT_str_scan_eoln(&line);
                if (!line.empty()) lines.push_back(line);
            }
        }
        // A marker without a release name is read again by every scan of the
        // menus (each frame): its lines are kept only once a name stops that.
        if (!description.release_name.empty())
            description.disc_lines.insert(description.disc_lines.end(), lines.begin(), lines.end());
    }
    UTL_limit_lang(marker_path);
    if (description.release_name.empty()) return UTL_read_already;

    // A manifest left by an earlier read must not stand in for this disc's.
    const std::string manifest = folder + "directory.txt";
    (void)delete_file(manifest); // usually absent
    // Root "/mnt/cdrom/" and release name "r1" give "/mnt/cdrom/r1/directory.txt.zip". It must
    // unpack to "directory.txt"; if it holds no such file, the manifest reader finds nothing to
    // open, since the old copy was deleted.
    const std::string archive =
        description.disc_root + description.release_name + "/directory.txt.zip";
    err_code_t e = zip_to_file(archive, folder, nullptr, 0);
    if (e != err_ok) {
        ZAZOVO_ALERT(UTL_translate_string("DVD scan: The installer cannot extract a file."),
                     UTL_string_sub(UTL_translate_string("Error: %1:message%."), error_str(e)),
                     UTL_string_sub(UTL_translate_string("Compressed File: %1:file%."), archive),
                     UTL_string_sub(UTL_translate_string("Destination Path: %1:file%."), folder),
                     ZAZOVO_alert_stop);
        return UTL_read_cant_open; // only where a stop alert returns (another thread)
    }
    // Set once the archive is unpacked, whether or not the manifest is then accepted.
    description.product_edition = 1; // the discs carry the whole product
    return UTL_read_directory(manifest, description, ins_data_src_disc);
}
