// The texture manager's global state for tests that load textures, put back
// when the guard dies: every texture in the table deleted (on this thread,
// whose GL context made them), the path map, the placeholder's name, the
// kept pointers and the failure flags cleared, the kill queue drained and
// gone, texture fields back to name-only, the loading screen's line back
// to the loading screen, and the rendering options' texture settings as
// they were; meanwhile those are start-up's (full resolution, ".dds"
// looked for first). Make it while the GL context (or the recording table)
// is current and let it die before that goes. Also: reading a texture's
// levels back from the driver.
#pragma once
#include "tman.h"

#include <vector>

namespace halden_test {

class texture_table_guard {
public:
    texture_table_guard();
    ~texture_table_guard();
    texture_table_guard(const texture_table_guard&) = delete;
    texture_table_guard& operator=(const texture_table_guard&) = delete;

private:
    int tex_res_level_, comp_texes_;
};

// Sides of one level of a 2-D texture name (0 when the level is not there).
struct tex_level_size {
    int width = 0, height = 0;
};
tex_level_size tex_level(unsigned gl_name, int level);
// The level's texels in format (GL_RGBA, GL_ALPHA ...), rows bottom first.
// Both bind the name on unit 0 and leave the binding cache forgetting it.
std::vector<unsigned char> tex_read_level(unsigned gl_name, int level, unsigned format, int channels);

} // namespace halden_test
