// Preloaded into a program under test: at its first buffer swap it writes
// the wall clock (seconds, as date +%s.%N gives them) to the file named by
// HALDEN_FIRST_SWAP_OUT and ends the process at once, so a run measures exec
// to first frame and nothing after it.
#include <GL/glx.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    using swap_fn = void (*)(Display*, GLXDrawable);
    static auto real = reinterpret_cast<swap_fn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real) real(dpy, drawable);
    glFinish();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (const char* out = std::getenv("HALDEN_FIRST_SWAP_OUT"))
        if (FILE* f = std::fopen(out, "w")) {
            std::fprintf(f, "%ld.%09ld\n", long(now.tv_sec), now.tv_nsec);
            std::fclose(f);
        }
    _exit(0);
}
