// Reads arbitrary bytes as a menu file into a fresh menu table; every menu
// and item it made must lie inside the table's limits.
#include <cstddef>
#include <cstdint>

#include "mbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mbar.mbar_nuke_menus(1);
    (void)mbar.mbar_parse_menus(reinterpret_cast<const char*>(data), size, "fuzz.txt");
    if (mbar.menus.size() != size_t(mbar_menu_count)) __builtin_trap();
    for (const auto& m : mbar.menus) {
        if (m.items.size() > size_t(mbar_item_count)) __builtin_trap();
        if (m.title.size() > size_t(mbar_title_bytes)) __builtin_trap();
    }
    return 0;
}
