// ins_dvd_reader: whole-file reads from the disc.
#include "ins_dvd_reader.h"

#include "FILE_ops.h"

#include <cerrno>
#include <memory>

// A single worker, so the disc serves one request at a time.
ins_dvd_reader::ins_dvd_reader(UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out)
    : UTL_fifo_processor(1, in, out, nullptr, "DVD Read")
{
}

// Takes ownership of the request and answers it with exactly one new blob; failures travel in the
// blob's err.
float ins_dvd_reader::process(ins_req_file* const& in, ins_encoded_file*& out)
{
    std::unique_ptr<ins_req_file> request(in);
    auto blob = std::make_unique<ins_encoded_file>();
    if (is_cancelled()) {
        // no slots: the run counts it as answered and asks for nothing again
        INS_FAIL(blob->err, make_err(err_domain_errno, ECANCELED), request->path, ins_origin_disc);
    } else {
        err_code_t e = FILE_disk_to_buffer_uncached(request->path, blob->data);
        if (e) {
            INS_FAIL(blob->err, e, request->path, ins_origin_disc);
            // Bytes from a read that failed partway must not travel on as contents.
            blob->data.clear();
        } else {
            blob->name = request->path;
        }
        // Slots go along after a failed read too, unlike a cancelled one, so the error stays tied
        // to its files.
        blob->slots = std::move(request->slots);
    }
    out = blob.release();
    return 0;
}
