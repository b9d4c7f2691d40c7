// The entry of every test executable: GoogleTest's own main, so ctest can
// discover and run each test by name.
#include "ZAZOVO_hooks.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // the layers plug into the ones below as start-up does
    ZAZOVO_install_hooks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
