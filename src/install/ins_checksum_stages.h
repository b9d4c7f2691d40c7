// ins_checksum_stages: the two stages of the checksum pipeline that finds out
// which installed files already have the release's contents. The reader walks
// the installed files on one thread; the calculators read and hash them on up
// to eight.
// Each file's result goes straight into its slot's newest version (installed
// checksum and up-to-date flag); the result record only says the slot is done
// and whether it could be read.
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"

#include <string>

// The reader opens each file and hands it over open; a calculator streams it
// through the digest in blocks of this size. Memory so stays bounded by the
// queues' open files and one block per calculator, whatever the file sizes,
// and the bytes of small files are read on the calculators' threads too.
constexpr size_t ins_checksum_block = 256 * 1024;

class ins_checksum_reader
    : public UTL_fifo_processor<ins_checksum_req*, ins_checksum_data*> {
public:
    ins_checksum_reader(UTL_atomic_fifo<ins_checksum_req*>* in,
                        UTL_atomic_fifo<ins_checksum_data*>* out);

protected:
    float process(ins_checksum_req* const& request, ins_checksum_data*& data) override;

private:
    // The folder part, as the manifest writes it, of a file whose folder did
    // not exist even after its letter case was repaired. One reader thread.
    std::string m_missing_folder;
};

class ins_checksum_calc
    : public UTL_fifo_processor<ins_checksum_data*, ins_checksum_result*> {
public:
    ins_checksum_calc(UTL_atomic_fifo<ins_checksum_data*>* in,
                      UTL_atomic_fifo<ins_checksum_result*>* out);

protected:
    float process(ins_checksum_data* const& data, ins_checksum_result*& result) override;
};
