// gl_frame_end_standin: the frame end before the GL layer's own is built:
// the current console's window shows what was drawn and the profiler marks
// the end of the frame. The GL layer's frame end replaces this file.
#pragma once

void OGL_sbuff();   // main thread
