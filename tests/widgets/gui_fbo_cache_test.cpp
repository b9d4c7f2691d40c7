// The framebuffer library on the recording GL table: made on the first
// borrow, eight at most, the choice between free framebuffers, and the
// cleaning of idle ones by the interface clock.
#include "theme_fixture.h"

#include "OGL_framebuffer.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

// Tests share two helpers: borrow_all() drains the library so that a test decides which
// framebuffers are free, and entry_of() reads the library's own record of one, its purpose, its
// use and its return time.
class FboCache : public theme_test {
protected:
    // The borrowings are made without a return in between, so on a fresh library they empty it.
    // The result may hold nulls if fewer are free; the first test checks for that.
    std::vector<OGL_framebuffer*> borrow_all()
    {
        std::vector<OGL_framebuffer*> out;
        for (int i = 0; i < gui_fbo_library_size; ++i) out.push_back(gui_borrow_fbo(10, 10, gui_fbo_composite));
        return out;
    }
    // Finds the record by pointer. ADD_FAILURE does not leave the function, so a miss still needs
    // something to return; lib[0] serves, which requires that a borrow has already made the
    // library.
    static const fbo_info& entry_of(OGL_framebuffer* f)
    {
        int n = 0;
        const fbo_info* lib = gui_fbo_library(n);
        for (int i = 0; i < n; ++i)
            if (lib[i].framebuffer == f) return lib[i];
        ADD_FAILURE() << "not in the library";
        return lib[0];
    }
};

} // namespace

TEST_F(FboCache, TheFirstBorrowMakesEightAndTheNinthGetsNone)
{
    // Starting at -1 shows that the call really writes 0 for an empty library.
    int n = -1;
    gui_fbo_library(n);
    EXPECT_EQ(0, n) << "nothing before the first borrow";

    const std::vector<OGL_framebuffer*> out = borrow_all();
    gui_fbo_library(n);
    EXPECT_EQ(8, n);
    // Either entry point may be the one in use, so the two counts are added: eight calls mean one
    // per framebuffer.
    EXPECT_EQ(8, rc.gl.count("glGenFramebuffersEXT") + rc.gl.count("glGenFramebuffers"));
    // A set drops duplicates, so the comparison below also proves that no two framebuffers share a
    // texture slot, whatever their order.
    std::set<int> refs;
    for (OGL_framebuffer* f : out) {
        ASSERT_NE(nullptr, f);
        refs.insert(f->tex_ref);
        EXPECT_STREQ("library fbo", f->name);
        EXPECT_EQ(0x28002u, f->tex_flags);
    }
    EXPECT_EQ((std::set<int>{506, 507, 508, 509, 510, 511, 512, 513}), refs);
    EXPECT_EQ(nullptr, gui_borrow_fbo(1, 1, gui_fbo_composite));

    gui_return_fbo(out[3]);
    EXPECT_EQ(out[3], gui_borrow_fbo(1, 1, gui_fbo_blur_first)) << "the one returned";
    // Slot 600 lies outside 506 to 513. The null borrow that follows shows that returning it freed
    // no entry.
    OGL_framebuffer stranger(600, 0x2, 0, 4, 4, 1, 0u, 0u, "stranger", false);
    gui_return_fbo(&stranger);   // not the library's: ignored
    EXPECT_EQ(nullptr, gui_borrow_fbo(1, 1, gui_fbo_composite));
}

TEST_F(FboCache, ChoosingBetweenTwoFreeFramebuffers)
{
    struct side {
        int w, h;
        gui_fbo_purpose purpose;
    };
    struct row {
        const char* name;
        side a, b;
        int w, h;
        gui_fbo_purpose purpose;
        bool a_better;
    };
    // Purpose is compared first, then whether the size fits, then the area. In "too narrow", 64 by
    // 512 has more pixels than 128 by 128 but is less than 100 wide, so b wins. Equal candidates
    // give false, so the comparison is strict.
    const row rows[] = {
        {"the purpose wins over the size", {64, 64, 1}, {256, 256, 3}, 100, 100, 1, true},
        {"the purpose wins, the other way", {256, 256, 3}, {64, 64, 1}, 100, 100, 1, false},
        {"both fit: the smaller", {128, 128, 3}, {256, 256, 3}, 100, 100, 3, true},
        {"both fit: not the larger", {256, 256, 3}, {128, 128, 3}, 100, 100, 3, false},
        {"one that fits beats one that does not", {256, 256, 0}, {64, 64, 0}, 100, 100, 3, true},
        {"too narrow", {64, 512, 2}, {128, 128, 2}, 100, 100, 2, false},
        {"too small, but any memory beats none", {64, 64, 2}, {0, 0, 2}, 100, 100, 2, true},
        {"too small against too small", {64, 64, 2}, {32, 32, 2}, 100, 100, 2, false},
        {"fits, against a larger one that fits", {100, 100, 0}, {100, 200, 0}, 100, 100, 3, true},
        {"same size", {128, 128, 3}, {128, 128, 3}, 100, 100, 3, false},
        {"no memory against no memory", {0, 0, 3}, {0, 0, 3}, 1, 1, 3, false},
    };
    // One pair serves all the rows; a row changes just their sizes, while the purposes live in
    // fresh records.
    OGL_framebuffer fa(600, 0x2, 0, 0, 0, 1, 0u, 0u, "a", false);
    OGL_framebuffer fb(601, 0x2, 0, 0, 0, 1, 0u, 0u, "b", false);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fa.set_render_size(r.a.w, r.a.h, 1);
        fb.set_render_size(r.b.w, r.b.h, 1);
        fbo_info a, b;
        a.framebuffer = &fa;
        a.purpose = r.a.purpose;
        b.framebuffer = &fb;
        b.purpose = r.b.purpose;
        EXPECT_EQ(r.a_better, is_better_fbo_for_use(a, b, r.w, r.h, r.purpose));
    }
}

TEST_F(FboCache, ABorrowTakesTheBestFreeOne)
{
    // With everything lent, the two returned below are the sole candidates for the borrows that
    // follow.
    std::vector<OGL_framebuffer*> out = borrow_all();
    out[2]->set_render_size(256, 256, 1);   // lent for compositing
    out[5]->set_render_size(64, 64, 1);
    gui_return_fbo(out[2]);
    gui_return_fbo(out[5]);
    // Neither free one has purpose 1 and both hold 1 by 1, so the smaller, out[5], is taken. The
    // borrow stamps the purpose on its record and the return leaves it there.
    gui_return_fbo(gui_borrow_fbo(1, 1, gui_fbo_blur_first));   // out[5]'s purpose is now 1

    EXPECT_EQ(out[2], gui_borrow_fbo(100, 100, gui_fbo_composite));
    gui_return_fbo(out[2]);
    EXPECT_EQ(out[5], gui_borrow_fbo(100, 100, gui_fbo_blur_first)) << "the same purpose, though too small";
    gui_return_fbo(out[5]);

    out[5]->set_render_size(128, 128, 1);
    // out[2] goes first because its purpose still matches. The second borrow gets out[5] and
    // changes its purpose from 1 to 3, so after both returns size alone decides: 128 beats 256.
    OGL_framebuffer* first = gui_borrow_fbo(100, 100, gui_fbo_composite);
    OGL_framebuffer* second = gui_borrow_fbo(100, 100, gui_fbo_composite);   // the only one left
    gui_return_fbo(first);
    gui_return_fbo(second);
    EXPECT_EQ(3, entry_of(out[5]).purpose);
    EXPECT_EQ(3, entry_of(out[2]).purpose);
    EXPECT_EQ(out[5], gui_borrow_fbo(100, 100, gui_fbo_composite)) << "of two that fit, the smaller";
}

TEST_F(FboCache, IdleFramebuffersLoseTheirMemoryAfterFiveSeconds)
{
    std::vector<OGL_framebuffer*> out = borrow_all();
    for (OGL_framebuffer* f : out) f->set_render_size(64, 64, 1);
    // The returns are 0.2 s apart so that one cleaning pass at 105.1 falls between their limits:
    // 5.1 s for out[0], 4.9 s for out[1].
    xtim.real_time = 100.0f;
    gui_return_fbo(out[0]);
    xtim.real_time = 100.2f;
    gui_return_fbo(out[1]);
    gui_return_fbo(out[1]);   // twice: free, with the later time
    EXPECT_EQ(0, entry_of(out[1]).in_use);
    EXPECT_FLOAT_EQ(100.2f, entry_of(out[1]).returned_at);

    // a texture in out[0]'s slot stands for its memory
    auto* px = static_cast<unsigned char*>(std::malloc(4 * 64 * 64));
    ASSERT_EQ(out[0]->tex_ref, tman.load_texture_mem_idx(out[0]->tex_ref, 0x2, px, 64, 64, 1, "fbo"));
    xtim.real_time = 105.1f;
    gui_clean_fbo_cache_per_frame();
    EXPECT_FALSE(tman.tex_exists(out[0]->tex_ref)) << "returned 5.1 s ago";
    EXPECT_EQ(0, out[0]->width);
    EXPECT_EQ(0, out[0]->height);
    // Cleaning also resets the record: the purpose goes to 0 and the return time to -1.
    EXPECT_EQ(0, entry_of(out[0]).purpose);
    EXPECT_EQ(-1.0f, entry_of(out[0]).returned_at);
    EXPECT_EQ(64, out[1]->width) << "returned 4.9 s ago";
    EXPECT_EQ(64, out[2]->width) << "still lent";

    // Nearly 100 s after its return out[1] is cleaned too, while out[2] keeps its size because it
    // is still lent.
    xtim.real_time = 200.0f;
    gui_clean_fbo_cache_per_frame();
    EXPECT_EQ(0, out[1]->width);
    EXPECT_EQ(64, out[2]->width) << "one never returned is never cleaned";
}
