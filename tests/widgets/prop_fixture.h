// The property editor's test struct and its description, a listener that
// logs what it hears ("msg 2", "will", "did", "refused"), fake texture hooks
// that log each load, and a small folder of textures.
#pragma once

#include "TEX_field.h"
#include "UTL_broadcaster.h"
#include "UTL_reflect.h"
#include "test_support.h"

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace widgets_test {

struct prop_inner {
    int depth = 0;
    float scale = 0;
};

// Names chosen so that no field name begins with another's.
struct prop_item {
    int enabled = 0;        // check box
    int shown = 0;          // eyeball
    int count = 0;          // int, 0..100 as the rows describe it
    float weight = 0;       // float
    std::string title;      // string
    int colour = 0;         // enum Red 0, Green 1, Blue 2
    int twin = 0;           // enum with value 5 at indexes 1 and 3
    int level = 0;          // dynamic enum
    TEX_field skin;         // texture
    prop_inner inner;       // nested struct, also the custom row's field
    int plain = 0;          // an int without enum description
};

inline const enuminfo_t k_colour_values[] = {{"Red", 0}, {"Green", 1}, {"Blue", 2}};
inline const typeinfo_t k_colour_info = {"colour_t", 4, 0, nullptr, 3, k_colour_values};
inline const enuminfo_t k_twin_values[] = {{"Zero", 0}, {"FiveA", 5}, {"Two", 2}, {"FiveB", 5}};
inline const typeinfo_t k_twin_info = {"twin_t", 4, 0, nullptr, 4, k_twin_values};

inline const fieldinfo_t k_inner_fields[] = {
    {"depth", ctype_xint, offsetof(prop_inner, depth), 4, 0, &xint_info, 0, 0, 0, 0},
    {"scale", ctype_xflt, offsetof(prop_inner, scale), 4, 0, &xflt_info, 0, 0, 0, 0},
};
inline const typeinfo_t k_inner_info = {"prop_inner", sizeof(prop_inner), 2, k_inner_fields, 0, nullptr};

// The texture field has no kind of its own: a kind past the known ones.
inline const fieldinfo_t k_item_fields[] = {
    {"enabled", ctype_xint, offsetof(prop_item, enabled), 4, 0, &xint_info, 0, 0, 0, 0},
    {"shown", ctype_xint, offsetof(prop_item, shown), 4, 0, &xint_info, 0, 0, 0, 0},
    {"count", ctype_xint, offsetof(prop_item, count), 4, 0, &xint_info, 0, 100, 0, 0},
    {"weight", ctype_xflt, offsetof(prop_item, weight), 4, 0, &xflt_info, 0, 0, 0, 10},
    {"title", ctype_string, offsetof(prop_item, title), sizeof(std::string), 0, &string_info, 0, 0, 0, 0},
    {"colour", ctype_enum, offsetof(prop_item, colour), 4, 0, &k_colour_info, 0, 0, 0, 0},
    {"twin", ctype_enum, offsetof(prop_item, twin), 4, 0, &k_twin_info, 0, 0, 0, 0},
    {"level", ctype_xint, offsetof(prop_item, level), 4, 0, &xint_info, 0, 0, 0, 0},
    {"skin", ctype_t(6), offsetof(prop_item, skin), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
    {"inner", ctype_struct, offsetof(prop_item, inner), sizeof(prop_inner), 0, &k_inner_info, 0, 0, 0, 0},
    {"plain", ctype_xint, offsetof(prop_item, plain), 4, 0, &xint_info, 0, 0, 0, 0},
};
inline const typeinfo_t k_item_info = {"prop_item", sizeof(prop_item), 11, k_item_fields, 0, nullptr};

// Three items side by side, as the array functions see them.
struct prop_array {
    prop_item items[3];
    int count = 3;
};
inline int prop_array_count(void* data, void*)
{
    return data ? static_cast<prop_array*>(data)->count : 0;
}
inline void* prop_array_index(void* data, int index, void*)
{
    auto* a = static_cast<prop_array*>(data);
    return a && index >= 0 && index < a->count ? &a->items[index] : nullptr;
}

// Logs each message as "msg <n>", and a postcard's as its name.
class prop_listener : public UTL_listener {
public:
    void ReceiveMessage(long message, long) override
    {
        switch (message) {
        case 102: log.push_back("will"); break;
        case 103: log.push_back("did"); break;
        case 104: log.push_back("refused"); break;
        default: log.push_back("msg " + std::to_string(message)); break;
        }
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

// Texture loads logged as their paths; no texture is ever made. Put back
// to name-only when the object dies.
class fake_texture_loads {
public:
    fake_texture_loads()
    {
        loads().clear();
        static const TEX_field_hooks hooks = {
            [](const std::string& path, tex_filter_type) -> TEX_obj* {
                loads().push_back(path);
                return nullptr;
            },
            [](TEX_obj*) {}, [](TEX_obj*) {}};
        TEX_field_install_hooks(&hooks);
    }
    ~fake_texture_loads() { TEX_field_install_hooks(nullptr); }
    fake_texture_loads(const fake_texture_loads&) = delete;
    fake_texture_loads& operator=(const fake_texture_loads&) = delete;

    static std::vector<std::string>& loads()
    {
        static std::vector<std::string> paths;
        return paths;
    }
};

// The catalogue's sample folder under root (ending in "/"): a.PNG, b.txt,
// c.dds, sub/d.bmp, sub/deeper/e.png, f and png.
inline void make_texture_folder(const std::string& root)
{
    ::mkdir((root + "sub").c_str(), 0755);
    ::mkdir((root + "sub/deeper").c_str(), 0755);
    for (const char* name : {"a.PNG", "b.txt", "c.dds", "sub/d.bmp", "sub/deeper/e.png", "f", "png"})
        halden_test::write_file(root + name, "x");
}

} // namespace widgets_test
