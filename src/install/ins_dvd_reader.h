// ins_dvd_reader: the install pipeline's reader for a disc source. Reads each
// requested blob (a full path on the mounted disc) whole into memory and hands
// it on as if it had been downloaded. Which disc must be in the drive is the
// installation run's business. Never sits in the penalty box.
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"

class ins_dvd_reader : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*> {
public:
    ins_dvd_reader(UTL_atomic_fifo<ins_req_file*>* in, UTL_atomic_fifo<ins_encoded_file*>* out);

    // After cancel() (the base's) a read in progress runs to its end; every
    // later request is answered at once as cancelled, without slots.

protected:
    float process(ins_req_file* const& in, ins_encoded_file*& out) override; // always 0
};
