// TEX_field: see the header.
#include "TEX_field.h"

namespace {

TEX_obj* no_load(const std::string&, tex_filter_type) { return nullptr; }
void no_count(TEX_obj*) {}

constexpr TEX_field_hooks k_name_only = {no_load, no_count, no_count};
// Constant-initialised, so a field used by another file's static constructor already finds
// callable hooks.
TEX_field_hooks g_hooks = k_name_only;

} // namespace

void TEX_field_install_hooks(const TEX_field_hooks* hooks)
{
    // Copied by value, so the caller's struct need not outlive this call.
    g_hooks = hooks ? *hooks : k_name_only;
}

TEX_field::TEX_field(const TEX_field& other) : name(other.name), tex(other.tex)
{
    if (tex) g_hooks.retain(tex);
}

TEX_field& TEX_field::operator=(const TEX_field& other)
{
    if (this == &other) return *this;
    if (other.tex) g_hooks.retain(other.tex); // before releasing: both may be one texture
    if (tex) g_hooks.release(tex);
    name = other.name;
    tex = other.tex;
    return *this;
}

TEX_field::~TEX_field()
{
    if (tex) g_hooks.release(tex);
}

bool TEX_field::set(const std::string& folder, const std::string& name_, tex_filter_type filter)
{
    // load already hands over one reference, so no retain follows. Loading before releasing
    // matters when load returns the texture already held: its count goes 1, 2, 1 without touching
    // 0, and set returns false.
    TEX_obj* fresh = g_hooks.load(folder + name_, filter);
    TEX_obj* old = tex;
    tex = fresh;
    name = name_;
    if (old) g_hooks.release(old);
    return fresh != old;
}
