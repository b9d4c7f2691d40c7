/*
 * Keeps command names and descriptions in two parallel lists and finds the direct children of a
 * path by scanning all names.
 */
#include "cmnd.h"

#include <algorithm>

cmnd_class cmnd;

void cmnd_class::add_cmd(const std::string& name, const std::string& description)
{
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    descriptions.push_back(description);
}

void cmnd_class::get_cmds_in_path(const std::string& path, std::vector<std::string>& out) const
{
    out.clear();
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (const std::string& name : names) {
        // For path "view" the prefix is "view/": "view/forward" gives "forward", "view/zoom/in"
        // gives "zoom/", and "viewer/x" does not match.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t slash = name.find('/', prefix.size());
        std::string child = slash == std::string::npos
                                ? name.substr(prefix.size())
                                : name.substr(prefix.size(), slash + 1 - prefix.size());
        if (std::find(out.begin(), out.end(), child) == out.end()) out.push_back(child);
    }
}
