// ins_hd_writer: the last stage of the install pipeline. Writes the checked
// files of each decoded blob into the installation folder (dest_dir_path) as
// files or symbolic links with their permission bits and times, marks their
// manifest versions as installed, and answers each decoded blob with one
// result holding one entry per file. One worker: files are written one at a
// time, in arrival order.
//
// What it promises beyond a plain write:
//   - nothing is written through a symbolic link: every folder below the
//     installation folder is opened without following links, so a link the
//     installation made (or one leading outside) fails the write with ELOOP
//     or ENOTDIR instead of redirecting it;
//   - a file or link is made under a temporary name in its folder and renamed
//     over the final name, so a partly written file never stands there;
//   - only the permission bits (mode & 0777) are applied, never set-user-id,
//     set-group-id or sticky; a link's own time is set, not its target's.
// Failures go into the file's entry (origin 3, the full target path).
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"

class ins_hd_writer : public UTL_fifo_processor<ins_decoded_file*, ins_file_result*> {
public:
    ins_hd_writer(UTL_atomic_fifo<ins_decoded_file*>* in, UTL_atomic_fifo<ins_file_result*>* out);

protected:
    float process(ins_decoded_file* const& in, ins_file_result*& out) override; // always 0
};

// Writes one decoded file below root (the installation folder, ending in '/')
// at the relative path rel, as ins_hd_writer does; 0 or the failure's code.
// Never follows a symbolic link below root.
err_code_t ins_write_installed_file(const std::string& root, const std::string& rel,
                                    const one_decoded_file& file);
