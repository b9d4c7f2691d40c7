// The installer's entry point.
#include "UTL_cmdline.h"
#include "ins_globals.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // First of all: the immediate options ("--version", "--help" ...) print
    // and quit from inside the parse.
    cmdline.init_unix(argc, const_cast<const char**>(argv));
    // Server lists and manifests land here; no other user can reach them.
    err_code_t e = ins_temp_path_setup();
    if (e != err_ok) {
        std::fprintf(stderr, "I could not make a temporary folder: %s\n", error_str(e).c_str());
        return 1;
    }
    return 0;
}
