// ins_decompressor: blobs into checked files.
// [SECTION] names and dates
// [SECTION] zip archives in memory
// [SECTION] the stage
#include "ins_decompressor.h"

#include "FILE_compress.h"
#include "FILE_fd.h"
#include "UTL_log.h"
#include "UTL_md5.h"
#include "UTL_peer_limits.h"
#include "UTL_source_loc.h"
#include "UTL_thread.h"
#include "ins_hd_writer.h"
#include "ins_stage_slots.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <optional>
#include <unistd.h>
#include <cerrno>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] names and dates
// ---------------------------------------------------------------------------

void set_date_now(int32_t date[6])
{
    time_t now = time(nullptr);
    struct tm cal {};
    localtime_r(&now, &cal);
    date[0] = cal.tm_sec;
    date[1] = cal.tm_min;
    date[2] = cal.tm_hour;
    date[3] = cal.tm_mday;
    date[4] = cal.tm_mon;
    date[5] = cal.tm_year + 1900;
}

std::string md5_text(const std::vector<char>& bytes)
{
    md5_context ctx;
    MD5Init(&ctx);
    // fed in pieces an int can count; files stay below 2 GiB, blobs need not
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        int n = int(std::min<size_t>(left, INT_MAX));
        MD5UpdateWide(&ctx, at, n);
        at += n;
        left -= size_t(n);
    }
    MD5Final(&ctx);
    return md5_digest_text(ctx);
}

// The digest text of a part file's whole contents, read in pieces.
err_code_t md5_of_part(const ins_part_file& part, std::string& text)
{
    std::vector<char> buffer(1 << 20);
    md5_context ctx;
    MD5Init(&ctx);
    for (off_t at = 0;;) {
        ssize_t n = pread(part.fd(), buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return make_errno();
        if (n == 0) break;
        MD5UpdateWide(&ctx, buffer.data(), int(n));
        at += n;
    }
    MD5Final(&ctx);
    text = md5_digest_text(ctx);
    return err_ok;
}

// ---------------------------------------------------------------------------
// [SECTION] zip archives in memory or in a part file
// ---------------------------------------------------------------------------

// minizip's stdio functions over a duplicate of the part file's descriptor,
// passed where a file name would be.
voidpf open_part_fd(voidpf, const void* fd, int)
{
    const int copy = FILE_dup(*static_cast<const int*>(fd));
    if (copy < 0) return nullptr;
    FILE* file = fdopen(copy, "rb");
    if (!file) close(copy);
    return file;
}

class blob_zip {
public:
    explicit blob_zip(const ins_encoded_file& blob)
    {
        if (blob.part) {
            zlib_filefunc64_def io;
            fill_fopen64_filefunc(&io);
            io.zopen64_file = open_part_fd;
            const int fd = blob.part->fd();
            m_file = unzOpen2_64(&fd, &io);
        } else {
            m_memory.emplace(blob.data.data(), blob.data.size());
        }
    }
    ~blob_zip()
    {
        if (m_file) unzClose(m_file);
    }
    blob_zip(const blob_zip&) = delete;
    blob_zip& operator=(const blob_zip&) = delete;
    unzFile get() const { return m_memory ? m_memory->get() : m_file; }

private:
    std::optional<zip_reader> m_memory;
    unzFile m_file = nullptr;
};

// Whether an entry of size bytes is unpacked into a part file. The count of
// open parts is read, not reserved: the workers may pass it by a few.
bool part_wanted(uint64_t size)
{
    return (long long)size > ins_stream_threshold || ins_part_file::live() < ins_part_entry_files;
}

// What an inflation that stopped with e after taken of size bytes means: an
// entry that went on past its size (a bomb behind an honest-looking header)
// is a download too long for its file, one that ended early a short read.
err_code_t inflate_failure(err_code_t e, uint64_t taken, uint64_t size)
{
    if (e != zip_err_short_read) return e;
    return taken == size ? UTL_err_too_long : ins_err_short_entry;
}

// Inflates the open entry of size bytes into part, hashing it on the way:
// memory stays flat whatever the entry's size. The entry is closed.
err_code_t inflate_to_part(unzFile zip, uint64_t size, ins_part_file& part, bool& write_failed)
{
    // never filled first: an entry of a few hundred kilobytes pays for its own size only
    const unsigned room = unsigned(std::clamp<uint64_t>(size, 1, 1 << 20));
    std::unique_ptr<char[]> buffer(new char[room]);
    md5_context ctx;
    MD5Init(&ctx);
    uint64_t taken = 0;
    const err_code_t e = zip_inflate_entry(zip, size, buffer.get(), room, [&](const char* piece, size_t bytes) {
        taken += bytes;
        MD5UpdateWide(&ctx, piece, int(bytes));
        const err_code_t appended = part.append(piece, bytes);
        if (appended) write_failed = true;
        return appended;
    });
    if (e) return inflate_failure(e, taken, size);
    MD5Final(&ctx);
    part.md5 = md5_digest_text(ctx);
    return err_ok;
}

// Inflates the open entry of size bytes into data, piece by piece through a
// buffer of the worker's, hashing each piece while it is still in the cache:
// the bytes are never zero-filled first nor read a second time for the MD5.
// The entry is closed; md5 gets the digest text of what data holds.
err_code_t inflate_to_memory(unzFile zip, unsigned size, std::vector<char>& data, std::string& md5)
{
    thread_local std::vector<char> piece(256 << 10);
    data.clear();
    data.reserve(size);
    md5_context ctx;
    MD5Init(&ctx);
    const err_code_t e = zip_inflate_entry(zip, size, piece.data(), unsigned(piece.size()),
                                           [&](const char* bytes, size_t count) {
                                               MD5UpdateWide(&ctx, bytes, int(count));
                                               data.insert(data.end(), bytes, bytes + count);
                                               return err_ok;
                                           });
    if (e) return inflate_failure(e, data.size(), size);
    MD5Final(&ctx);
    md5 = md5_digest_text(ctx);
    return err_ok;
}

// Every entry the name table lists, in archive order. Archive failures go into
// the decoded file's error; the failing entry still yields a file, emptied.
// A wanted slot that no entry answers yields a failed file too, after the
// others: a damaged or wrong upload is asked for again instead of counting as
// installed.
void unpack_zip(const ins_encoded_file& blob, const std::map<std::string, int>& wanted,
                ins_decoded_file& decoded)
{
    auto fail = [&](err_code_t code, const char* source_file, int line) {
        ins_set_err(decoded.err, code, blob.name, ins_origin_decode, source_file, line);
        ins_decompressor::log_raw_zip_err(blob.name, blob.data);
    };

    const blob_zip zip(blob);
    if (!zip.get()) {
        fail(ins_err_not_zip, UTL_SOURCE_HERE);
        return;
    }
    for (int r = unzGoToFirstFile(zip.get()); r == UNZ_OK; r = unzGoToNextFile(zip.get())) {
        unz_file_info64 info;
        char name[257] = {}; // names of up to 255 bytes; a longer one matches nothing
        r = unzGetCurrentFileInfo64(zip.get(), &info, name, 256, nullptr, 0, nullptr, 0);
        if (r != UNZ_OK) {
            fail(zip_code(r), UTL_SOURCE_HERE);
            return;
        }
        auto listed = wanted.find(name);
        if (listed == wanted.end()) continue;

        one_decoded_file file;
        file.slot = listed->second;
        file.date[0] = int32_t(info.tmu_date.tm_sec);
        file.date[1] = int32_t(info.tmu_date.tm_min);
        file.date[2] = int32_t(info.tmu_date.tm_hour);
        file.date[3] = int32_t(info.tmu_date.tm_mday);
        file.date[4] = int32_t(info.tmu_date.tm_mon);
        file.date[5] = int32_t(info.tmu_date.tm_year);
        file.mode = uint16_t(info.external_fa >> 16);

        const file_version_struct* wanted_version = ins_newest_version(file.slot);
        if (wanted_version && !UTL_manifest_size(wanted_version->installed_kb).holds(info.uncompressed_size)) {
            // another file, or a bomb: refused before a byte of it is inflated
            INS_FAIL(file.err, UTL_err_wrong_size, blob.name + ": " + name, ins_origin_decode);
            halden_log_write(halden_log_error, "INS", "%s: the entry %s holds %llu bytes, the release gives %.3f kB",
                             blob.name.c_str(), name, (unsigned long long)info.uncompressed_size,
                             double(wanted_version->installed_kb));
            decoded.files.push_back(std::move(file));
            continue;
        }
        r = unzOpenCurrentFile(zip.get());
        if (r != UNZ_OK) {
            fail(zip_code(r), UTL_SOURCE_HERE);
        } else if (info.uncompressed_size >= zip_entry_limit) {
            // refused before any memory is reserved for it
            fail(ins_err_short_entry, UTL_SOURCE_HERE);
            unzCloseCurrentFile(zip.get());
        } else if (const file_version_struct* version = ins_newest_version(file.slot);
                   part_wanted(info.uncompressed_size) && version &&
                   !zip_mode_is_link(file.mode) && // a link's target stays text in memory
                   !ins_part_file::create(version->path, file.part)) {
            bool write_failed = false;
            const err_code_t e = inflate_to_part(zip.get(), info.uncompressed_size, *file.part,
                                                 write_failed);
            if (e) {
                file.part.reset();
                if (write_failed)
                    INS_FAIL(file.err, e, dest_dir_path + version->path, ins_origin_local);
                else
                    fail(e, UTL_SOURCE_HERE);
            }
        } else {
            const err_code_t e = inflate_to_memory(zip.get(), unsigned(info.uncompressed_size),
                                                   file.data, file.md5);
            if (e) {
                fail(e, UTL_SOURCE_HERE);
                file.data.clear();
                file.md5.clear();
            }
        }
        decoded.files.push_back(std::move(file));
    }
    for (int slot : blob.slots) {
        const bool answered = std::any_of(decoded.files.begin(), decoded.files.end(),
                                          [slot](const one_decoded_file& f) { return f.slot == slot; });
        if (answered) continue;
        one_decoded_file file;
        file.slot = slot;
        const file_version_struct* version = ins_newest_version(slot);
        // the download and the entry it lacks: the user reads both
        INS_FAIL(file.err, ins_err_missing_entry,
                 version ? blob.name + ": " + zip_entry_name(version->path) : blob.name, ins_origin_decode);
        halden_log_write(halden_log_error, "INS", "%s: the archive holds no entry %s",
                         blob.name.c_str(), version ? zip_entry_name(version->path).c_str() : "");
        decoded.files.push_back(std::move(file));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the stage
// ---------------------------------------------------------------------------

ins_decompressor::ins_decompressor(UTL_atomic_fifo<ins_encoded_file*>* in,
                                   UTL_atomic_fifo<ins_decoded_file*>* out, ins_blob_budget* budget)
    : UTL_fifo_processor(std::clamp(UTL_count_processors(), 1, 8), in, out, nullptr,
                         "Decompress"),
      m_budget(budget)
{
}

void ins_decompressor::log_raw_zip_err(const std::string& name, const std::vector<char>& blob)
{
    halden_log_write(halden_log_error, "INS", "%s: Original DL blob size: %zd", name.c_str(),
                     ssize_t(blob.size()));
    if (!blob.empty())
        halden_log_write(halden_log_error, "INS", "Raw file checksum: %s\n",
                         md5_text(blob).c_str());
}

float ins_decompressor::process(ins_encoded_file* const& in, ins_decoded_file*& out)
{
    std::unique_ptr<ins_encoded_file> blob(in);
    ins_part_file::close_placed();
    // Given back on a way out that hands nothing on; the decoded files take
    // the count on to the writer, as they hold the memory now.
    ins_blob_budget_hold back(m_budget, blob->budgeted);
    auto decoded = std::make_unique<ins_decoded_file>();
    decoded->err = blob->err;
    decoded->slots = blob->slots;
    decoded->mirror = blob->mirror;

    if (blob->err.code != err_ok) {
        // reported by the writer, never written
        for (int slot : blob->slots) {
            one_decoded_file file;
            file.slot = slot;
            file.err = blob->err;
            decoded->files.push_back(std::move(file));
        }
        out = decoded.release();
        return 0;
    }

    bool raw = false;
    for (int slot : blob->slots) {
        const file_version_struct* version = ins_newest_version(slot);
        if (version && version->packaging == 0) raw = true;
    }
    // a raw file is its download, which its reader bounded by the manifest
    if (raw) {
        one_decoded_file file;
        file.slot = blob->slots.front();
        file.data = std::move(blob->data);
        file.part = std::move(blob->part);
        if (file.part) {
            const err_code_t e = md5_of_part(*file.part, file.part->md5);
            if (e) {
                INS_FAIL(file.err, e, blob->name, ins_origin_decode);
                file.part.reset();
            }
        }
        file.mode = 0644;
        set_date_now(file.date);
        decoded->files.push_back(std::move(file));
    } else {
        std::map<std::string, int> wanted;
        for (int slot : blob->slots) {
            const file_version_struct* version = ins_newest_version(slot);
            if (version) wanted[zip_entry_name(version->path)] = slot; // a later slot wins
        }
        unpack_zip(*blob, wanted, *decoded);
    }

    for (one_decoded_file& file : decoded->files) {
        if (file.err.code != err_ok) continue;
        const file_version_struct* version = ins_newest_version(file.slot);
        std::string found = file.part ? file.part->md5 : file.md5.empty() ? md5_text(file.data) : file.md5;
        if (version && found == version->wanted_md5) {
            if (file.part) file.part->set_mode_and_time(file.mode, file.date);
            continue;
        }
        file.data.clear();
        file.data.shrink_to_fit();
        file.part.reset(); // nothing unchecked reaches the writer
        const std::string path = version ? version->path : std::string();
        INS_FAIL(file.err, ins_err_bad_checksum, path + "-" + found, ins_origin_decode);
    }
    decoded->budgeted = back.hand_on();
    out = decoded.release();
    return 0;
}
