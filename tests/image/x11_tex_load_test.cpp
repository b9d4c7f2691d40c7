// Texture loads on the real driver (Xvfb with llvmpipe): files made by
// ImageMagick, loaded through the manager, read back with glGetTexImage; the
// GL tap tells which upload call was made and which names were made.
#include "texture_window.h"

#include "image_fixture.h"
#include "test_support.h"

#include "OGL_thread_ctx.h"
#include "UTL_log.h"
#include "reno.h"
#include "gl_recorder.h"

#include <GL/glext.h>

#include <memory>

using namespace halden_test;

namespace {

// Each test loads an image file through tman and compares what tman records (sides, mode, memory)
// with what the driver holds, read back as pixels and level widths. Where the kind of upload
// matters, a gl_tap counts the GL calls made after it is created or cleared, so its place between
// two loads decides what is counted. X11TexWorkerLoad builds on the same fixture and moves a
// reload to a pool thread.
class X11TexLoad : public texture_window_test {
protected:
    void SetUp() override
    {
        texture_window_test::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so without this check
        // TEX_init would still run after a failed set-up.
        if (HasFatalFailure()) return;
        tman.TEX_init();
    }

    // ImageMagick writes dir/name; args end with the output format ("PNG32:").
    std::string make(const std::string& name, const std::string& args)
    {
        const std::string path = dir / name;
        // The path is joined directly to args, which is why the format prefix has to come last.
        // The single quotes keep a path with spaces in one piece for the shell.
        image_test::convert(args + "'" + path + "'");
        return path;
    }
    // 300 x 200 blue with a red bottom-left and a green top-right pixel.
    std::string make_300x200(const std::string& name)
    {
        // ImageMagick counts rows from the top and GL from the bottom: the red point 0,199 is read
        // back at texel 0,0 and the green point 299,0 at texel 299,199.
        return make(name, "-size 300x200 xc:'#0000ff' -fill '#ff0000' -draw 'point 0,199' "
                          "-fill '#00ff00' -draw 'point 299,0' PNG32:");
    }
    // 64 x 64, seven DXT levels; mips 0 leaves only the first.
    std::string make_dds(const std::string& name, bool mips)
    {
        return make(name, std::string("-size 64x64 gradient:red-blue -alpha set -channel A -evaluate set 50% "
                                      "+channel -define dds:compression=dxt5 ") +
                              (mips ? "" : "-define dds:mipmaps=0 ") + "DDS:");
    }
    // Asks the driver and not tman, so it proves the bind took place. GL answers for the texture
    // unit that is active at the time.
    static unsigned bound_2d()
    {
        GLint n = 0;
        glExt.glGetIntegerv(GL_TEXTURE_BINDING_2D, &n);
        return unsigned(n);
    }

    temp_dir dir;
};

// Row 0 is the bottom row and a pixel has four bytes: with width 512, texel 299,199 starts at (199
// * 512 + 299) * 4 = 408748. There is no range check, and the pointer is good only as long as px
// is.
const unsigned char* texel(const std::vector<unsigned char>& px, int width, int x, int y)
{
    return &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
}

TEST_F(X11TexLoad, PngPaddedToPowersOfTwoWithThePictureInTheLowerLeft)
{
    log_file log;
    const std::string path = make_300x200("wide.png");
    ASSERT_EQ(300, tman.load_texture(0, 300, 0x2, 2, path));
    EXPECT_EQ(512, tman.tex_dx_tot(300));
    EXPECT_EQ(256, tman.tex_dy_tot(300));
    EXPECT_EQ(300, tman.tex_dx_vis(300));
    EXPECT_EQ(200, tman.tex_dy_vis(300));
    // Memory is counted for the padded sides: 524288 bytes, where the picture alone would take 300
    // * 200 * 4 = 240000.
    EXPECT_EQ(512 * 256 * 4, tman.tex_vram(300));
    EXPECT_NE(std::string::npos,
              log.text().find("WARNING: texture " + path +
                              " has a size that is not a power of 2; it may not render correctly.\n"));

    const unsigned name = tman.fetch_ref(300)->gl_name;
    const std::vector<unsigned char> px = tex_read_level(name, 0, GL_RGBA, 4);
    ASSERT_EQ(size_t(512 * 256 * 4), px.size());
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), std::vector<int>(texel(px, 512, 0, 0), texel(px, 512, 0, 0) + 4));
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}),
              std::vector<int>(texel(px, 512, 299, 199), texel(px, 512, 299, 199) + 4));
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}),
              std::vector<int>(texel(px, 512, 150, 100), texel(px, 512, 150, 100) + 4));
    EXPECT_EQ(0, texel(px, 512, 300, 0)[3]);     // the padding is transparent
    EXPECT_EQ(0, texel(px, 512, 0, 200)[3]);
    EXPECT_EQ(0, texel(px, 512, 511, 255)[0]);   // and black beyond the cleaned edge

    // either quiet bit: no warning
    for (unsigned quiet : {0x20000u, 0x40000u}) {
        // The log already holds the warning for wide.png, so each quiet bit gets a file name of
        // its own to search for. The second pass loads over number 301 again.
        const std::string other = make_300x200("quiet" + std::to_string(quiet) + ".png");
        ASSERT_EQ(301, tman.load_texture(0, 301, 0x2 | quiet, 2, other));
        EXPECT_EQ(std::string::npos, log.text().find("WARNING: texture " + other)) << quiet;
    }

    // half resolution: downscaled by two after the padding
    reno.tex_res_level = 4;
    // Both pairs of sides are halved: 512 x 256 becomes 256 x 128 and the visible 300 x 200
    // becomes 150 x 100. The driver's level 0 must shrink as well, not just the recorded numbers.
    ASSERT_EQ(302, tman.load_texture(0, 302, 0x2, 2, path));
    EXPECT_EQ(256, tman.tex_dx_tot(302));
    EXPECT_EQ(128, tman.tex_dy_tot(302));
    EXPECT_EQ(150, tman.tex_dx_vis(302));
    EXPECT_EQ(100, tman.tex_dy_vis(302));
    EXPECT_EQ(256, tex_level(tman.fetch_ref(302)->gl_name, 0).width);
    // the full-resolution bit ignores the option
    ASSERT_EQ(303, tman.load_texture(0, 303, 0x200002, 2, path));
    EXPECT_EQ(512, tman.tex_dx_tot(303));
}

TEST_F(X11TexLoad, DdsChainSkipsWholeLevelsAtQuarterResolution)
{
    const std::string path = make_dds("chain.dds", true);
    // Quarter resolution drops two levels of the chain 64, 32, 16, 8, 4, 2, 1. That leaves five
    // compressed uploads, with 16 as the new level 0 and 1 as level 4; level 5 does not exist and
    // reads back as width 0.
    reno.tex_res_level = 3;
    gl_tap tap;
    ASSERT_EQ(310, tman.load_texture(0, 310, 0x42, 2, path));
    EXPECT_EQ(5, tap.count("glCompressedTexImage2D"));
    EXPECT_EQ(0, tap.count("glTexImage2D"));
    const TEX_obj* t = tman.fetch_ref(310);
    EXPECT_EQ(unsigned(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), t->mode);
    EXPECT_EQ(16, t->dx_tot);
    EXPECT_EQ(16, t->dx_vis);
    EXPECT_EQ(16, tex_level(t->gl_name, 0).width);
    EXPECT_EQ(1, tex_level(t->gl_name, 4).width);
    EXPECT_EQ(0, tex_level(t->gl_name, 5).width);
    // the driver's compressed size of level 0, a third more for the chain
    EXPECT_EQ(int(256 * 1.33f), t->vram);
    EXPECT_TRUE(tman.has_alpha(310));
}

// Loads that give no image: the common failure steps, then the fail mode.
TEST_F(X11TexLoad, FailedLoadsBindThePlaceholderAndFollowTheFailMode)
{
    const std::string no_chain = make_dds("flat.dds", false);
    const std::string junk = dir / "junk.png";
    write_file(junk, "not an image at all");
    struct fail_case {
        const char* name;
        std::string path;
        int fail_mode;
        std::atomic<int>* flag;   // the failure flag it sets, or none
        bool log_line;
    };
    // The modes 1, 2 and 3 each set a flag of their own and log a line, 7 only logs, and 0 does
    // neither. The causes differ too: a DDS with one level, a missing file and bytes of no image
    // format.
    const fail_case cases[] = {
        {"DDS without a chain, scene", no_chain, 1, &tman.scene_fail, true},
        {"missing file, plane", dir / "none.png", 2, &tman.plane_fail, true},
        {"unknown bytes, instrument", junk, 3, &tman.instl_fail, true},
        {"quiet", dir / "none.png", 0, nullptr, false},
        {"log only", dir / "none.png", 7, nullptr, true},
    };
    int ref = 320;
    for (const fail_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case: three of them ask for the same none.png, and a line left by the
        // plane case would make the quiet one look logged.
        log_file log;
        for (auto* f : {&tman.scene_fail, &tman.plane_fail, &tman.instl_fail}) f->store(0);
        EXPECT_EQ(0, tman.load_texture(c.fail_mode, ref, 0x42, 2, c.path));
        const TEX_obj* t = tman.fetch_ref(ref);
        ASSERT_NE(nullptr, t);
        // A failed load still counts as loaded, with sides of 2 and no memory, although
        // load_texture returned 0.
        EXPECT_EQ(1, t->loaded.load());
        EXPECT_EQ(0, t->vram);
        EXPECT_EQ(2, t->dx_tot);
        EXPECT_EQ(2, t->dy_vis);
        EXPECT_TRUE(tman.tex_err(ref));
        // The sum catches a flag set by the wrong mode; the check below then tells that it is the
        // expected one.
        EXPECT_EQ(c.flag ? 1 : 0, tman.scene_fail + tman.plane_fail + tman.instl_fail);
        if (c.flag) {
            EXPECT_EQ(1, c.flag->load());
        }
        const bool logged = log.text().find("WARNING: we are missing the texture: " + c.path + ".\n") !=
                            std::string::npos;
        EXPECT_EQ(c.log_line, logged);
        tman.bind_ref(ref, 0);
        EXPECT_EQ(g_blank_gray.load(), bound_2d());
        ++ref;
    }
    // Without this the comparisons in the loop could pass with 0 on both sides, that is, with no
    // texture bound at all.
    EXPECT_NE(0u, g_blank_gray.load());
}

TEST_F(X11TexLoad, TheFileIsChosenByOptionAndReadByContent)
{
    make_dds("both.dds", true);
    make("both.png", "-size 8x8 xc:'#ff0000' PNG24:");
    const std::string png_name = dir / "both.png";

    // The name asked for ends in ".png", yet the compressed mode shows that the DDS beside it was
    // taken.
    ASSERT_EQ(330, tman.load_texture(0, 330, 0x42, 2, png_name));
    EXPECT_EQ(int(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), tman.tex_mode(330));
    ASSERT_EQ(331, tman.load_texture(0, 331, 0x442, 2, png_name));   // prefer ".png"
    EXPECT_EQ(int(GL_RGBA), tman.tex_mode(331));
    // The width tells the two files apart: the PNG is 8 wide, the DDS 64. The PNG has no alpha
    // channel, but its recorded mode is still GL_RGBA.
    EXPECT_EQ(8, tman.tex_dx_tot(331));
    reno.comp_texes = 0;
    ASSERT_EQ(332, tman.load_texture(0, 332, 0x42, 2, dir / "both.dds"));
    EXPECT_EQ(int(GL_RGBA), tman.tex_mode(332));

    // a ".bmp" name whose bytes are PNG, and no sibling
    make("fake.png", "-size 4x2 xc:'#00ff00' PNG24:");
    // Moved, not copied, so that no fake.png remains for the loader to find in place of the
    // ".bmp".
    run_command("mv '" + dir / "fake.png" + "' '" + dir / "fake.bmp" + "'");
    ASSERT_EQ(333, tman.load_texture(0, 333, 0x1, 2, dir / "fake.bmp"));
    EXPECT_EQ(int(GL_RGB), tman.tex_mode(333));
    EXPECT_EQ(4, tman.tex_dx_tot(333));
    const std::vector<unsigned char> px = tex_read_level(tman.fetch_ref(333)->gl_name, 0, GL_RGBA, 4);
    ASSERT_EQ(size_t(4 * 2 * 4), px.size());
    EXPECT_EQ(255, px[1]);
    EXPECT_EQ(0, px[0]);
}

TEST_F(X11TexLoad, SameSizeReloadOnTheMainThreadKeepsTheName)
{
    make("a.png", "-size 16x16 xc:'#ff0000' PNG32:");
    make("b.png", "-size 16x16 xc:'#00ff00' PNG32:");
    make("big.png", "-size 32x16 xc:'#0000ff' PNG32:");
    ASSERT_EQ(340, tman.load_texture(0, 340, 0x2, 2, dir / "a.png"));
    const unsigned name = tman.fetch_ref(340)->gl_name;

    // Created after the first load, so that the upload and the name made there are not counted.
    gl_tap tap;
    ASSERT_EQ(340, tman.load_texture(0, 340, 0x2, 2, dir / "b.png"));
    EXPECT_EQ(name, tman.fetch_ref(340)->gl_name.load());
    EXPECT_EQ(1, tap.count("glTexSubImage2D"));
    EXPECT_EQ(0, tap.count("glTexImage2D"));
    EXPECT_EQ(0, tap.count("glGenTextures"));
    EXPECT_EQ(255, tex_read_level(name, 0, GL_RGBA, 4)[1]);

    // another size: new storage under the same name
    tap.clear();
    ASSERT_EQ(340, tman.load_texture(0, 340, 0x2, 2, dir / "big.png"));
    EXPECT_EQ(name, tman.fetch_ref(340)->gl_name.load());
    EXPECT_EQ(1, tap.count("glTexImage2D"));
    EXPECT_EQ(0, tap.count("glTexSubImage2D"));

    // after a failed load the recorded sides are not the storage's
    tap.clear();
    EXPECT_EQ(0, tman.load_texture(0, 340, 0x2, 2, dir / "none.png"));
    // The storage is still 32 x 16 from big.png, while a failed load records sides of 2. The 16 x
    // 16 picture therefore needs glTexImage2D; a sub-image upload would rely on sides that are no
    // longer known.
    ASSERT_EQ(340, tman.load_texture(0, 340, 0x2, 2, dir / "a.png"));
    EXPECT_EQ(1, tap.count("glTexImage2D"));
    EXPECT_EQ(0, tap.count("glTexSubImage2D"));
}

// A pool worker with a GL context of its own: the program keeps threaded GL
// off, the test switches it on for its pool.
class X11TexWorkerLoad : public X11TexLoad {
protected:
    void SetUp() override
    {
        X11TexLoad::SetUp();
        if (HasFatalFailure()) return;
        saved = OGL_get_thread_ctx_ops();
        ASSERT_NE(nullptr, saved.make_loader);
        OGL_thread_ctx_ops ops = saved;
        // Changed before the pool exists, so that its worker already finds threaded GL available
        // when it starts.
        ops.threaded_avail = [] { return 1; };
        OGL_set_thread_ctx_ops(ops);
        pool = std::make_unique<UTL_threadpool>(1);
    }
    void TearDown() override
    {
        // The worker has to end before the saved operations return, or it could still run with the
        // wrong table.
        pool.reset();
        OGL_set_thread_ctx_ops(saved);
        X11TexLoad::TearDown();
    }
    OGL_thread_ctx_ops saved{};
    std::unique_ptr<UTL_threadpool> pool;
};

TEST_F(X11TexWorkerLoad, ReloadPublishesANewNameAndQueuesTheOldOne)
{
    const std::string path = make("w.png", "-size 8x8 xc:'#ff0000' PNG32:");
    TEX_obj* t = tman.load_texture_obj(0, 0x2, 2, path, 1);
    const unsigned old_name = t->gl_name;
    ASSERT_NE(0u, old_name);
    // The same path with new contents: queue_load takes no file name, so the object reads its own
    // path again and green pixels prove the reload.
    make("w.png", "-size 8x8 xc:'#00ff00' PNG32:");

    t->queue_load(pool.get());
    ASSERT_TRUE(eventually([&] { return pool->empty() == 1; }));
    EXPECT_EQ(0, t->queued.load());
    // The queued task's reference is gone and only the test's own is left.
    EXPECT_EQ(1, t->ref_count());
    const unsigned new_name = t->gl_name;
    EXPECT_NE(old_name, new_name);
    EXPECT_TRUE(glExt.glIsTexture(old_name)) << "deleted only by the main thread's drain";
    EXPECT_EQ(255, tex_read_level(new_name, 0, GL_RGBA, 4)[1]);

    // Until this call the old name stays a live texture, so a frame that still has it bound can
    // finish drawing.
    TEX_obj::delete_some_texes();
    EXPECT_FALSE(glExt.glIsTexture(old_name));
    EXPECT_TRUE(glExt.glIsTexture(new_name));
    t->release_kill();
}

TEST_F(X11TexLoad, QueueLoadTwiceQueuesOneTask)
{
    const std::string path = make("q.png", "-size 4x4 xc:'#ff0000' PNG32:");
    TEX_obj* t = tman.load_texture_obj(0, 0x2, 2, path, 1);
    // A pool without threads keeps the task waiting, so the counts can be checked before anything
    // runs.
    UTL_threadpool idle(0);
    t->queue_load(&idle);
    t->queue_load(&idle);
    EXPECT_EQ(1, idle.pending.load());
    // One reference is the test's and one the waiting task's. A second task would have made it 3.
    EXPECT_EQ(2, t->ref_count());
    EXPECT_EQ(1, idle.help_a_bit());   // runs here, on the main thread
    EXPECT_EQ(0, idle.help_a_bit());
    EXPECT_EQ(0, t->queued.load());
    EXPECT_EQ(1, t->ref_count());
    t->release_kill();
}

} // namespace
