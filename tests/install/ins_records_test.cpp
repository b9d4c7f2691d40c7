#include "UTL_fifo_processor.h"
#include "ins_globals.h"
#include "ins_records.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

TEST(InsRecords, FailureCarriesTheRecordersPositionAndCopiesStayApart)
{
    one_decoded_file file;
    EXPECT_EQ(err_ok, file.err.code);
    EXPECT_EQ(nullptr, file.err.src_file);

    file.slot = 4;
    file.data = {'a', 'b'};
    const int line = __LINE__ + 1;
    INS_FAIL(file.err, make_own_err(own_corrupt_contents), "Maps/a.dat 0123", ins_origin_decode);
    EXPECT_EQ(0x70004E30u, uint32_t(file.err.code));
    EXPECT_EQ("Maps/a.dat 0123", file.err.path);
    EXPECT_EQ(ins_origin_decode, file.err.origin);
    EXPECT_STREQ(UTL_SOURCE_FILE, file.err.src_file);   // the recorder's file, by base name
    EXPECT_EQ(line, file.err.src_line);

    // the decompressor builds each file locally and copies it into the list
    ins_decoded_file decoded;
    decoded.files.push_back(file);
    file.data[0] = 'z';
    file.err.path = "changed";
    EXPECT_EQ('a', decoded.files[0].data[0]);
    EXPECT_EQ("Maps/a.dat 0123", decoded.files[0].err.path);
}

// A checksum result must still name its slot when the stage failed, or the main
// thread would pin the failure on another file.
class throwing_calc : public UTL_fifo_processor<ins_checksum_req*, ins_checksum_data*> {
public:
    throwing_calc(UTL_atomic_fifo<ins_checksum_req*>* in, UTL_atomic_fifo<ins_checksum_data*>* out)
        : UTL_fifo_processor(2, in, out, nullptr, "Checksum Reader")
    {
    }

protected:
    float process(ins_checksum_req* const& in, ins_checksum_data*&) override
    {
        std::unique_ptr<ins_checksum_req> req(in);
        throw std::length_error("vector");
    }
};

TEST(InsRecords, FailedChecksumRecordsKeepTheirSlot)
{
    UTL_atomic_fifo<ins_checksum_req*> in(8);
    UTL_atomic_fifo<ins_checksum_data*> out(8);
    auto stage = UTL_start_stage<throwing_calc>(&in, &out);
    for (int slot : {7, 8})
        ASSERT_TRUE(in.write(new ins_checksum_req{slot, slot == 8}, 0));
    bool seen[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        ins_checksum_data* got = nullptr;
        ASSERT_TRUE(out.read(got, 30000));
        std::unique_ptr<ins_checksum_data> data(got);
        ASSERT_TRUE(data->slot == 7 || data->slot == 8) << data->slot;
        seen[data->slot - 7] = true;
        EXPECT_EQ(data->slot == 8 ? 1 : 0, data->existence_only);
        EXPECT_EQ(0, data->present);
        EXPECT_EQ(make_err(err_domain_errno, ENOTRECOVERABLE), data->err.code);
        EXPECT_EQ("Checksum Reader: vector", data->err.path);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

} // namespace

// The pipeline's workers write a version's installed checksum and up-to-date
// mark while the main thread reads the small numbers packed beside them in
// the same record. Under ThreadSanitizer (make tsan) a field that shares a
// memory location with those bit-fields fails here.
TEST(InsRecords, WorkerFieldsShareNoMemoryLocationWithTheBitFields)
{
    file_version_struct v;
    v.target_os = 2;
    v.part_bits = 0x10;
    v.scenery = 1;
    std::thread worker([&v] {
        v.installed_md5 = "0123456789abcdef0123456789abcdef";
        v.up_to_date = 1;
    });
    const int read = v.target_os + v.part_bits + v.packaging + v.scenery + v.install + v.to_delete +
                     v.lon_first + v.lat_last;
    worker.join();
    EXPECT_EQ(2 + 0x10 + 1, read);
    EXPECT_EQ(1, v.up_to_date);
    EXPECT_EQ(v.installed_md5, "0123456789abcdef0123456789abcdef");
}
