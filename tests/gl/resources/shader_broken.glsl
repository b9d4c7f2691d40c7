#include "prefix.glsl"
// a program that cannot compile: the fragment stage calls what does not exist
uniform mat4 u_mvp_matrix;
#if VSHADER
attribute vec4 a_vertex;
void main() { gl_Position = u_mvp_matrix * a_vertex; }
#endif
#if FSHADER
void main() { gl_FragColor = no_such_function(1.0); }
#endif
