// The entry of every test executable: GoogleTest's own main, so ctest can
// discover and run each test by name.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
