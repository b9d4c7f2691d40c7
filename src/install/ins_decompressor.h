// ins_decompressor: the install pipeline's stage between the readers and the
// disk writer, with one to eight workers. Turns each blob into the files to
// install: a raw file as it is, a zip archive unpacked in memory keeping only
// the entries its slots ask for (by the last name of each slot's path). Every
// file is checked against the manifest's MD5; a mismatch empties it and
// records own code 20016 with "<path>-<md5 found>", so nothing unchecked ever
// reaches the disk. Whole blobs and files live in memory; nothing is written.
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"

#include <string>
#include <vector>

// The file's contents are not the manifest's.
constexpr err_code_t ins_err_bad_checksum = make_own_err(own_corrupt_contents);
// An archive entry delivered fewer bytes than its size.
constexpr err_code_t ins_err_short_entry = make_own_err(own_zip_short_read);
// A wanted file that its archive does not hold: what minizip answers when it
// cannot locate a name (UNZ_END_OF_LIST_OF_FILE), so a bad download like any
// other damaged archive.
constexpr err_code_t ins_err_missing_entry = make_err(err_domain_zip, -100);
// The blob is no zip archive.
constexpr err_code_t ins_err_not_zip = make_err(err_domain_zip, own_zip_open_failed);

class ins_decompressor : public UTL_fifo_processor<ins_encoded_file*, ins_decoded_file*> {
public:
    // As many workers as processors, 1 to 8.
    // A blob's count against the budget goes on with its decoded files, or is
    // given back when the blob yields none.
    ins_decompressor(UTL_atomic_fifo<ins_encoded_file*>* in,
                     UTL_atomic_fifo<ins_decoded_file*>* out, ins_blob_budget* budget = nullptr);

    // Logs a blob that failed as an archive: its size and, when not empty, its MD5.
    static void log_raw_zip_err(const std::string& name, const std::vector<char>& blob);

protected:
    float process(ins_encoded_file* const& in, ins_decoded_file*& out) override; // always 0

private:
    ins_blob_budget* m_budget = nullptr;
};
