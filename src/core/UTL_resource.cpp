// UTL_resource: embedded files are the symbols _binary_<name>_start and
// _binary_<name>_end that the build links into the program and exports;
// the lookup asks the dynamic linker for them and keeps no state.
#include "UTL_resource.h"

#include <climits>
#include <cstdint>
#include <dlfcn.h>

namespace {

constexpr std::string_view k_prefix = "RESOURCE:";

bool is_symbol_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool UTL_path_is_resource(std::string& path)
{
    if (path.size() <= 8 || path.compare(0, k_prefix.size(), k_prefix) != 0) return false;
    path.erase(0, k_prefix.size());
    return true;
}

const void* UTL_resource_get_memory(const std::string& name, int& size)
{
    std::string symbol = "_binary_";
    for (char c : name) {
        if (c == '.' || c == '-') c = '_';
        // anything else could never have been linked under this name
        if (!is_symbol_char(c)) return nullptr;
        symbol += c;
    }
    // the main program is never unloaded, so its handle can be kept
    static void* const self = dlopen(nullptr, RTLD_NOW);
    if (!self) return nullptr;
    const char* start = static_cast<const char*>(dlsym(self, (symbol + "_start").c_str()));
    const char* end = static_cast<const char*>(dlsym(self, (symbol + "_end").c_str()));
    if (!start || !end || end < start || end - start > INT_MAX) return nullptr;
    size = static_cast<int>(end - start);
    return start;
}
