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
//     over the final name, so a partly written file never stands there; a
//     process killed in between leaves the part file, which the next run's
//     folder preparation removes (ins_is_part_file_name); a part file an
//     earlier stage filled may have no name at all until it is placed;
//   - the permission bits are the archive's as zip_installed_mode takes
//     them: never set-id or sticky, never writable by the group or others,
//     always readable and writable by the owner; a link's own time is set,
//     not its target's.
// Failures go into the file's entry (origin 3, the full target path).
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"

#include <memory>
#include <string_view>

class ins_write_folders;

class ins_hd_writer : public UTL_fifo_processor<ins_decoded_file*, ins_file_result*> {
public:
    // A decoded blob's count against the budget is given back once written.
    ins_hd_writer(UTL_atomic_fifo<ins_decoded_file*>* in, UTL_atomic_fifo<ins_file_result*>* out,
                  ins_blob_budget* budget = nullptr);
    ~ins_hd_writer() override;

protected:
    float process(ins_decoded_file* const& in, ins_file_result*& out) override; // always 0

private:
    // The worker's memory of the folders it writes into during this run;
    // touched by the one worker thread only.
    std::unique_ptr<ins_write_folders> m_folders;
    ins_blob_budget* m_budget = nullptr;
};

// Writes one decoded file below root (the installation folder, ending in '/')
// at the relative path rel, as ins_hd_writer does; 0 or the failure's code.
// Never follows a symbolic link below root.
err_code_t ins_write_installed_file(const std::string& root, const std::string& rel,
                                    const one_decoded_file& file);

// A part file in the folder of a file to install, below dest_dir_path; the
// folder is walked without following links. Where the file system allows it
// the file has no name until it is linked in at its target (a process killed
// meanwhile leaves nothing); else it has a fresh part-file name. The file goes
// when its last holder drops it, unless it was placed at its target. Any
// thread; one thread at a time.
class ins_part_file {
public:
    // rel: the target's path relative to the installation folder.
    static err_code_t create(const std::string& rel, std::shared_ptr<ins_part_file>& out);
    ~ins_part_file();
    ins_part_file(const ins_part_file&) = delete;
    ins_part_file& operator=(const ins_part_file&) = delete;

    err_code_t append(const void* bytes, size_t count);
    int fd() const { return m_fd; }    // read and write
    const std::string& name() const { return m_name; } // empty while unnamed
    long long size() const { return m_size; }
    // The final permission bits (mode as one_decoded_file has it) and time,
    // given by the stage that checked the contents, so the writer need not.
    void set_mode_and_time(uint16_t mode, const int32_t date[6]);
    bool has_mode_and_time() const { return m_sealed; }
    // Puts the file at name in the open folder dir (of the same file system),
    // replacing a file or link there, never following it; a folder there
    // makes it fail. Afterwards nothing is removed.
    err_code_t place(int dir, const std::string& name);
    static int live();                 // part files open now, in the whole process
    // Closes the descriptors of the part files placed since the last call.
    // The writer leaves them to the unpacking threads and to its own end.
    static void close_placed();
    std::string md5;                   // digest text of the contents, once checked

private:
    ins_part_file() = default;
    int m_dir = -1, m_fd = -1;         // m_dir: the folder of a named file only
    std::string m_name;
    long long m_size = 0;
    bool m_taken = false, m_sealed = false;
};

// True for a name of the writer's own part files, ".halden-part-<pid>-<n>",
// and nothing else; pid gets the writing process's id.
bool ins_is_part_file_name(std::string_view name, long* pid);

// Tests only: unnamed part files are placed through /proc, as where the
// kernel refuses linking by descriptor (the first refusal that /proc then
// serves turns it on).
void ins_set_link_through_proc(bool on);

// Tests only: called with the part file's name after it is complete and
// before the rename (a test kills the process there). Null: none.
void ins_set_before_rename_hook(void (*hook)(const std::string& part_name));
