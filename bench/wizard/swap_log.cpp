// Preloaded into the installer: after each buffer swap it appends the wall
// clock (seconds, as date +%s.%N gives them) as one line to the file named by
// HALDEN_SWAP_LOG, so a script can find the longest gap between frames in
// any span it timed itself.
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    using swap_fn = void (*)(Display*, GLXDrawable);
    static auto real = reinterpret_cast<swap_fn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static int fd = [] {
        const char* out = std::getenv("HALDEN_SWAP_LOG");
        return out ? open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (real) real(dpy, drawable);
    if (fd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%ld.%09ld\n", long(now.tv_sec), now.tv_nsec);
    if (n > 0) (void)!write(fd, line, size_t(n));
}
