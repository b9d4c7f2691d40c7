// OGL_chunkybuffer: the data of many owners gathered into one block that is
// uploaded once. Each owner fills its own sub-region, which grows by linked
// chunks (never moving data, so reserved pointers stay valid); finalising
// lays the sub-regions out one after another, each at its alignment, into a
// GL array buffer or one block of memory, and writes every owner's byte
// offset and size through the pointers it gave.
// [SECTION] sub-regions
// [SECTION] the buffer
#pragma once

#include <cstdint>
#include <cstring>

class UTL_stat;
extern UTL_stat g_chunky_bytes_stat;   // "memory/chunky_buffers"

// ---------------------------------------------------------------------------
// [SECTION] sub-regions
struct chunk_t {
    chunk_t* next;
    int32_t capacity;     // data bytes after the header
    int32_t free_bytes;   // unused at the end
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

struct subregion_t {
    subregion_t* next;
    chunk_t* first_chunk;
    chunk_t* last_chunk;
    unsigned char* write_ptr;
    uint32_t* offset_out;
    uint32_t* size_out;
    int32_t alignment;   // 0: none
};

// Starts a new chunk of at least n bytes (1024 or more) after the last one.
void chunky_grow(subregion_t* sub, int n);

// n contiguous writable bytes, valid until the buffer is finalised.
inline void* chunky_reserve(subregion_t* sub, int n)
{
    if (sub->last_chunk->free_bytes < n) chunky_grow(sub, n);
    unsigned char* at = sub->write_ptr;
    sub->write_ptr += n;
    sub->last_chunk->free_bytes -= n;
    return at;
}

// One 4-byte value (a float or a 32-bit index).
template <class T>
inline void chunky_append(subregion_t* sub, T value)
{
    static_assert(sizeof(T) == 4);
    if (sub->last_chunk->free_bytes < 4) chunky_grow(sub, 4);
    std::memcpy(sub->write_ptr, &value, 4);
    sub->write_ptr += 4;
    sub->last_chunk->free_bytes -= 4;
}

// ---------------------------------------------------------------------------
// [SECTION] the buffer
class OGL_chunkybuffer {
public:
    OGL_chunkybuffer() = default;
    ~OGL_chunkybuffer();
    OGL_chunkybuffer(const OGL_chunkybuffer&) = delete;
    OGL_chunkybuffer& operator=(const OGL_chunkybuffer&) = delete;

    subregion_t* new_subregion(uint32_t* offset_out, uint32_t* size_out, int alignment);
    static uint32_t subregion_size_debug(const subregion_t* sub);

    void calc_offsets();
    void finalize_mem();
    // A buffer without data ends as finalize_mem does: no GL buffer.
    void finalize_vbo(int is_static);

    // GL buffer only; a failed mapping is fatal (out of video memory).
    void map();
    void unmap();
    bool is_mapped() const { return vbo != 0 && mem != nullptr; }

    void* mem = nullptr;
    uint32_t vbo = 0;
    uint32_t total_size = 0;
    subregion_t* first_subregion = nullptr;
    subregion_t* last_subregion = nullptr;

private:
    void free_subregions();
};
