// TEX_field: a texture reference kept inside a plain structure: the name it
// was last set from, then the held texture (one counted reference, or none).
// The texture manager's start-up (TEX_init) installs the hooks that load and
// count through it; until then a field is a name-only reference: set() keeps
// the name and holds no texture.
#pragma once
#include <string>

class TEX_obj;                 // the texture object, owned by the texture layer
typedef unsigned tex_filter_type;   // option bits of a texture

// What a field asks of the texture manager. load returns a texture carrying one
// reference for the caller, or null when there is none (also when it failed);
// retain and release count references.
struct TEX_field_hooks {
    TEX_obj* (*load)(const std::string& path, tex_filter_type filter);
    void (*retain)(TEX_obj* tex);
    void (*release)(TEX_obj* tex);
};
// Start-up only, before any field holds a texture. Null restores the default.
void TEX_field_install_hooks(const TEX_field_hooks* hooks);

class TEX_field {
public:
    TEX_field() = default;
    TEX_field(const TEX_field& other);            // shares the texture
    TEX_field& operator=(const TEX_field& other); // self-assignment changes nothing
    ~TEX_field();

    // Loads folder + name as the path's shared dynamic texture, drops the
    // texture held before, keeps the new one and the name. A file that gives
    // no image leaves the field empty. True when the held texture changed.
    bool set(const std::string& folder, const std::string& name, tex_filter_type filter);

    std::string name;          // first member: written back by the text writer
    TEX_obj* tex = nullptr;
};
