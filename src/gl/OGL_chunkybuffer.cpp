/*
 * Collects bytes from several owners in chunk lists, then copies them into one heap block or one
 * GL array buffer. new_subregion links each owner's list in order, chunky_grow extends it, and a
 * finalise call runs calc_offsets, copies to the offsets just written, then frees the lists, so
 * sub-region pointers are dead from then on. vbo tells which kind of storage was made, and the
 * destructor releases it accordingly. The byte statistic gains total_size on finalising and loses
 * it on destruction.
 */
#include "OGL_chunkybuffer.h"

#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_source_loc.h"
#include "UTL_stat.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cstdlib>

UTL_stat g_chunky_bytes_stat("memory/chunky_buffers", stat_type_total, 0.0f);

namespace {

constexpr int k_chunk_bytes = 1024;

// Header and data share one allocation, with the data directly behind the header, so a single free
// releases both.
chunk_t* new_chunk(int capacity)
{
    auto* c = static_cast<chunk_t*>(malloc_retry(sizeof(chunk_t) + size_t(capacity)));
    c->next = nullptr;
    c->capacity = capacity;
    c->free_bytes = capacity;
    return c;
}

uint32_t used_bytes(const chunk_t* c) { return uint32_t(c->capacity - c->free_bytes); }

} // namespace

// The tail of the old chunk stays unused but is still counted in its free_bytes, so copying skips
// it. With 1000 of 1024 bytes used, a request for 100 leaves 24 idle and opens a new chunk.
void chunky_grow(subregion_t* sub, int n)
{
    chunk_t* c = new_chunk(std::max(k_chunk_bytes, n));
    sub->last_chunk->next = c;
    sub->last_chunk = c;
    sub->write_ptr = c->data();
}

OGL_chunkybuffer::~OGL_chunkybuffer()
{
    // With a GL buffer, mem can be a mapped address, which must not go to free.
    if (vbo) {
        OGL_unbind_buffers();
        glExt.glDeleteBuffers(1, &vbo);
    } else {
        std::free(mem);
    }
    free_subregions();
    g_chunky_bytes_stat.value -= float(total_size);
}

// Both out pointers must stay valid until finalising, which writes through them and reads the
// offset back.
subregion_t* OGL_chunkybuffer::new_subregion(uint32_t* offset_out, uint32_t* size_out, int alignment)
{
    auto* s = static_cast<subregion_t*>(malloc_retry(sizeof(subregion_t)));
    s->next = nullptr;
    s->first_chunk = s->last_chunk = new_chunk(k_chunk_bytes);
    s->write_ptr = s->first_chunk->data();
    s->offset_out = offset_out;
    s->size_out = size_out;
    s->alignment = alignment;
    if (last_subregion)
        last_subregion->next = s;
    else
        first_subregion = s;
    last_subregion = s;
    return s;
}

uint32_t OGL_chunkybuffer::subregion_size_debug(const subregion_t* sub)
{
    uint32_t n = 0;
    for (const chunk_t* c = sub->first_chunk; c; c = c->next) n += used_bytes(c);
    return n;
}

void OGL_chunkybuffer::calc_offsets()
{
    uint32_t total = 0;
    for (subregion_t* s = first_subregion; s; s = s->next) {
        if (s->alignment) {
            const uint32_t a = uint32_t(s->alignment);
            // Rounds up to a multiple of the alignment: 100 at 16 becomes 112. The gap belongs to
            // no owner's size.
            total = a * ((total + a - 1) / a);
        }
        const uint32_t size = subregion_size_debug(s);
        *s->offset_out = total;
        *s->size_out = size;
        total += size;
    }
    total_size = total;
}

void OGL_chunkybuffer::free_subregions()
{
    for (subregion_t* s = first_subregion; s;) {
        for (chunk_t* c = s->first_chunk; c;) {
            chunk_t* next = c->next;
            std::free(c);
            c = next;
        }
        subregion_t* next = s->next;
        std::free(s);
        s = next;
    }
    first_subregion = last_subregion = nullptr;
}

void OGL_chunkybuffer::finalize_mem()
{
    calc_offsets();
    g_chunky_bytes_stat.value += float(total_size);
    // With no data the block stays null, and the test of n below keeps memcpy from being given it.
    auto* block = total_size ? static_cast<unsigned char*>(malloc_retry(total_size)) : nullptr;
    for (subregion_t* s = first_subregion; s; s = s->next) {
        unsigned char* at = block + *s->offset_out;
        for (const chunk_t* c = s->first_chunk; c; c = c->next) {
            const uint32_t n = used_bytes(c);
            if (n) std::memcpy(at, const_cast<chunk_t*>(c)->data(), n);
            at += n;
        }
    }
    free_subregions();
    mem = block;
}

void OGL_chunkybuffer::finalize_vbo(int is_static)
{
    calc_offsets();
    // Leaves before the statistic is raised, since finalize_mem does that itself.
    if (total_size == 0) {
        finalize_mem();
        return;
    }
    g_chunky_bytes_stat.value += float(total_size);
    OGL_context* ctx = OGL_current_ctx();
    const unsigned previous = ctx->bound_array_buffer;
    glExt.glGenBuffers(1, &vbo);
    OGL_bind_vbo(vbo);
    // Reserves the whole store first; the chunks then fill it piece by piece.
    glExt.glBufferData(GL_ARRAY_BUFFER, total_size, nullptr, is_static ? GL_STATIC_DRAW : GL_STREAM_DRAW);
    for (subregion_t* s = first_subregion; s; s = s->next) {
        uint32_t at = *s->offset_out;
        for (chunk_t* c = s->first_chunk; c; c = c->next) {
            const uint32_t n = used_bytes(c);
            if (n) glExt.glBufferSubData(GL_ARRAY_BUFFER, at, n, c->data());
            at += n;
        }
    }
    free_subregions();
    mem = nullptr;
    if (ctx->bound_array_buffer != previous) OGL_bind_vbo(previous);
}

void OGL_chunkybuffer::map()
{
    if (!vbo) return;
    OGL_bind_vbo(vbo);
    mem = glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE);
    if (mem) return;
    const GLenum err = glExt.glGetError();
    halden_log_line() << "Map Buffer failed for VBO " << vbo << ", error " << err << " ("
                      << OGL_get_token_name(err) << ")\n";
    ZAZOVO_alert(UTL_translate_string("Halden has run out of video card memory."),
                   UTL_translate_string("I was unable to shift the scenery."),
                   UTL_translate_string("Try running Halden with lower rendering settings."),
                   UTL_translate_string("If that does not help, please report this to Tessaly Research!"),
                   ZAZOVO_alert_assert, UTL_SOURCE_HERE);
}

void OGL_chunkybuffer::unmap()
{
    if (!vbo) return;
    // Unmapping acts on the bound buffer, so this one is bound again first. Clearing mem
    // afterwards makes is_mapped false.
    OGL_bind_vbo(vbo);
    glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    if (OGL_current_ctx()->bound_array_buffer) OGL_bind_vbo(0);
    mem = nullptr;
}
