#include "tman.h"

#include "reno.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] the record

tman_class tman;
std::atomic<unsigned> g_blank_gray{0};

namespace {
alignas(16) unsigned char scratch_array_storage[scratch_array_bytes];
}
unsigned char* scratch_array = nullptr;
int scratch_dx = 0, scratch_dy = 0;

unsigned char* TEX_scratch_storage()
{
    return scratch_array_storage;
}

tman_class::tman_class()
{
    path_refs.rehash(100);
}

tman_class::~tman_class()
{
    StLocker lock(mutex);
    destroyed_.store(true);
    path_refs.clear();
}

void tman_class::unregister_one_texture(TEX_obj* tex)
{
    if (destroyed()) return;
    StLocker lock(mutex);
    unregister_one_texture_locked(tex);
}

void tman_class::unregister_one_texture_locked(TEX_obj* tex)
{
    if (destroyed()) return;
    // Only entries that still name this texture: a memory texture's debug
    // name may equal another texture's path.
    const auto it = path_refs.find(tex->name);
    if (it != path_refs.end() && it->second == tex->ref) path_refs.erase(it);
    if (tex->ref >= 0 && size_t(tex->ref) < texes.size() && texes[tex->ref] == tex) texes[tex->ref] = nullptr;
}

TEX_obj* tman_class::fetch_ref(int ref)
{
    StLocker lock(mutex);
    if (ref < 0 || size_t(ref) >= texes.size()) return nullptr;
    return texes[ref];
}

float tman_class::scale_rat_for(int tex_res)
{
    switch (tex_res) {
    case 0: return 1.0f / 32;
    case 1: return 1.0f / 16;
    case 2: return 1.0f / 8;
    case 3: return 1.0f / 4;
    case 4: return 1.0f / 2;
    default: return 1.0f;
    }
}

float tman_class::scale_rat() const
{
    return scale_rat_for(reno.tex_res_level);
}
