#include "gl_standin.h"

#include "wins.h"

void OGL_viewport(int, float, float, float, float, float, float, float, float, float, float, int, int,
                  int)
{
    wins.scale_2 = 1.0f;
    wins.interface_scale = 1.0f;
}
