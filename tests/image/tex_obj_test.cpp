// Texture objects and the texture table: binding through the recording GL
// table, reference counts, the kill queue with real threads, and the table's
// queries and flags.
#include "TEX_obj.h"
#include "THREAD_layer.h"
#include "tman.h"
#include "reno.h"

#include "gl_recorder.h"
#include "test_support.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using halden_test::gl_call;

namespace {

class TexObj : public testing::Test {
protected:
    void SetUp() override
    {
        if (!THREAD_is_inited()) THREAD_init();
        TEX_obj::init_texes();
        saved_gray_ = g_blank_gray.load();
        g_blank_gray = 7;
    }
    void TearDown() override
    {
        TEX_obj::delete_some_texes();
        g_blank_gray = saved_gray_;
        StLocker lock(tman.mutex);
        tman.texes.clear();
        tman.path_refs.clear();
    }
    // A file texture entered in the table as the manager enters one.
    static TEX_obj* registered(const std::string& path, unsigned gl_name, int ref = tman_first_dynamic_ref)
    {
        auto* t = new TEX_obj(ref, gl_name, path, 1, 0x42, 0);
        StLocker lock(tman.mutex);
        if (tman.texes.size() <= size_t(ref)) tman.texes.resize(size_t(ref) + 1);
        tman.texes[ref] = t;
        tman.path_refs[path] = ref;
        return t;
    }
    halden_test::gl_recorded_context gl_;
    unsigned saved_gray_ = 0;
};

TEST_F(TexObj, BindingGoesThroughTheCacheWithThePlaceholder)
{
    TEX_obj tex(600, 5, "textures/a.png", 1, 0x42, 0);
    tex.bind(0);
    tex.bind(0);
    EXPECT_EQ(std::vector<std::string>{gl_call("glBindTexture", GL_TEXTURE_2D, 7u)}, gl_.gl.calls());

    gl_.gl.clear();
    tex.bind(3);
    EXPECT_EQ((std::vector<std::string>{gl_call("glActiveTexture", GL_TEXTURE0 + 3),
                                        gl_call("glBindTexture", GL_TEXTURE_2D, 7u),
                                        gl_call("glActiveTexture", GL_TEXTURE0)}),
              gl_.gl.calls());

    // loaded but failed (no video memory): still the placeholder
    tex.loaded = 1;
    gl_.gl.clear();
    tex.bind(0);
    EXPECT_EQ(0, gl_.gl.count("glBindTexture"));
    tex.vram = 64;
    tex.bind(0);
    EXPECT_EQ(std::vector<std::string>{gl_call("glBindTexture", GL_TEXTURE_2D, 5u)}, gl_.gl.calls());

    // a cube map caches apart from 2-D; the destructor on the main thread
    // deletes its name at once and forgets the bindings
    gl_.gl.clear();
    {
        TEX_obj cube(601, 8, "sky.png", 1, 0x22, 0);
        EXPECT_EQ(unsigned(GL_TEXTURE_CUBE_MAP), cube.target);
        cube.loaded = 1;
        cube.vram = 1;
        cube.bind(0);
        EXPECT_EQ(8u, gl_.ctx.ctx.tex_bindings[2][0]);
    }
    EXPECT_EQ(1, gl_.gl.count("glDeleteTextures"));
    EXPECT_EQ(0u, gl_.ctx.ctx.tex_bindings[2][0]);
    tex.loaded = 0;   // counted only by a real load
}

TEST_F(TexObj, ReleaseKillAndSuspend)
{
    const int before = TEX_obj::total_texes();
    TEX_obj* t = registered("a/b.png", 11);
    EXPECT_EQ(before + 1, TEX_obj::total_texes());
    t->retain();
    t->release_kill();   // 2 -> 1
    EXPECT_EQ(t, tman.fetch_ref(tman_first_dynamic_ref));
    EXPECT_EQ(1u, tman.path_refs.count("a/b.png"));

    t->release_suspend();   // 1 -> 0: stays for the purge
    EXPECT_FALSE(t->has_refs());
    EXPECT_EQ(t, tman.fetch_ref(tman_first_dynamic_ref));
    t->retain();
    EXPECT_EQ(1, t->ref_count());

    t->release_kill();   // 1 -> 0: gone
    EXPECT_EQ(nullptr, tman.fetch_ref(tman_first_dynamic_ref));
    EXPECT_EQ(0u, tman.path_refs.count("a/b.png"));
    EXPECT_EQ(before, TEX_obj::total_texes());
    EXPECT_EQ(1, gl_.gl.count("glDeleteTextures"));
}

TEST_F(TexObj, MemoryTextureUnregistersOnlyItsOwnEntries)
{
    TEX_obj* file = registered("shared.png", 0, tman_first_dynamic_ref);
    auto* mem = new TEX_obj(tman_first_dynamic_ref + 1, 0, 0, nullptr, 4, 4, 1, "shared.png");
    {
        StLocker lock(tman.mutex);
        tman.texes.resize(size_t(tman_first_dynamic_ref) + 2);
        tman.texes[tman_first_dynamic_ref + 1] = mem;
    }
    mem->release_kill();
    EXPECT_EQ(nullptr, tman.fetch_ref(tman_first_dynamic_ref + 1));
    EXPECT_EQ(1u, tman.path_refs.count("shared.png"));
    file->release_kill();
}

TEST_F(TexObj, WorkerReleaseLeavesTheTableAtOnceAndTheNameUntilTheDrain)
{
    TEX_obj* t = registered("worker.png", 21);
    std::thread([t] { t->release_kill(); }).join();
    EXPECT_EQ(nullptr, tman.fetch_ref(tman_first_dynamic_ref));
    EXPECT_EQ(0u, tman.path_refs.count("worker.png"));
    EXPECT_EQ(0, gl_.gl.count("glDeleteTextures"));

    gl_.ctx.ctx.tex_bindings[0][0] = 21;
    TEX_obj::delete_some_texes();
    EXPECT_EQ(1, gl_.gl.count("glDeleteTextures"));
    EXPECT_EQ(0u, gl_.ctx.ctx.tex_bindings[0][0]);   // the name may come back for another texture
    TEX_obj::delete_some_texes();
    EXPECT_EQ(1, gl_.gl.count("glDeleteTextures"));
}

// A handle from the table holds its texture: another thread's last release
// or the manager's unload leaves it whole until the handle goes.
TEST_F(TexObj, AHandleKeepsItsTextureWhileOthersLetGo)
{
    TEX_obj* t = registered("held.png", 31);
    {
        const TEX_handle h = tman.fetch_ref(tman_first_dynamic_ref);
        ASSERT_EQ(t, h.get());
        EXPECT_EQ(2, t->ref_count());
        std::thread([t] { t->release_kill(); }).join();   // its owner lets go elsewhere
        EXPECT_EQ("held.png", h->name);
        EXPECT_EQ(1, h->ref_count());
    }
    // the handle was the last: the texture waits in the table for the purge
    EXPECT_EQ(t, tman.fetch_ref(tman_first_dynamic_ref).get());
    EXPECT_EQ(0, t->ref_count());
    tman.purge_unused_texes();
    EXPECT_EQ(nullptr, tman.fetch_ref(tman_first_dynamic_ref).get());

    const int before = TEX_obj::total_texes();
    TEX_obj* manual = registered("manual.png", 32, 300);
    manual->nuke_all_refs();   // does nothing, as the manager relies on
    EXPECT_EQ(1, manual->ref_count());
    gl_.gl.clear();
    {
        const TEX_handle h = tman.fetch_ref(300);
        tman.unload_texture(300);
        EXPECT_EQ(nullptr, tman.fetch_ref(300).get());
        EXPECT_EQ("manual.png", h->name);
        EXPECT_EQ(0, gl_.gl.count("glDeleteTextures"));
        EXPECT_EQ(before + 1, TEX_obj::total_texes());
    }
    EXPECT_EQ(1, gl_.gl.count("glDeleteTextures"));
    EXPECT_EQ(before, TEX_obj::total_texes()) << "the handle deleted what the table let go";
}

// Loads on pool workers publish their results while the main thread reads
// the texture through the table and binds it. Under ThreadSanitizer (make
// tsan runs this unit test) any field a worker writes that the main thread
// reads without order is reported. The file does not exist, so the workers
// take the failure path and call no GL.
TEST_F(TexObj, PoolLoadsPublishWhileTheMainThreadReads)
{
    TEX_obj* t = registered("no/such/picture.png", 0);
    const int ref = tman_first_dynamic_ref;
    UTL_threadpool pool(2);
    int64_t seen = 0;
    for (int round = 0; round < 20; ++round) {
        t->queue_load(&pool);
        ASSERT_TRUE(halden_test::eventually([&] {
            seen += tman.tex_vram(ref) + int64_t(tman.tex_dx_tot(ref)) + int64_t(tman.tex_dy_vis(ref)) +
                    tman.tex_mode(ref) + (tman.has_alpha(ref) ? 1 : 0) + (tman.tex_err(ref) ? 1 : 0);
            t->bind(0);
            return t->queued.load() == 0;
        }));
    }
    EXPECT_TRUE(tman.tex_err(ref));
    EXPECT_EQ(2.0f, tman.tex_dx_tot(ref));
    EXPECT_EQ(int(GL_RGB), tman.tex_mode(ref));
    EXPECT_GE(seen, 0);
    t->release_kill();
}

// Eight threads find one path in the table (retaining under the mutex, as a
// load by path does) or enter a new texture there, and release it again,
// while the main thread drains the kill queue. A lookup must never find a
// texture whose count already reached 0.
TEST_F(TexObj, LookupAndReleaseRaceStress)
{
    const int before = TEX_obj::total_texes();
    std::atomic<int> created{0}, revived{0}, running{8};
    std::atomic<unsigned> next_name{1000};
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto worker = [&] {
        while (std::chrono::steady_clock::now() < stop) {
            TEX_obj* t = nullptr;
            {
                StLocker lock(tman.mutex);
                const auto it = tman.path_refs.find("stress.png");
                if (it != tman.path_refs.end()) {
                    t = tman.texes[it->second];
                    if (t->refs.fetch_add(1) < 1) revived.fetch_add(1);
                } else {
                    t = new TEX_obj(tman_first_dynamic_ref, next_name.fetch_add(1), "stress.png", 1, 0x42, 0);
                    if (tman.texes.size() <= size_t(tman_first_dynamic_ref))
                        tman.texes.resize(size_t(tman_first_dynamic_ref) + 1);
                    tman.texes[tman_first_dynamic_ref] = t;
                    tman.path_refs["stress.png"] = tman_first_dynamic_ref;
                    created.fetch_add(1);
                }
            }
            t->release_kill();
        }
        running.fetch_sub(1);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back(worker);
    while (running.load() > 0) TEX_obj::delete_some_texes();
    for (std::thread& t : threads) t.join();
    TEX_obj::delete_some_texes();

    EXPECT_EQ(0, revived.load());
    EXPECT_GT(created.load(), 1);
    EXPECT_EQ(created.load(), gl_.gl.count("glDeleteTextures"));
    EXPECT_EQ(before, TEX_obj::total_texes());
    EXPECT_EQ(nullptr, tman.fetch_ref(tman_first_dynamic_ref));
}

TEST(TexTable, FetchRefOutsideTheTable)
{
    TEX_obj* t = new TEX_obj(2, 0, "x.png", 1, 0x42, 0);
    {
        StLocker lock(tman.mutex);
        tman.texes.assign(3, nullptr);
        tman.texes[2] = t;
    }
    EXPECT_EQ(nullptr, tman.fetch_ref(-1));
    EXPECT_EQ(nullptr, tman.fetch_ref(3));
    EXPECT_EQ(nullptr, tman.fetch_ref(1 << 30));
    EXPECT_EQ(nullptr, tman.get_known_obj(1));
    EXPECT_EQ(t, tman.fetch_ref(2));
    EXPECT_TRUE(tman.tex_exists(2));
    StLocker lock(tman.mutex);
    tman.texes.clear();
    delete t;
}

TEST(TexTable, UnregisterAfterDestructionDoesNothing)
{
    tman_class table;
    TEX_obj t(600, 0, "late.png", 1, 0x42, 0);
    table.texes.assign(601, nullptr);
    table.texes[600] = &t;
    table.path_refs["late.png"] = 600;
    table.mark_destroyed();
    table.unregister_one_texture(&t);
    EXPECT_EQ(&t, table.texes[600]);
    EXPECT_EQ(1u, table.path_refs.count("late.png"));
}

TEST(TexTable, ScaleRatio)
{
    const float want[] = {1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1, 1};
    const int values[] = {0, 1, 2, 3, 4, 5, -1};
    const int saved = reno.tex_res_level;
    for (int i = 0; i < 7; ++i) {
        reno.tex_res_level = values[i];
        EXPECT_EQ(want[i], tman.scale_rat()) << values[i];
    }
    reno.tex_res_level = saved;
}

TEST(TexTable, FailureFlags)
{
    tman_class table;
    table.got_scene_load_fail();
    table.got_scene_load_fail();
    EXPECT_EQ(1, table.scene_fail.load());
    EXPECT_TRUE(table.has_scene_load_fail());
    EXPECT_FALSE(table.has_plane_load_fail());
    table.mute_scene_load_fail();
    EXPECT_FALSE(table.has_scene_load_fail());
    table.reset_scene_load_fail();
    EXPECT_EQ(0, table.scene_fail.load());
    EXPECT_EQ(1, table.scene_mute.load());

    table.got_instl_load_fail();
    EXPECT_TRUE(table.has_instl_load_fail());
    table.got_plane_load_fail();
    table.reset_plane_load_fail();
    EXPECT_FALSE(table.has_plane_load_fail());
}

} // namespace
