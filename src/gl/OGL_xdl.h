// OGL_xdl: draw lists, static geometry recorded once and drawn many times.
// Lists are allocated in groups; the vertices of a group's lists share one
// chunky buffer and their indices another, so a group is uploaded in one
// piece (static or streaming GL buffers, or memory for client arrays).
// Strips, fans and quad strips are stored as indexed lines, triangles and
// quads. A list of 48-byte vertices can also be a table of instance records
// (three 4-float rows read as attributes 3 to 5).
#pragma once

#include "OGL_chunkybuffer.h"

#include <cstdint>

enum xdl_storage_option { xdl_storage_sys = 0, xdl_storage_agp = 1, xdl_storage_vram = 2 };

enum {
    xdl_has_normal = 1,
    xdl_has_color = 2,
    xdl_has_tex1 = 4,
    xdl_has_tex2 = 8,
    xdl_no_index = 16,
};

struct xdl_group {
    OGL_chunkybuffer vertex_buffer;
    OGL_chunkybuffer index_buffer;
    xdl_storage_option storage = xdl_storage_sys;
    int32_t finished_count = 0;
};

struct xdl {
    uint32_t vertex_offset = 0, vertex_bytes = 0;   // valid once the group is finalised
    uint32_t index_offset = 0, index_bytes = 0;
    int32_t vertex_count = 0;
    xdl_group* group = nullptr;
    int32_t flags = 0;   // layout bits, xdl_no_index, mode << 8
    subregion_t* vertex_sub = nullptr;   // while recording
    subregion_t* index_sub = nullptr;
};

// Per layout (flags & 15): vertex size and attribute byte offsets.
extern const int vertex_size_table[16];
extern const int vertex_offset_table[16];
extern const int normal_offset_table[16];
extern const int color_offset_table[16];
extern const int tex1_offset_table[16];
extern const int tex2_offset_table[16];

class UTL_stat;
extern UTL_stat xdl_stat_num_draw, xdl_stat_num_vert, xdl_stat_num_inst;   // per frame
extern UTL_stat xdl_stat_num_xdl, xdl_stat_num_group, xdl_stat_num_group_map;
extern UTL_stat xdl_stat_geo_bytes[3], xdl_stat_idx_bytes[3];   // by xdl_storage_option
extern UTL_stat xdl_stat_always_vram;   // tunable: agp groups get static buffers too

extern int xdl_prim_type;
extern int xdl_instance_mesh_count;

xdl_group* xdl_allocate_group(xdl_storage_option storage);
xdl* xdl_allocate(xdl_group* group, int mode, int normal, int color, int tex1, int tex2, int no_index);
void xdl_reserve_command(xdl* list, int n, int m, float** pos, float** normal, float** color,
                         float** tex1, float** tex2, uint32_t** indices, int* base_vertex,
                         int* stride_floats);
void xdl_add_command(xdl* list, int mode, int n, const float* pos, const float* normal,
                     const float* color, const float* tex1, const float* tex2);
void xdl_add_command_indexed(xdl* list, int mode, int n, int m, const float* pos, const float* normal,
                             const float* color, const float* tex1, const float* tex2,
                             const uint32_t* indices, int stride);
void xdl_finish(xdl* list, float* sphere);
xdl_group* xdl_finalize_group(xdl_group* group);
bool xdl_group_is_finalized(const xdl_group* group);
bool xdl_is_empty(const xdl* list);
void xdl_draw(xdl* list, float fraction);
void xdl_set_instance(int mode, int mesh_count);
void xdl_draw_instanced(xdl* list, float fraction);
void xdl_destroy(xdl* list);
