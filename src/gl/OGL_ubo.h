// OGL_ubo: uniform blocks, groups of uniform values that several programs
// share. A block's values live in memory, laid out by a descriptor list.
// With uniform buffer objects (glExt.ubo_avail) they are copied into a GL
// uniform buffer bound to the block's binding point; without them each
// program keeps a table of the members' uniform locations and gets the
// values as plain uniforms, only when the block changed since that program
// last received it (the block's upload generation says so).
// Drawing thread only: the generation counter and the binding table are
// process-wide and unlocked.
// [SECTION] descriptors and layout
// [SECTION] blocks
// [SECTION] the path without buffer objects
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] descriptors and layout
// Member kinds: 1 float, 2 vec2, 3 vec3, 4 vec4, 5 int, 6 mat4. Any other
// kind takes no room but aligns the next member to 16 bytes.
struct uni_desc_entry_t {
    int kind;
    const char* name;   // null ends a descriptor list
};

// Each member at the next multiple of its alignment (mat4: 64); the block
// size is the offset after the last member.
int OGL_size_for_desc(const uni_desc_entry_t* desc);

// ---------------------------------------------------------------------------
// [SECTION] blocks
// One block, allocated in one piece with its values (data() follows it).
struct OGL_ubo {
    int64_t generation;   // stamped by each unmap; 0 until the first
    unsigned buffer;      // the GL uniform buffer, 0 without buffer objects
    uint32_t size;
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

constexpr int OGL_ubo_binding_count = 24;

// The values are not cleared. Needs a current GL context when ubo_avail.
OGL_ubo* OGL_ubo_create(const uni_desc_entry_t* desc);
// Where the caller writes the members, at their layout offsets.
unsigned char* OGL_ubo_map(OGL_ubo* ubo);
// Publishes what was written: the next generation, and the buffer's copy.
void OGL_ubo_unmap(OGL_ubo* ubo);
void OGL_ubo_destroy(OGL_ubo* ubo);
// glBindBufferBase only when the point holds another buffer. Points outside
// 0 to 23 are refused: nothing is bound or recorded.
void OGL_bind_ubo(int binding, OGL_ubo* ubo);
// Forgets which buffer each binding point holds: they belong to a context
// that is gone, and the next bind must reach GL.
void OGL_ubo_forget_bindings();

// ---------------------------------------------------------------------------
// [SECTION] the path without buffer objects
struct uni_desc_entry_for_shader_t {
    int kind;
    int offset;     // in the block's data
    int location;   // in the program
};
// One block's members as one program sees them; allocated in one piece,
// released with free(). Members the program lacks have no entry.
struct uni_desc_for_shader_t {
    unsigned program;
    unsigned count;
    uni_desc_entry_for_shader_t* entries()
    {
        return reinterpret_cast<uni_desc_entry_for_shader_t*>(this + 1);
    }
    const uni_desc_entry_for_shader_t* entries() const
    {
        return reinterpret_cast<const uni_desc_entry_for_shader_t*>(this + 1);
    }
};

// The members are the uniforms "<block_name>.<member>" of a linked program.
uni_desc_for_shader_t* OGL_apply_desc_to_shader(unsigned program, const char* block_name,
                                                const uni_desc_entry_t* desc);
// Uploads the block to the bound program unless *applied already holds its
// generation; then *applied holds it.
void OGL_legacy_apply(const uni_desc_for_shader_t* table, OGL_ubo* ubo, unsigned long long* applied);
