// The installer's entry point.
#include "UTL_cmdline.h"

int main(int argc, char** argv)
{
    // First of all: the immediate options ("--version", "--help" ...) print
    // and quit from inside the parse.
    cmdline.init_unix(argc, const_cast<const char**>(argv));
    return 0;
}
