/*
 * Checks how a resource path is told from a file path and how embedded data is found by name. The
 * first step cuts the prefix off the string it is given; the second takes a bare name and returns
 * the address and the size.
 */
#include "UTL_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Resource, PrefixIsRecognisedAndCutInPlace)
{
    struct row {
        const char* path;
        bool is_resource;
        const char* after;
    };
    // The match needs the exact case and the colon. A bare prefix still counts and leaves an empty
    // name.
    const row rows[] = {
        {"RESOURCE:map.png", true, "map.png"},
        {"RESOURCE:", true, ""},
        {"resource:map.png", false, "resource:map.png"},
        {"RESOURCE", false, "RESOURCE"},
        {"Resources/map.png", false, "Resources/map.png"},
        {"", false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        std::string path = r.path;
        EXPECT_EQ(r.is_resource, UTL_path_is_resource(path));
        EXPECT_EQ(r.after, path);
    }
}

TEST(Resource, EmbeddedTestFileIsFoundByName)
{
    const char want[] = "embedded fixture\nsecond line";
    int size = -1;
    const void* mem = UTL_resource_get_memory("resource_probe.txt", size);
    ASSERT_NE(nullptr, mem);
    ASSERT_EQ(static_cast<int>(sizeof want - 1), size); // no terminating zero added
    EXPECT_EQ(0, std::memcmp(want, mem, sizeof want - 1));

    // '.' and '-' both stand for '_'
    int other = -1;
    EXPECT_EQ(mem, UTL_resource_get_memory("resource-probe.txt", other));
    EXPECT_EQ(mem, UTL_resource_get_memory("resource_probe_txt", other));
    EXPECT_EQ(size, other);

    // An empty file has an address and size 0, which keeps it apart from a missing one.
    int empty_size = -1;
    EXPECT_NE(nullptr, UTL_resource_get_memory("empty-fixture.dat", empty_size));
    EXPECT_EQ(0, empty_size);
}

TEST(Resource, MissingNamesLeaveSizeAlone)
{
    // Case counts, a blank does not stand for '_', and folder parts are not resolved.
    for (const char* name : {"tone_map.glsl", "", "Resource_probe.txt", "resource_probe.txt/x",
                             "../resource_probe.txt", "resource probe.txt"}) {
        SCOPED_TRACE(name);
        int size = 1234;
        EXPECT_EQ(nullptr, UTL_resource_get_memory(name, size));
        EXPECT_EQ(1234, size);
    }
}
