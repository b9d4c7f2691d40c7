/*
 * Feeds file requests to a real ins_dvd_reader stage and checks the record that answers each one.
 * dvd_rig holds the two queues and the stage between them, and its read() sends one request and
 * waits for its answer. Requests go one at a time, so an answer can only belong to the request
 * just sent. The tests cover whole, empty and missing files, then a cancelled stage.
 */
#include "ins_dvd_reader.h"

#include "stage_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

using halden_test::temp_dir;
using halden_test::write_file;
using namespace stage_test;

namespace {

struct dvd_rig {
    UTL_atomic_fifo<ins_req_file*> in{400};
    UTL_atomic_fifo<ins_encoded_file*> out{400};
    UTL_fifo_stage<ins_dvd_reader> stage = UTL_start_stage<ins_dvd_reader>(&in, &out);

    std::unique_ptr<ins_encoded_file> read(const std::string& path, std::vector<int> slots)
    {
        // The request passes into the queue as a raw pointer, and the rig does not touch it after
        // the write.
        auto* r = new ins_req_file;
        r->path = path;
        r->slots = std::move(slots);
        EXPECT_TRUE(in.write(r, 60000));
        return take(out);
    }
};

} // namespace

TEST(DvdReader, ReadsWholeFilesAndReportsMissingOnes)
{
    temp_dir disc;
    // The length of 20 is given because the text holds a zero byte: 19 characters plus the
    // literal's own terminator, so a reader that stopped at the zero would return 13.
    write_file(disc / "blob.zip", std::string("PK\3\4 and more\0bytes", 20));
    write_file(disc / "empty.txt", "");
    dvd_rig rig;

    auto ok = rig.read(disc / "blob.zip", {3, 4});
    ASSERT_TRUE(ok);
    EXPECT_EQ(err_ok, ok->err.code);
    EXPECT_EQ(std::string("PK\3\4 and more\0bytes", 20),
              std::string(ok->data.begin(), ok->data.end()));
    EXPECT_EQ(disc / "blob.zip", ok->name);
    EXPECT_EQ((std::vector<int>{3, 4}), ok->slots);

    auto empty = rig.read(disc / "empty.txt", {5});
    ASSERT_TRUE(empty);
    EXPECT_EQ(err_ok, empty->err.code);
    EXPECT_TRUE(empty->data.empty());
    EXPECT_EQ(disc / "empty.txt", empty->name);

    auto missing = rig.read(disc / "no such.zip", {6, 7});
    ASSERT_TRUE(missing);
    EXPECT_EQ(os_err(ENOENT), missing->err.code);
    EXPECT_EQ(ins_origin_disc, missing->err.origin);
    EXPECT_EQ(disc / "no such.zip", missing->err.path);
    EXPECT_TRUE(missing->data.empty());
    EXPECT_TRUE(missing->name.empty());
    EXPECT_EQ((std::vector<int>{6, 7}), missing->slots) << "so the run can ask again";
    EXPECT_FALSE(rig.stage->is_in_penalty_box_now());
}

TEST(DvdReader, AfterCancelEveryRequestIsAnsweredAsCancelledWithoutSlots)
{
    temp_dir disc;
    write_file(disc / "a.zip", "a");
    dvd_rig rig;
    // Cancelled before the first request, so all three requests below meet a stage already
    // cancelled.
    rig.stage->cancel();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto blob = rig.read(disc / "a.zip", {i});
        ASSERT_TRUE(blob);
        EXPECT_EQ(err_code_t(0x4000007D), blob->err.code);
        EXPECT_EQ(disc / "a.zip", blob->err.path);
        EXPECT_EQ(ins_origin_disc, blob->err.origin);
        EXPECT_TRUE(blob->data.empty());
        EXPECT_TRUE(blob->slots.empty());
    }
}
