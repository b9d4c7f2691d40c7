// ins_records: the records that travel through the install and checksum
// pipelines. Plain heap objects: the stage (or the main thread) that produces
// one allocates it, the stage that consumes it deletes it. Every record carries
// an ins_err, so a failure anywhere reaches the main thread as data, and the
// slots it stands for, so every result can be matched with its request.
// A slot is an index into the file histories of sim_info.
// [SECTION] the failure record
// [SECTION] install pipeline
// [SECTION] checksum pipeline
#pragma once
#include "FILE_errors.h"
#include "UTL_source_loc.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// [SECTION] the failure record

// Where a failure happened; informative only, nothing branches on it.
enum ins_origin : int32_t {
    ins_origin_disc = 0,     // reading the disc
    ins_origin_download = 1, // downloading, including the download-URL service
    ins_origin_decode = 2,   // decoding and checking
    ins_origin_local = 3,    // the local file system
};

// A zeroed record means no error; with code 0 the other fields mean nothing.
struct ins_err {
    err_code_t code = err_ok;
    std::string path;              // the URL, disc or installation path concerned
    int32_t origin = 0;            // ins_origin
    const char* src_file = nullptr; // where the failure was recorded
    int32_t src_line = 0;
};

void ins_set_err(ins_err& err, err_code_t code, std::string_view path, int32_t origin,
                 const char* src_file, int32_t src_line);

// Records a failure with the caller's own source position.
#define INS_FAIL(err, code, path, origin) \
    ins_set_err((err), (code), (path), (origin), UTL_SOURCE_HERE)

// [SECTION] install pipeline

// One download or disc read.
struct ins_req_file {
    std::vector<int> slots; // the slots this one fetch brings (several for a packed folder)
    std::string path;       // relative path below the server, then a full URL; or a disc path
    ins_err err;            // set by the download-URL stage; the fetch then passes it on
    int32_t mirror = -1;    // the mirror (server list index) asked for it; -1: whichever takes it
    bool patient = false;   // no other mirror can be asked: never given up for being slow
};

// A large download or file contents kept on disk instead of in memory (a part
// file in the target's folder, removed with its last holder; ins_hd_writer.h).
class ins_part_file;
// Blobs and entries above this size go through part files.
constexpr long long ins_stream_threshold = 32LL << 20;
// Archive entries of any size are also unpacked straight into part files
// while fewer than ins_part_entry_files are open (a descriptor or two each):
// the decompressor's threads then share the writing, and the one writer only
// places each file under its name. Past that, they wait in memory.
constexpr int ins_part_entry_files = 64;

// Bytes of fetched blobs held in memory until their files are written.
// A download stage waits for room before each fetch, so the memory of a run
// follows this budget, not the blob queue's count of blobs (which a release
// of large files fills with hundreds of megabytes). A fetch that starts with
// room may take the total past the budget by its own size.
class ins_blob_budget {
public:
    explicit ins_blob_budget(long long limit) : m_limit(limit) {}
    ins_blob_budget(const ins_blob_budget&) = delete;
    ins_blob_budget& operator=(const ins_blob_budget&) = delete;

    // Returns once the held bytes are under the limit, or once give_up
    // answers true (asked at least every 100 ms).
    void wait_for_room(const std::function<bool()>& give_up);
    void hold(long long bytes);
    void release(long long bytes);
    long long held() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    long long m_held = 0;
    const long long m_limit;
};

// Bytes counted against a budget (none when null), given back when this
// goes unless handed on to the record that holds them next.
class ins_blob_budget_hold {
public:
    ins_blob_budget_hold(ins_blob_budget* budget, long long bytes) : m_budget(budget), m_bytes(bytes) {}
    ~ins_blob_budget_hold()
    {
        if (m_budget && m_bytes) m_budget->release(m_bytes);
    }
    ins_blob_budget_hold(const ins_blob_budget_hold&) = delete;
    ins_blob_budget_hold& operator=(const ins_blob_budget_hold&) = delete;
    long long hand_on()
    {
        const long long bytes = m_bytes;
        m_bytes = 0;
        return bytes;
    }

private:
    ins_blob_budget* m_budget;
    long long m_bytes;
};

// One blob as fetched.
struct ins_encoded_file {
    std::vector<int> slots; // taken over from the request
    std::vector<char> data; // bytes as fetched; empty after a failure or with part
    long long budgeted = 0; // bytes of data counted against the blob budget
    std::shared_ptr<ins_part_file> part; // the bytes, when the blob was large
    std::string name;       // URL or disc path; empty after a failure
    ins_err err;
    int32_t mirror = -1;    // the mirror that answered; -1: no mirror (a disc, the service)
};

// One file ready to write.
struct one_decoded_file {
    int32_t slot = 0;
    std::vector<char> data; // contents, or a symbolic link's target; empty with part
    std::string md5;        // data's digest text when the decoder made it on the way; else empty
    std::shared_ptr<ins_part_file> part; // the checked contents of a large file
    // local calendar time: second, minute, hour, day (1-31), month (0-11), full year
    int32_t date[6] = {};
    uint16_t mode = 0;      // st_mode bits (type 0xF000, permissions 0x01FF); 0: none given
    ins_err err;
};

// The files decoded from one blob.
struct ins_decoded_file {
    std::vector<int> slots;              // copied from the blob
    std::vector<one_decoded_file> files; // in archive order
    ins_err err;                         // the blob's, or the archive's as a whole
    long long budgeted = 0;              // the blob's bytes, counted until its files are written
    int32_t mirror = -1;                 // copied from the blob
};

struct one_file_result {
    int32_t slot = 0;
    ins_err err;
};

// What happened to one request; one element of files per decoded file, in order.
struct ins_file_result {
    std::vector<one_file_result> files;
    ins_err err;
    std::vector<int> slots; // so the request can be made again
    int32_t mirror = -1;    // the mirror that answered, as the blob said
};

// [SECTION] checksum pipeline

struct ins_checksum_req {
    int32_t slot = 0;
    int32_t existence_only = 0; // non-zero: only find out whether the file exists
};

struct ins_checksum_data {
    int32_t slot = 0;
    int32_t existence_only = 0;
    int32_t present = 0;    // 1: the file or link exists (and is open or read)
    int32_t unreadable = 0; // 1: present, but permissions keep us from reading it
    std::vector<char> data; // a link's target; empty otherwise
    // A regular file is left open here instead of read, so the calculator can
    // stream it through the digest: memory stays bounded whatever the sizes.
    int32_t fd = -1;        // closed with the record
    ins_err err;

    ins_checksum_data() = default;
    ~ins_checksum_data();
    ins_checksum_data(const ins_checksum_data&) = delete;
    ins_checksum_data& operator=(const ins_checksum_data&) = delete;
};

// The checksum itself goes into the slot's newest version, not here.
struct ins_checksum_result {
    int32_t slot = 0;
    ins_err err;
};
