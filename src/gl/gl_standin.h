// gl_standin: the least of the viewport code that the screen switcher calls
// before the GL layer's viewport is built: it only sets the interface scale
// of wins to 1, which the panel placement divides by. The GL layer's
// viewport replaces this file.
#pragma once

void OGL_viewport(int kind, float a, float b, float c, float d, float e, float f, float g, float h,
                  float i, float j, int k, int l, int m);
