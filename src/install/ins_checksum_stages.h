// ins_checksum_stages: the two stages of the checksum pipeline that finds out
// which installed files already have the release's contents. The reader looks
// at each installed file on one thread; the calculators hash on up to eight.
// Each file's result goes straight into its slot's newest version (installed
// checksum and up-to-date flag); the result record only says the slot is done
// and whether it could be read.
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"

// Files up to this size are read whole by the reader; larger ones are handed
// over open and streamed through the digest by a calculator, so memory held in
// the queues is bounded by queue length times this, not by file sizes.
constexpr long long ins_checksum_whole_read_max = 256 * 1024;
// The block in which a calculator streams a large file.
constexpr size_t ins_checksum_block = 1 << 20;

class ins_checksum_reader
    : public UTL_fifo_processor<ins_checksum_req*, ins_checksum_data*> {
public:
    ins_checksum_reader(UTL_atomic_fifo<ins_checksum_req*>* in,
                        UTL_atomic_fifo<ins_checksum_data*>* out);

protected:
    float process(ins_checksum_req* const& request, ins_checksum_data*& data) override;
};

class ins_checksum_calc
    : public UTL_fifo_processor<ins_checksum_data*, ins_checksum_result*> {
public:
    ins_checksum_calc(UTL_atomic_fifo<ins_checksum_data*>* in,
                      UTL_atomic_fifo<ins_checksum_result*>* out);

protected:
    float process(ins_checksum_data* const& data, ins_checksum_result*& result) override;
};
