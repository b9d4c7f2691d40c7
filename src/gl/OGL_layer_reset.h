// OGL_layer_reset: the GL layer's module state back to where a run starts.
// What the modules keep between calls (the open immediate-mode primitive,
// the streaming buffer's storage, the fixed-function emulation's programs
// and uniform places, the uniform-buffer bindings, the bound program and its
// stack, the shader-sync callback, the local and eye transforms, the pixel
// counters' numbering, the draw lists' instance mesh) describes one GL
// context and one run's drawing; test fixtures
// call this when they are done with a context or a recording table, so the
// next test starts as a run does. GL objects are deleted through the current
// table: call it while the context (or the recorder) that made them is
// current. The thread's context record is reset by installing it
// (OGL_setup_ctx_for_thread).
#pragma once

void OGL_reset_layer_state();
