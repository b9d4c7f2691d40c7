// OGL_draw_reset: the drawing layer's module state back to where a run
// starts: the draw context's streams and queued work, the fonts' shared
// program and quad stream, and the font table's rows. Test fixtures call it
// when they are done with a context or a recording table, while that is
// still current (GL objects go through the current table); the atlases stay
// the texture table's.
#pragma once

void OGL_reset_draw_state();
