/*
 * Checks writing structs as keyword text and reading them back, and the texture field that this
 * text can fill. A UTL_io_struct_helper is first told which fields go with which keywords, by
 * names looked up in a reflection table, and then serves both directions. The fixture registers
 * origin as a part of view, writes to a temporary folder and collects the messages of the reader.
 * Texture loading goes through global hooks, so a test that installs them must take them out
 * again.
 */
#include "UTL_struct_text.h"

#include "TEX_field.h"
#include "test_support.h"
#include "xmap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

namespace {

struct origin_t {
    float x, y;
};
struct view_t {
    int w;
    float alpha;
    std::string label;
    origin_t origin;
    int mode;
    TEX_field tex;
};

const fieldinfo_t origin_fields[] = {
    {"x", ctype_xflt, offsetof(origin_t, x), 4, 0, &xflt_info, 0, 0, 0, 0},
    {"y", ctype_xflt, offsetof(origin_t, y), 4, 0, &xflt_info, 0, 0, 0, 0},
};
const typeinfo_t origin_info = {"origin_t", sizeof(origin_t), 2, origin_fields, 0, nullptr};
// The rows for mode and tex have no type pointer; their names and filter are supplied on
// registration, through add_enum and add_texture.
const fieldinfo_t view_fields[] = {
    {"w", ctype_xint, offsetof(view_t, w), 4, 0, &xint_info, 0, 0, 0, 0},
    {"alpha", ctype_xflt, offsetof(view_t, alpha), 4, 0, &xflt_info, 0, 0, 0, 0},
    {"label", ctype_string, offsetof(view_t, label), sizeof(std::string), 0, &string_info, 0, 0, 0, 0},
    {"origin", ctype_struct, offsetof(view_t, origin), sizeof(origin_t), 0, &origin_info, 0, 0, 0, 0},
    {"mode", ctype_enum, offsetof(view_t, mode), 4, 0, nullptr, 0, 0, 0, 0},
    {"tex", ctype_t(6), offsetof(view_t, tex), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
};
const typeinfo_t view_info = {"view_t", sizeof(view_t), 6, view_fields, 0, nullptr};
// The null name ends the list, so no count is passed. ROUND and ROUNDED share the value 1: both
// can be read, and the first is written.
const enum_io_t k_modes[] = {{"FLAT", 0}, {"ROUND", 1}, {"ROUNDED", 1}, {nullptr, 0}};

// Field lines start with one blank, while the keywords that open and close a struct stand at the
// margin. Floats have six decimals.
const char k_example[] = " W 640\n"
                         " ALPHA 0.500000\n"
                         " LABEL main view\n"
                         "ORIGIN\n"
                         " X 1.000000\n"
                         " Y 2.000000\n"
                         "END_ORIGIN\n"
                         "END\n";

// The example's helpers, plus an enum and a texture when asked.
struct StructText : ::testing::Test {
    // view is given the address of origin, so origin must live as long as view is used.
    UTL_io_struct_helper origin, view;
    halden_test::temp_dir dir;

    void SetUp() override
    {
        // origin is completed before view refers to it. view is left without end_spec here, since
        // add_extras may register more fields on it.
        origin.begin_spec(&origin_info, "END_ORIGIN");
        ASSERT_TRUE(origin.add_field("x", "X"));
        ASSERT_TRUE(origin.add_field("y", "Y"));
        origin.end_spec();
        view.begin_spec(&view_info, "END");
        ASSERT_TRUE(view.add_field("w", "W"));
        ASSERT_TRUE(view.add_field("alpha", "ALPHA"));
        ASSERT_TRUE(view.add_field("label", "LABEL"));
        ASSERT_TRUE(view.add_sub_struct("origin", "ORIGIN", &origin));
    }
    void add_extras()
    {
        ASSERT_TRUE(view.add_enum("mode", "MODE", k_modes));
        ASSERT_TRUE(view.add_texture("tex", "TEX", 5));
    }
    std::string write(const view_t& v)
    {
        const std::string path = dir / "out.txt";
        FILE* f = std::fopen(path.c_str(), "wb");
        view.write_to(f, &v);
        // Closing flushes the text to disk, which has to happen before it is read back.
        std::fclose(f);
        return halden_test::read_file(path);
    }
    // Reads text as the file name (relative to dir) and returns what
    // standard output received.
    std::string read(const std::string& text, view_t& v, const std::string& name = "in.txt")
    {
        halden_test::write_file(dir / name, text);
        xmap_class s(dir / name, 0, 0);
        // The capture starts once the file is open, so the result holds what read_from printed and
        // nothing earlier.
        testing::internal::CaptureStdout();
        view.read_from(s, &v);
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(StructText, ExampleRoundTrip)
{
    view_t v{640, 0.5f, "main view", {1, 2}, 0, {}};
    EXPECT_EQ(k_example, write(v));

    view_t back{};
    EXPECT_EQ("", read(k_example, back));
    EXPECT_EQ(640, back.w);
    EXPECT_EQ(0.5f, back.alpha);
    EXPECT_EQ("main view", back.label);
    EXPECT_EQ(1.0f, back.origin.x);
    EXPECT_EQ(2.0f, back.origin.y);

    v.alpha = 0.1f; // six decimals: comes back as the value of '0.100000'
    view_t tenth{};
    read(write(v), tenth);
    EXPECT_EQ(float(1.0 / 10.0), tenth.alpha);
}

TEST_F(StructText, LenientReading)
{
    struct row {
        const char* name;
        const char* text;
        int w;
        std::string label;
        float y;
        int bad_tokens;
    };
    // A bad token ends the reading and keeps what came before: after the unknown WIDTH, w stays 1
    // and W 3 is not reached. The end of data inside ORIGIN is reported twice, once by the inner
    // helper and once by the outer. A second comment line in a row counts as a bad token, so W 9
    // is not read. Blanks before a string are skipped, but those inside and after it are kept.
    const row rows[] = {
        {"blanks around a string", " LABEL   two  words  \nEND\n", 0, "two  words  ", 0, 0},
        {"any order, last wins", " W 1\n W 2\nORIGIN\n Y 3\nEND_ORIGIN\n W 3\nEND\n", 3, "", 3, 0},
        {"one comment", "# note\n W 5\nEND", 5, "", 0, 0},
        {"closing keyword at the very end", " W 6\nEND", 6, "", 0, 0},
        {"CR LF lines and blank lines", " W 7\r\n\r\n\r\n LABEL x\r\nEND\r\n", 7, "x", 0, 0},
        {"end of data before the closing keyword", " W 8\n", 8, "", 0, 1},
        {"end inside an open sub-structure", "ORIGIN\n Y 4\n", 0, "", 4, 2},
        {"two comments in a row", "# a\n# b\n W 9\nEND\n", 0, "", 0, 1},
        {"unknown word", " W 1\n WIDTH 2\n W 3\nEND\n", 1, "", 0, 1},
        {"keyword prefix is not a keyword", " WW 1\nEND\n", 0, "", 0, 1},
        {"missing values read as zero", " W\n LABEL\nEND\n", 0, "", 0, 0},
        {"empty data", "", 0, "", 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh zeroed struct for each row keeps values from the row before out of the
        // comparison.
        view_t v{};
        const std::string out = read(r.text, v);
        EXPECT_EQ(r.w, v.w);
        EXPECT_EQ(r.label, v.label);
        EXPECT_EQ(r.y, v.origin.y);
        size_t count = 0;
        for (size_t at = out.find("BAD TOKEN!!\n"); at != std::string::npos; at = out.find("BAD TOKEN!!\n", at + 1))
            ++count;
        EXPECT_EQ(size_t(r.bad_tokens), count) << out;
    }
}

TEST_F(StructText, EnumsByName)
{
    add_extras();
    view_t v{};
    v.mode = 1;
    EXPECT_NE(std::string::npos, write(v).find(" MODE ROUND\n")); // first name of the value
    v.mode = 7;
    EXPECT_EQ(std::string::npos, write(v).find("MODE")); // no name: no line

    read(" MODE ROUNDED\nEND\n", v);
    EXPECT_EQ(1, v.mode);
    // Names are matched with their case. An unknown one stores -1 and does not keep the earlier 1.
    read(" MODE round\nEND\n", v);
    EXPECT_EQ(-1, v.mode);
}

TEST_F(StructText, TexturesRelativeToTheFile)
{
    add_extras();
    // The hooks are plain function pointers, so their lambdas cannot capture and have to reach
    // static variables. These outlast the test, hence the clear.
    static std::vector<std::string> asked;
    asked.clear();
    static int token;
    const TEX_field_hooks hooks = {
        [](const std::string& path, tex_filter_type filter) -> TEX_obj* {
            asked.push_back(path + "|" + std::to_string(filter));
            return reinterpret_cast<TEX_obj*>(&token);
        },
        [](TEX_obj*) {}, [](TEX_obj*) {}};
    TEX_field_install_hooks(&hooks);
    std::string folder = dir / "sets/";
    halden_test::run_command("mkdir -p '" + folder + "'");
    view_t v{};
    // The name ends at the first blank and is joined to the folder of the text file, not to the
    // working folder. The 5 is the filter given to add_texture.
    read(" TEX grass.png trailing words\nEND\n", v, "sets/a.txt");
    // The hooks come out before the assertion below, which would leave the test on failure and
    // keep them installed.
    TEX_field_install_hooks(nullptr);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(folder + "grass.png|5", asked[0]);
    EXPECT_EQ("grass.png", v.tex.name);
    v.tex.tex = nullptr; // the stand-in texture is not counted
    EXPECT_NE(std::string::npos, write(v).find(" TEX grass.png\n"));

    // A closing slash is passed over, so a/b/ gives a/ and ab/ gives nothing, while the two
    // characters a/ come back whole.
    const std::pair<const char*, const char*> folders[] = {
        {"Resources/sets/a.txt", "Resources/sets/"}, {"a.txt", ""}, {"/a.txt", "/"},
        {"a/b/", "a/"}, {"ab/", ""}, {"a/", "a/"}, {"", ""},
    };
    for (auto [path, want] : folders) {
        SCOPED_TRACE(path);
        EXPECT_EQ(want, struct_text_folder_of(path));
    }
}

TEST_F(StructText, RegistrationRefusesWhatCannotBeRead)
{
    UTL_io_struct_helper h;
    EXPECT_FALSE(h.add_field("w", "W")); // no begin_spec yet
    h.begin_spec(&view_info, "END");
    struct row {
        const char* name;
        bool ok;
    };
    // The calls run while this table is being filled, all on the same helper, and the loop then
    // looks at the results. Each way of registering accepts its own kind of field, and a
    // sub-helper must describe the same type as the field it is given for. A path ending in a dot
    // is refused because it leads to no field record.
    const row rows[] = {
        {"path naming no field", h.add_field("nope", "N")},
        {"path ending in a dot", h.add_field("origin.", "N")},
        {"struct through add_field", h.add_field("origin", "N")},
        {"enum through add_field", h.add_field("mode", "N")},
        {"empty keyword", h.add_field("w", "")},
        {"sub-helper of another type", h.add_sub_struct("origin", "O", &view)},
        {"sub-struct on an int", h.add_sub_struct("w", "O", &origin)},
        {"enum on a string", h.add_enum("label", "M", k_modes)},
        {"texture on an int", h.add_texture("w", "T", 0)},
        {"nested field", h.add_field("origin.y", "OY")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(std::string(r.name) == "nested field", r.ok);
    }
}

TEST(TexField, NameOnlyByDefaultAndCountsReferences)
{
    TEX_field f;
    // The result tells whether the texture changed, not whether the call worked: later, a missing
    // file returns true because it replaces a loaded texture with none.
    EXPECT_FALSE(f.set("dir/", "a.png", 1)); // no manager: no texture, no change
    EXPECT_EQ("a.png", f.name);
    EXPECT_EQ(nullptr, f.tex);

    static int refs;
    static int obj;
    refs = 0;
    const TEX_field_hooks hooks = {
        [](const std::string& path, tex_filter_type) -> TEX_obj* {
            if (path == "dir/missing.png") return nullptr;
            ++refs;
            return reinterpret_cast<TEX_obj*>(&obj);
        },
        [](TEX_obj*) { ++refs; }, [](TEX_obj*) { --refs; }};
    TEX_field_install_hooks(&hooks);
    {
        TEX_field a;
        EXPECT_TRUE(a.set("dir/", "b.png", 1));
        EXPECT_FALSE(a.set("dir/", "b.png", 1)); // same texture: still one reference
        EXPECT_EQ(1, refs);
        // The count goes from 1 to 2 with this copy and to 3 with the assignment to c; assigning c
        // to itself must leave it there.
        TEX_field b(a);
        TEX_field c;
        c = b;
        c = c;
        EXPECT_EQ(3, refs);
        EXPECT_TRUE(a.set("dir/", "missing.png", 1));
        EXPECT_EQ(nullptr, a.tex);
        // a has given up its reference, which leaves those of b and c. They are released at the
        // end of the block, so the hooks stay installed until after it.
        EXPECT_EQ(2, refs);
    }
    EXPECT_EQ(0, refs);
    TEX_field_install_hooks(nullptr);
}
