// cmnd: the registry of named commands (slash-separated paths such as
// "view/forward") with their descriptions. Only the registry itself lives
// here; key bindings and menus build on it.
#pragma once
#include <string>
#include <vector>

class cmnd_class {
public:
    // Main thread only. A name registered twice keeps its first description.
    void add_cmd(const std::string& name, const std::string& description);

    // Empties names, then fills it with the direct children of path among the
    // registered names, each once, in the order they first occur: a child with
    // further levels below it ends in '/', a leaf does not. path may end in '/'
    // or not; the empty path gives the top level.
    void get_cmds_in_path(const std::string& path, std::vector<std::string>& names) const;

    std::vector<std::string> names;        // parallel lists, in registration order
    std::vector<std::string> descriptions; // English; may be empty
};

extern cmnd_class cmnd;
