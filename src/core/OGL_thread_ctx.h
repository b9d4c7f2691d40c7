// OGL_thread_ctx: what the thread layer asks of the GL layer when it starts
// threads: may workers have GL contexts, a loader context for each new
// thread (made on the creating thread, sharing the main window's objects),
// making it current on the new thread, and the thread's own GL state record.
// The GL layer installs its answers at start-up, on the main thread, before
// any thread starts. Until then, and for every null entry, the answer is "no
// threaded GL": no context is made and threads get no GL state record.
#pragma once

class OGL_context;

struct OGL_thread_ctx_ops {
    int (*threaded_avail)();         // not 0 while worker threads may have contexts
    void (*threaded_ogl_failed)();   // switches threaded GL off and tells the user once
    void* (*make_loader)();          // creating thread: a new shared context, or null
    // New thread: makes the loader current and sets the worker's GL state
    // (row alignment 1, no depth writes, clockwise front faces, back faces
    // culled); 1 on success, 0 when it could not.
    int (*attach_loader)(void* loader);
    OGL_context* (*setup_ctx_for_thread)(OGL_context* state);   // null: a record owned by the thread
    void (*cleanup_ctx_for_thread)();
    // The thread that was given the loader, as it ends, attached or not:
    // makes nothing current there and destroys the loader with what
    // attaching made for it.
    void (*release_loader)(void* loader);
};

// Main thread, before threads start; a value-initialised set restores the defaults.
void OGL_set_thread_ctx_ops(const OGL_thread_ctx_ops& ops);
// The installed set, so one installer can change its own entries and keep the others.
OGL_thread_ctx_ops OGL_get_thread_ctx_ops();

// What the thread layer calls; each forwards to the installed entry or
// gives the default answer.
int OGL_thread_gl_available();
void OGL_thread_gl_failed();
void* OGL_thread_make_loader();
int OGL_thread_attach_loader(void* loader);
void OGL_thread_release_loader(void* loader);   // null is ignored
OGL_context* OGL_thread_setup_ctx(OGL_context* state);
void OGL_thread_cleanup_ctx();
