// projection_params: the window manager's record for output split over
// several projectors: a coarse grid of control cells over a fine grid of
// vertices, with two per-vertex values, and whether the projectors use
// different fields of view. One record, reached through
// g_projection_params_handle; the rendering options bind "reno/diff_FOV" to
// its first field. Nothing sizes the grids or draws with them yet.
#pragma once

#include <vector>

class projection_params {
public:
    projection_params();

    // Steps and vertex counts from grid_x and grid_y, then both grids sized
    // to verts_x rows of verts_y values, keeping the values that remain.
    void re_size_grid();
    // Whether fine vertex (i, j) is a control vertex.
    bool draggable_vert(int i, int j) const;

    int diff_FOV = 0;
    double fov_deg = 60.0;   // kept with the record, not read here
    int grid_x = 10, grid_y = 10;
    int step_x = 0, step_y = 0;     // fine cells per control cell
    int verts_x = 0, verts_y = 0;   // fine vertices across and up
    std::vector<std::vector<float>> grid_a, grid_b;
    float ramp_a[4] = {1.0f, 0.65f, 0.33f, 0.0f};   // kept with the record, not read here
    float ramp_b[4] = {1.0f, 0.65f, 0.33f, 0.0f};
};

class projection_params_handle {
public:
    projection_params* operator()() const;
};

extern projection_params_handle g_projection_params_handle;
