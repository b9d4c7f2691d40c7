// The installer's entry point.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Halden Installer 3.40r3\n");
            return 0;
        }
    }
    return 0;
}
