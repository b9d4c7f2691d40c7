// UTL_installer: the per-user list of known installations, so later runs can
// offer them for updates and scenery changes. Failures are only lines in the
// log stream: nothing here reaches the user.
#include "UTL_installer.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_log.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const k_list_name = "halden_install_10.txt";

// The list's lines, each cut at its first CR, LF or NUL, in pieces of at
// most 2047 bytes; stops early when visit answers true. False when the file
// cannot be opened.
template <class Visit>
bool read_list(const std::string& path, Visit visit)
{
    FILE* list = std::fopen(path.c_str(), "re");
    if (!list) return false;
    char line[2048];
    while (std::fgets(line, sizeof line, list)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (visit(std::string(line))) break;
    }
    std::fclose(list);
    return true;
}

} // namespace

void UTL_register_halden(const std::string& folder)
{
    std::string product;
    get_OS_abs_path(os_dir_prefs, product);
    if (product.empty()) {
        halden_log_text("WARNING: I was unable to register this copy of Halden; the Halden updater may "
                        "not be able to find and update Halden!  (I could not locate the user's "
                        "preferences folder.)\n");
        return;
    }
    const std::string path = product + k_list_name;
    bool listed = false;
    read_list(path, [&](const std::string& line) { return listed = line == folder; });
    if (listed) return;

    FILE* list = std::fopen(path.c_str(), "ae");
    if (!list) {
        halden_log_line() << "WARNING: I could not write to the file " << path
                          << " to register this copy of Halden for the Halden updater.\n";
        return;
    }
    std::fputs(folder.c_str(), list);
    std::fputc('\n', list);
    std::fclose(list);
}

void UTL_forget_halden(const std::string& folder)
{
    std::string product;
    get_OS_abs_path(os_dir_prefs, product);
    if (product.empty()) return;
    const std::string path = product + k_list_name;
    FILE* in = std::fopen(path.c_str(), "rbe");
    if (!in) return;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    std::fclose(in);

    // other lines stay byte for byte, however long; a line is the folder up to its CR
    std::string kept;
    bool listed = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (line.substr(0, line.find_first_of(std::string("\r\n\0", 3))) == folder)
            listed = true;
        else
            kept += line;
        at = end;
    }
    if (!listed) return;
    // written whole beside the list, then put in its place: a failure keeps the old list
    const std::string part = path + ".part";
    FILE* out = std::fopen(part.c_str(), "wbe");
    const bool written = out && std::fwrite(kept.data(), 1, kept.size(), out) == kept.size();
    if (out && std::fclose(out) == 0 && written && std::rename(part.c_str(), path.c_str()) == 0) return;
    std::remove(part.c_str());
    halden_log_line() << "WARNING: I could not remove " << folder << " from the file " << path << ".\n";
}

void UTL_locate_all_haldens(std::vector<std::string>& folders)
{
    folders.clear();
    std::string product;
    get_OS_abs_path(os_dir_prefs, product);
    if (product.empty()) {
        halden_log_text("WARNING: registration of this corvane folder failed!\n");
        return;
    }
    read_list(product + k_list_name, [&](const std::string& line) {
        if (dir_exists(line)) folders.push_back(line);
        return false;
    });
}
