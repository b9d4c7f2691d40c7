// gl_standin: the least of the GL layer's later modules that the platform
// calls before they are built. The state resets, the texture-binding
// invalidation and the blend-state initialisation of a new context record
// do nothing. The GL layer's own modules replace this file.
#pragma once

void OGL_invalidate_tex_bindings();
void standard_ogl_state();
