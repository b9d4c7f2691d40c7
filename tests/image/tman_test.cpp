// The texture manager on the recording GL table: references by path, the
// purge, the loading-screen line, queries, texture fields through the
// manager, and the callers' errors that end the program (in children).
#include "display_fixture.h"

#include "clock_fixture.h"
#include "gl_recorder.h"
#include "image_fixture.h"
#include "test_support.h"
#include "texture_table_guard.h"

#include "TEX_field.h"
#include "reno.h"
#include "wins.h"

#include <functional>

using namespace halden_test;

namespace {

class Tman : public testing::Test {
protected:
    std::string png(const std::string& name, const char* kind = "PNG32:")
    {
        const std::string path = dir / name;
        image_test::convert(std::string("-size 4x4 xc:'#ff0000' ") + kind + "'" + path + "'");
        return path;
    }
    gl_recorded_context gl;
    texture_table_guard table;
    temp_dir dir;
};

TEST_F(Tman, DynamicReferencesSharePathsAndComeBackAfterThePurge)
{
    const std::string a = png("a.png"), b = png("b.png");
    run_command("mkdir '" + dir / "sub" + "'");
    EXPECT_EQ(514, tman.load_texture(0, 0, 0x2, 2, a));
    EXPECT_EQ(514, tman.load_texture(0, 0, 0x2, 2, a));
    EXPECT_EQ(514, tman.load_texture(0, 0, 0x2, 2, dir / "sub/../a.png"));   // tidied first
    TEX_obj* shared = tman.fetch_ref(514);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(3, shared->ref_count());
    EXPECT_EQ(1, gl.gl.count("glTexImage2D")) << "one upload for one path";
    EXPECT_EQ(515, tman.load_texture(0, 0, 0x2, 2, b));
    // a failed dynamic load still gives its reference
    EXPECT_EQ(516, tman.load_texture(0, 0, 0x2, 2, dir / "none.png"));
    EXPECT_TRUE(tman.tex_err(516));

    for (int i = 0; i < 3; ++i) shared->release_suspend();
    EXPECT_EQ(shared, tman.fetch_ref(514)) << "waits for the purge";
    tman.purge_unused_texes();
    EXPECT_EQ(nullptr, tman.fetch_ref(514));
    EXPECT_EQ(0u, tman.path_refs.count(a));
    EXPECT_NE(nullptr, tman.fetch_ref(515));
    EXPECT_EQ(514, tman.load_texture(0, 0, 0x2, 2, png("c.png")));
}

TEST_F(Tman, LoadingScreenOnlyAfterAPauseAndNeverForQuietReferences)
{
    static std::vector<std::string> shown;
    shown.clear();
    TEX_set_loading_screen([](const std::string& text) { shown.push_back(text); });
    fake_clocks clock;
    const std::string a = png("a.png");
    tman.load_texture(0, 300, 0x2, 2, a);   // sets the time of the previous load

    struct step {
        double after;   // seconds since the previous load
        int ref, load_time;
        std::string path;
        bool shown;
    };
    const step steps[] = {
        {1.0, 301, 2, a, false},   // exactly a second is no pause
        {1.5, 302, 2, a, true},
        {0.3, 303, 2, a, false},
        {2.0, 451, 2, a, false},
        {2.0, 460, 2, a, false},
        {2.0, 3, 2, a, false},
        {2.0, 426, 2, a, false},
        {2.0, 0, 2, a, false},
        {2.0, 304, 2, "scratch_array-x", false},
        {2.0, 305, 1, a, false},
        {2.0, 452, 2, a, true},
    };
    scratch_array = TEX_scratch_storage();
    scratch_dx = scratch_dy = 2;
    size_t want = 0;
    for (const step& s : steps) {
        SCOPED_TRACE(s.ref);
        clock.advance(s.after);
        tman.load_texture(0, s.ref, 0x2, s.load_time, s.path);
        want += s.shown ? 1 : 0;
        ASSERT_EQ(want, shown.size());
        if (s.shown) {
            EXPECT_EQ("Loading bitmap " + a + ".", shown.back());
        }
    }
}

TEST_F(Tman, Queries)
{
    wins.window_w = 320;
    wins.window_h = 200;
    EXPECT_EQ(320 * 200 * 4, tman.tot_vram());

    // colour mode 5 follows the file's alpha
    ASSERT_EQ(300, tman.load_texture(0, 300, 0x5, 2, png("rgb.png", "PNG24:")));
    ASSERT_EQ(301, tman.load_texture(0, 301, 0x5, 2, png("rgba.png", "PNG32:")));
    EXPECT_FALSE(tman.has_alpha(300));
    EXPECT_TRUE(tman.has_alpha(301));
    EXPECT_EQ(4 * 4 * 3 + 4 * 4 * 4 + 320 * 200 * 4, tman.tot_vram());
    EXPECT_EQ(dir / "rgb.png", tman.get_path(300));
    EXPECT_TRUE(tman.tex_loaded(300));
    EXPECT_EQ(1, tman.tex_dz_tot(300));

    // an empty reference, or one outside the table, reads as empty
    for (int ref : {299, 302, 100000, -1}) {
        SCOPED_TRACE(ref);
        EXPECT_FALSE(tman.tex_loaded(ref));
        EXPECT_FALSE(tman.tex_err(ref));
        EXPECT_FALSE(tman.has_alpha(ref));
        EXPECT_EQ(0, tman.tex_vram(ref));
        EXPECT_EQ(0, tman.tex_mode(ref));
        EXPECT_EQ(0.0f, tman.tex_dx_vis(ref));
        EXPECT_EQ("", tman.get_path(ref));
    }

    tman.unload_texture(301);
    EXPECT_EQ(nullptr, tman.fetch_ref(301));
    tman.unload_texture(301);   // empty: nothing
    tman.unload_texture(-4);
    wins.window_w = wins.window_h = 0;
}

TEST_F(Tman, TextureFieldsLoadThroughTheManagerOnceStarted)
{
    tman.TEX_init();
    const std::string a = png("a.png");
    TEX_field f;
    EXPECT_TRUE(f.set(dir.path(), "a.png", 0x2));
    ASSERT_NE(nullptr, f.tex);
    EXPECT_EQ(a, f.tex->name);
    EXPECT_FALSE(f.set(dir.path(), "a.png", 0x2));
    EXPECT_EQ(1, f.tex->ref_count());
    const int ref = f.tex->ref;
    {
        TEX_field copy(f);
        EXPECT_EQ(2, f.tex->ref_count());
    }
    // no image: the field ends empty and the texture is gone
    EXPECT_TRUE(f.set(dir.path(), "missing.png", 0x2));
    EXPECT_EQ(nullptr, f.tex);
    EXPECT_EQ(nullptr, tman.fetch_ref(ref));
    EXPECT_EQ(0u, tman.path_refs.size());
}

TEST_F(Tman, TextureFieldCopiesCountReferencesAndTheLastOneReleases)
{
    tman.TEX_init();
    png("a.png");
    png("b.png");
    int a_ref = 0, b_ref = 0;
    {
        TEX_field f, g;
        ASSERT_TRUE(f.set(dir.path(), "a.png", 0x2));
        ASSERT_TRUE(g.set(dir.path(), "b.png", 0x2));
        TEX_obj* a = f.tex;
        a_ref = a->ref;
        b_ref = g.tex->ref;

        const TEX_field& same = f;
        f = same;
        EXPECT_EQ(a, f.tex);
        EXPECT_EQ("a.png", f.name);
        EXPECT_EQ(1, a->ref_count());

        g = f;   // b's only holder lets go
        EXPECT_EQ(nullptr, tman.fetch_ref(b_ref));
        EXPECT_EQ(a, g.tex);
        EXPECT_EQ("a.png", g.name);
        EXPECT_EQ(2, a->ref_count());
        {
            TEX_field h(g);
            EXPECT_EQ(3, a->ref_count());
        }
        EXPECT_EQ(2, a->ref_count());

        // an empty field that stays empty has not changed, but takes the name
        TEX_field e;
        EXPECT_FALSE(e.set(dir.path(), "missing.png", 0x2));
        EXPECT_EQ(nullptr, e.tex);
        EXPECT_EQ("missing.png", e.name);
    }
    EXPECT_EQ(nullptr, tman.fetch_ref(a_ref));
    EXPECT_TRUE(tman.path_refs.empty());
}

// The orderly stop empties the table while the context is current: nothing
// the table alone holds is left for the process exit, and a texture someone
// still holds stays theirs.
TEST_F(Tman, ShutDownLeavesOnlyTheTexturesStillHeld)
{
    tman.TEX_init();
    ASSERT_EQ(451, tman.load_texture(0, 451, 0x2, 2, png("sheet.png")));
    TEX_obj* unused = tman.load_texture_obj(0, 0x2, 2, png("unused.png"), 1);
    TEX_obj* held = tman.load_texture_obj(0, 0x2, 2, png("held.png"), 1);
    ASSERT_TRUE(unused && held);
    const int unused_ref = unused->ref;
    unused->release_suspend();   // left for the purge
    const int going[] = {1, 2, 3, 451, unused_ref};
    int named = 0;   // black and white have none where their files are missing
    for (int ref : going) named += tman.fetch_ref(ref)->gl_name != 0;
    ASSERT_LE(3, named) << "the placeholder, the sheet and the unused picture";
    const int before = TEX_obj::total_texes();
    gl.gl.clear();

    tman.TEX_shutdown();
    for (int ref : going) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(nullptr, tman.fetch_ref(ref));
    }
    EXPECT_EQ(before - 5, TEX_obj::total_texes());
    EXPECT_EQ(0u, g_blank_gray.load());
    EXPECT_EQ(named, gl.gl.count("glDeleteTextures"));
    EXPECT_EQ(held, tman.fetch_ref(held->ref));
    EXPECT_EQ(1, held->ref_count());
    held->release_kill();
    EXPECT_EQ(before - 6, TEX_obj::total_texes());
}

// What the user meets for pictures the readers refuse: an oversized PNG or
// DDS shows "Too large a texture!", never the missing-file alert (not even
// in fail mode 4), and a bitmap of a kind we do not read only fails its
// texture. No file ends the program.
TEST(TmanRefusedPictures, ReachTheirOwnTextAndNeverEndTheProgram)
{
    temp_dir dir;
    const std::string wide_png = dir / "wide.png", tall_dds = dir / "tall.dds", packed_bmp = dir / "packed.bmp";
    image_test::convert("-size 4097x1 xc:red PNG24:'" + wide_png + "'");
    std::string dds(128, '\0');
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
    };
    dds.replace(0, 4, "DDS ");
    put32(dds, 4, 124);
    put32(dds, 8, 0x1007);
    put32(dds, 12, 8192);   // height
    put32(dds, 16, 8);      // width
    put32(dds, 80, 0x4);
    dds.replace(84, 4, "DXT1");
    write_file(tall_dds, dds);
    image_test::convert("-size 3x2 xc:#204080 BMP3:'" + packed_bmp + "'");
    std::string bmp = read_file(packed_bmp);
    put32(bmp, 30, 1);   // run-length compressed
    write_file(packed_bmp, bmp);

    struct row {
        const char* name;
        std::string path;
        int fail_mode;
        bool too_large;
    } rows[] = {
        {"PNG wider than 4096", wide_png, 4, true},
        {"DDS taller than 4096", tall_dds, 4, true},
        {"compressed BMP", packed_bmp, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const child_result c = run_in_child([&] {
            gl_recorded_context gl;
            texture_table_guard table;
            reno.comp_texes = 0;   // the path's own extension first
            tman.load_texture(r.fail_mode, 300, tex_rgba | tex_prefer_png, 2, r.path);
            std::printf("failed: %d\n", tman.tex_err(300) ? 1 : 0);
        });
        EXPECT_EQ(0, c.status) << c.out;
        EXPECT_NE(std::string::npos, c.out.find("failed: 1")) << c.out;
        EXPECT_EQ(r.too_large, c.out.find("Too large a texture!") != std::string::npos) << c.out;
        EXPECT_EQ(std::string::npos, c.out.find("Trying to load a texture that you do not have!")) << c.out;
    }
}

TEST(TmanPatterns, SquareAndCircle)
{
    EXPECT_EQ(-1, square_func(0.25f, 0.75f, 0));
    EXPECT_EQ(0, square_func(0.2f, 0.5f, 0));
    EXPECT_EQ(255, circle_func(0.5f, 0.5f, 0.1f));
    EXPECT_EQ(0, circle_func(0.5f, 0.85f, 0.1f));
    EXPECT_EQ(63, circle_func(0.5f, 0.8f, 0.2f));   // three quarters through the edge
    EXPECT_EQ(127, circle_func(0.5f, 0.5f, 0));
}

// Callers' errors: each ends the program with status 1 and its alert's lines.
TEST(TmanCallerErrors, EndTheProgramWithTheirAlert)
{
    struct error_case {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> lines;
    };
    const error_case cases[] = {
        {"manual load into a dynamic reference",
         [] { tman.load_texture(0, 514, 0x2, 2, "x.png"); },
         {"Trying to bind too low or high a manual_ref!", "x.png", "value:", "514"}},
        {"load time out of range",
         [] { tman.load_texture(0, 300, 0x2, 3, "x.png"); },
         {"Trying to create an invalid texture load_time!", "value:", "\n3\n"}},
        {"binding an empty reference",
         [] { tman.bind_ref(451, 0); },
         {"Null texture - how?", "\nref=   451\n"}},
        {"unloading a dynamic reference",
         [] { tman.unload_texture(514); },
         {"Error: dynamic textures should be released, not unloaded.", "514.000000"}},
        {"colour mode 0",
         [] { tman.load_texture(0, 300, 0x40, 2, "x.png"); },
         {"BAD color enum for tman - see tman for valid colors!  We cannot pass 0."}},
        {"options above 24 bits",
         [] { tman.load_texture(0, 300, 0x1000002, 2, "x.png"); },
         {"Trying to bind an invalid filter type!", "16777218"}},
        {"a missing file with fail mode 4",
         [] { tman.load_texture(4, 470, 0x240482, 2, "RESOURCE:no_such_map.png"); },
         {"Trying to load a texture that you do not have!", "This smacks of a mis-installed copy of Halden!",
          "Please get a new download of Halden from http://www.halden.invalid/. The missing file is:",
          "RESOURCE:no_such_map.png"}},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        const child_result r = run_in_child([&] {
            gl_recorded_context gl;
            c.run();
        });
        EXPECT_EQ(1, r.status) << r.out;
        for (const std::string& line : c.lines) EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
    }
}

} // namespace
