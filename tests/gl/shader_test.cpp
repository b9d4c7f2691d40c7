// Shader programs, variant families, uniform blocks and the fixed-function
// emulation on the recording GL table: the texts handed to the compiler,
// include expansion, binding, the uniform caches and what reaches GL.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "gl_recorder.h"
#include "test_support.h"

#include "OGL_compat.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_shader_conditional.h"
#include "OGL_transform.h"
#include "OGL_ubo.h"
#include "UTL_log.h"
#include "colr.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Expected stage defines, compared character for character. One of the three is 1 and names the
// stage being compiled.
const char k_stage_v[] = "#define VSHADER 1\n#define GSHADER 0\n#define FSHADER 0\n";
const char k_stage_f[] = "#define VSHADER 0\n#define GSHADER 0\n#define FSHADER 1\n";
// The list ends at the null pointer. A position in it is the index the uniform calls take: 0 is
// u_a and 1 is u_b.
const char* const k_uniforms[] = {"u_a", "u_b", nullptr};

// What glShaderSource received, per call: the pieces as strings.
std::vector<std::vector<std::string>> g_sources;

// Swaps the table's glShaderSource for one that stores its input. A plain function pointer cannot
// carry captures, which is why the result goes to a namespace variable. Call it after the
// recording table is installed and before the program is built, because the constructor already
// compiles.
void capture_sources()
{
    g_sources.clear();
    glExt.glShaderSource = [](GLuint, GLsizei n, const GLchar* const* pieces, const GLint* lengths) {
        std::vector<std::string> call;
        // Each piece is cut by its explicit length and not at a terminating zero, so the caller
        // must pass a lengths array with no negative entries.
        for (GLsizei i = 0; i < n; ++i) call.emplace_back(pieces[i], size_t(lengths[i]));
        g_sources.push_back(call);
    };
}

// Uniform buffer objects on or off for one test, whatever a probe decided.
class ubo_switch {
public:
    // Saves the old flag before overwriting it, and the destructor puts it back even when a failed
    // ASSERT leaves the test early. Copying is deleted so that the restore happens once.
    explicit ubo_switch(int on) : saved_(glExt.ubo_avail) { glExt.ubo_avail = on; }
    ~ubo_switch() { glExt.ubo_avail = saved_; }
    ubo_switch(const ubo_switch&) = delete;
    ubo_switch& operator=(const ubo_switch&) = delete;

private:
    int saved_;
};

// The recording table and a fresh context record; programs built here go
// before the table does.
class Shader : public testing::Test {
protected:
    // Runs while rc is still alive, so GL calls made here still reach the recording table. Both
    // the legacy programs and the current shader outlive a single test, and the next one must not
    // start with either.
    void TearDown() override
    {
        OGL_legacy_forget_programs();
        OGL_shader::unbind_shaders();
    }
    gl_recorded_context rc;
};

} // namespace

// ---------------------------------------------------------------------------
// The texts in front of every stage

TEST(ShaderHeader, VersionLineFollowsTheGlslLevel)
{
    struct row {
        int level;
        const char* version;
    };
    // The levels sit in pairs on either side of each threshold: 150, 130 and 120. For example, 149
    // falls back to version 130, and 119 gets no version line.
    const row rows[] = {{450, "#version 150 compatibility\n"}, {150, "#version 150 compatibility\n"},
                        {149, "#version 130\n"},               {130, "#version 130\n"},
                        {129, "#version 120\n"},               {120, "#version 120\n"},
                        {119, ""},                             {110, ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.level);
        EXPECT_EQ(std::string(r.version) + k_stage_v, OGL_shader_header(OGL_shader_stage::vertex, r.level, false));
        EXPECT_EQ(std::string(r.version) + k_stage_f, OGL_shader_header(OGL_shader_stage::fragment, r.level, false));
        // A geometry stage gets the version line without the three stage defines.
        EXPECT_EQ(r.version, OGL_shader_header(OGL_shader_stage::geometry, r.level, false));
    }
    // With the core flag set, the header maps the old names onto new ones: varying becomes in, and
    // gl_FragColor becomes a declared output. Sources written in the older style can then compile
    // under version 150.
    EXPECT_EQ(std::string("#version 150\n#define varying in\n#define gl_FragColor out_frag_color\n"
                          "out vec4 out_frag_color;\n#define HAS_CORE 1\n") + k_stage_f,
              OGL_shader_header(OGL_shader_stage::fragment, 450, true));
}

TEST(ShaderHeader, CommonBlockCarriesTheSixCapabilities)
{
    // A local record, so that the flags can be flipped without touching the global glExt.
    // HAS_GSHADER has no flag here and comes from the second argument.
    OGL_extensions ext;
    ext.first_gen_shaders = ext.framebuffer_srgb = ext.shad_lod_avail = ext.ubo_avail = ext.array_tex_avail = 0;
    EXPECT_EQ("#define APL 0\n#define IBM 0\n#define LIN 1\n#define MOBILE 0\n"
              "#define LIMITED 0\n#define HAS_GSHADER 0\n#define HAS_SRGB 0\n"
              "#define HAS_SHADER_LOD 0\n#define HAS_UBO 0\n#define HAS_ARRAY_TEX 0\n",
              OGL_shader_common_block(ext, false));
    struct row {
        const char* line;
        int* flag;
    };
    const row rows[] = {{"#define LIMITED 1\n", &ext.first_gen_shaders}, {"#define HAS_SRGB 1\n", &ext.framebuffer_srgb},
                        {"#define HAS_SHADER_LOD 1\n", &ext.shad_lod_avail}, {"#define HAS_UBO 1\n", &ext.ubo_avail},
                        {"#define HAS_ARRAY_TEX 1\n", &ext.array_tex_avail}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        *r.flag = 1;
        const std::string block = OGL_shader_common_block(ext, false);
        EXPECT_NE(std::string::npos, block.find(r.line));
        // Counts the digit 1 over the whole block. LIN gives one and the raised flag gives
        // another, so the count is 2 and the difference 1. A flag leaking into a second define
        // would make it 2.
        EXPECT_EQ(1u, size_t(std::count(block.begin(), block.end(), '1')) - 1) << "LIN and this one only";
        *r.flag = 0;
    }
    EXPECT_NE(std::string::npos, OGL_shader_common_block(ext, true).find("#define HAS_GSHADER 1\n"));
}

// ---------------------------------------------------------------------------
// Include expansion

TEST(ShaderIncludes, DirectivesAnywhereAreReplacedAndTheRestOfTheLineKept)
{
    log_file log;
    struct row {
        const char* name;
        const char* text;
        const char* expanded;
    };
    // A directive needs the blank after the word include and a name that resolves. When either is
    // missing the text comes back unchanged, so a typing error survives into the text given to the
    // compiler.
    const row rows[] = {
        {"start of text", "#include \"shader_snippet.glsl\"\n", "SNIPPET\n"},
        {"inside a line, text after kept", "a = #include \"shader_snippet.glsl\" + b;\n", "a = SNIPPET + b;\n"},
        {"two on a line", "#include \"shader_snippet.glsl\"#include \"shader_snippet.glsl\"", "SNIPPETSNIPPET"},
        {"not a resource: left alone", "x #include \"no_such_piece.glsl\" y", "x #include \"no_such_piece.glsl\" y"},
        {"no blank after include", "#include\"shader_snippet.glsl\"", "#include\"shader_snippet.glsl\""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.expanded, OGL_expand_includes(r.text, 10));
    }
    EXPECT_EQ("", log.text()) << "nothing above is reported";

    // An opening quote without a closing one also returns the text unchanged, but unlike the cases
    // in the table it leaves a message in the log.
    EXPECT_EQ("a #include \"shader_snippet.glsl and more", OGL_expand_includes("a #include \"shader_snippet.glsl and more", 10));
    EXPECT_NE(std::string::npos, log.text().find("Aborted #include directive because there was no closign quote.\n"));
}

TEST(ShaderIncludes, ElevenNestedIncludesExpandTen)
{
    log_file log;
    // The second argument is the nesting budget. Each snippet includes the next, so levels 01 to
    // 10 use it up and the directive for 11 is left standing in the text.
    const std::string out = OGL_expand_includes("top #include \"shader_nest01.glsl\" end", 10);
    for (int level = 1; level <= 10; ++level) {
        char marker[32];
        std::snprintf(marker, sizeof marker, "level %02d ", level);
        EXPECT_NE(std::string::npos, out.find(marker)) << marker;
    }
    EXPECT_EQ(std::string::npos, out.find("level 11"));
    EXPECT_NE(std::string::npos, out.find("level 10 #include \"shader_nest11.glsl\" after 10\n"));
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for a leading text.
    EXPECT_EQ(0u, out.rfind("top level 01 level 02", 0)) << out;
    // What follows a directive must come back after the nested text: first the tail of level 01,
    // then the rest of the top line.
    EXPECT_NE(std::string::npos, out.find("after 01\n end"));
    const std::string text = log.text();
    const std::string message = "Aborted #include directive because shader_nest11.glsl is part of an "
                                "include-infinite loop, or at least too many includes.\n";
    EXPECT_NE(std::string::npos, text.find(message)) << text;
    // The first and the last match coincide, so the message is there a single time.
    EXPECT_EQ(text.find(message), text.rfind(message)) << "written once";
}

// ---------------------------------------------------------------------------
// Programs

TEST_F(Shader, StagesGetHeaderCommonBlockPrefixAndSourceInThatOrder)
{
    // Has to come before the constructor, which hands its sources to GL at once.
    capture_sources();
    OGL_shader program("font.glsl", nullptr, "font.glsl", nullptr, k_uniforms, nullptr, k_std_attr_names);
    ASSERT_EQ(2u, g_sources.size()) << "no geometry stage";
    EXPECT_EQ(2, rc.gl.count("glCreateShader"));
    const std::string common = OGL_shader_common_block(glExt, false);
    EXPECT_NE(std::string::npos, common.find("#define HAS_GSHADER 0\n"));
    // Vertex is index 0 and fragment is index 1, the order in which the constructor submits them.
    // Four separate pieces reach GL per stage. The header must lead because a version line has to
    // precede everything but comments and blanks.
    for (size_t i = 0; i < 2; ++i) {
        const auto& pieces = g_sources[i];
        ASSERT_EQ(4u, pieces.size());
        EXPECT_EQ(OGL_shader_header(i ? OGL_shader_stage::fragment : OGL_shader_stage::vertex, glExt.glsl_version,
                                    false),
                  pieces[0]);
        EXPECT_EQ(common, pieces[1]);
        EXPECT_EQ("// no prefix\n", pieces[2]);
        // Position 0 means that the included text now stands where the directive stood, at the
        // head of the source.
        EXPECT_EQ(0u, pieces[3].find("// prefix.glsl")) << "the include is expanded";
    }
    OGL_shader empty_prefix("font.glsl", nullptr, "font.glsl", "", nullptr, nullptr, nullptr);
    EXPECT_EQ("// no prefix\n", g_sources.back()[2]);

    // every attribute at its index, every uniform looked up
    for (int i = 0; k_std_attr_names[i]; ++i)
        EXPECT_EQ(gl_call("glBindAttribLocation", program.get_gl_id(), unsigned(i), k_std_attr_names[i]),
                  rc.gl.calls_to("glBindAttribLocation")[size_t(i)]);
    EXPECT_NE(-1, program.get_uniform_loc(1));
    // Index 2 is the list's null terminator. An index past the names throws, whereas a known name
    // that GL cannot find would be a location of -1.
    EXPECT_THROW(program.get_uniform_loc(2), std::out_of_range);
}

TEST_F(Shader, BindSetsTheProgramBitOnlyOnAChange)
{
    OGL_shader a("font.glsl", nullptr, "font.glsl", nullptr, k_uniforms, nullptr, k_std_attr_names);
    OGL_shader b("font.glsl", nullptr, "font.glsl", "#define OTHER 1\n", k_uniforms, nullptr, k_std_attr_names);
    // Cleared so that the value read after the bind is the bind's own doing.
    rc.ctx.ctx.dirty_flags = 0;
    // The result is 1 when the current program changes and 0 when it was already current. In the
    // second case neither the flag nor GL is touched.
    EXPECT_EQ(1, a.bind());
    EXPECT_EQ(0x2, rc.ctx.ctx.dirty_flags);
    rc.ctx.ctx.dirty_flags = 0;
    rc.gl.clear();
    EXPECT_EQ(0, a.bind());
    EXPECT_EQ(0, rc.ctx.ctx.dirty_flags);
    EXPECT_EQ(0, rc.gl.count("glUseProgram"));

    // push, bind another, pop: the first is back; a saved "none" unbinds
    OGL_shader::push();
    EXPECT_EQ(1, b.bind());
    // The pop binds what the matching push saved, whatever was bound in between. Pushes and pops
    // must therefore be paired.
    OGL_shader::pop();
    EXPECT_EQ(&a, OGL_shader::current_shader);
    OGL_shader::unbind_shaders();
    // Nothing is bound at this push, so the saved entry is null and the pop has to bind program 0.
    // If it skipped null entries, the program bound in between would stay active.
    OGL_shader::push();
    a.bind();
    OGL_shader::pop();
    EXPECT_EQ(nullptr, OGL_shader::current_shader);
    EXPECT_EQ(gl_call("glUseProgram", 0u), rc.gl.calls().back());
}

TEST_F(Shader, UniformCacheSkipsRepeatsUntilAReload)
{
    OGL_shader p("font.glsl", nullptr, "font.glsl", nullptr, k_uniforms, nullptr, k_std_attr_names);
    // glUniform calls act on the program in use, so the program is bound before any value is set.
    p.bind();
    // Drops the calls made while building and binding, so the counts below start from zero.
    rc.gl.clear();
    p.set_uniform_1i(0, 3);
    p.set_uniform_1i(0, 3);
    p.set_uniform_2f(1, 2.2f, 0.5f);
    p.set_uniform_2f(1, 2.2f, 0.5f);
    EXPECT_EQ(1, rc.gl.count("glUniform1i"));
    EXPECT_EQ(1, rc.gl.count("glUniform2f"));
    // A different value replaces the cached 3 and goes through as the second upload.
    p.set_uniform_1i(0, 4);
    EXPECT_EQ(2, rc.gl.count("glUniform1i"));
    // Linking resets a program's uniforms to zero in GL. A cache that kept the 4 would then
    // suppress the next upload of 4 and leave the shader reading 0. Kind 0 marks an empty cache
    // entry.
    p.reload(0);
    EXPECT_EQ(0, p.cache(0).kind);
    EXPECT_EQ(0, p.cache(1).kind);
    p.set_uniform_1i(0, 4);
    EXPECT_EQ(3, rc.gl.count("glUniform1i")) << "a reload forgets every cached value";
}

TEST_F(Shader, InteractiveReloadGivesUpAfterThreeFailures)
{
    log_file log;
    OGL_shader p("font.glsl", nullptr, "font.glsl", nullptr, k_uniforms, nullptr, k_std_attr_names);
    // Installed after the first build has succeeded, so the reload alone fails. Every other query
    // answers 0, which includes the length of the info log, and so nothing follows the path in the
    // alert.
    glExt.glGetShaderiv = [](GLuint, GLenum name, GLint* out) { *out = name == GL_COMPILE_STATUS ? GL_FALSE : 0; };
    rc.gl.clear();
    stdout_capture out;
    // A non-zero argument turns on the retry loop: each failure shows an alert and compiles again
    // until the limit is reached.
    p.reload(1);
    const std::string shown = out.text();
    size_t alerts = 0;
    // Stepping one character past each match lets the next search find the following alert.
    for (size_t at = 0; (at = shown.find("There was a problem processing a GLSL pixel shader.", at)) != std::string::npos; ++at)
        ++alerts;
    EXPECT_EQ(3u, alerts) << shown;
    // Three attempts with two stages each. The fragment stage is compiled even though the vertex
    // stage has just failed.
    EXPECT_EQ(6, rc.gl.count("glCompileShader"));
    EXPECT_NE(std::string::npos, shown.find("RESOURCE:font.glsl: \n")) << "the compile log, named by its path";
    EXPECT_NE(std::string::npos, log.text().find("after 3 failed attempts in a row")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("=====RESOURCE:font.glsl=====\n   (prefix:\n#define APL 0\n"));
}

// The start-up failure ends the program: in a child, with the log in a file.
TEST(ShaderFailure, MissingSourceStopsWithTheAlertAndStatusOne)
{
    temp_dir dir;
    const std::string log_path = dir / "log.txt";
    // The child needs its own recorded context because the program is built there. Ending the
    // process inside the test runner would take all the remaining tests with it.
    const child_result r = run_in_child_with_log(log_path, [] {
        gl_recorded_context rc;
        OGL_shader p("no_such_shader.glsl", nullptr, "font.glsl", nullptr, nullptr, nullptr, nullptr);
        // Reached only if the constructor returns. Its absence from the output shows that the
        // constructor itself ended the process.
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on"));
    EXPECT_NE(std::string::npos,
              r.out.find("We were unable to load the shader file:\nRESOURCE:no_such_shader.glsl\n\n"
                         "Re-run the Halden installer/updater to correct this problem.\n"))
        << r.out;
    EXPECT_NE(std::string::npos, read_file(log_path).find("| RESOURCE:no_such_shader.glsl")) << read_file(log_path);
}

// ---------------------------------------------------------------------------
// Uniform blocks

TEST(UniformBlockLayout, MembersSitAtTheirAlignment)
{
    // The vector fills bytes 0 to 12 and the float fits behind it, ending at 16. The matrix is
    // aligned to 64 and takes 64 bytes, so the block ends at 128.
    const uni_desc_entry_t mixed[] = {{3, "v"}, {1, "f"}, {6, "m"}, {0, nullptr}};
    EXPECT_EQ(128, OGL_size_for_desc(mixed));
    // a ends at 4, the unknown kind moves the position up to 16 without taking any bytes, and b
    // ends at 20.
    const uni_desc_entry_t unknown[] = {{1, "a"}, {99, "odd"}, {1, "b"}, {0, nullptr}};
    EXPECT_EQ(20, OGL_size_for_desc(unknown)) << "the odd kind aligns b to 16";
    const uni_desc_entry_t none[] = {{0, nullptr}};
    EXPECT_EQ(0, OGL_size_for_desc(none));
}

TEST_F(Shader, BlockWithoutBufferObjectsUploadsOncePerGeneration)
{
    const uni_desc_entry_t desc[] = {{3, "v"}, {1, "f"}, {6, "m"}, {99, "odd"}, {5, "i"}, {0, nullptr}};
    // Must precede the block's creation, which reads the flag to decide whether to make a buffer
    // object.
    const ubo_switch no_buffers(0);
    // The caller owns the returned table and releases it with free at the end. The 7 is merely a
    // program name for the recorder; no program is built.
    uni_desc_for_shader_t* table = OGL_apply_desc_to_shader(7, "blk", desc);
    ASSERT_EQ(5u, table->count) << "the odd kind has a location but is never uploaded";
    std::vector<int> offsets;
    for (unsigned i = 0; i < table->count; ++i) offsets.push_back(table->entries()[i].offset);
    // v is at 0 and f at 12, m is aligned up to 64, and its end at 128 is shared by the unknown
    // kind and i, because the unknown kind takes no space.
    EXPECT_EQ((std::vector<int>{0, 12, 64, 128, 128}), offsets);
    // Without buffer objects each member is an ordinary uniform, looked up as the block's name, a
    // dot and the member's name.
    EXPECT_EQ(gl_call("glGetUniformLocation", 7u, "blk.v"), rc.gl.calls_to("glGetUniformLocation")[0]);

    OGL_ubo* ubo = OGL_ubo_create(desc);
    EXPECT_EQ(0u, ubo->buffer);
    EXPECT_EQ(0, rc.gl.count("glGenBuffers"));
    // Remembers the generation last uploaded. It starts at 0, the same as a block that was never
    // unmapped, so the first apply finds nothing new.
    unsigned long long applied = 0;
    rc.gl.clear();
    OGL_legacy_apply(table, ubo, &applied);
    EXPECT_EQ(std::vector<std::string>{}, rc.gl.calls()) << "an unpublished block (generation 0) uploads nothing";

    // Unmapping publishes the contents by giving the block a new generation. Of the two applies
    // that follow, the first uploads and stores that number and the second finds it unchanged.
    OGL_ubo_unmap(ubo);
    const int64_t first = ubo->generation;
    OGL_legacy_apply(table, ubo, &applied);
    OGL_legacy_apply(table, ubo, &applied);
    EXPECT_EQ(1, rc.gl.count("glUniform3fv"));
    EXPECT_EQ(1, rc.gl.count("glUniform1fv"));
    EXPECT_EQ(1, rc.gl.count("glUniformMatrix4fv"));
    EXPECT_EQ(1, rc.gl.count("glUniform1iv"));
    OGL_ubo_unmap(ubo);
    EXPECT_GT(ubo->generation, first);
    // The contents are the same as before, but the generation is newer, so the members go up
    // again. The comparison is on the generation and not on the data.
    OGL_legacy_apply(table, ubo, &applied);
    EXPECT_EQ(2, rc.gl.count("glUniform3fv"));
    OGL_ubo_destroy(ubo);
    std::free(table);
}

TEST_F(Shader, BlockBuffersBindOncePerBindingPoint)
{
    const ubo_switch buffers(1);
    const uni_desc_entry_t desc[] = {{4, "colour"}, {0, nullptr}};
    OGL_ubo* ubo = OGL_ubo_create(desc);
    // The last three calls made by the creation: bind, reserve 16 bytes for one four-float member
    // without data, and unbind. The unbind keeps later buffer calls from hitting this block by
    // accident.
    EXPECT_EQ((std::vector<std::string>{gl_call("glBindBuffer", GL_UNIFORM_BUFFER, ubo->buffer),
                                        gl_call("glBufferData", GL_UNIFORM_BUFFER, 16, static_cast<const void*>(nullptr),
                                                GL_STATIC_DRAW),
                                        gl_call("glBindBuffer", GL_UNIFORM_BUFFER, 0u)}),
              std::vector<std::string>(rc.gl.calls().end() - 3, rc.gl.calls().end()));
    // With buffer objects, this is the moment when the contents travel to GL.
    OGL_ubo_unmap(ubo);
    EXPECT_EQ(1, rc.gl.count("glBufferSubData"));
    // The cache is kept per binding point. The repeat on 5 is dropped, while the same block on 6
    // still needs its own call.
    OGL_bind_ubo(5, ubo);
    OGL_bind_ubo(5, ubo);
    OGL_bind_ubo(6, ubo);
    EXPECT_EQ((std::vector<std::string>{gl_call("glBindBufferBase", GL_UNIFORM_BUFFER, 5u, ubo->buffer),
                                        gl_call("glBindBufferBase", GL_UNIFORM_BUFFER, 6u, ubo->buffer)}),
              rc.gl.calls_to("glBindBufferBase"));
    // -1 and 24 are the nearest values outside the range, and 1000 is far beyond it. Without the
    // check they would index outside the per-point cache.
    for (int outside : {-1, 24, 1000}) OGL_bind_ubo(outside, ubo);
    EXPECT_EQ(2, rc.gl.count("glBindBufferBase")) << "points outside 0 to 23 are refused";
    OGL_ubo_destroy(ubo);
    EXPECT_EQ(1, rc.gl.count("glDeleteBuffers"));
}

// ---------------------------------------------------------------------------
// Variant families

TEST(ShaderVariantIds, MixedRadixWithTheFirstFlagLowest)
{
    const OGL_conditional_t flags[] = {{"A", 2}, {"B", 3}, {"C", 2}, {nullptr, 0}};
    // Constructing a family compiles nothing. The variants are built when first bound, so this
    // test needs no GL context and the file names are not opened.
    OGL_shader_conditional family("v.glsl", nullptr, "f.glsl", nullptr, nullptr, nullptr, flags, "#define X 1\n");
    const int values[3] = {1, 2, 1};
    // The weights are 1, 2 and 2 * 3 = 6, which gives 1 * 1 + 2 * 2 + 1 * 6 = 11. The range is 2 *
    // 3 * 2 = 12, so this is the highest id.
    EXPECT_EQ(11u, family.id_from_flags(values));
    EXPECT_EQ(12u, family.get_id_range());
    EXPECT_EQ("#define X 1\n#define A 1\n#define B 2\n#define C 1\n", family.variant_prefix(11));
    // Going from id to flags and back must reproduce each id, which rules out two ids sharing one
    // set of flags.
    for (unsigned long long id = 0; id < family.get_id_range(); ++id) {
        int back[3];
        family.flags_from_id(id, back);
        EXPECT_EQ(id, family.id_from_flags(back));
    }

    OGL_shader_conditional& legacy = OGL_legacy_family();
    EXPECT_EQ(144u, legacy.get_id_range());
    // Taking 11 apart: 11 % 2 = 1 for FOG, then 5 % 3 = 2 for NUM_TU, then 1 % 2 = 1 for GAMMA,
    // and nothing is left for the rest. The weights are 1, 2, 6, 12, 24 and 48, and changing the
    // order of the flags would renumber the variants.
    EXPECT_EQ("#define FOG 1\n#define NUM_TU 2\n#define GAMMA 1\n#define LIT 0\n#define TONE_MAPPING 0\n"
              "#define ALPHA_TEST 0\n",
              legacy.variant_prefix(11));
    for (unsigned long long id = 0; id < legacy.get_id_range(); ++id) {
        int back[6];
        legacy.flags_from_id(id, back);
        EXPECT_EQ(id, legacy.id_from_flags(back));
    }

    OGL_shader_conditional plain("v.glsl", nullptr, "f.glsl", nullptr, nullptr, nullptr, nullptr, "#define Y 2\n");
    // Without flags the product of the counts is empty, so the family has the single id 0.
    EXPECT_EQ(1u, plain.get_id_range());
    EXPECT_EQ("#define Y 2\n", plain.variant_prefix(0));
    const std::string long_prefix(5000, '/');
    OGL_shader_conditional big("v.glsl", nullptr, "f.glsl", nullptr, nullptr, nullptr, flags, long_prefix.c_str());
    EXPECT_EQ(long_prefix + "#define A 0\n#define B 0\n#define C 0\n", big.variant_prefix(0)) << "no length limit";
}

TEST_F(Shader, VariantBindResultsFollowTheFrameStamps)
{
    const OGL_conditional_t flags[] = {{"BORDER", 2}, {nullptr, 0}};
    OGL_shader_conditional font("font.glsl", nullptr, "font.glsl", k_uniforms, nullptr, k_std_attr_names, flags,
                                nullptr);
    // lookups of ids never bound build nothing
    EXPECT_EQ(0u, font.get_gl_id(1));
    EXPECT_EQ(-1, font.get_uniform_loc(1, 0));
    EXPECT_EQ(nullptr, font.cache_from_id(1));
    // The arguments after the variant's id are indices into the uniform names, with -1 for a
    // matrix the shader does not take. As variant 1 is not built yet, the call must leave the
    // context's callback unset.
    OGL_set_shader_transforms(&font, 1, 0, -1, -1, -1);
    EXPECT_EQ(0, rc.gl.count("glCreateProgram"));
    EXPECT_EQ(nullptr, rc.ctx.ctx.sync_cb);

    // The results are 3 when the variant is built by this bind, 0 when it is already current, 1
    // for a switch to one already used in this frame, and 2 for a switch to one not yet used in
    // this frame.
    EXPECT_EQ(3, font.bind(0));
    EXPECT_EQ(1, rc.gl.count("glCreateProgram"));
    EXPECT_EQ(0, font.bind(0));
    EXPECT_EQ(3, font.bind(1));
    EXPECT_EQ(1, font.bind(0));
    // Starts a new frame: both variants count as unused again, so each next switch gives 2 without
    // building anything. The return to variant 1 afterwards gives 1.
    font.mark_frame();
    EXPECT_EQ(2, font.bind(1));
    EXPECT_EQ(2, font.bind(0));
    EXPECT_EQ(1, font.bind(1));
    EXPECT_EQ(2, rc.gl.count("glCreateProgram"));

    OGL_set_shader_transforms(&font, 1, 0, -1, -1, -1);
    EXPECT_EQ(&OGL_sync_std_transform, rc.ctx.ctx.sync_cb);
    // The callback receives the variant's cache record, so that the transform sync can compare and
    // store values for this very program.
    EXPECT_EQ(font.cache_from_id(1), rc.ctx.ctx.sync_cb_data);
    EXPECT_EQ(font.get_uniform_loc(1, 0), rc.ctx.ctx.mvp_loc);
    // Needed next to the equality above, which would also hold if both locations were -1.
    EXPECT_NE(-1, rc.ctx.ctx.mvp_loc);
    EXPECT_EQ((std::array<int, 3>{-1, -1, -1}),
              (std::array<int, 3>{rc.ctx.ctx.mv_loc, rc.ctx.ctx.proj_loc, rc.ctx.ctx.mv_inv_loc}));
}

// ---------------------------------------------------------------------------
// The fixed-function emulation

TEST_F(Shader, SecondIdenticalCallMakesNoGlCallAndTheNextDrawNoUpload)
{
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_test_blend, ogl_deR_on, ogl_deW_off);
    EXPECT_EQ((std::vector<std::string>{gl_call("glEnable", GL_BLEND), gl_call("glEnable", GL_DEPTH_TEST)}),
              rc.gl.calls_to("glEnable"));
    // Setting the shader does not upload the matrices. The draw does it through the sync step, so
    // they are read after the draw.
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(2, int(rc.gl.state.uniform_matrices.size())) << "mvp and modelview after the first call";

    rc.gl.clear();
    // The recorded matrices are emptied as well as the call list, so an entry found later must
    // come from a new upload.
    rc.gl.state.uniform_matrices.clear();
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_test_blend, ogl_deR_on, ogl_deW_off);
    EXPECT_EQ(std::vector<std::string>{}, rc.gl.calls());
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_TRUE(rc.gl.state.uniform_matrices.empty());

    // The shader is not set again here. The change to the matrix alone has to make the next draw
    // upload both matrices that depend on it.
    OGL_Translatef(1, 0, 0);
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(2, int(rc.gl.state.uniform_matrices.size())) << "a changed matrix is uploaded";
}

TEST_F(Shader, ModesPickTheVariant)
{
    struct row {
        const char* name;
        ogl_fog_mode fog;
        int units;
        ogl_lit_mode lit;
        ogl_al_mode alpha;
        int srgb;
        unsigned long long id;
    };
    // The ids are sums of the legacy weights: FOG 1, NUM_TU 2, GAMMA 6, LIT 12 and ALPHA_TEST 48.
    // Two units, lit and keep solid give 4 + 12 + 96 = 112. Both test modes share alpha digit 1,
    // since blending is GL state and not part of the program.
    const row rows[] = {
        {"fog", ogl_fog_on, 0, ogl_lit_off, ogl_al_opaque, 0, 1},
        {"any non-zero fog mode is off", ogl_fog_mode(5), 0, ogl_lit_off, ogl_al_opaque, 0, 0},
        {"two units, lit, keep solid", ogl_fog_off, 2, ogl_lit_on, ogl_al_keep_solid, 0, 2 * 2 + 12 + 48 * 2},
        {"any non-zero lit mode is unlit", ogl_fog_off, 1, ogl_lit_mode(7), ogl_al_test_blend, 0, 2 + 48},
        {"the sRGB switch picks the gamma variant", ogl_fog_off, 0, ogl_lit_off, ogl_al_test, 1, 6 + 48},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        OGL_set_srgb_on_legacy_shader(r.srgb);
        OGL_set_legacy_shader(r.fog, r.units, r.lit, r.alpha, ogl_deR_off, ogl_deW_off);
        // A variant that was never built has a null record. Stopping here keeps the next line from
        // passing on two null pointers.
        ASSERT_NE(nullptr, OGL_legacy_family().cache_from_id(r.id));
        EXPECT_EQ(OGL_legacy_family().cache_from_id(r.id), OGL_shader::current_shader);
    }
    // The switch stays set between calls, so it is turned off again for whatever runs next.
    OGL_set_srgb_on_legacy_shader(0);
}

TEST_F(Shader, EnablesFollowTheModesThroughTheCaches)
{
    struct row {
        const char* name;
        ogl_al_mode alpha;
        ogl_deR_mode depth_read;
        ogl_deW_mode depth_write;
        bool blend, depth_test, depth_write_on;
    };
    // The last three columns are the GL state expected at the draw. Of the alpha modes listed,
    // blend and test and blend turn blending on; the others settle it in the shader or need none.
    const row rows[] = {
        {"opaque, depth on", ogl_al_opaque, ogl_deR_on, ogl_deW_on, false, true, true},
        {"blend", ogl_al_blend, ogl_deR_off, ogl_deW_off, true, false, false},
        {"test: no blending", ogl_al_test, ogl_deR_off, ogl_deW_off, false, false, false},
        {"test and blend", ogl_al_test_blend, ogl_deR_off, ogl_deW_on, true, false, true},
        {"keep solid: no blending", ogl_al_keep_solid, ogl_deR_on, ogl_deW_off, false, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, r.alpha, r.depth_read, r.depth_write);
        OGL_DrawArrays(GL_TRIANGLES, 0, 3);
        const gl_draw& d = rc.gl.draws().back();
        EXPECT_EQ(r.blend, d.blend);
        EXPECT_EQ(r.depth_test, d.depth_test);
        EXPECT_EQ(r.depth_write_on, d.depth_write);
        // The context's own record has to agree with GL. If they drifted apart, a later change
        // would be skipped as redundant.
        EXPECT_EQ(r.blend, rc.ctx.ctx.blend_enabled != 0);
    }
}

TEST_F(Shader, SamplersAndGammaAreUploadedOnlyOnChange)
{
    OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(0, rc.gl.count("glUniform1i")) << "no texture unit: the samplers are left alone";
    rc.gl.clear();
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    ASSERT_EQ(1, rc.gl.count("glUniform1i")) << "one unit: u_tex0 only";
    OGL_set_legacy_shader(ogl_fog_off, 2, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    OGL_set_legacy_shader(ogl_fog_off, 2, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    // The one-unit variant uploads one sampler and the two-unit variant two, which makes 3. Going
    // back to either adds nothing, because uniform values stay with their program.
    EXPECT_EQ(3, rc.gl.count("glUniform1i")) << "each variant's samplers once";
    EXPECT_EQ(0, rc.gl.count("glUniform2f"));

    // a render target with gamma in the program picks the GAMMA variant
    rc.ctx.ctx.render_target_kind = 1;
    rc.gl.clear();
    OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    // Id 6 is the GAMMA digit alone, as its weight is 1 * 2 * 3 and the other modes are all at 0.
    const unsigned gamma_program = OGL_legacy_family().get_gl_id(6);
    EXPECT_EQ(gl_call("glUseProgram", gamma_program), rc.gl.calls_to("glUseProgram").back());
    ASSERT_EQ(1, rc.gl.count("glUniform2f"));
    // The pair is the gamma and its reciprocal, 1 / 2.2 = 0.454545.
    EXPECT_NE(std::string::npos, rc.gl.calls_to("glUniform2f")[0].find(", 2.2, 0.454545)"));
    OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(1, rc.gl.count("glUniform2f"));
    // The program stays the same and the value differs from the cached one, so one more upload is
    // due. The global is set back to 2.2 below for the tests that follow.
    colr.gamma = 1.8f;
    OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(2, rc.gl.count("glUniform2f"));
    colr.gamma = 2.2f;
    rc.ctx.ctx.render_target_kind = 0;
}

TEST_F(Shader, LightsAreSetInTheEmulatedEyeSpace)
{
    // Static because the replacement must be a plain function pointer, and a lambda without
    // captures can still reach static storage.
    static std::array<float, 16> loaded;
    glExt.glLoadMatrixf = [](const GLfloat* m) { std::copy(m, m + 16, loaded.begin()); };
    // Moves the matrix away from identity, so that a load that is missing or takes the wrong
    // matrix shows up in the comparison.
    OGL_Translatef(1, 2, 3);
    OGL_Rotatef(30, 0, 1, 0);
    rc.gl.clear();
    const float position[4] = {0, 0, 1, 0};
    OGL_Lightfv(GL_LIGHT0, GL_POSITION, position);
    // GL transforms a light's position by the modelview matrix in force at the time of the call,
    // so the emulated matrix has to be loaded before glLightfv. That load is not in this list
    // because the replaced function does not record itself.
    EXPECT_EQ((std::vector<std::string>{gl_call("glMatrixMode", GL_MODELVIEW),
                                        gl_call("glLightfv", GL_LIGHT0, GL_POSITION, position)}),
              rc.gl.calls());
    std::array<float, 16> mv;
    std::copy(rc.ctx.ctx.mv_matrix, rc.ctx.ctx.mv_matrix + 16, mv.begin());
    EXPECT_EQ(mv, loaded);
}
